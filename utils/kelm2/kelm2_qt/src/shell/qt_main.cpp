/*
 * Builds the content of the window over the borrowed `CoreMembers` and links the core to Qt. The
 * constructor starts two polling timers and attaches the widget as an observer; `createUI` then
 * makes the panes, and `attachToMainWindow`, which needs them, puts the widget into its window.
 * After that, key presses go through `runShortcut` to the view, the history or the layout, while
 * show, hide and activation events go to the listener. Observer callbacks reach the widgets
 * through the dispatcher, and the timers take over what the image cache and the history have
 * loaded.
 */
#include "utils/kelm2/kelm2_qt/src/shell/qt_main.h"

#include "foundation/environment.h"
#include "foundation/localization/localization_manager.h"
#include "kelm2/core/api/core.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/history/history.h"
#include "platform/process.h"
#include "utils/kelm2/kelm2_qt/src/api/ui.h"
#include "utils/kelm2/kelm2_qt/src/common/box_layouts.h"
#include "utils/kelm2/kelm2_qt/src/common/file_dialogs.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/common/style_sheet.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"
#include "utils/kelm2/kelm2_qt/src/history/qt_history.h"
#include "utils/kelm2/kelm2_qt/src/layers/qt_tab_layers.h"
#include "utils/kelm2/kelm2_qt/src/shell/controls/qt_render_view_main_control.h"
#include "utils/kelm2/kelm2_qt/src/shell/qt_user_preferences.h"
#include "utils/kelm2/kelm2_qt/src/shell/status/qt_status_bar.h"
#include "utils/kelm2/kelm2_qt/src/shell/window_layout.h"
#include "utils/kelm2/kelm2_qt/src/view/qt_render_view.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>

#include <utility>

namespace kelm {

namespace {

constexpr std::chrono::milliseconds kLoadPollInterval(10);
constexpr int kSidePaneMargin = 6;

/// What the panes leave to the render view, whatever their thumbnails and sizes ask for.
constexpr int kLeastRenderViewSize = 100;

/// How long the status bar holds a word about what was asked, in milliseconds.
constexpr int kNoticeTime = 5000;

// True for fields that need the characters themselves, so that a digit or an F typed there does
// not load a history row or change the zoom. A null widget gives false, since `qobject_cast`
// passes null through.
bool takesTypedText(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

} // namespace

QtMain::QtMain(CoreMembers& members, UIContext& context, QWidget* parent)
    : QWidget(parent), members(members), context(context)
{
    // A click on bare background takes the focus out of a text field, which brings the shortcuts
    // back.
    setFocusPolicy(Qt::ClickFocus);
    setWindowIcon(context.icons.getIcon(kIconWindow));
    // Without this attribute a QWidget subclass does not paint the background that a style sheet
    // gives it.
    setAttribute(Qt::WA_StyledBackground);
    if (!loadStyleSheetFile(context.styleSheetPath, *this))
        loadStyleSheetFile(kBuiltinStyleSheet, *this);

    connect(&historyTimer, &QTimer::timeout, this, &QtMain::finalizeHistoryLoading);
    connect(&imgCacheTimer, &QTimer::timeout, this, &QtMain::finalizeImgCacheLoading);
    // Both timers start at once, so loads that are already pending get collected too. The cache's
    // timer stops itself when nothing is pending, while nothing in this class stops the history's.
    historyTimer.start(kLoadPollInterval);
    imgCacheTimer.start(kLoadPollInterval);

    RenderViewObserver::attach(members.renderView);
    ImgCacheObserver::attach(members.imgCache);
}

QtMain::~QtMain()
{
    // Detached here and not left to the base classes: the timers and the dispatcher that the
    // callbacks use are destroyed before the bases are.
    RenderViewObserver::detach();
    ImgCacheObserver::detach();
}

void QtMain::createUI()
{
    // The layout is made last, so a non-null `windowLayout` means that every pane exists.
    // `keyPressEvent` relies on this as well.
    if (windowLayout)
        return;

    WindowPanes panes;
    panes.history = historyPane = new QtHistory(members, context, this);
    createRenderViewArea(panes);
    // Has to precede `createSidePane`, which puts `layersTab` into its tabs, and the two
    // connections below.
    panes.layers = layersTab = new QtTabLayers(members, context, this);
    panes.side = createSidePane();

    connect(renderView, &QtRenderView::updateStarted, layersTab,
            &QtTabLayers::renderViewUpdateStarted);
    connect(renderView, &QtRenderView::updateEnded, layersTab, &QtTabLayers::renderViewUpdateEnded);

    // The lambda copies the status bar's pointer, because `panes` is a local that is gone by the
    // time a notice arrives. The cast holds as long as `createRenderViewArea` stores a
    // `QtStatusBar` there.
    connect(historyPane, &QtHistory::noticed, this,
            [statusBar = panes.statusBar](const QString& text) {
                static_cast<QtStatusBar*>(statusBar)->showMessage(text, kNoticeTime);
            });

    windowLayout = std::make_unique<WindowLayout>(*this, panes, members.userPreferences, context);
}

void QtMain::createRenderViewArea(WindowPanes& panes)
{
    auto* const area = new QWidget(this);
    renderView = new QtRenderView(members, area);

    // Whatever the answer, there is a configuration afterwards. A menu file that the user named
    // but that cannot be used is said on standard error, since the menus alone would not tell.
    auto* const control = new QtRenderViewMainControl(members, context, area);
    CharString menuFile;
    TUtils::readEnvVariable("TOVAN_KELM2_MENU_CONFIG", menuFile);
    if (const ErrorChain error = control->loadUIConfing(menuFile); error && !menuFile.empty()) {
        platform::writeErrorOutput(
            formatString("kelm: the menu file \"%s\" cannot be used, so the built-in menus are "
                         "shown: %s",
                         menuFile.ptr(), getErrorChainText(error).ptr())
                .ptr());
    }
    // Follows the loading above, since the menus and the toolbar are built from the configuration
    // that it leaves in `control`.
    control->buildMenuAndToolbar();
    connect(control, &QtRenderViewMainControl::settingsRequested, this, &QtMain::showHideSettings);

    auto* const statusBar = new QtStatusBar(members, context, area);
    statusBar->setSizeGripEnabled(false);

    renderView->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    renderView->setMinimumSize(context.scaled(kLeastRenderViewSize),
                               context.scaled(kLeastRenderViewSize));
    // The area repeats the render view's policy, so that the space the view asks for is also asked
    // for one level up, where the panes are laid out.
    area->setSizePolicy(renderView->sizePolicy());
    area->setLayout(createVBoxLayout());
    area->layout()->addWidget(control);
    area->layout()->addWidget(renderView);
    area->layout()->addWidget(statusBar);

    panes.viewArea = area;
    panes.mainControl = control;
    panes.statusBar = statusBar;
}

QWidget* QtMain::createSidePane()
{
    auto* const owner = new QWidget(this);
    // A dynamic property is something that style sheet rules can select on, so a new name here
    // would silently lose any rule that matches the old one.
    owner->setProperty("right_tab_owner_widget", true);
    const int margin = context.scaled(kSidePaneMargin);
    // The second and fourth margins are half the others, rounded down: a scaled margin of 7 gives
    // 3.
    owner->setLayout(createVBoxLayout(0, {margin, margin / 2, margin, margin / 2}));

    auto* const tabs = new QTabWidget(owner);
    tabs->setProperty("right_tab_widget", true);
    tabs->setContentsMargins({});
    tabs->addTab(layersTab, "层级");
    owner->layout()->addWidget(tabs);
    return owner;
}

void QtMain::attachToMainWindow(QWidget& window)
{
    // A layout that the window already has is kept, and this widget is added to it.
    if (!window.layout())
        window.setLayout(createHBoxLayout());
    // This also makes `window` the parent, which is how `updateWindowTitle` finds the widget whose
    // title it sets.
    window.layout()->addWidget(this);
    window.setWindowIcon(windowIcon());

    connect(this, &QtMain::showParent, &window, &QWidget::show);
    connect(this, &QtMain::hideParent, &window, &QWidget::hide);
    // Dereferences what `createUI` made, as does the focus call below, so calling this first would
    // use null pointers.
    windowLayout->follow(window);

    // Else the first text field would get the keyboard, and keep the shortcuts to itself.
    renderView->setFocus();
}

void QtMain::showHideSettings()
{
    if (!preferencesWindow) {
        // A child with the `Qt::Window` flag is a window of its own that is still deleted with
        // this widget. Closing it by its frame only hides it, so the pointer stays valid and the
        // next call shows it again.
        preferencesWindow = new QWidget(this, Qt::Window);
        auto* const dialog =
            new QtUserPreferences(preferencesWindow, context, members.userPreferences);
        dialog->attachToWindow(*preferencesWindow);
    }

    // Read before the toggle, because the focus goes back to the render view only when the window
    // was open and has now been hidden.
    const bool wasVisible = preferencesWindow->isVisible();
    preferencesWindow->setVisible(!wasVisible);
    if (wasVisible)
        renderView->setFocus(Qt::PopupFocusReason);
}

bool QtMain::event(QEvent* event)
{
    // Without a listener there is nobody to tell, so `told` stays as it is and Qt handles the
    // event as usual.
    if (!listener)
        return QWidget::event(event);

    // The host may destroy the window from within, which then waits for this event's end.
    switch (event->type()) {
    case QEvent::Show:
        // Qt hands out the pending resizes, and so `ViewResized`, before this event: a host that
        // hides the window there gets its hide first, and this event afterwards.
        if (isVisible())
            told = Told::Shown;
        return true;
    case QEvent::Hide: {
        // Minimising sends a hide of its own, and hiding the minimised window a second one. Any
        // other hide is of a window that was shown, or was being shown.
        if (event->spontaneous()) {
            // A spontaneous hide counts only for a window reported as shown. From Hidden or
            // Minimised it changes nothing and calls nobody.
            if (told != Told::Shown)
                return true;
            // `told` is updated before the listener is called, so an event that arrives from
            // within that call already meets the new state.
            told = Told::Minimised;
        } else if (std::exchange(told, Told::Hidden) == Told::Minimised) {
            // The host heard of this hide when the window was minimised. Shown, minimised, then
            // hidden therefore gives one `windowHidden`, not two, and `told` still ends as Hidden.
            return true;
        }
        const CoreMembers::HostCall calling(members);
        listener->windowHidden();
        return true;
    }
    case QEvent::WindowActivate: {
        const CoreMembers::HostCall calling(members);
        listener->windowActivated();
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

void QtMain::keyPressEvent(QKeyEvent* event)
{
    // A field that takes typed text ignores the keys that it has no use for, Esc among them; they
    // are no commands to the window.
    const bool shiftedEight = event->key() == Qt::Key_8 && event->modifiers() & Qt::ShiftModifier;
    // The layout is tested first, as the shortcuts use panes that are null before `createUI`.
    // Shift+8 is turned into an asterisk, or a keyboard that reports it as the digit would load
    // the eighth history row. Keys that are not taken go to the base class, which ignores them so
    // that the parent can have them.
    if (!windowLayout || takesTypedText(focusWidget()) ||
        !runShortcut(shiftedEight ? Qt::Key_Asterisk : event->key()))
        QWidget::keyPressEvent(event);
}

/// False for a key that is no shortcut.
bool QtMain::runShortcut(int key)
{
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        // Rows count from 0, so key 1 loads row 0 and key 9 loads row 8.
        historyPane->loadItemAtRow(key - Qt::Key_1);
        return true;
    }

    switch (key) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        members.renderView.zoomIn();
        return true;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        members.renderView.zoomOut();
        return true;
    case Qt::Key_Asterisk:
    case Qt::Key_multiply:
        members.renderView.setZoom(1.0);
        return true;
    case Qt::Key_F:
        members.renderView.fitToView();
        return true;
    case Qt::Key_Q:
        toggleCompareMode(CompareMode::Horizontal);
        return true;
    case Qt::Key_W:
        toggleCompareMode(CompareMode::Vertical);
        return true;
    case Qt::Key_E:
        toggleCompareMode(CompareMode::Quadrants);
        return true;
    case Qt::Key_H:
        windowLayout->toggleHistoryPane();
        return true;
    case Qt::Key_L:
        windowLayout->toggleSidePane();
        return true;
    case Qt::Key_P:
        layersTab->toggleTreePane();
        return true;
    case Qt::Key_S:
        showHideSettings();
        return true;
    case Qt::Key_Escape:
        members.core.abortRender();
        return true;
    // Taken without any action, so the key is not passed on to the parent widget.
    case Qt::Key_F11:
        return true;
    default:
        return false;
    }
}

void QtMain::toggleCompareMode(CompareMode mode)
{
    History& history = members.history;
    // A second press of the same key switches comparing off, while another mode's key switches
    // straight over. From Horizontal, Q gives Off and W gives Vertical.
    history.setCompareMode(history.getCompareMode() == mode ? CompareMode::Off : mode);
}

void QtMain::setTitle(const CharString& text)
{
    title = toQString(text);
    updateWindowTitle();
}

void QtMain::onViewChanged()
{
    // Carries no values along: the title is made from the view's state at the time the lambda
    // runs, so a late run still shows the current zoom.
    dispatcher.run([this] { updateWindowTitle(); });
}

void QtMain::onImageFileNotLoaded(const CharString& fileName, const ErrorChain& error,
                                  bool keptPixels)
{
    const auto& localization = members.localization;
    const QString caption = toQString(localization.translate("载入图像"));
    const char* const headline =
        keptPixels ? "Only part of \"%1\" could be loaded" : "Cannot load \"%1\"";
    // The file name is filled in before the error text is appended, so a "%1" within the error
    // text is not taken for a placeholder. The finished strings are captured by value below, as
    // the arguments are references that need not last until the dialog opens.
    const QString text = toQString(localization.translate(headline)).arg(toQString(fileName)) +
                         "\n\n" + toQString(getErrorChainText(error));

    // Posted, so that no dialog waits inside the image cache's hand-over.
    dispatcher.post([this, caption, text] { showWarning(window(), caption, text); });
}

void QtMain::onImageFileLoadedWithWarnings(const CharString& fileName,
                                           const std::vector<CharString>& warnings)
{
    const auto& localization = members.localization;
    const QString caption = toQString(localization.translate("载入图像"));
    QString text =
        toQString(localization.translate("\"%1\" was read with changes")).arg(toQString(fileName)) +
        "\n";
    // Each warning gets its own line, below an empty one that sets the list off from the headline.
    for (const CharString& warning : warnings)
        text += "\n" + toQString(warning);

    // Posted, so that no dialog waits inside the image cache's hand-over.
    dispatcher.post([this, caption, text] { showWarning(window(), caption, text); });
}

void QtMain::updateWindowTitle()
{
    QString text = title;
    if (const RenderView& view = members.renderView;
        view.isViewSizeKnown() && view.isImageSizeKnown()) {
        const Size size = view.getImageSize();
        // The suffix is formatted by itself and then appended, so percent signs in the title stay
        // untouched. A zoom of 0.5 on a 1920 by 1080 image gives " - [50.0% of 1920 x 1080]".
        // While either size is unknown, the title stands alone.
        text += QStringLiteral(" - [%1% of %2 x %3]")
                    .arg(view.getZoom() * 100.0, 0, 'f', 1)
                    .arg(size.width)
                    .arg(size.height);
    }

    // With no parent there is nothing to set, but `title` is kept for the next call.
    if (parentWidget())
        parentWidget()->setWindowTitle(text);
}

void QtMain::onLoadQueued(const ImgCacheRef& /*entry*/)
{
    // A QTimer may only be started on its own thread, hence the dispatcher.
    dispatcher.run([this] {
        // Starting an active timer would begin its interval again, so loads queued faster than
        // every 10 ms could hold off the timeout for as long as they kept coming. The plain
        // `start` reuses the interval set in the constructor.
        if (!imgCacheTimer.isActive())
            imgCacheTimer.start();
    });
}

void QtMain::finalizeImgCacheLoading()
{
    // Collects first and asks afterwards, so the timer stops only once nothing is left. A later
    // load starts it again through `onLoadQueued`.
    members.imgCache.finalizeLoading();
    if (!members.imgCache.hasPendingLoads())
        imgCacheTimer.stop();
}

void QtMain::finalizeHistoryLoading()
{
    members.history.finalizeLoading();
}

} // namespace kelm
