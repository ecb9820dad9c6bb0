/*
 * Lays out the toolbar, the tree above a busy bar, and the properties panel, and carries the
 * tree's selection into that panel. Selection changes rebuild the panel at once through
 * layersTreeSelectionChanged, while a layer's request for new editors goes through `rebuildTimer`
 * to the same method. Render updates start and stop `progressTimer`, which shows the busy bar. The
 * splitter code shares `savedTreeHeight`, the height that a collapsed tree returns to.
 */
#include "utils/kelm2/kelm2_qt/src/layers/qt_tab_layers.h"

#include "foundation/localization/localization_manager.h"
#include "kelm2/core/core_members.h"
#include "kelm2/layers/layer_manager.h"
#include "utils/kelm2/kelm2_qt/src/common/box_layouts.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"
#include "utils/kelm2/kelm2_qt/src/layers/layers_progress_bar.h"
#include "utils/kelm2/kelm2_qt/src/layers/qt_layers_toolbar.h"
#include "utils/kelm2/kelm2_qt/src/layers/qt_layers_tree.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_properties.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSplitter>

#include <algorithm>
#include <chrono>

namespace kelm {

namespace {

constexpr int kInitialTreeHeight = 340;
constexpr int kMinimumPropertiesHeight = 50;
constexpr std::chrono::milliseconds kBusyDelay{200};

QWidget* stack(QWidget* upper, QWidget* lower, QWidget* container)
{
    container->setLayout(createVBoxLayout());
    container->layout()->addWidget(upper);
    container->layout()->addWidget(lower);
    return container;
}

} // namespace

QtTabLayers::QtTabLayers(CoreMembers& members, UIContext& ui, QWidget* parent)
    : QWidget(parent),
      members(members),
      tree(new QtLayersTree(members, ui)),
      properties(new QtProperties(this, &members.layerManager, ui)),
      busyBar(new LayersProgressBar),
      splitter(new QSplitter(Qt::Vertical)),
      savedTreeHeight(ui.scaled(kInitialTreeHeight))
{
    auto* const caption = new QLabel(members.localization.translate("属性"));
    caption->setProperty("props_label", true);

    splitter->setProperty("layer_splitter", true);
    splitter->setHandleWidth(1);
    splitter->addWidget(stack(tree, busyBar, new QWidget));
    splitter->addWidget(stack(caption, properties, new QWidget));
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({savedTreeHeight, 1});
    // Handle 0 is hidden; handle 1 lies between the two parts.
    splitter->handle(1)->installEventFilter(this);

    stack(new QtLayersToolbar(members, ui, *tree), splitter, this);

    progressTimer.setSingleShot(true);
    progressTimer.setTimerType(Qt::PreciseTimer);
    progressTimer.callOnTimeout(this, [this] { busyBar->setBusy(true); });

    // A layer asks for new editors from inside a change, which one of the old ones may be making.
    rebuildTimer.setSingleShot(true);
    rebuildTimer.callOnTimeout(this, &QtTabLayers::layersTreeSelectionChanged);
    // Restarting the timer merges several requests into one rebuild, run from the event loop.
    connect(tree, &QtLayersTree::updateLayerUI, this, [this] { rebuildTimer.start(); });

    connect(tree, &QtLayersTree::itemSelectionChanged, this,
            &QtTabLayers::layersTreeSelectionChanged);
}

QtTabLayers::~QtTabLayers()
{
    // The children outlive this class, and the toolbar changes the tree when it ends a preview.
    tree->disconnect(this);
}

void QtTabLayers::layersTreeSelectionChanged()
{
    // This rebuild also serves a request that still waits.
    rebuildTimer.stop();

    // Held until the panel has been built, because `selected` and `shown` are bare layer pointers.
    const auto guard = members.layerManager.lockTree();
    const Table<Layer*> selected = tree->getSelectedLayers();

    Table<Layer*> shown;
    for (Layer* layer : selected)
        layer->collectLayers(shown);
    // Counts the selected rows and not the collected layers, so a single row that yields three
    // layers is not treated as a multiple selection.
    properties->setPropertyOwners({shown.begin(), shown.end()}, selected.count() > 1);
}

void QtTabLayers::renderViewUpdateStarted()
{
    progressTimer.start(kBusyDelay);
}

void QtTabLayers::renderViewUpdateEnded()
{
    progressTimer.stop();
    busyBar->setBusy(false);
}

void QtTabLayers::toggleTreePane()
{
    const QList<int> sizes = splitter->sizes();
    const int treeHeight = sizes[0];
    const int propertiesHeight = sizes[1];

    // A height of 0 is what marks the tree as collapsed; no flag is kept.
    if (treeHeight > 0) {
        savedTreeHeight = treeHeight;
        Q_EMIT showHideSplitter(splitter, true, treeHeight, propertiesHeight);
        splitter->setSizes({0, treeHeight + propertiesHeight});
    } else {
        // With a saved height of 340, a properties part of 600 leaves 260. One of 360 would leave
        // 20 and gets 50; the splitter then scales both to fit.
        const int rest = std::max(propertiesHeight - savedTreeHeight, kMinimumPropertiesHeight);
        const QList<int> restored{savedTreeHeight, rest};
        Q_EMIT showHideSplitter(splitter, false, restored[0], restored[1]);
        splitter->setSizes(restored);
    }
}

void QtTabLayers::setSplitterState(int treeHeight, bool collapsed)
{
    // The lower part takes the difference, or the splitter would share it out between the two.
    const QList<int> sizes = splitter->sizes();
    const int total = sizes[0] + sizes[1];
    // At 300 and 300 now, a stored height of 200 gives the lower part 400.
    const int rest = std::max(total - std::max(treeHeight, 0), kMinimumPropertiesHeight);

    // Zero or less keeps the old height, so a later toggle still has one to restore.
    if (treeHeight > 0)
        savedTreeHeight = treeHeight;

    if (collapsed)
        splitter->setSizes({0, std::max(total, rest)});
    else
        splitter->setSizes({treeHeight, rest});
}

bool QtTabLayers::eventFilter(QObject* /*watched*/, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        toggleTreePane();
    // Lets the handle have the event as well.
    return false;
}

} // namespace kelm
