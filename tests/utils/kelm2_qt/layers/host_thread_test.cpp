// The host changes and deletes layers on its own thread while the user works in the tab.
#include "tests/support/error_assertions.h"
#include "tests/support/memory_streams.h"
#include "tests/support/qt/layers_tab_fixture.h"

#include <QColorDialog>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidgetItemIterator>

#include <atomic>
#include <thread>

namespace kelm::test {
namespace {

using namespace layer_class;

// The tests call setHue() and renderWithFewerLights() on the host's thread and selectRow() on the
// GUI thread.
class HostThread : public LayersTabTest {
protected:
    /// Renders with the first lights only, which rebuilds the Sorvel layer's properties.
    void renderWithFewerLights(int dropped)
    {
        // A copy is shortened, so each call drops lights from the full list and not from the last
        // result. The setup only points to the copy, which has to live until the render is set up
        // and finished.
        TUtils::ChannelList fewer = channels;
        fewer.resize(channels.count() - dropped);

        ImageSetup setup = makeSetup(8, 8);
        setup.channelList = &fewer;
        core.setupImage(setup);
        core.renderFinished();
        render(8, 8, TUtils::Color(0.25f));
    }

    void setHue(float hue)
    {
        // Held over the search and the change, so that the layer found cannot be deleted in
        // between.
        const auto guard = manager.lockTree();
        find(kHueSaturation).findProperty<PropertyFloat>("hue")->setValue(hue);
    }

    void selectRow(int index)
    {
        QTreeWidgetItemIterator row(tree);
        // Counts all rows from the top one as 0, children included. Past the last row the iterator
        // gives null, which leaves no current row.
        row += index;
        tree->setCurrentItem(*row);
    }
};

TEST_F(HostThread, RowsFollowItsChangesOnTheGuiThread)
{
    Layer& layer = create(kHueSaturation, "before");
    std::thread([&] {
        setHue(90);
        layer.setName("after");
    }).join();
    // The host is done, yet the editor still has its old value, because widgets change only once
    // the GUI thread handles its events. The slider counts in thousandths, so 90 becomes 90'000.
    EXPECT_EQ(editor<QSlider>(layer, "hue").value(), 0);

    settle();
    EXPECT_EQ(editor<QSlider>(layer, "hue").value(), 90'000);
    EXPECT_EQ(tree->findRow(&layer)->text(0), "after");
}

TEST_F(HostThread, ADeletedLayerIsForgottenBeforeTheEventLoopRuns)
{
    Layer& layer = create(kExposure, "doomed");
    const QPointer<QSlider> slider = &editor<QSlider>(layer, "exposure");
    std::thread([&] { manager.deleteLayer(&layer, false); }).join();

    // The slider still exists although its layer is gone. Moving it now must not reach the deleted
    // layer, and only the event loop then removes the widget.
    slider->setValue(1000);
    EXPECT_TRUE(tree->getSelectedLayers().empty());

    settle();
    EXPECT_FALSE(slider);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 3);
}

TEST_F(HostThread, MayRebuildTheLightsUnderAnOpenColourDialog)
{
    Layer& sorvel = showSorvel(3);
    const DialogAnswer<QColorDialog> answer([&](QColorDialog& dialog) {
        // Runs while the dialog is open, so the property it was opened for is replaced before red
        // is picked. The new property has to keep its white.
        std::thread([this] { renderWithFewerLights(1); }).join();
        dialog.setCurrentColor(Qt::red);
    });
    editor<QPushButton>(sorvel, "svElem_color_L2").click();
    settle();

    EXPECT_EQ(sorvel.findProperty<PropertyColor>("svElem_color_L2")->getValue(),
              TUtils::Color(1.0f));
    EXPECT_TRUE(editor<QPushButton>(sorvel, "svElem_color_L2").isVisible());
}

TEST_F(HostThread, MayReplaceTheTreeWhileTheUserSelectsAndEdits)
{
    create(kHueSaturation, "hue");
    showSorvel(3);

    FakeStream scene;
    ASSERT_OK(scene.Open());
    ASSERT_OK(core.saveSceneSettings(scene));

    constexpr int kUserSteps = 60;
    std::atomic<int> userSteps = 0;
    std::thread host([&] {
        for (int round = 0; userSteps < kUserSteps; ++round) {
            const int seen = userSteps;
            setHue(static_cast<float>(round % 180));
            renderWithFewerLights(1 + round % 2);
            if (round % 3 == 0) {
                // Loading reads the stream to its end, so it is rewound for each round that
                // replaces the tree.
                EXPECT_OK(scene.Seek(0));
                EXPECT_OK(core.loadSceneSettings(scene));
            }
            // Waits until the user has moved on from the step seen at the start of the round, and
            // returns at once if that has happened. If the last step was already seen, no further
            // change would come, and waiting would block the join below for good.
            if (seen < kUserSteps)
                userSteps.wait(seen);
        }
    });

    while (userSteps < kUserSteps) {
        const int step = ++userSteps;
        // Wakes the host before the user's own work, so that the two overlap.
        userSteps.notify_one();

        selectRow(step % 5);
        for (QSlider* slider : panel->findChildren<QSlider*>())
            slider->triggerAction(QSlider::SliderPageStepAdd);
        settle();
    }
    host.join();

    settle();
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    // The three rows of a fresh tree and the hue layer.
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 4);
}

} // namespace
} // namespace kelm::test
