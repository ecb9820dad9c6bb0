/*
 * Runs asynchronous pixel reads against a request that records what it is handed, and checks how
 * rows are split into shares. getChannelPixelsAsync() has the request prepare buffers for a number
 * of shares, begins the colour correction, converts rows into those buffers, delivers them and
 * ends with one call of done(). The flags and the thread pool decide which threads deliver and
 * whether the rows keep their order. The failure tests break one step at a time: prepare, begin, a
 * row, the buffer of a share or the pool itself.
 */
#include "image/region_data.h"

#include "foundation/exception_msg.h"
#include "foundation/threads/thread_pool.h"
#include "image/row_job.h"
#include "tests/support/error_assertions.h"
#include "tests/support/recording_col_cor.h"
#include "tests/support/test_image.h"

#include <gmock/gmock.h>

#include <numeric>
#include <stdexcept>

namespace kelm::test {
namespace {

using namespace TUtils;
using testing::ElementsAre;

constexpr int kWidth = 2100;
constexpr int kHeight = 68;
// No flag, each of three delivery bits alone, and 0x2 together with 0x8.
constexpr int kEveryDelivery[] = {0, 0x2, 0x4, 0x8, 0xA};

/// Reads all but the first row and column, which leaves a prime number of rows.
class Request : public PixelRequest {
public:
    Request(int requestFlags, ThreadManager* pool) : wanted(requestFlags)
    {
        // The query holds a view of `correctors` and so points into this object. The mutex member
        // already rules out copies, which would leave that view behind.
        query = {0, 1, {1, 1, kWidth, kHeight}, PixelFormat::MonoFloat, {}, correctors};
        userValue = 42;
        threadManager = pool;
    }

    int flags() const override { return wanted; }

    ErrorChain prepare(int value, int shareCount) override
    {
        EXPECT_EQ(value, 42);
        shares = shareCount;
        if (prepareThrows)
            throw std::runtime_error("no buffers");
        // Each share has two buffers, pixels at 2 * i and alpha at 2 * i + 1, so no two shares
        // write into the same one.
        buffers.assign(2 * shareCount, std::vector<float>(kWidth - 1));
        return prepareError;
    }

    void done() override { ++doneCalls; }

    void deliver(int x0, int x1, int row, void* pixels, void* alpha, int shareIndex,
                 int shareCount) override
    {
        // Shares may deliver from several threads at once, and the containers filled below allow
        // no concurrent changes.
        const std::scoped_lock guard(lock);
        EXPECT_EQ(std::pair(x0, x1), std::pair(1, kWidth));
        EXPECT_EQ(pixels, buffers[2 * shareIndex].data());
        // The source grey equals the row number and the recording corrector doubles it, so row 5
        // ends in 10. Alpha is not corrected and stays at -5.
        EXPECT_FLOAT_EQ(static_cast<float*>(pixels)[kWidth - 2], 2.0f * row);
        EXPECT_EQ(alpha != nullptr, (wanted & kConvertAlpha) != 0);
        if (alpha) {
            EXPECT_FLOAT_EQ(*static_cast<float*>(alpha), -row);
        }
        rows.push_back(row);
        threads.insert(std::this_thread::get_id());
        reportedShares.insert(shareCount);
    }

    int bufferSize() const override { return (kWidth - 1) * sizeof(float); }

    void* pixelBuffer(int shareIndex) override
    {
        if (shareIndex == throwingShare)
            throw std::runtime_error("no buffer");
        return buffers[2 * shareIndex].data();
    }

    void* alphaBuffer(int shareIndex) override { return buffers[2 * shareIndex + 1].data(); }

    RecordingColCor corrector;
    ErrorChain prepareError;
    bool prepareThrows = false;
    // -1 matches no share, so nothing throws until a test picks an index.
    int throwingShare = -1;

    int shares = 0;
    int doneCalls = 0;
    std::vector<int> rows;
    std::set<std::thread::id> threads;
    std::set<int> reportedShares;

private:
    const int wanted;
    ColCor* const correctors[1] = {&corrector};
    std::vector<std::vector<float>> buffers;
    std::mutex lock;
};

class AsyncPixels : public testing::Test {
protected:
    AsyncPixels()
    {
        // Each row has a value of its own and alpha is its negative, so a mixed-up row or channel
        // shows in deliver().
        paintChannel(*image, 0, [](int, int y) { return Color(y); });
        paintChannel(*image, 1, [](int, int y) { return Color(-y); });
    }

    const std::unique_ptr<ThreadManager> pool = newWinThreadManager();
    const std::unique_ptr<TNRegionData> image = makeImage({0, 0, kWidth, kHeight});
};

TEST_F(AsyncPixels, DeliversEveryRowOnceOnTheThreadsAskedFor)
{
    std::vector<int> everyRow(kHeight - 1);
    std::iota(everyRow.begin(), everyRow.end(), 1);
    // With two rows to a share, 67 rows make 33 shares at most, and a machine with fewer threads
    // gets fewer.
    const int poolShares = std::min(getNumThreads(), 33);

    // 0x3 comes without a pool and stays with one share. Under 0x4 and 0x8 the work is still split
    // but the calling thread delivers, and 0x8 also keeps the row order. 0xB sets 0x2 and 0x8
    // together and behaves as 0x2 does.
    const struct {
        int flags;
        ThreadManager* threads;
        int shares;
        bool onCaller, inOrder;
    } cases[] = {
        {0x0, pool.get(), 1, true, true},
        {0x3, nullptr, 1, true, true},
        {0x2, pool.get(), poolShares, poolShares == 1, false},
        {0x4, pool.get(), poolShares, true, false},
        {0x5, pool.get(), poolShares, true, false},
        {0x8, pool.get(), poolShares, true, true},
        {0xB, pool.get(), poolShares, poolShares == 1, false},
    };
    for (const auto& [flags, threads, shares, onCaller, inOrder] : cases) {
        SCOPED_TRACE(flags);
        Request request(flags, threads);
        ASSERT_OK(image->getChannelPixelsAsync(request));

        // Where no order is promised, the sorted list still reveals a row that is missing or came
        // twice.
        if (!inOrder)
            std::ranges::sort(request.rows);
        EXPECT_EQ(request.rows, everyRow);
        EXPECT_EQ(request.shares, shares);
        EXPECT_EQ(request.threads.contains(std::this_thread::get_id()), onCaller);
        EXPECT_EQ(request.threads.size(), onCaller ? 1 : shares);
        // When the caller delivers, deliver() is told of 1 share, although prepare() heard the
        // full number.
        EXPECT_THAT(request.reportedShares, ElementsAre(onCaller ? 1 : shares));
        EXPECT_THAT(request.corrector.begins,
                    ElementsAre(RecordingColCor::Begin{0, shares > 1, 0}));
        EXPECT_EQ(request.corrector.ends.size(), 1u);
        EXPECT_EQ(request.doneCalls, 1);
    }
}

TEST_F(AsyncPixels, FailingToPrepareEndsTheRead)
{
    Request request(0x8, pool.get());
    request.prepareError = makeError("prepare", 7);

    // The error of prepare() comes back with its code and the correction has not begun, yet done()
    // is still due.
    EXPECT_EQ(image->getChannelPixelsAsync(request).code(), 7);
    EXPECT_TRUE(request.rows.empty() && request.corrector.begins.empty());
    EXPECT_EQ(request.doneCalls, 1);
}

TEST_F(AsyncPixels, ThrowingPrepareOrBeginStillEndsTheRequest)
{
    struct ThrowingBegin : RecordingColCor {
        void begin(int, bool, int) override { throw std::runtime_error("no table"); }
    } throwing;
    ColCor* const throwingList[] = {&throwing};

    for (const bool inPrepare : {true, false}) {
        SCOPED_TRACE(inPrepare ? "prepare" : "begin");
        Request request(0x8, pool.get());
        request.prepareThrows = inPrepare;
        if (!inPrepare)
            request.query.callbacks = throwingList;

        // Here the exception itself reaches the caller instead of an error value, and done() has
        // run by then.
        EXPECT_THROW(image->getChannelPixelsAsync(request).ignore(), std::runtime_error);
        EXPECT_TRUE(request.rows.empty());
        EXPECT_EQ(request.doneCalls, 1);
    }
}

TEST_F(AsyncPixels, FailingRowStopsEveryShare)
{
    for (const int flags : kEveryDelivery) {
        SCOPED_TRACE(flags);
        Request request(flags, pool.get());
        // The last three rows of this request lie below the image, while the ones before them can
        // be read.
        request.query.rect = {1, 1, kWidth, kHeight + 3};

        EXPECT_EQ(image->getChannelPixelsAsync(request).code(), -1);
        // The correction had begun, so it must end exactly once even though a row failed.
        EXPECT_EQ(request.corrector.ends.size(), 1u);
        EXPECT_EQ(request.doneCalls, 1);
    }
}

TEST_F(AsyncPixels, ShareThatThePoolGivesUpOnIsAFailure)
{
    // A single share has index 0, so the buffer of share 1 would not be asked for.
    if (getNumThreads() == 1)
        GTEST_SKIP() << "needs more than one share";

    for (const int flags : {0x2, 0x4, 0x8}) {
        Request request(flags, pool.get());
        request.throwingShare = 1;
        // A throw inside a share has to come back as an error, not as an exception.
        EXPECT_TRUE(image->getChannelPixelsAsync(request)) << flags;
    }
}

TEST_F(AsyncPixels, PoolThatCannotSetTheJobUpIsAFailure)
{
    if (getNumThreads() == 1)
        GTEST_SKIP() << "needs more than one share";

    // The split job cannot start on this pool, while a single procedure still runs on a real one.
    struct ExhaustedPool : ThreadManager {
        int runMultiThreaded(int, MultiThreaded*, ProgressCallback*, bool) override
        {
            throw ExceptionMsg("no memory");
        }

        int startThreadProcedure(ThreadProcedure* procedure, std::int64_t argument) override
        {
            return real->startThreadProcedure(procedure, argument);
        }

        int startThreadProcedureWithIndex(ThreadProcedure*, std::int64_t, int) override
        {
            return 0;
        }
        int getCurrentThreadIndex() override { return -1; }
        void terminateAllThreads(bool) override {}
        void SetThreadPriority(platform::ThreadPriority) override {}
        void setStackSize(int) override {}

        const std::unique_ptr<ThreadManager> real = newWinThreadManager();
    } exhausted;

    for (const int flags : {0x2, 0x4, 0x8}) {
        SCOPED_TRACE(flags);
        Request request(flags, &exhausted);
        EXPECT_TRUE(image->getChannelPixelsAsync(request));
        EXPECT_EQ(request.doneCalls, 1);
    }
}

TEST(RowJob, GivesEachShareEnoughWorkAndTheRemainderToTheLast)
{
    // The columns start at 5, so a width taken from the right edge alone would give a wrong count.
    struct Job : MTCreateCCPreviewBase {
        Job(int columns, int top, int bottom)
            : MTCreateCCPreviewBase(5, top, 5 + columns, bottom, nullptr)
        {}
        int run(std::atomic<int>&, std::atomic<int>&, int, int) override { return 0; }
    };
    const int threads = getNumThreads();

    // At 64 columns a share needs 64 rows, so 127 rows are still one share and 128 make two.
    EXPECT_EQ(Job(64, 0, 127).getJobCount(), 1);
    EXPECT_EQ(Job(64, 0, 128).getJobCount(), std::min(2, threads));
    // Seven wide rows make at most three shares: two rows each, and the odd one goes to the last.
    EXPECT_EQ(Job(9000, 0, 7).getJobCount(), std::min(3, threads));
    EXPECT_EQ(Job(0, 0, 100'000).getJobCount(), threads);
    // A bottom above the top still counts as one share.
    EXPECT_EQ(Job(64, 9, 0).getJobCount(), 1);

    // 11 rows over 4 shares are 2 each. Share 1 covers rows 12 and 13, and share 3 starts at 16
    // and takes the 5 that are left, as the end is exclusive.
    EXPECT_THAT(Job(1, 10, 21).getChunkRange(1, 4), testing::FieldsAre(12, 14));
    EXPECT_THAT(Job(1, 10, 21).getChunkRange(3, 4), testing::FieldsAre(16, 21));
}

} // namespace
} // namespace kelm::test
