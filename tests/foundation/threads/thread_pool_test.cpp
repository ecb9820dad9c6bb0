/*
 * Exercises the thread pool, the parallel loop built on it and the placement of threads on nodes.
 * Job and Task wrap a lambda as a multi-threaded job or a single procedure, and meet() makes
 * shares wait for each other, so a pool that runs them one after another hangs instead of passing.
 * Several tests call meet() again at the end to show that the pool still works after its threads
 * ended or a share threw.
 */
#include "foundation/threads/thread_pool.h"

#include "foundation/progress_callback.h"
#include "foundation/threads/async_task.h"
#include "foundation/threads/placement.h"
#include "platform/process.h"
#include "tests/support/scoped_env.h"

#include <gmock/gmock.h>

#include <barrier>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>

namespace TUtils {
namespace {

// The override below would hide the base's run() that starts the shares, hence the using
// declaration. A share returns 0, so a nonzero result comes from a stop or a failure.
struct Job : MultiThreaded {
    using Share = std::function<void(int index, std::atomic<int>& threadProgress)>;
    using MultiThreaded::run;

    explicit Job(Share share) : share(std::move(share)) {}

    int run(std::atomic<int>&, std::atomic<int>& threadProgress, int index, int) override
    {
        share(index, threadProgress);
        return 0;
    }

    Share share;
};

struct Task : AsyncTask<int> {
    explicit Task(std::function<int()> body) : body(std::move(body)) {}
    int execute(std::int64_t argument) override { return body() + static_cast<int>(argument); }
    // Linux keeps at most fifteen bytes of a thread's name, yet the report of a late worker must
    // show this one in full.
    const char* getName() override { return "A name of more than fifteen bytes"; }

    std::function<int()> body;
};

/// Runs shares that can only finish together, and returns their threads.
std::set<std::uint32_t> meet(ThreadManager& pool, int shares)
{
    std::vector<std::uint32_t> threads(shares);
    std::barrier everyone(shares);
    Job job([&](int index, auto&) {
        EXPECT_EQ(pool.getCurrentThreadIndex(), index);
        // Each share writes only its own element, so the vector needs no lock.
        threads[index] = platform::currentThreadId();
        everyone.arrive_and_wait();
    });
    EXPECT_EQ(job.run(&pool, shares), 0);
    return {threads.begin(), threads.end()};
}

TEST(ThreadPool, RunsSharesTogetherAndReusesItsThreads)
{
    const auto pool = newWinThreadManager();
    const auto threads = meet(*pool, 5);
    EXPECT_EQ(threads.size(), 5u);
    // Equal sets of thread ids show that the pool kept its five threads instead of starting new
    // ones.
    for (int round = 0; round < 50; ++round)
        ASSERT_EQ(meet(*pool, 5), threads);

    EXPECT_EQ(pool->getCurrentThreadIndex(), -1);
    pool->terminateAllThreads(false);
    EXPECT_EQ(meet(*pool, 2).size(), 2u);
}

TEST(ThreadPool, ServesOverlappingAndNestedCallsAndEndsCleanly)
{
    for (int round = 0; round < 10; ++round) {
        const auto pool = newWinThreadManager();
        // Two callers with three shares each, which all ask for two more, can need 6 + 12 = 18
        // shares at once. A pool with a smaller fixed number of threads could wait for itself
        // forever.
        const auto nest = [&] { Job([&](int, auto&) { meet(*pool, 2); }).run(pool.get(), 3); };
        const std::jthread other(nest);
        nest();
    }
}

TEST(ThreadPool, SumsProgressAndStopsWithTheCallbacksAnswer)
{
    struct AbortAtFullProgress : ProgressCallback {
        void setProgress(int value) override { seen = value; }
        // The callback sees the job's own progress plus that of its shares, 100 + 1 + 2 + 3 = 106.
        // Its answer 7 then becomes the stop code and the result of run().
        int isAborted() override { return seen == 100 + 1 + 2 + 3 ? 7 : 0; }
        void setAbort(int) override {}
        bool pumpsMessages() override { return true; }
        int seen = 0;
    } callback;

    Job job([&](int index, auto& threadProgress) {
        threadProgress = index + 1;
        job.progress = 100;
        // Nothing but the stop code ends a share, so the test hangs if the callback's answer does
        // not arrive.
        while (job.stopCode == 0)
            std::this_thread::yield();
    });
    EXPECT_EQ(job.run(newWinThreadManager().get(), 3, &callback, true), 7);
}

TEST(ThreadPool, TurnsAThrowingShareIntoAStopCode)
{
    const auto pool = newWinThreadManager();
    Job job([](int, auto&) { throw std::bad_alloc(); });
    EXPECT_EQ(job.run(pool.get(), 2), MultiThreaded::kFailed);
    EXPECT_EQ(meet(*pool, 2).size(), 2u);
}

TEST(ThreadPool, GivesAProcedureItsIndexAndArgumentAndFlushesDenormals)
{
    const auto pool = newWinThreadManager();
    const auto otherPool = newWinThreadManager();
    Task task([&] {
        // volatile keeps the product from being computed at compile time. 1e-40 lies below the
        // smallest normal float, about 1.2e-38, so it becomes zero only if denormals are flushed.
        // The bits are compared because a mode that reads denormals as zero would make a float
        // comparison pass anyway.
        volatile float tiny = 1e-30f;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(tiny * 1e-10f), 0u);
        // An index belongs to one pool; to any other pool this thread is a stranger.
        EXPECT_EQ(otherPool->getCurrentThreadIndex(), -1);
        return pool->getCurrentThreadIndex();
    });
    EXPECT_FALSE(task.isDone());
    // The body returns its index 2 and execute() adds the argument 40.
    pool->startThreadProcedureWithIndex(&task, 40, 2);
    EXPECT_EQ(task.getResult(), 42);
}

TEST(ThreadPool, ReportsALateWorkerAndLetsItOutliveThePool)
{
    // The sink is a plain function pointer and cannot capture, so what it touches has to be
    // static.
    static std::atomic<int> reports = 0;
    static platform::Event workerEnded;
    platform::setDebugSink([](const char* line) {
        const std::string_view text = line;
        reports += text.find("\"A name of more than fifteen bytes\" did not") != text.npos;
        if (text.ends_with("Thread is terminating\n"))
            workerEnded.set();
    });

    platform::Event release;
    Task task([&] {
        release.wait();
        return 1;
    });
    // The temporary pool is destroyed at the end of this statement, while the task still waits for
    // `release`. The report must therefore exist by the next line.
    newWinThreadManager()->startThreadProcedure(&task, 0);
    EXPECT_EQ(reports, 1);

    release.set();
    // The worker still uses `task` and the sink, so the test waits for its last message before
    // either goes away.
    workerEnded.wait();
    EXPECT_EQ(task.getResult(), 1);
    platform::setDebugSink(nullptr);
}

TEST(MultiThreadedFor, VisitsEachIndexOnceAndHonoursAStop)
{
    struct Visits : MultiThreadedFor {
        void processItem(int index, std::atomic<int>& stopCode, int, int) override
        {
            ++counts.at(index);
            if (index == stopAt)
                stopCode = 3;
        }
        std::vector<int> counts = std::vector<int>(1000);
        int stopAt = -1;
    } visits;

    EXPECT_EQ(visits.run(newWinThreadManager().get(), 1000, 4, nullptr, false), 0);
    EXPECT_THAT(visits.counts, testing::Each(1));

    visits.stopAt = 10;
    // The counts carry over from the first run: item 10 is visited a second time, while item 11
    // keeps its 1 because the stop comes before it.
    EXPECT_EQ(visits.run(nullptr, 1000, 4, nullptr, false), 3);
    EXPECT_EQ(visits.counts[10], 2);
    EXPECT_EQ(visits.counts[11], 1);
}

TEST(ThreadCount, ObeysOnlyAPositiveVariable)
{
    const int processors = static_cast<int>(platform::processAffinity().size());
    // Digits at the start count and the rest is ignored. The fallback is the number of processors
    // this process may use, not that of the machine.
    const std::pair<const char*, int> cases[] = {
        {"3", 3}, {"37 threads", 37}, {"0", processors}, {"-2", processors}, {"many", processors}};
    for (const auto& [value, expected] : cases) {
        const kelm::test::ScopedEnv variable("TOVAN_NUM_THREADS", value);
        EXPECT_EQ(detectNumThreads(), expected) << value;
    }
}

TEST(Placement, FillsTheNodesInTurnAndLeavesASingleNodeAlone)
{
    const std::vector<platform::ProcessorSet> nodes = {{0, 1}, {}, {4}};
    // The shares walk the processors 0, 1 and 4 and then start over, so two go to the first node
    // and one to the third. The empty node gets none.
    const int expected[] = {0, 0, 2, 0, 0, 2};
    for (int share = 0; share < 6; ++share)
        EXPECT_EQ(chooseNode(nodes, share), &nodes[expected[share]]) << share;

    // Only one of these two nodes has processors, so there is nothing to choose between.
    EXPECT_EQ(chooseNode(std::span(nodes).first(2), 0), nullptr);
}

} // namespace
} // namespace TUtils
