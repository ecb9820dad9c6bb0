// What the frame buffer costs a render, in time and in memory.

#include "bench/measure.h"
#include "bench/pictures.h"
#include "bench/rows.h"
#include "kelm2/core/display/image_cache_update_proc.h"
#include "kelm2/core/view/render_view.h"
#include "tests/support/qt/test_window.h"

#include <QEventLoop>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>

namespace kelm::bench {
namespace {

using namespace std::chrono_literals;
using TUtils::Color;

constexpr Size kWindowSize{1600, 1000};
constexpr double kMegabyte = 1 << 20;

// Which time this is depends on the clock: that of one thread or of the whole process. 2 s and
// 500,000,000 ns give 2500.
double readMilliseconds(clockid_t clock)
{
    timespec time{};
    clock_gettime(clock, &time);
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) * 1e-6;
}

/// The renderer's share of a bucket. Time during which the thread is not running does not count.
void computeForOneMillisecond()
{
    const double end = readMilliseconds(CLOCK_THREAD_CPUTIME_ID) + 1;
    while (readMilliseconds(CLOCK_THREAD_CPUTIME_ID) < end) {
        // The barriers keep the compiler from dropping the empty loop. They also fill the time
        // between two readings, so that the thread does not spend it all on asking for the clock.
        for (int step = 0; step < 4000; ++step)
            benchmark::ClobberMemory();
    }
}

/// Runs `work` on another thread while this one sleeps in Qt's event loop, as a host's does.
void runBesideWindow(const std::function<void()>& work)
{
    QEventLoop loop;
    // Declared after the loop, so it is joined before the loop is destroyed.
    const std::jthread thread([&] {
        work();
        // Queued, so that the loop's own thread handles it. If the work ends before exec() has
        // started, the event waits for it, whereas a direct call would be lost.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
}

void openWindow(test::TestWindow& host, int channelCount)
{
    prepareHost(host, channelCount);
    host.open();
    host.getWindow().resize(kWindowSize.width, kWindowSize.height);
    // Gives the new window 200 ms in a running event loop to handle the events of opening and
    // resizing.
    runBesideWindow([] { std::this_thread::sleep_for(200ms); });
}

/// Returns once the window shows the whole picture.
void showPicture(test::TestWindow& host, Size size)
{
    runBesideWindow([&] { renderPicture(host, size); });
    host.members.renderView.fitToView();
    // The wait happens on the other thread, since this one must keep handling events meanwhile.
    // The extra second leaves time for what is still to be drawn.
    runBesideWindow([&] {
        host.members.renderView.getUpdateProc().waitUntilIdle();
        std::this_thread::sleep_for(1s);
    });
}

// The peak covers the whole life of the process and does not fall when memory is released, so a
// row that reads it needs a process of its own.
double readPeakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    // If the entry is missing, the loop stops at the end of the file, and the next read fails and
    // is reported.
    while (status >> word && word != "VmHWM:") {
    }

    double kilobytes = 0;
    require(static_cast<bool>(status >> kilobytes), "the system tells the peak of resident memory");
    // The system gives this value in units of 1024 bytes: 2,097,152 becomes 2048.
    return kilobytes / 1024;
}

// The bare copying that a delivery cannot avoid. The bucket is read as one piece, while the target
// is addressed by pixel and must be a 4K image that starts at 0, 0. The row y = 2 of a bucket at
// x0 = 64 goes to element 2 * 3840 + 64 = 7744.
void copyRows(const TUtils::TNRegionData& bucket, TUtils::TNRegionData& image)
{
    const TUtils::RegionRect rect = bucket.getRegion();
    for (int channel = 0; bucket.getChannel(channel); ++channel) {
        const Color* from = &test::pixelAt(bucket, channel, rect.x0, rect.y0);
        TUtils::ChunkedBuffer& target = *image.getChannelBuffer(channel);
        for (int y = rect.y0; y < rect.y1; ++y, from += rect.width) {
            std::memcpy(target.element<Color>(std::int64_t{y} * k4K.width + rect.x0), from,
                        sizeof(Color) * rect.width);
        }
    }
}

// Goes through a bucket as a renderer would: announce it, compute, deliver, ask for the update,
// report the end. It runs on several threads of the pool at once, each with a different bucket.
void renderBucket(TovanKELM2Core& core, TUtils::TNRegionData& bucket)
{
    const TUtils::RegionRect rect = bucket.getRegion();
    const RegionRecord region{Rect{rect.x0, rect.y0, rect.x1, rect.y1}};

    core.regionStarted(region, "local");
    computeForOneMillisecond();
    require(core.putRegion(bucket));
    core.updateRect(region);
    core.regionFinished(region);
}

} // namespace

void imageSetup(benchmark::State& state)
{
    constexpr int kChannelCount = 12;

    // Each repetition takes a new host, so that beginRender() cannot reuse an image from the one
    // before. Creating the host is not timed.
    const auto setUp = [] {
        test::TestCore host;
        prepareHost(host, kChannelCount);
        return timeOf([&] { host.beginRender(k4K.width, k4K.height); });
    };

    const auto allocateAndClear = [] {
        const std::size_t bytes = kChannelCount * countPixels(k4K) * sizeof(Color);
        void* block = nullptr;
        const double cost = timeOf([&] {
            block = std::malloc(bytes);
            require(block != nullptr, "the image fits in memory");
            benchmark::DoNotOptimize(block); // Else the pair becomes calloc, which touches nothing.
            std::memset(block, 0, bytes);
            benchmark::ClobberMemory();
        });
        std::free(block);
        return cost;
    };

    compare(state, setUp, allocateAndClear);
}

void bucketDelivery(benchmark::State& state)
{
    test::TestCore host;
    prepareHost(host, 20);
    host.beginRender(k4K.width, k4K.height);
    require(host.core.beginOutputFile());

    const std::vector<Image> buckets = makeBuckets(host, k4K, 64);
    // A plain image with the same channels as the host, so that both sides move the same amount of
    // data.
    const Image plain = test::makeImage({0, 0, k4K.width, k4K.height}, host.channels);
    const auto count = static_cast<int>(buckets.size());

    const auto deliver = [&](int index) { require(host.core.putRegion(*buckets[index])); };
    const auto copy = [&](int index) { copyRows(*buckets[index], *plain); };
    compare(state, timed([&] { forEachInParallel(host.pool, count, deliver); }),
            timed([&] { forEachInParallel(host.pool, count, copy); }));
}

void renderOverhead(benchmark::State& state)
{
    test::TestWindow host;
    openWindow(host, 20);
    showPicture(host, k4K);

    // 16 pixels at 4K make 240 * 135 = 32,400 buckets of one millisecond each. On 16 threads that
    // is about 2 s of computing, to which the frame buffer adds its share.
    const std::vector<Image> buckets = makeBuckets(host, k4K, 16);
    const auto count = static_cast<int>(buckets.size());

    const auto render = [&] {
        host.beginRender(k4K.width, k4K.height);
        require(host.core.beginOutputFile());
        forEachInParallel(host.pool, count,
                          [&](int index) { renderBucket(host.core, *buckets[index]); });
        host.core.renderFinished();
    };

    const auto renderInWindow = [&] {
        const double cost = timeOf([&] { runBesideWindow(render); });
        // Waiting for the display is not part of the cost, but it keeps leftover updates from
        // slowing the yardstick, which runs next.
        runBesideWindow([&] { host.members.renderView.getUpdateProc().waitUntilIdle(); });
        return cost;
    };

    compare(state, renderInWindow, timed([&] {
                forEachInParallel(host.pool, count, [](int) { computeForOneMillisecond(); });
            }));
}

void idleWindow(benchmark::State& state)
{
    constexpr std::chrono::milliseconds kPause = 5s;

    test::TestWindow host;
    openWindow(host, 12);
    showPicture(host, k4K);

    const auto idle = [&] {
        // The process clock adds up the time of all threads, so work in the background shows as
        // well. showPicture() has already waited for the display to finish.
        const double start = readMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
        runBesideWindow([&] { std::this_thread::sleep_for(kPause); });
        return readMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - start;
    };
    // The yardstick is the length of the pause itself, 5000 ms, so the ratio is the share of one
    // processor that an idle window uses.
    compare(state, idle, [&] { return static_cast<double>(kPause.count()); });
}

void peakMemory(benchmark::State& state)
{
    constexpr int kChannelCount = 12;

    const auto holdAndShow = [] {
        test::TestWindow host;
        openWindow(host, kChannelCount);
        showPicture(host, k8K);
        return readPeakMegabytes();
    };
    // Calculated, not measured: the bare pixels of 12 channels at 8K. With three floats to a
    // colour that is 4556.25 megabytes, and the ratio shows what the whole program holds beyond
    // it.
    compare(state, holdAndShow,
            [] { return kChannelCount * countPixels(k8K) * sizeof(Color) / kMegabyte; });
}

} // namespace kelm::bench
