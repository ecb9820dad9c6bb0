/*
 * Checks the tree of layers against the layer manager, in both directions. Most tests change
 * layers, or click, drag and press keys in the tree, and compare the result with outline(), which
 * writes the rows and their state as one line of text. Others look at the property panel, which
 * follows the selection, or at pixels where a state is only visible in the painting. The last two
 * deal with the progress bar and the splitter around the tree.
 */
#include "kelm2/core/view/render_view.h"
#include "kelm2/layers/sources/source_folder.h"
#include "tests/support/qt/layers_tab_fixture.h"
#include "utils/kelm2/kelm2_qt/src/layers/layers_tree_delegate.h"

#include <QApplication>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QSplitter>
#include <QTest>

#include <memory>

namespace kelm::test {
namespace {

using namespace layer_class;

class LayersTree : public LayersTabTest {
protected:
    LayersTree()
    {
        // Short names of the test's own keep the expected outlines readable.
        find(kLensEffects).setName("lens");
        find(kDenoiser).setName("denoiser");
    }

    /// Top to bottom: "^" marks a sub-row, "~" a grey row, "*" a selected one.
    std::string outline(const QTreeWidgetItem* parent = nullptr) const
    {
        // Without a parent it starts at the invisible root, whose children are the top rows.
        parent = parent ? parent : tree->invisibleRootItem();
        std::string text;
        for (int i = 0; i < parent->childCount(); ++i) {
            const QTreeWidgetItem& row = *parent->child(i);
            text += i > 0 ? " " : "";
            text += row.data(kNameColumn, kSubRowRole).toBool() ? "^" : "";
            text += row.isDisabled() ? "~" : "";
            text += row.isSelected() ? "*" : "";
            // Only the part before the first colon is kept, so a row reading "name: more" gives
            // "name".
            text += row.text(kNameColumn).section(':', 0, 0).toStdString();
            // Children follow in brackets by recursion. A folder holding a selected correction
            // above its element reads "folder[^*second element]".
            text += row.childCount() > 0 ? "[" + outline(&row) + "]" : "";
        }
        return text;
    }

    /// A folder in the composite, holding a render element with two corrections.
    Layer& buildComposite()
    {
        SourceFolder* const source = manager.findLayer<SourceFolder>();
        // The source has to be a composite before layers are created in it.
        source->setSourceType(SourceType::Composite);

        Layer& folder = create(kFolder, "folder", {source});
        Layer& element = create(kRenderElement, "element", {&folder});
        create(kExposure, "first", {&element}).findProperty<PropertyFloat>("exposure")->setValue(1);
        // The layer created last stays selected, which the outlines of the tests show.
        create(kExposure, "second", {&element});
        return folder;
    }

    void clickSwitch(const Layer& layer)
    {
        // The switch is at the left edge, so x is fixed and only the height comes from the row.
        const int y = tree->visualItemRect(tree->findRow(&layer)).center().y();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, {5, y});
    }

    /// Drags the row of `layer` and lets it go `down` pixels below the top of the row of
    /// `target`. The offscreen platform runs no drag, and a tree that takes only its own drags
    /// would refuse events without one, so the test hands the tree the events of a drag itself.
    void dragRow(const Layer& layer, const Layer& target, int down)
    {
        // The dragged data is made from the selected rows, so the layer has to be selected first.
        select({&layer});
        tree->setDragDropMode(QAbstractItemView::DragDrop);
        // The events only point to the data, so it is owned here and outlives all three of them.
        const std::unique_ptr<QMimeData> data(
            tree->model()->mimeData(tree->selectionModel()->selectedIndexes()));
        ASSERT_TRUE(data);

        const QRect onto = tree->visualItemRect(tree->findRow(&target));
        const QPoint to(onto.center().x(), onto.top() + down);
        QWidget* const viewport = tree->viewport();
        QDragEnterEvent enter(to, Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(to, Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(to, Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &drop);
        // Back to the mode in which the tree takes only its own drags.
        tree->setDragDropMode(QAbstractItemView::InternalMove);
        settle();
    }

    /// The names of the rows in the source folder, top to bottom.
    std::string sourceRows() const
    {
        std::string rows = outline(tree->findRow(manager.findLayer<SourceFolder>()));
        // A dragged row stays selected, and its mark would disturb a comparison that is about
        // order alone.
        std::erase(rows, '*');
        return rows;
    }
};

TEST_F(LayersTree, ListsLayersInReverseAndCorrectionsAboveTheirElement)
{
    EXPECT_EQ(outline(), "显示校正[lens denoiser 来源]");

    Layer& folder = buildComposite();
    EXPECT_EQ(outline(), "显示校正[lens denoiser 来源[folder[^*second ^first element]]]");

    // Both are selected, but the denoiser cannot be deleted and stays. The element takes its two
    // corrections with it.
    select({folder.getChild(0), &find(kDenoiser)});
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_EQ(outline(), "显示校正[lens denoiser 来源[folder]]");
    EXPECT_EQ(folder.getChildCount(), 0);
}

TEST_F(LayersTree, ADraggedLayerLandsAboveOrBelowTheRowItIsDroppedOn)
{
    SourceFolder* const source = manager.findLayer<SourceFolder>();
    source->setSourceType(SourceType::Composite);
    const Layer& a = create(kFolder, "a", {source});
    create(kFolder, "b", {source});
    const Layer& c = create(kFolder, "c", {source});
    ASSERT_EQ(sourceRows(), "c b a");

    // One pixel below the top edge of the row counts as above it, and two pixels before its lower
    // edge as below it. So "c b a" becomes "a c b" and then "c a b".
    dragRow(a, c, 1);
    EXPECT_EQ(sourceRows(), "a c b");

    const int height = tree->visualItemRect(tree->findRow(&c)).height();
    dragRow(a, c, height - 2);
    EXPECT_EQ(sourceRows(), "c a b");
}

TEST_F(LayersTree, ASwitchChangesTheImageAndGreysTheSubtreeButNotTheSelection)
{
    Layer& folder = buildComposite();
    // A selection outside the folder shows that the switch does not select the row it belongs to.
    select({&find(kLensEffects)});
    const TUtils::Color lit = getShownColor();

    clickSwitch(folder);
    // The rows below the folder turn grey, while the folder itself does not, since its own switch
    // has to stay usable.
    EXPECT_EQ(outline(), "显示校正[*lens denoiser 来源[folder[^~second ^~first ~element]]]");
    EXPECT_NE(getShownColor(), lit);

    clickSwitch(folder);
    EXPECT_EQ(outline(), "显示校正[*lens denoiser 来源[folder[^second ^first element]]]");
}

TEST_F(LayersTree, ThePanelLetsGoOfASelectedRowThatGreysOutAndTakesItBack)
{
    const Layer& folder = buildComposite();
    const Layer& element = *folder.getChild(0);
    select({&element});

    // A row looks selected exactly while the panel shows its layer.
    const auto looksLikeTheRowAbove = [this, &element] {
        const QRect row = tree->visualItemRect(tree->findRow(&element));
        const QImage picture = tree->viewport()->grab().toImage();
        // A point near the right end of the row, compared with the same point one row higher. That
        // row holds a correction that is not selected, so equal colours mean that no highlight is
        // painted.
        const QPoint background(row.right() - 2, row.center().y());
        return picture.pixel(background) == picture.pixel(background - QPoint(0, row.height()));
    };
    EXPECT_FALSE(looksLikeTheRowAbove());

    clickSwitch(folder);
    // The layer stays selected in the tree, but the panel drops its properties until the folder is
    // switched on again.
    EXPECT_FALSE(panel->findRow(element.findProperty("multiplier")));
    EXPECT_TRUE(looksLikeTheRowAbove()) << "a grey row that the panel lets go of";

    clickSwitch(folder);
    EXPECT_TRUE(panel->findRow(element.findProperty("multiplier")));
    EXPECT_FALSE(looksLikeTheRowAbove());
}

TEST_F(LayersTree, AnotherChannelLeavesOnlyTheDisplayCorrection)
{
    RenderView& view = members.renderView;
    view.setShownChannel(view.getAlphaChannel());
    // Nothing is selected in a fresh tree. Changing the channel selects the display correction,
    // and going back keeps it selected.
    EXPECT_EQ(outline(), "*显示校正[~lens ~denoiser ~来源]");

    view.setShownChannel(view.getRGBChannel());
    EXPECT_EQ(outline(), "*显示校正[lens denoiser 来源]");
}

TEST_F(LayersTree, RowsAndLayersAgreeOnWhatIsOpenAndTheTopStaysOpen)
{
    Layer& folder = buildComposite();
    folder.setExpanded(true);
    // A change to the layer reaches its row, and a change to the row reaches its layer.
    EXPECT_TRUE(tree->findRow(&folder)->isExpanded());

    tree->findRow(&folder)->setExpanded(false);
    EXPECT_FALSE(folder.isExpanded());

    // The top row refuses to close, and its layer has to agree.
    tree->topLevelItem(0)->setExpanded(false);
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(find(kDisplayCorrection).isExpanded());
}

TEST_F(LayersTree, LeavesTheArrowKeysToTheWindow)
{
    select({&find(kLensEffects)});
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, {});
    QApplication::sendEvent(tree, &down);

    // A new key event counts as accepted, so this means that the tree and the widgets above it let
    // the key pass.
    EXPECT_FALSE(down.isAccepted());
    EXPECT_EQ(outline(), "显示校正[*lens denoiser 来源]");
}

TEST_F(LayersTree, OnlySeveralSelectedLayersGetTitledBoxes)
{
    const auto getTitles = [this] {
        QStringList titles;
        for (const QGroupBox* box : panel->findChildren<QGroupBox*>()) {
            // Other group boxes in the panel are passed over, as only the boxes that separate
            // several layers carry this property.
            if (box->property("multiowner_rollout_groupbox").toBool())
                titles.append(box->title());
        }
        return titles.join(' ').toStdString();
    };

    select({&find(kLensEffects), &find(kDenoiser)});
    EXPECT_EQ(getTitles(), "lens denoiser");

    // The titles are drawn in blue, at the right.
    for (QGroupBox* box : panel->findChildren<QGroupBox*>()) {
        if (!box->property("multiowner_rollout_groupbox").toBool())
            continue;

        const QImage image = box->grab().toImage();
        int titleLeft = image.width();
        // Only the strip in which the title is written is searched.
        for (int y = 0; y < box->fontMetrics().height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Grey has equal parts of red and blue, so frames and plain text do not count. The
                // smallest x that does is where the title begins, and it has to lie in the right
                // half.
                if (qBlue(image.pixel(x, y)) - qRed(image.pixel(x, y)) > 60)
                    titleLeft = std::min(titleLeft, x);
            }
        }
        EXPECT_GT(titleLeft, image.width() / 2) << box->title().toStdString();
    }

    // With a single layer selected, its properties are listed without a titled box.
    const Layer& sorvel = showSorvel(1);
    EXPECT_TRUE(panel->findRow(sorvel.findProperty("svElem_on_L0")));
    EXPECT_EQ(getTitles(), "");
}

TEST_F(LayersTree, TheBusyBarShowsOnlyWhileASlowUpdateLasts)
{
    const QProgressBar& bar = *tab->findChild<QProgressBar*>();
    // Qt draws a bar whose minimum and maximum are both 0 as busy.
    const auto isBusy = [&bar] { return bar.maximum() == 0; };

    tab->renderViewUpdateStarted();
    // The bar waits a while before it turns busy, so that short updates do not make it flicker
    // into view.
    EXPECT_FALSE(isBusy());
    EXPECT_TRUE(QTest::qWaitFor(isBusy));
    tab->renderViewUpdateEnded();
    EXPECT_FALSE(isBusy());

    // An update that ends at once has to cancel the pending change. The wait runs its full 300
    // milliseconds to show that nothing comes later.
    tab->renderViewUpdateStarted();
    tab->renderViewUpdateEnded();
    EXPECT_FALSE(QTest::qWaitFor(isBusy, 300));
}

TEST_F(LayersTree, TheHandleCollapsesTheTreeAndRestoresItsHeight)
{
    QSplitter& splitter = *tab->getLayersSplitter();
    std::vector<std::pair<bool, int>> reports;
    QObject::connect(
        tab.get(), &QtTabLayers::showHideSplitter,
        [&](QSplitter*, bool collapsed, int height) { reports.emplace_back(collapsed, height); });

    // Sets the height and whether the tree is collapsed. The list checked below has no entry for
    // this call, so only collapsing and restoring by the user are reported.
    tab->setSplitterState(200, false);
    // The handle reacts to the left button only. Handle 1 is the one between the tree and the
    // panel.
    QTest::mouseDClick(splitter.handle(1), Qt::RightButton);
    EXPECT_EQ(splitter.sizes()[0], 200);

    QTest::mouseDClick(splitter.handle(1), Qt::LeftButton);
    EXPECT_EQ(splitter.sizes()[0], 0);
    tab->toggleTreePane();
    EXPECT_EQ(splitter.sizes()[0], 200);
    // Collapsing reports the height from before, not 0, so that it can be restored later.
    EXPECT_EQ(reports, (decltype(reports){{true, 200}, {false, 200}}));

    // A collapsed tree still remembers the height it was given, and opens at 150.
    tab->setSplitterState(150, true);
    EXPECT_EQ(splitter.sizes()[0], 0);
    tab->toggleTreePane();
    EXPECT_EQ(splitter.sizes()[0], 150);
}

} // namespace
} // namespace kelm::test
