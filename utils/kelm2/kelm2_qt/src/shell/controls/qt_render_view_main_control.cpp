/*
 * Fills the registry of actions that the menus and the toolbar pick from by id, and carries out
 * those that belong to the window itself. The constructor enters the core's actions, then the
 * window's own, then the spacer; a later entry replaces an earlier one with the same id.
 * Configurations are filtered against this registry, so it has to be complete before one is
 * loaded. Zooming, copying and file access go to the render view, while the settings action just
 * emits a signal.
 */
#include "utils/kelm2/kelm2_qt/src/shell/controls/qt_render_view_main_control.h"

#include "foundation/localization/localization_manager.h"
#include "imagefiles/loading/dialog_filter.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/view/render_view.h"
#include "utils/kelm2/kelm2_qt/src/common/box_layouts.h"
#include "utils/kelm2/kelm2_qt/src/common/file_dialogs.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"
#include "utils/kelm2/kelm2_qt/src/shell/controls/render_element_combo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidgetAction>

#include <cstring>

namespace kelm {

namespace {

constexpr struct {
    const char* id;
    const char* text;
    IconId icon;
    double zoom;
} kZoomActions[] = {
    {"zoom50", "放大 50%", kIconZoom50, 0.5},
    {"zoom100", "放大 100%", kIconZoom100, 1.0},
    {"zoom150", "放大 150%", kIconZoom150, 1.5},
};

/// For an action without a picture of its own.
constexpr int kPlainIcon = kIconDefaultLayer;

// Gives the start of the text that follows `text` in a run of null-terminated texts, so there must
// be one, if only the empty text at the end.
const char* skipText(const char* text)
{
    return text + std::strlen(text) + 1;
}

/// Qt finds the patterns in the descriptions, so the texts between those are left out.
QString buildOpenFilter()
{
    const Table<char> pairs = buildImageFileDialogFilter(getImageTypes());

    QStringList descriptions;
    // The table alternates description and pattern, and an empty text ends it. Two skips lead to
    // the next description: the texts A, *.a, B, *.b and an empty one give "A;;B", where ";;" is
    // Qt's separator between filters.
    for (const char* text = &pairs[0]; *text; text = skipText(skipText(text)))
        descriptions << toQString(text);
    return descriptions.join(";;");
}

} // namespace

QtRenderViewMainControl::QtRenderViewMainControl(CoreMembers& members, const UIContext& context,
                                                 QWidget* parent)
    : QWidget(parent),
      members(members),
      context(context),
      coreActions(members.actions, context.icons, *this)
{
    // Without this, Qt does not paint a style sheet's background for a subclass of QWidget.
    setAttribute(Qt::WA_StyledBackground);
    setLayout(createVBoxLayout());

    for (CoreAction* const action : coreActions.getActions()) {
        actionsById[action->data().toString().toStdString()] = action;
        if (action->isCommand())
            commands.insert(action);
    }
    createImageActions();
    createViewActions();
    createIdleActions();
    // Makes the id known to the configuration filter although it has no action. `buildToolbar`
    // recognises it by name; in a menu it adds nothing.
    actionsById[kSpacerId] = nullptr;
}

QtRenderViewMainControl::~QtRenderViewMainControl()
{
    // Deletes the bars while the members and actions still exist. Left to the QWidget destructor,
    // they would go after the members, along with the actions as fellow children.
    clearUIConfig();
}

QAction* QtRenderViewMainControl::findAction(const std::string& id) const
{
    // Uses `find`, since `operator[]` would enter the id and so make it known to later
    // configurations.
    const auto found = actionsById.find(id);
    return found == actionsById.end() ? nullptr : found->second;
}

QAction* QtRenderViewMainControl::createAction(const char* id, const char* text, int icon)
{
    // The widget owns the action. If a core action had this id, it lives on and is still
    // refreshed, but can no longer be found by the id.
    return actionsById[id] = new QAction(context.icons.getIcon(icon), toQString(text), this);
}

void QtRenderViewMainControl::createImageActions()
{
    QAction* const save =
        createAction("saveToSingle", "将所有通道保存到单个文件", kIconSaveAllSingle);
    QAction* const load = createAction("loadImg", "载入图像", kIconLoadImage);
    // Picking this one in a flyout makes it the button's click action. Loading and copying are not
    // entered, so they leave the button as it is.
    commands.insert(save);

    // Queued: the host may destroy the window during a dialog, and with it a menu or a button that
    // would still be handling its click.
    connect(save, &QAction::triggered, this, &QtRenderViewMainControl::saveImage,
            Qt::QueuedConnection);
    connect(load, &QAction::triggered, this, &QtRenderViewMainControl::loadNewImage,
            Qt::QueuedConnection);

    connect(createAction("copyToClipboard", "将当前通道复制到剪贴板", kIconCopyChannel),
            &QAction::triggered, this, &QtRenderViewMainControl::copyImageToClipboard);
}

void QtRenderViewMainControl::createViewActions()
{
    connect(createAction("kelmSettings", "KELM 设置", kIconSettings), &QAction::triggered, this,
            &QtRenderViewMainControl::settingsRequested);

    for (const auto& [id, text, icon, zoom] : kZoomActions) {
        // The lambda keeps its own copy of the factor: "zoom150" calls `setZoom(1.5)`.
        connect(createAction(id, text, icon), &QAction::triggered, this,
                [this, zoom = zoom] { members.renderView.setZoom(zoom); });
    }

    auto* const combo = new QWidgetAction(this);
    // The action takes ownership of the combo. A default widget can be in one container at a time,
    // so naming the id twice does not show it twice.
    combo->setDefaultWidget(new RenderElementCombo(members.renderView, this));
    actionsById["reCombo"] = combo;
}

/// Configurations may name these, but they do nothing.
void QtRenderViewMainControl::createIdleActions()
{
    createAction("help", "Help", kPlainIcon);
    createAction("about", "About", kPlainIcon);

    const LocalizationManager& texts = members.localization;
    // Hidden, but registered: a configuration that names the id keeps it, and nothing appears.
    createAction("compositing", texts.translate("Compositing"), kPlainIcon)->setVisible(false);
    createAction("showSidePanel", texts.translate("Show side panel"), kPlainIcon)
        ->setVisible(false);
}

void QtRenderViewMainControl::copyImageToClipboard()
{
    // QImage's ARGB32 formats hold a pixel as the word 0xAARRGGBB, whose bytes run blue, green,
    // red, alpha on a little-endian machine; hence blue first.
    const PackedImage copy = members.renderView.copyShownChannel(TUtils::ComponentOrder::BlueFirst,
                                                                 TUtils::MappingMode::Display);
    if (copy.width <= 0 || copy.height <= 0)
        return;

    // The colours are multiplied by their alpha, as the view shows them.
    const QImage borrowed(reinterpret_cast<const uchar*>(copy.pixels.data()), copy.width,
                          copy.height, QImage::Format_ARGB32_Premultiplied);
    // `borrowed` only points into `copy`, which dies on return, while the clipboard keeps its
    // image. The deep copy gives it pixels of its own.
    QGuiApplication::clipboard()->setImage(borrowed.copy(), QClipboard::Clipboard);
}

void QtRenderViewMainControl::loadNewImage()
{
    // The dialog counts as cancelled when this widget is deleted meanwhile.
    const QString path = askOpenFileName(this, "载入图像", {}, buildOpenFilter());
    // Test the path before touching any member: when it is empty, this widget may be gone.
    if (!path.isEmpty())
        members.renderView.loadImageFile(toCharString(path));
}

void QtRenderViewMainControl::saveImage()
{
    const QString path = askSaveFileName(this, "Choose output image file", {},
                                         "OpenEXR image file (*.exr);;Tovan image file (*.tnimg)");
    // As in loading, an empty path may mean that the widget no longer exists.
    if (!path.isEmpty())
        members.renderView.saveImageAs(toCharString(path).ptr());
}

} // namespace kelm
