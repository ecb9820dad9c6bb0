/*
 * Puts the critical section and the reader-writer spin lock under four contending threads. The
 * counters are plain ints, so a lock that admits two writers can lose increments or show the pair
 * out of step. contend() joins its threads before it returns, so the totals are read without a
 * lock.
 */
#include "foundation/threads/locks.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace TUtils {
namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 2000;

template <typename Step>
void contend(Step step)
{
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round)
                step();
        });
    }
}

TEST(CriticalSection, AdmitsItsOwnerAgainAndNobodyElse)
{
    CriticalSection section;
    int count = 0;
    contend([&] {
        const ScopedCriticalSection outer(section);
        // A lock that its owner cannot enter again would hang here.
        const ScopedCriticalSection inner(section);
        ++count;
    });
    EXPECT_EQ(count, kThreads * kRounds);

    const ScopedCriticalSection held(section);
    std::jthread([&] { EXPECT_FALSE(section.tryEnter()); }).join();
}

TEST(RWSpinLock, ReadersNeverSeeAHalfWrittenPair)
{
    RWSpinLock lock;
    lock.unlockRead(); // Without a reader this must not borrow from the writer's bits.

    int first = 0;
    int second = 0;
    contend([&] {
        {
            const ScopedRWSpinLock writing(lock, ScopedRWSpinLock::Mode::write);
            ++first;
            ++second;
        }
        // The write scope has closed by now, so other writers may come between; the pair must
        // still agree.
        const ScopedRWSpinLock reading(lock, ScopedRWSpinLock::Mode::read);
        EXPECT_EQ(first, second);
    });
    EXPECT_EQ(first, kThreads * kRounds);
}

} // namespace
} // namespace TUtils
