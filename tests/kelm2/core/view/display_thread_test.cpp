/*
 * Drives the display thread through queued rectangles, pauses, stops, failures and view changes,
 * and checks what it hands over and draws. Tests make a change, let the thread settle, and then
 * read counters such as handOvers or single pixels through shownAt(). A gate holds a pass where a
 * test needs it, and a clock set by the test replaces real time, so that the results do not hang
 * on the speed of the machine.
 */
#include "tests/kelm2/core/view/view_fixture.h"

#include <functional>
#include <set>

namespace kelm::test {
namespace {

using namespace std::chrono_literals;
using TUtils::Color;

class DisplayThread : public ViewTest {
public:
    DisplayThread()
    {
        // View and image have the same size, so view and image pixels coincide, and the red of a
        // pixel tells its column.
        view.setViewSize(20, 10);
        render(20, 10, [](int x, int) { return Color(x / 256.0f); });
    }
};

TEST_F(DisplayThread, RectanglesQueuedDuringAPauseGiveOneHandOver)
{
    view.pauseUpdates();
    for (int x = 0; x < 20; ++x) {
        display.addDirtyRect({x, 0, x + 1, 1});
        // The corners are in reverse order, so this rectangle is empty and must add nothing: 20
        // pixels are corrected, not more.
        display.addDirtyRect({x + 1, 1, x, 0});
    }
    display.resume();
    display.wake();
    settle();

    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(correctedPixels, 20);
    // Column 19 was queued last and is corrected first.
    EXPECT_EQ(firstCorrected, Color(19 / 256.0f));
}

TEST_F(DisplayThread, OnlyAPanRestartsAnOldPass)
{
    // A new request drops a pass of 100 ms, so only the new one hands over. A pass of 300 ms may
    // finish before the new one runs, which makes two, unless the request is a pan.
    const struct {
        std::chrono::milliseconds age;
        bool pan;
        int handOvers;
    } cases[] = {{100ms, false, 1}, {300ms, false, 2}, {300ms, true, 1}};

    const auto setTime = [&](std::chrono::milliseconds time) {
        // The clock stands still at the given time, which makes the age of the pass exact.
        display.setClock([=] { return std::chrono::steady_clock::time_point(time); });
    };
    for (const auto& [age, pan, expected] : cases) {
        resetCounts();
        setTime(0ms);
        gate.close();
        view.redraw();
        // The pass must have started at time 0 and be held at the gate before the clock moves on,
        // or it would have no age.
        gate.awaitArrival();

        setTime(age);
        pan ? view.panByViewPixels({1, 0}) : view.redraw();
        gate.open();
        settle();
        EXPECT_EQ(handOvers, expected) << age.count() << " ms, pan " << pan;
    }
}

TEST_F(DisplayThread, PauseAndStopEndTheWaitForMoreBuckets)
{
    // With a clock an hour ahead, a pass that waits after a hand-over for more buckets waits for an
    // hour, unless it is told to end.
    display.setClock([] { return std::chrono::steady_clock::now() + 1h; });
    const struct {
        const char* what;
        std::function<void()> halt, restart;
    } cases[] = {
        {"pause", [&] { display.pause(); }, [&] { display.resume(); }},
        {"stop", [&] { view.enableUpdateThreads(false); }, [&] { view.enableUpdateThreads(true); }},
    };
    for (const auto& [what, halt, restart] : cases) {
        SCOPED_TRACE(what);
        resetCounts();
        // The wait for more buckets follows a hand-over, so one full pass comes first.
        display.requestFullUpdate();
        settle();
        ASSERT_EQ(handOvers, 1);

        display.addDirtyRect({0, 0, 1, 1});
        // Halting before the thread has taken up the rectangle would not test the wait.
        while (!display.isBusy())
            std::this_thread::yield();
        halt();
        EXPECT_FALSE(display.isBusy());
        EXPECT_EQ(handOvers, 1);
        restart();
    }
}

TEST_F(DisplayThread, ShowsWhatChangedWhileItWasStopped)
{
    view.enableUpdateThreads(false);
    paint(kRgbChannel, Color(0.5f));
    view.enableUpdateThreads(true);
    EXPECT_EQ(shownAt(3, 3), (Bytes{128, 128, 128}));
}

TEST_F(DisplayThread, TheNextPassMakesUpForOneThatFailed)
{
    class FailsOnce : public FakeLayer {
    public:
        using FakeLayer::FakeLayer;

        std::unique_ptr<LayerColorCorrector> makeCorrector(const TUtils::TNRegionData&) override
        {
            // The exchange disarms the layer in the same step, so exactly one call throws, even if
            // several threads arrive together.
            if (armed.exchange(false))
                throw std::bad_alloc();
            return nullptr;
        }

        std::atomic<bool> armed = false;
    };

    LayerManager& layers = members.layerManager;
    auto layer =
        std::make_unique<FailsOnce>(layers, "failing", LayerKind::ColorCorrection, nullptr);
    // The tree takes over the layer below, but the object stays where it is, so the reference
    // remains valid after the move.
    std::atomic<bool>& armed = layer->armed;
    {
        const auto guard = layers.lockTree();
        layers.findLayer<LayerDC_Builtin>()->appendChild(std::move(layer));
    }
    resetCounts();

    gain = 2.0f;
    armed = true;
    display.requestFullUpdate();
    settle();
    ASSERT_EQ(handOvers, 0);

    // Only one pixel is marked, yet column 10 must show the new gain, 10 * 2 = 20: the area of the
    // failed full pass is still due.
    display.addDirtyRect({0, 0, 1, 1});
    EXPECT_EQ(shownAt(10, 5), (Bytes{20, 20, 20}));
}

TEST_F(DisplayThread, RoundingNoiseCostsNoColumn)
{
    // The margin is (1940 - 1920) / 2 = 10 columns, hence x + 10 below. A position that rounding
    // puts just below a whole number would show its neighbour's value.
    view.setViewSize(1940, 10);
    render(1920, 2, [](int x, int) { return Color(x % 256 / 256.0f); });
    for (int x = 0; x < 1920; ++x)
        ASSERT_EQ(shownAt(x + 10, 5)[0], x % 256) << x;
}

TEST_F(DisplayThread, EveryRowAndColumnIsDrawnInALargerView)
{
    const Size image = {40, 24};
    // Odd differences put the image on half pixels: 61 - 40 leaves a margin of 10.5.
    const Size views[] = {{60, 34}, {61, 35}, {61, 34}, {60, 35}, {41, 25}, {1001, 701}};
    for (const Size viewSize : views) {
        view.setViewSize(viewSize.width, viewSize.height);
        render(image.width, image.height,
               [](int x, int y) { return Color(x / 256.0f, y / 256.0f, 1); });
        ASSERT_EQ(view.getZoom(), 1.0);

        std::set<int> columns;
        std::set<int> rows;
        for (int y = 0; y < viewSize.height; ++y) {
            for (int x = 0; x < viewSize.width; ++x) {
                // Blue is 1 throughout the image, which tells its pixels from the background. Red
                // and green then name the column and row, and a skipped one leaves its set too
                // small.
                if (const Bytes shown = shownAt(x, y); shown[2] == 255) {
                    columns.insert(shown[0]);
                    rows.insert(shown[1]);
                }
            }
        }
        EXPECT_EQ(columns.size(), image.width) << viewSize.width << " by " << viewSize.height;
        EXPECT_EQ(rows.size(), image.height) << viewSize.width << " by " << viewSize.height;
    }
}

} // namespace
} // namespace kelm::test
