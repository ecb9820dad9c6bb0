// Measures our work beside a yardstick.
#pragma once

#include "foundation/error_chain.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace TUtils {
class ThreadManager;
}

namespace kelm::bench {

/// The counters in which a row leaves its result: milliseconds, or megabytes for memory.
inline constexpr char kOurs[] = "ours";
inline constexpr char kYardstick[] = "yardstick";

/// Does the work once and answers what it cost, so that it can leave its preparations out.
using Side = std::function<double()>;

/// The milliseconds that `work` takes.
double timeOf(const std::function<void()>& work);

/// A side without preparations.
Side timed(std::function<void()> work);

/// Runs the sides in turn, so that both meet the same load, and keeps the best cost of each.
void compare(benchmark::State& state, const Side& ours, const Side& yardstick);

/// Calls `work` for the indices 0 to `count` - 1 on all threads of the pool.
void forEachInParallel(TUtils::ThreadManager& pool, int count,
                       const std::function<void(int index)>& work);

/// End the program, since the time of work that failed means nothing.
void require(bool condition, const char* what);
void require(const TUtils::ErrorChain& error);

} // namespace kelm::bench
