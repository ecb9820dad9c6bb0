#include "tests/kelm2/core/view/view_fixture.h"

namespace kelm::test {
namespace {

using namespace std::chrono_literals;
using TUtils::Color;

class DisplayThread : public ViewTest {
public:
    DisplayThread()
    {
        view.setViewSize(20, 10);
        render(20, 10, [](int x, int) { return Color(x / 256.0f); });
    }
};

TEST_F(DisplayThread, RectanglesQueuedDuringAPauseGiveOneHandOver)
{
    view.pauseUpdates();
    for (int x = 0; x < 20; ++x) {
        display.addDirtyRect({x, 0, x + 1, 1});
        display.addDirtyRect({x + 1, 1, x, 0});
    }
    display.resume();
    display.wake();
    settle();

    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(correctedPixels, 20);
    EXPECT_EQ(firstCorrected, Color(19 / 256.0f));
}

TEST_F(DisplayThread, OnlyAPanRestartsAnOldPass)
{
    const struct {
        std::chrono::milliseconds age;
        bool pan;
        int handOvers;
    } cases[] = {{100ms, false, 1}, {300ms, false, 2}, {300ms, true, 1}};

    const auto setTime = [&](std::chrono::milliseconds time) {
        display.setClock([=] { return std::chrono::steady_clock::time_point(time); });
    };
    for (const auto& [age, pan, expected] : cases) {
        resetCounts();
        setTime(0ms);
        gate.close();
        view.redraw();
        gate.awaitArrival();

        setTime(age);
        pan ? view.panByViewPixels({1, 0}) : view.redraw();
        gate.open();
        settle();
        EXPECT_EQ(handOvers, expected) << age.count() << " ms, pan " << pan;
    }
}

TEST_F(DisplayThread, ShowsWhatChangedWhileItWasStopped)
{
    view.enableUpdateThreads(false);
    paint(kRgbChannel, Color(0.5f));
    view.enableUpdateThreads(true);
    EXPECT_EQ(shownAt(3, 3), (Bytes{128, 128, 128}));
}

TEST_F(DisplayThread, RoundingNoiseCostsNoColumn)
{
    view.setViewSize(1940, 10);
    render(1920, 2, [](int x, int) { return Color(x % 256 / 256.0f); });
    for (int x = 0; x < 1920; ++x)
        ASSERT_EQ(shownAt(x + 10, 5)[0], x % 256) << x;
}

} // namespace
} // namespace kelm::test
