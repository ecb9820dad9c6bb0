/*
 * Runs two pieces of work in turn and stores the lowest cost of each as benchmark counters. A side
 * reports its own cost, and plain work becomes a side by being wrapped in a timer. Loops over a
 * pool and checks of results are here too, and a failed check ends the process at once, whichever
 * thread it is on.
 */
#include "bench/measure.h"

#include "foundation/threads/thread_manager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace kelm::bench {

double timeOf(const std::function<void()>& work)
{
    using Clock = std::chrono::steady_clock;

    // The steady clock does not jump when the system's time is adjusted.
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Side timed(std::function<void()> work)
{
    return [work = std::move(work)] { return timeOf(work); };
}

void compare(benchmark::State& state, const Side& ours, const Side& yardstick)
{
    // Infinity loses to any real cost, so the first repetition sets both values.
    double bestOurs = INFINITY;
    double bestYardstick = INFINITY;
    for ([[maybe_unused]] const auto repetition : state) {
        bestOurs = std::min(bestOurs, ours());
        bestYardstick = std::min(bestYardstick, yardstick());
    }
    state.counters[kOurs] = bestOurs;
    state.counters[kYardstick] = bestYardstick;
}

void forEachInParallel(TUtils::ThreadManager& pool, int count,
                       const std::function<void(int index)>& work)
{
    struct Job final : TUtils::MultiThreadedFor {
        explicit Job(const std::function<void(int)>& work) : work(work) {}

        void processItem(int index, std::atomic<int>&, int, int) override { work(index); }

        // Only a reference, which is enough because the job does not outlive this call.
        const std::function<void(int)>& work;
    } job(work);
    require(job.run(&pool, count, 0, nullptr, false) == 0, "the pool runs the job");
}

void require(bool condition, const char* what)
{
    if (condition)
        return;

    std::cerr << "kelm_bench: expected that " << what << '\n';
    // Leaves without running destructors or exit handlers, which could wait for pool threads that
    // are still at work.
    std::_Exit(EXIT_FAILURE);
}

void require(const TUtils::ErrorChain& error)
{
    // An error chain counts as true when it holds an error. Its text is printed before the general
    // message.
    if (error)
        std::cerr << error << '\n';
    require(!error, "the work succeeds");
}

} // namespace kelm::bench
