/*
 * Arranges the panes in two nested splitters and copies their geometry, and the window's, between
 * the widgets and the stored properties. The user's changes come in as splitter signals and
 * filtered events, and leave through the store functions, which divide by the UI scale. Changes
 * made by others come in through `onPropertyChanged` and are applied on the GUI thread, multiplied
 * by that scale. `writing` keeps the layout's own writes from being applied again, and
 * `geometryReady` holds back window events until the stored geometry has been applied once,
 * shortly after construction.
 */
#include "utils/kelm2/kelm2_qt/src/shell/window_layout.h"

#include "kelm2/core/preferences/user_preferences.h"
#include "utils/kelm2/kelm2_qt/src/common/box_layouts.h"
#include "utils/kelm2/kelm2_qt/src/common/scoped_bool_restore.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"
#include "utils/kelm2/kelm2_qt/src/layers/qt_tab_layers.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kelm {

namespace {

// What a pane opens to when it has never had a size.
constexpr int kFirstHistoryWidth = 235;
constexpr int kFirstHistoryHeight = 120;
constexpr int kFirstSideWidth = 220;

/// What a pane that opens leaves to its neighbour, in screen pixels.
constexpr int kLeastNeighbourSize = 50;

/// Stored lengths come from a text, and no screen is larger than this.
constexpr int kMaxLength = 16384;

/// By then a window that is shown at once has its first size.
constexpr std::chrono::milliseconds kFirstLayoutDelay(10);

template <class Splitter>
QSplitter* createSplitter(QWidget& parent)
{
    auto* const splitter = new Splitter(&parent);
    splitter->setFrameStyle(QFrame::NoFrame);
    splitter->setFrameShadow(QFrame::Plain);
    splitter->setHandleWidth(1);
    return splitter;
}

/// Gives one of the two parts a size, at the expense of the other.
void resizePart(QSplitter& splitter, int index, int size)
{
    // From sizes 200 and 800, giving part 0 a size of 300 leaves 700 to the other. A size of 980
    // would leave 20, so the neighbour is given 50; the sum then exceeds the splitter, and Qt
    // scales both parts to fit.
    QList<int> sizes = splitter.sizes();
    int& neighbour = sizes[1 - index];
    neighbour = std::max(kLeastNeighbourSize, neighbour + sizes[index] - size);
    sizes[index] = size;
    splitter.setSizes(sizes);
}

bool isLeftDoubleClick(const QEvent& event)
{
    return event.type() == QEvent::MouseButtonDblClick &&
           static_cast<const QMouseEvent&>(event).button() == Qt::LeftButton;
}

bool isOnAScreen(const QPoint& point)
{
    // The available area leaves out task bars and docks, so a point beneath one of them does not
    // count. `screenAt` returns null for a point outside all screens.
    const QScreen* const screen = QGuiApplication::screenAt(point);
    return screen && screen->availableGeometry().contains(point);
}

} // namespace

WindowLayout::WindowLayout(QWidget& content, const WindowPanes& panes, UserPreferences& preferences,
                           const UIContext& context)
    : content(content),
      panes(panes),
      preferences(preferences),
      stored(preferences.uiPosAndSizes),
      context(context),
      mainSplitter(createSplitter<QSplitter>(content)),
      historySplitter(createSplitter<QtHistorySplitter>(content)),
      openHistoryWidth(context.scaled(kFirstHistoryWidth)),
      openHistoryHeight(context.scaled(kFirstHistoryHeight)),
      openSideWidth(context.scaled(kFirstSideWidth))
{
    // Part 0 takes the extra room when the window grows, so the side pane keeps its width, and
    // part 0 cannot be dragged shut.
    mainSplitter->addWidget(historySplitter);
    mainSplitter->addWidget(panes.side);
    mainSplitter->setStretchFactor(0, 1);
    mainSplitter->setStretchFactor(1, 0);
    mainSplitter->setCollapsible(0, false);
    content.setLayout(createHBoxLayout());
    content.layout()->addWidget(mainSplitter);

    attach(preferences);
    // This puts the panes into the history splitter. It has to precede `connectSplitters`, which
    // installs filters on handles that exist only once the widgets are in.
    placeHistoryPane();
    applySideSizes();
    connectSplitters();

    content.installEventFilter(this);
    QTimer::singleShot(kFirstLayoutDelay, this, &WindowLayout::updateAllSizeAndPos);
}

WindowLayout::~WindowLayout()
{
    detach();
}

void WindowLayout::follow(QWidget& mainWindow)
{
    // Until this is set, `applyWindowGeometry` records the screen size and stops there.
    window = &mainWindow;
    window->installEventFilter(this);
}

void WindowLayout::connectSplitters()
{
    // A handle travels with its widget, so either of the history splitter's may be the one shown.
    for (QSplitterHandle* handle :
         {mainSplitter->handle(1), historySplitter->handle(0), historySplitter->handle(1)})
        handle->installEventFilter(this);

    // The pane is looked up at each move, because its index and its stored size depend on where
    // the history is at that time.
    connect(historySplitter, &QSplitter::splitterMoved, this,
            [this] { storePaneSize(getHistoryPane()); });
    connect(mainSplitter, &QSplitter::splitterMoved, this,
            [this] { storePaneSize(getSidePane()); });

    QSplitter* const layersSplitter = panes.layers->getLayersSplitter();
    connect(layersSplitter, &QSplitter::splitterMoved, this, [this, layersSplitter] {
        storeLength(*stored.layerTreeHeight, layersSplitter->sizes().front());
    });
    connect(panes.layers, &QtTabLayers::showHideSplitter, this,
            [this](QSplitter*, bool isNowCollapsed, int treeHeight) {
                // Set while `applySideSizes` restores the tree, whose signal would otherwise
                // overwrite the stored height that is being applied.
                if (applyingTreeSize)
                    return;
                storeLength(*stored.layerTreeHeight, treeHeight);
                storeFlag(*stored.layerTreeCollapsed, isNowCollapsed);
            });
}

bool WindowLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (isLeftDoubleClick(*event)) {
        if (watched == historySplitter->handle(1))
            toggleHistoryPane();
        else if (watched == mainSplitter->handle(1))
            toggleSidePane();
    } else if (geometryReady && watched == window && event->type() == QEvent::Move) {
        storeWindowPosition();
        storeFrameSize(); // A window has no frame until the window manager has placed it.
    } else if (geometryReady && watched == &content && event->type() == QEvent::Resize) {
        storeLength(*stored.windowWidth, content.width());
        storeLength(*stored.windowHeight, content.height());
    }
    // The filter only watches: each event still reaches its receiver, including the double clicks
    // handled above.
    return false;
}

void WindowLayout::onPropertyChanged(PropertyOwner* owner, Property* property)
{
    // `writing` is a plain bool of the GUI thread, so the thread is tested first and other threads
    // do not read it. A change from another thread is therefore applied even while the layout is
    // writing.
    if (owner == &preferences.history && preferences.history.isPositionProperty(property))
        dispatcher.run([this] { placeHistoryPane(); });
    else if (owner == &stored && !(dispatcher.isGuiThread() && writing))
        dispatcher.run([this, property] { applyStoredChange(property); });
}

void WindowLayout::applyStoredChange(const Property* property)
{
    // A null property names no group, so everything is applied again.
    if (!property)
        updateAllSizeAndPos();
    else if (stored.isWindowGeometryProperty(property))
        applyWindowGeometry();
    else if (stored.isHistoryPaneProperty(property))
        applyPaneSize(getHistoryPane());
    else if (stored.isSidePanelProperty(property))
        applySideSizes();
}

bool WindowLayout::isHistoryAtBottom() const
{
    return historySplitter->orientation() == Qt::Vertical;
}

WindowLayout::Pane WindowLayout::getHistoryPane()
{
    // The history has an open size and a stored size for each position, but a single collapsed
    // flag for both. The pane holds references, so an assignment to its `openSize` changes the
    // member even through a const `Pane`.
    if (isHistoryAtBottom()) {
        return {*historySplitter, 1, openHistoryHeight, *stored.historyHeight,
                *stored.historyCollapsed};
    }
    return {*historySplitter, 0, openHistoryWidth, *stored.historyWidth, *stored.historyCollapsed};
}

WindowLayout::Pane WindowLayout::getSidePane()
{
    return {*mainSplitter, 1, openSideWidth, *stored.rightPanelWidth, *stored.rightPanelCollapsed};
}

void WindowLayout::placeHistoryPane()
{
    const bool atBottom =
        HistoryPosition{preferences.history.historyUiPosition->getValue()} != HistoryPosition::Left;
    // An empty splitter starts out horizontal, which looks like a history already at the left.
    // Without the count test the panes would then not be inserted on the first call.
    if (historySplitter->count() > 0 && atBottom == isHistoryAtBottom())
        return;

    historySplitter->setOrientation(atBottom ? Qt::Vertical : Qt::Horizontal);
    // `insertWidget` moves a widget that is already in the splitter, so changing sides needs no
    // removal.
    historySplitter->insertWidget(0, atBottom ? panes.viewArea : panes.history);
    historySplitter->insertWidget(1, atBottom ? panes.history : panes.viewArea);

    const Pane pane = getHistoryPane();
    historySplitter->setStretchFactor(pane.index, 0);
    historySplitter->setStretchFactor(1 - pane.index, 1);
    historySplitter->setCollapsible(1 - pane.index, false);
    applyPaneSize(pane);
}

void WindowLayout::toggle(const Pane& pane)
{
    // A pane 220 pixels wide is remembered as 220 and shut; the next call finds 0 and opens it to
    // 220 again. Dragging does not touch `openSize`, so a pane that was dragged shut opens to the
    // size remembered before the drag.
    const int size = pane.splitter.sizes().at(pane.index);
    const bool collapse = size != 0;
    if (collapse)
        pane.openSize = size;

    storeLength(pane.storedSize, pane.openSize);
    storeFlag(pane.storedCollapsed, collapse);
    resizePart(pane.splitter, pane.index, collapse ? 0 : pane.openSize);
}

void WindowLayout::updateAllSizeAndPos()
{
    stored.screenDpiMultiplier->setValue(context.uiScale);
    applyWindowGeometry();
    applyPaneSize(getHistoryPane());
    applySideSizes();
    storeLayoutConstants();
    // Set last, because `applyWindowGeometry` recognises the first pass by this flag being false.
    geometryReady = true;
}

void WindowLayout::applyWindowGeometry()
{
    const QSize screen = content.screen()->availableSize();
    storeLength(*stored.screenWidth, screen.width());
    storeLength(*stored.screenHeight, screen.height());
    if (!window)
        return;

    // Read first: resizing may move the window, and so overwrite them.
    const int x = stored.windowX->getValue();
    const int y = stored.windowY->getValue();

    window->resize(readLength(*stored.windowWidth), readLength(*stored.windowHeight));
    storeFrameSize();

    // Only a core's first window goes to the stored place by itself.
    const bool placedBefore = !geometryReady && stored.isPositionApplied();
    // A window that is not to be moved has its present place stored instead. Otherwise a stored
    // 200, 100 at scale 1.5 becomes 300, 150. If that point is on no screen, the window stays put
    // and the stored place is kept.
    if (placedBefore || x == UIPosAndSizes::kUnset || y == UIPosAndSizes::kUnset) {
        storeWindowPosition();
    } else if (const QPoint target(context.scaled(x), context.scaled(y)); isOnAScreen(target)) {
        window->move(target);
        stored.setPositionApplied(true);
    }
}

void WindowLayout::applyPaneSize(const Pane& pane)
{
    // Stored as 200 and collapsed, at scale 1.5, the pane gets 0 and remembers 300. A stored 0 is
    // not remembered, as the pane would then open to nothing.
    const int size = readLength(pane.storedSize);
    const bool collapsed = pane.storedCollapsed.getValue();
    if (collapsed && size > 0)
        pane.openSize = size;
    resizePart(pane.splitter, pane.index, collapsed ? 0 : size);
}

void WindowLayout::applySideSizes()
{
    applyPaneSize(getSidePane());

    // The tab reports the collapse with its present height, which a hidden window does not have.
    const ScopedBoolRestore applying(applyingTreeSize);
    panes.layers->setSplitterState(readLength(*stored.layerTreeHeight),
                                   stored.layerTreeCollapsed->getValue());
}

int WindowLayout::readLength(const PropertyInt& property) const
{
    // Window coordinates do not pass through here, since they may be negative on a screen left of
    // or above the main one.
    return std::clamp(context.scaled(property.getValue()), 0, kMaxLength);
}

void WindowLayout::storeLength(PropertyInt& property, int pixels)
{
    const ScopedBoolRestore ownChange(writing);
    // Rounds to the nearest integer, with halves going up for negative positions too: 301 pixels
    // at scale 1.5 are stored as 201, and -3 at scale 2 as -1.
    property.setValue(static_cast<int>(std::floor(pixels / context.uiScale + 0.5)));
}

void WindowLayout::storeFlag(PropertyBool& property, bool value)
{
    const ScopedBoolRestore ownChange(writing);
    property.setValue(value);
}

/// A drag leaves the collapsed flag alone, even one that shuts the pane.
void WindowLayout::storePaneSize(const Pane& pane)
{
    storeLength(pane.storedSize, pane.splitter.sizes().at(pane.index));
}

void WindowLayout::storeWindowPosition()
{
    storeLength(*stored.windowX, window->x());
    storeLength(*stored.windowY, window->y());
}

void WindowLayout::storeFrameSize()
{
    // What the frame adds: an outer 1216 by 839 around 1200 by 800 gives 16 and 39.
    const QSize frame = window->frameSize() - window->size();
    storeLength(*stored.windowFrameWidth, frame.width());
    storeLength(*stored.windowFrameHeight, frame.height());
}

/// From size hints, which also hold in a window that has not been shown.
void WindowLayout::storeLayoutConstants()
{
    const QSize control = panes.mainControl->sizeHint();
    const QSize handle = historySplitter->handle(1)->sizeHint();

    storeLength(*stored.constUiWidth, 0);
    storeLength(*stored.constUiHeight, control.height() + panes.statusBar->sizeHint().height());
    // The smaller side is the handle's thickness, whichever way the splitter is turned.
    storeLength(*stored.splitterHandleWidth, std::min(handle.width(), handle.height()));
    storeLength(*stored.renderMenuMinWidth, control.width());
}

} // namespace kelm
