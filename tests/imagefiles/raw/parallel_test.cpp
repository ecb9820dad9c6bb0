/*
 * Checks that reading and writing with several threads gives what one thread would, and that
 * JobQueue keeps its promises on starting, stopping and waiting. The reading tests write a file of
 * many small or overlapping blocks and parse it with a visitor or into `loaded`. Visitors are
 * called from worker threads, so counts that these change are atomic. The JobQueue tests run
 * without any file and drive start, submit, waitGroup and stop directly.
 */
#include "foundation/progress_callback.h"
#include "foundation/streams/file_stream.h"
#include "tests/imagefiles/raw/raw_fixture.h"

#include <atomic>
#include <latch>

namespace kelm::test {
namespace {

using TUtils::ChunkedBuffer;

class RawParallel : public RawFileTest {
protected:
    /// One pixel each, side by side, so that no block waits for another.
    static std::string blocks(int count)
    {
        std::string tags;
        for (int i = 0; i < count; ++i)
            tags += tag(260, {1, i, 0, 1, 1, 0, i}, zlibStream(packed(1.0f)));
        return tags;
    }
};

/// Counts the payloads that are read; those of `blocks` are shorter than any header.
struct PayloadCountingStream : PFileStream {
    TUtils::ErrorChain Read(void* destination, int count, int& read) override
    {
        // A file header is 32 bytes and a tag header 40, so a shorter read can only be one of the
        // tiny deflated floats.
        if (count < 32)
            ++payloads;
        return PFileStream::Read(destination, count, read);
    }

    std::atomic<int> payloads = 0;
};

TEST_F(RawParallel, WorkersDeliverAtOnceAndBeforeTheNextOtherTag)
{
    static constexpr int kThreads = 4;
    struct Visitor : RIMetadataCallback {
        bool setImageData(const ChunkedBuffer&, int, int, int, int, int, int, int, int i) override
        {
            // Passes only when every worker is in here.
            if (i < kThreads)
                together.arrive_and_wait();

            // Read before `delivered`. Both counts only grow, so a delivery in between can make
            // the difference too small but never too large, and the limit cannot be broken by
            // chance. It allows one payload for each worker and one more.
            const int payloads = stream.payloads;
            EXPECT_LE(payloads - delivered, kThreads + 1);
            ++delivered;
            return true;
        }

        bool setFrameNumber(int) override
        {
            // The tag behind the 200 blocks must wait until all of them are delivered, so the
            // count taken here is final.
            deliveredAtFrameNumber = delivered;
            return true;
        }

        PayloadCountingStream stream;
        std::latch together{kThreads};
        std::atomic<int> delivered = 0;
        int deliveredAtFrameNumber = 0;
    } visitor;
    writeFile(path, fileHeader() + blocks(200) + tag(278, {}));

    // Declared after `visitor`, whose stream it reads, and so destroyed before it.
    RIFileMT file(nullptr, kThreads);
    ASSERT_OK(visitor.stream.OpenFile(path.c_str(), PFileStream::kRead));
    ASSERT_OK(file.open(nullptr, &visitor.stream));
    ASSERT_OK(file.ParseFile(visitor));
    EXPECT_EQ(visitor.deliveredAtFrameNumber, 200);
}

TEST_F(RawParallel, VisitorsAnswersCountWithAnyNumberOfThreads)
{
    using Action = RIFileCallback::TagAction;
    struct Visitor : RIMetadataCallback {
        TagAction parseTag(const RITagHeader& tag) override
        {
            // The action under test applies to channel data alone. The 278 tag at the end is
            // always read, and setFrameNumber then shows whether the parse got that far.
            return tag.isChannelData() ? action : TagAction::kRead;
        }

        bool setImageData(const ChunkedBuffer&, int, int, int, int, int, int, int, int) override
        {
            // Reached only in the kRead rows, where this refusal must end the parse with an error.
            return false;
        }

        bool setFrameNumber(int) override { return reachedTheEnd = true; }

        TagAction action{};
        bool reachedTheEnd = false;
    };
    writeFile(path, fileHeader() + blocks(20) + tag(278, {}));

    const struct {
        Action action;
        int threads;
        int code;
    } cases[] = {
        {Action::kSkip, 1, 0},    {Action::kSkip, 4, 0},   {Action::kStop, 1, -9},
        {Action::kStop, 4, -101}, {Action::kRead, 1, -17}, {Action::kRead, 4, -105},
    };
    for (const auto& [action, threads, code] : cases) {
        Visitor visitor;
        visitor.action = action;
        EXPECT_EQ(parse(visitor, threads).code(), code);
        EXPECT_EQ(visitor.reachedTheEnd, code == 0);
    }
}

TEST_F(RawParallel, TheLastOfOverlappingBlocksWinsWithAnyNumberOfThreads)
{
    // Blocks of the whole image take longer than the single pixels between them.
    constexpr int kSide = 256;
    constexpr int kBlocks = 40;
    std::string file = fileHeader() + tag(256, {kSide, kSide}) +
                       tag(262, {1, 80}, packed(0, 1, 1000, 0, zeroPadded("z", 64)));
    for (int block = 1; block <= kBlocks; ++block) {
        // Odd blocks cover the image and even ones a single pixel at 0, 0. Block 40 therefore owns
        // that pixel, and block 39 the opposite corner.
        const int side = block % 2 == 1 ? kSide : 1;
        const std::vector<float> values(static_cast<std::size_t>(side * side), float(block));
        const std::string bytes(reinterpret_cast<const char*>(values.data()),
                                values.size() * sizeof(float));
        file += tag(260, {1, 0, 0, side, side}, zlibStream(bytes));
    }
    writeFile(path, file);

    for (const int threads : {1, 2, 8}) {
        // A wrong order would depend on how the threads happen to run, so one good round proves
        // little.
        for (int round = 0; round < 10; ++round) {
            ASSERT_OK(load(threads));
            EXPECT_EQ(pixelAt<float>(loaded, 0, 0, 0), float(kBlocks)) << threads << " threads";
            EXPECT_EQ(pixelAt<float>(loaded, 0, kSide - 1, kSide - 1), float(kBlocks - 1))
                << threads << " threads";
        }
    }
}

TEST_F(RawParallel, AbortedWriteSaysSoAndLeavesAReadableFile)
{
    struct : TUtils::ProgressCallback {
        // Asks for the abort from the first query on.
        int isAborted() override { return 1; }
        void setAbort(int) override {}
    } progress;
    auto image = makeImage({0, 0, 32, 32}, channelsOfEveryType());

    RIFileMT file(nullptr, 2);
    beginFile(file, *image);
    EXPECT_STREQ(file.WTRegionMT(image.get(), -1, 0, 0, &progress).message(),
                 "Saving file was aborted. File partially saved.");
    EXPECT_EQ(progress.getProgressTotal(), image->getChannelCount());
    // Closing after the abort must still complete the file, since the load that follows expects no
    // error.
    ASSERT_OK(file.Close());
    EXPECT_OK(load());
}

TEST(JobQueue, NestedStartsOnlyCount)
{
    JobQueue queue;
    EXPECT_TRUE(queue.setThreadManager(nullptr));
    EXPECT_TRUE(queue.start(4, 2));
    // The inner start changes nothing: neither its 8 workers nor its 20 slots take effect. The
    // outer one asked for 2 slots and has 5, one more than its 4 workers.
    EXPECT_FALSE(queue.start(8, 20));
    EXPECT_EQ(queue.getSlotCount(), 5);
    EXPECT_EQ(queue.getWorkerCount(), 4);
    EXPECT_FALSE(queue.setThreadManager(nullptr));

    // Two starts need two stops, and only the one that ends the work returns true. A stop too many
    // returns false.
    EXPECT_FALSE(queue.stop());
    EXPECT_TRUE(queue.stop());
    EXPECT_FALSE(queue.stop());
    EXPECT_EQ(queue.getWorkerCount(), 0);
}

TEST(JobQueue, RunsEveryJobOnceAndMayBeDestroyedRightAfterStop)
{
    struct : JobProc {
        int run(int, int, void* data) override { return ++*static_cast<int*>(data); }
    } increment;
    JobQueue poolOwner;
    poolOwner.setThreadManager(nullptr);

    for (int round = 0; round < 20; ++round) {
        // Each round has a new queue on the threads of `poolOwner`, which outlives them all. The
        // queue is destroyed right after its last stop, when a worker could still be on its way
        // out of it.
        const auto queue = std::make_unique<JobQueue>();
        JobQueue::JobGroup group(increment);
        queue->setThreadManager(poolOwner.getThreadManager());

        std::vector<int> counters(30);
        for (int batch = 1; batch <= 2; ++batch) {
            queue->start(3, 0);
            // Waiting for a group without jobs has to return at once, and a slot must be able to
            // go back unused.
            queue->waitGroup(group);
            queue->releaseSlot(queue->acquireSlot());
            // Every job has a counter of its own, so plain integers do. They are read only after
            // waitGroup.
            for (int& counter : counters)
                queue->submit(group, queue->acquireSlot(), &counter);
            queue->waitGroup(group);
            // A job that was lost or run twice leaves its counter off the batch number.
            EXPECT_EQ(std::ranges::count(counters, batch), 30);
            queue->stop();
        }
    }
}

} // namespace
} // namespace kelm::test
