/*
 * Checks when an image analysis runs, what its observers get to see and how it ends when something
 * comes between. AnalysisLog writes down the begin and end of each run and adds up the red that
 * enters one layer. Its gate can hold a run in the middle, while a test attaches another observer
 * or starts a render.
 */
#include "kelm2/core/analysis/image_analysis_manager.h"

#include "tests/kelm2/core/view/view_fixture.h"

namespace kelm::test {
namespace {

using TUtils::Color;

/// Sums the red that enters one layer, and logs each analysis as "[width x height]complete".
class AnalysisLog : public ImageAnalysisObserver {
public:
    explicit AnalysisLog(const Layer* layer) : layer(layer) {}
    // Detaching belongs in this destructor, while the members that the callbacks use still exist.
    ~AnalysisLog() override { detach(); }

    // Not atomic, so tests read it only after waitUntilIdle().
    std::string text;
    std::atomic<int> sum = 0;
    std::atomic<bool> failsToBegin = false;
    Gate gate;

private:
    void onAnalysisBegin(int width, int height) override
    {
        // Logged before the throw, so a run that fails to begin still shows its size.
        text += "[" + std::to_string(width) + "x" + std::to_string(height) + "]";
        sum = 0;
        if (failsToBegin)
            throw std::bad_alloc();
    }

    void onAnalysisLayer(const Layer* entered, const Color* pixels, const Color*, int count, int,
                         int, int) override
    {
        gate.pass();
        for (int i = 0; i < count && entered == layer; ++i)
            sum += static_cast<int>(pixels[i].r);
    }

    void onAnalysisEnd(bool complete) override { text += complete ? "1" : "0"; }

    const Layer* const layer;
};

class ImageAnalysis : public ViewTest {
public:
    ImageAnalysis()
    {
        gain = 3.0f;
        render(10, 20, [](int, int y) { return Color(static_cast<float>(y)); });
    }

    ImageAnalysisManager& analysis = members.imageAnalysis;
    AnalysisLog log{probeLayer};
};

TEST_F(ImageAnalysis, ShowsEachLayerItsInputOnceAndCanBeRestarted)
{
    log.attach(analysis);
    for (const char* expected : {"[10x20]1", "[10x20]1[10x20]1"}) {
        analysis.start();
        analysis.waitUntilIdle();
        EXPECT_EQ(log.text, expected);
        // Ten columns of 0 + 1 + ... + 19 = 190 make 1900. With the gain of 3 it would be 5700, so
        // the layer is shown its input, and each pixel once.
        EXPECT_EQ(log.sum, 1900);
        analysis.stop();
    }
}

TEST_F(ImageAnalysis, OneThatFailsStillEnds)
{
    log.failsToBegin = true;
    log.attach(analysis);
    analysis.start();
    analysis.waitUntilIdle();
    EXPECT_EQ(log.text, "[10x20]0");
}

TEST_F(ImageAnalysis, ALateListenerGetsOnlyTheNextAnalysis)
{
    log.gate.close();
    log.attach(analysis);
    analysis.start();
    log.gate.awaitArrival();

    // Attaching in the middle of a run ends that run as incomplete, and a full one follows for
    // both observers.
    AnalysisLog late(probeLayer);
    late.attach(analysis);
    log.gate.open();
    analysis.waitUntilIdle();
    EXPECT_EQ(log.text, "[10x20]0[10x20]1");
    EXPECT_EQ(late.text, "[10x20]1");
}

TEST_F(ImageAnalysis, ARenderCancelsItAndItsEndBringsAnother)
{
    log.gate.close();
    log.attach(analysis);
    analysis.start();
    log.gate.awaitArrival();

    // The gate opens only once the state is Cancelled, so the first run cannot complete before the
    // render cancels it. This needs its own thread, since render() keeps the present one busy.
    const std::jthread opener([&] {
        while (analysis.getState() != ImageAnalysisManager::State::Cancelled)
            std::this_thread::yield();
        log.gate.open();
    });
    render(4, 4, Color(1.0f));
    analysis.waitUntilIdle();
    EXPECT_EQ(log.text, "[10x20]0[4x4]1");
}

} // namespace
} // namespace kelm::test
