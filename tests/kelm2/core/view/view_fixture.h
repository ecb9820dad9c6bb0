// A core whose display images are kept, and whose corrector a test can count and hold.
#pragma once

#include "imagefiles/loading/image_file_data.h"
#include "kelm2/core/cache/img_cache_manager.h"
#include "kelm2/core/display/image_cache_update_proc.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/layers/display/display_correction_layer.h"
#include "kelm2/layers/layer_manager.h"
#include "tests/support/core/fake_layer.h"
#include "tests/support/core/test_core.h"
#include "tests/support/test_image.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kelm::test {

using Bytes = std::array<int, 3>;

inline Bytes bytesOf(TUtils::RGB24 pixel)
{
    return {pixel.r, pixel.g, pixel.b};
}

/// Stops the threads that pass it while it is closed.
class Gate {
public:
    void close() { set(true); }
    void open() { set(false); }

    // A caller is counted in `waiting` before it sleeps, which is how `awaitArrival` learns that a
    // thread is held. With the gate open the wait returns at once and the count drops under the
    // same lock, so an arrival is sure to be seen only while the gate is closed.
    void pass()
    {
        std::unique_lock guard(lock);
        ++waiting;
        changed.notify_all();
        changed.wait(guard, [this] { return !closed; });
        --waiting;
    }

    void awaitArrival()
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return waiting > 0; });
    }

private:
    void set(bool value)
    {
        const std::scoped_lock guard(lock);
        closed = value;
        changed.notify_all();
    }

    std::mutex lock;
    std::condition_variable changed;
    bool closed = false;
    int waiting = 0;
};

// Polls on the calling thread until no load is pending. There is no timeout, so a load that never
// ends hangs the test.
inline void finishLoading(ImgCacheManager& cache)
{
    while (cache.hasPendingLoads()) {
        cache.finalizeLoading();
        std::this_thread::yield();
    }
}

/// There is no display transform. Read the records after `settle`.
class ViewTest : public CoreTest, private RenderViewObserver {
public:
    ViewTest()
    {
        LayerManager& layers = members.layerManager;
        layers.setDisplayProfile(DisplayProfile::None);
        {
            const auto guard = layers.lockTree();
            probeLayer =
                &layers.findLayer<LayerDC_Builtin>()->appendChild(std::make_unique<FakeLayer>(
                    layers, "probe", LayerKind::ColorCorrection, [this](TUtils::Color color) {
                        gate.pass();
                        // The increment gives back the old count, so a single pixel after a reset
                        // sees zero and `firstCorrected` is written once, even when several
                        // threads correct at the same time.
                        if (correctedPixels++ == 0)
                            firstCorrected = color;
                        return color * gain;
                    }));
        }
    }

    // The probe's corrector reaches `gate`, `gain` and the counters through `this`, so the core
    // goes here, while those members still exist.
    ~ViewTest() override { deleteCore(); }

    /// Observes only while no constructor or destructor of the fixture runs.
    void SetUp() override
    {
        attach(view);
        view.redraw();
        resetCounts();
    }

    void TearDown() override
    {
        // A test may end with the gate closed, and a thread held there could never finish its
        // pass.
        gate.open();
        detach();
    }

    void settle() { display.waitUntilIdle(); }

    void resetCounts()
    {
        // A pass still under way would add to the counters after they were cleared.
        settle();
        handOvers = correctedPixels = 0;
    }

    /// A pixel of the view in the last display image.
    Bytes shownAt(int x, int y)
    {
        settle();
        if (!shownRect.contains({x, y}))
            return {-1, -1, -1};
        // The pixels lie row by row from the corner of the rectangle. With a rectangle that starts
        // at (10, 5) and is 20 wide, pixel (12, 6) has the index 1 * 20 + 2 = 22.
        return bytesOf(shown[(y - shownRect.y0) * shownRect.width() + x - shownRect.x0]);
    }

    RenderView& view = members.renderView;
    ImageCacheUpdateProc& display = view.getUpdateProc();

    Layer* probeLayer = nullptr;
    Gate gate;
    std::atomic<float> gain = 1.0f;
    std::atomic<int> correctedPixels = 0;
    TUtils::Color firstCorrected{};
    std::atomic<int> handOvers = 0;

    Point infoPixel;
    TUtils::Color infoColor{};

private:
    void onDisplayImageReady(const DisplayImage& image, const ViewState&) override
    {
        shownRect = image.rect;
        // The pixels are copied, so `shown` does not depend on the image once the hook returns.
        shown.assign(image.image.getPixels(),
                     image.image.getPixels() + image.image.getPixelCount());
        ++handOvers;
    }

    void onPixelInfo(Point pixel, TUtils::DataType, const void* value) override
    {
        infoPixel = pixel;
        infoColor = value ? *static_cast<const TUtils::Color*>(value) : TUtils::Color(-1.0f);
    }

    Rect shownRect;
    std::vector<TUtils::RGB24> shown;
};

} // namespace kelm::test
