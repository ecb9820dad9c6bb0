// A render as a host runs it: many threads deliver while the display follows and the user browses.
#include "foundation/threads/thread_manager.h"
#include "kelm2/core/display/image_cache_update_proc.h"
#include "kelm2/core/view/regions_gen_manager.h"
#include "kelm2/core/view/render_view.h"
#include "tests/support/core/test_core.h"
#include "tests/support/error_assertions.h"
#include "tests/support/test_image.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace kelm::test {
namespace {

using TUtils::Color;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kBucketSize = 64;
constexpr int kColumns = 10;
// 480 / 64 = 7.5 makes eight rows of ten, the last one cut to half height.
constexpr int kBucketCount = 80;
constexpr int kThreadCount = 8;

Rect getBucket(int index)
{
    const int x = index % kColumns * kBucketSize;
    const int y = index / kColumns * kBucketSize;
    // Bucket 79 starts at (576, 448) and ends at (640, 480) rather than at y = 512.
    return {x, y, x + kBucketSize, std::min(y + kBucketSize, kHeight)};
}

Color getBucketColor(int index)
{
    // Adding 1 keeps bucket 0 apart from black in red. Dividing by 128 is exact in a float, so the
    // tests can compare colours with ==; the largest red is 80 / 128 = 0.625.
    return {static_cast<float>(index + 1) / 128, 0.25f, 0.5f};
}

/// Delivers the buckets in each of the three ways in turn.
class Renderer : public TUtils::MultiThreadedFor {
public:
    explicit Renderer(TestCore& host) : host(host) {}

    void renderAll() { run(&host.pool, kBucketCount, kThreadCount, nullptr, false); }

private:
    void processItem(int index, std::atomic<int>&, int threadIndex, int) override
    {
        const RegionRecord region{getBucket(index)};
        host.core.regionStarted(region, "node");
        // The marker must exist as soon as regionStarted returns and name the pool thread that
        // made the call. A missing marker gives -1, which fails the comparison.
        EXPECT_EQ(findMarkedThread(region.rect), threadIndex);

        deliver(index, region.rect, getBucketColor(index));
        host.core.updateRect(region);
        host.core.regionFinished(region);
    }

    int findMarkedThread(const Rect& rect) const
    {
        Table<RegionMarker> markers;
        // Works on a copy, since other threads start and finish buckets during the search.
        host.members.regionsGen.copyMarkers(markers);
        for (const RegionMarker& marker : markers) {
            if (marker.region.rect == rect)
                return marker.threadIndex;
        }
        return -1;
    }

    void deliver(int index, const Rect& rect, const Color& color)
    {
        const auto [x0, y0, x1, y1] = rect;
        // Buckets 0, 3, 6 and so on go in as an image, 1, 4, 7 as one colour for the whole
        // rectangle, and 2, 5, 8 straight into the locked image. All three must leave the same
        // kind of result.
        if (index % 3 == 0) {
            const auto bucket = makeImage({x0, y0, x1, y1});
            fillChannel(*bucket, 0, color);
            fillChannel(*bucket, 1, Color{1, 1, 1});
            EXPECT_OK(host.core.putRegion(*bucket));
        } else if (index % 3 == 1) {
            const float values[] = {color.r, color.g, color.b};
            const float opaque[] = {1, 1, 1};
            host.core.putPixels(values, opaque, x0, y0, x1, y1, 0, 1);
        } else {
            host.core.lockImage()->putRectPixels(x0, y0, x1, y1, color, {1, 1, 1}, 0, 1);
            host.core.unlockImage();
        }
    }

    TestCore& host;
};

/// Keeps the last display image, as the window does.
class Screen : public RenderViewObserver {
public:
    explicit Screen(RenderView& view) { attach(view); }
    // Detaches while lock and pixels still exist; the base destructor runs after both are gone,
    // too late for a notice that uses them.
    ~Screen() override { detach(); }

    std::vector<TUtils::RGB24> take()
    {
        const std::scoped_lock guard(lock);
        // Leaves the store empty, so a second take() without a new image in between returns no
        // pixels.
        return std::exchange(pixels, {});
    }

private:
    void onDisplayImageReady(const DisplayImage& shown, const ViewState&) override
    {
        const std::scoped_lock guard(lock);
        const TUtils::RGB24* const first = shown.image.getPixels();
        // Copies the pixels under the lock, because take() may run on another thread than the
        // notice.
        pixels.assign(first, first + shown.image.getPixelCount());
    }

    std::mutex lock;
    std::vector<TUtils::RGB24> pixels;
};

class LiveRender : public CoreTest {
protected:
    LiveRender()
    {
        // The view is as large as the image, and the first test expects a display image of 640 *
        // 480 pixels.
        view.setViewSize(kWidth, kHeight);
        beginRender(kWidth, kHeight);
        EXPECT_OK(core.beginOutputFile());
    }

    RenderView& view = members.renderView;
    // Initialised from view, so it has to stay declared after it.
    ImageCacheUpdateProc& display = view.getUpdateProc();
};

TEST_F(LiveRender, DisplayBuiltFromBucketsEqualsAFullRebuild)
{
    Screen screen(view);
    view.redraw();
    display.waitUntilIdle();
    const auto empty = screen.take();

    Renderer(*this).renderAll();
    display.waitUntilIdle();
    const auto patched = screen.take();
    ASSERT_EQ(patched.size(), std::size_t{kWidth * kHeight});
    // Guards the comparison below, which would prove little if the buckets had not changed the
    // display.
    EXPECT_TRUE(patched != empty);

    // This bucket is started but not finished, so its marker is left for renderFinished to remove.
    core.regionStarted({getBucket(0)}, "aborted");
    core.renderFinished();
    display.waitUntilIdle();
    // The earlier take() emptied the screen, so equality also proves that a new image was
    // delivered after the render ended.
    EXPECT_TRUE(screen.take() == patched);

    Table<RegionMarker> markers;
    members.regionsGen.copyMarkers(markers);
    EXPECT_EQ(markers.count(), 0);

    for (int index = 0; index < kBucketCount; ++index) {
        const Rect bucket = getBucket(index);
        // Reads the last pixel of each bucket, which for the bottom row lies at y = 479, inside
        // the shortened height.
        EXPECT_EQ(readPixel(kRgbChannel, bucket.x1 - 1, bucket.y1 - 1), getBucketColor(index));
    }
}

TEST(LiveRenderSetup, CopiesBucketsThatArriveWhileTheImageIsSetUpOrResized)
{
    TestCore host;
    host.beginRender(kWidth, kHeight);

    std::atomic<bool> settled = false;
    std::vector<std::jthread> deliverers;
    for (int thread = 0; thread < 4; ++thread) {
        deliverers.emplace_back([&, thread] {
            // 80 is a multiple of 4, so each thread stays on its own buckets: thread 1 takes 1, 5,
            // up to 77, then 1 again.
            for (int index = thread; !settled; index = (index + 4) % kBucketCount) {
                const Rect rect = getBucket(index);
                const auto bucket = makeImage({rect.x0, rect.y0, rect.x1, rect.y1});
                fillChannel(*bucket, 0, getBucketColor(index));
                // In odd rounds the image is narrower than 640, so buckets of the last column
                // reach past its edge and must still be accepted.
                EXPECT_OK(host.core.putRegion(*bucket));
            }
        });
    }

    // Every round a new size, so that each one replaces the image under the buckets.
    for (int round = 1; round <= 20; ++round) {
        // Widths run 639, 642, 637, 644 and so on to 660, through resizeImage in odd rounds and a
        // new setup in even ones.
        if (round % 2)
            host.core.resizeImage(kWidth - round, kHeight, &host.channels);
        else
            host.beginRender(kWidth + round, kHeight);
    }
    // Must come before clear(), whose jthread destructors join: the loops watch this flag and no
    // stop token, so they would run on.
    settled = true;
    deliverers.clear();

    EXPECT_EQ(host.core.getImageWidth(), kWidth + 20);
    for (const int index : {0, kBucketCount - 1}) {
        const Rect rect = getBucket(index);
        const Color pixel = host.readPixel(TestCore::kRgbChannel, rect.x0, rect.y0);
        // The last setup may have come after a bucket's last delivery, so black is as valid as the
        // bucket's colour, but nothing else is.
        EXPECT_TRUE(pixel == Color{} || pixel == getBucketColor(index)) << index;
    }
}

TEST_F(LiveRender, SurvivesBrowsingAndADeletionDuringAPass)
{
    std::jthread user([this](const std::stop_token& stop) {
        for (int step = 0; !stop.stop_requested(); ++step) {
            // Made anew in each step, so an observer attaches and detaches while display passes
            // may be running.
            const Screen window(view);
            view.setZoom(step % 2 ? 3.0 : 0.7);
            view.panByViewPixels({step % 7 - 3, 5});
            view.setShownChannel(step % 3 == 0 ? kAlphaChannel : kRgbChannel);
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 3; ++round) {
        Renderer(*this).renderAll();
        core.resizeImage(kWidth + round, kHeight, &channels);
    }
    core.renderFinished();
    user.request_stop();
    // The user's thread works on the view, so it has to end before deleteCore further down.
    user.join();
    display.waitUntilIdle();

    struct HeldPass : RenderViewObserver {
        explicit HeldPass(ImageCacheUpdateProc& display) : display(display) {}

        void onUpdateStarted() override
        {
            entered = true;
            entered.notify_all();
            // Holds the pass open until the display is aborted, so deleting the core has to abort
            // the pass before it waits for it.
            while (!display.isAborted())
                std::this_thread::yield();
        }

        ImageCacheUpdateProc& display;
        std::atomic<bool> entered = false;
    } pass(display);
    pass.attach(view);
    view.redraw();
    // Returns once the pass has entered its callback, so the deletion is certain to meet a running
    // pass.
    pass.entered.wait(false);

    // Discards the calls recorded so far, leaving those that the deletion itself would make.
    listener.take();
    deleteCore();
    EXPECT_EQ(listener.take(), HostCalls());
}

} // namespace
} // namespace kelm::test
