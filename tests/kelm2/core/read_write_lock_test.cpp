/*
 * Checks a read-write lock that one thread may take repeatedly, by nesting it on one thread and by
 * racing several. Tests that expect a writer to wait let it announce itself through a flag, then
 * go on reading for 200 rounds to give a wrong entry time to show. Several tests end by writing
 * from a fresh thread, which would hang if a lock had been left held.
 */
#include "kelm2/core/read_write_lock.h"

#include "platform/process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace kelm {
namespace {

TEST(ReadWriteLock, NestsOnOneThread)
{
    ReadWriteLock lock;
    {
        const WriteLock write(lock);
        const ReadLock read(lock);
        const WriteLock again(lock);
    }
    {
        // Passing true lets the write lock in although this same thread is reading.
        const ReadLock read(lock);
        const WriteLock upgraded(lock, true);
    }

    // Nothing is left held.
    std::thread([&] { const WriteLock write(lock); }).join();
}

TEST(ReadWriteLock, AReaderThatAsksToWriteIsRefusedRatherThanLeftWaitingForItself)
{
    // Permission covers a single read of the thread's own: with two, the request is refused even
    // though it is allowed.
    const struct {
        int reads;
        bool allowOwnReader;
        bool granted;
    } cases[] = {{0, false, true}, {1, false, false}, {1, true, true}, {2, true, false}};

    ReadWriteLock lock;
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        for (int read = 0; read < test.reads; ++read)
            lock.lockRead();
        EXPECT_EQ(lock.isReadByThisThread(), test.reads > 0);
        {
            const WriteLock write(lock, test.allowOwnReader);
            EXPECT_EQ(static_cast<bool>(write), test.granted);
        }
        // Each read must still be there to unlock, whether the write was granted or refused.
        for (int read = 0; read < test.reads; ++read)
            EXPECT_TRUE(lock.unlockRead());
    }

    // A refusal leaves nothing held.
    std::thread([&] {
        const WriteLock write(lock);
        EXPECT_TRUE(write);
    }).join();
}

TEST(ReadWriteLock, WaitingWriterLetsReadersInAndGoesAfterTheLast)
{
    for (const bool upgrade : {false, true}) {
        ReadWriteLock lock;
        std::atomic<bool> asking = false;
        // Not atomic, since it is written under the write lock and read under a read lock or after
        // the join.
        bool written = false;

        lock.lockRead();
        std::thread writer([&] {
            // The writer then holds a read of its own, so it has only this thread's reads to wait
            // for.
            if (upgrade)
                lock.lockRead();
            asking = true;
            EXPECT_TRUE(lock.lockWrite(upgrade));
            written = true;
            lock.unlockWrite();
            if (upgrade)
                lock.unlockRead();
        });

        // Rounds count only once the writer is about to ask. If a waiting writer kept nested
        // readers out, this thread would block here while its outer read blocks the writer.
        for (int reads = 0; reads < 200; reads += asking) {
            std::this_thread::yield();
            const ReadLock nested(lock);
            EXPECT_FALSE(written);
        }
        lock.unlockRead();

        writer.join();
        EXPECT_TRUE(written);
    }
}

TEST(ReadWriteLock, WritersExcludeEverybody)
{
    ReadWriteLock lock;
    int first = 0;
    int second = 0;

    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                {
                    const WriteLock write(lock);
                    ++first;
                    // Yielding between the two increments gives other threads a chance to see them
                    // unequal if the lock let them in.
                    std::this_thread::yield();
                    ++second;
                }
                const ReadLock read(lock);
                EXPECT_EQ(first, second);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads of 200 rounds each.
    EXPECT_EQ(second, 800);
}

TEST(ReadWriteLock, AnUnlockWithoutALockOfItsOwnThreadChangesNothing)
{
    // Static, so that the sink can reach it without capturing anything.
    static std::atomic<int> complaints = 0;
    const auto previous = platform::setDebugSink([](const char* text) {
        complaints += std::string(text).find("holds no read lock") != std::string::npos;
    });

    // The stray unlock comes before the reader's lock, or while another thread holds it.
    for (const bool whileHeld : {false, true}) {
        SCOPED_TRACE(whileHeld ? "while another thread reads" : "before anybody reads");
        ReadWriteLock lock;
        // Runs on a thread of its own, which holds no read, and is joined so that its complaint is
        // counted before the check.
        const auto strayUnlock = [&] { std::thread([&] { lock.unlockRead(); }).join(); };

        complaints = 0;
        if (!whileHeld)
            strayUnlock();
        lock.lockRead();
        if (whileHeld)
            strayUnlock();
        EXPECT_EQ(complaints, 1);

        std::atomic<bool> asking = false;
        std::atomic<bool> written = false;
        std::thread writer([&] {
            asking = true;
            const WriteLock write(lock);
            written = true;
        });
        // If the stray unlock had taken away this thread's read, or left the count one short, the
        // writer could get in during these rounds.
        for (int reads = 0; reads < 200; reads += asking) {
            std::this_thread::yield();
            EXPECT_FALSE(written) << "a writer went in beside the reader";
        }
        lock.unlockRead();
        writer.join();
        EXPECT_TRUE(written);
    }
    platform::setDebugSink(previous);
}

} // namespace
} // namespace kelm
