/*
 * Exercises the events, the semaphore and the thread-local slot, partly on one thread and partly
 * between threads that race. An empty duration makes a timed wait a mere poll, which is how the
 * tests ask whether something is signalled or left over without blocking.
 */
#include "platform/sync.h"

#include "platform/thread.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(Event, AutomaticOneIsConsumedByAWaitAndManualOneIsNot)
{
    Event automatic;
    EXPECT_FALSE(automatic.waitFor(std::chrono::milliseconds(1)));
    automatic.set();
    // Two sets without a wait between them count as one: the first poll below takes the signal and
    // the second finds nothing.
    automatic.set();
    EXPECT_TRUE(automatic.waitFor({}));
    EXPECT_FALSE(automatic.waitFor({}));

    Event manual(Event::Reset::manual);
    manual.set();
    manual.wait();
    EXPECT_TRUE(manual.waitFor({}));
    manual.reset();
    EXPECT_FALSE(manual.waitFor({}));
}

TEST(Event, MayBeDestroyedByTheWaiterThatItWakes)
{
    for (int round = 0; round < 200; ++round) {
        auto event = std::make_unique<Event>();
        // The setter may still be inside `set` when the waiter wakes and destroys the event, so
        // `set` must not touch the event after letting the waiter go. It gets a bare pointer
        // because the waiter changes `event` meanwhile.
        const std::jthread setter([target = event.get()] { target->set(); });
        event->wait();
        event.reset();
    }
}

TEST(Semaphore, HandsOutEveryUnitOnce)
{
    Semaphore semaphore;
    {
        std::vector<std::jthread> takers;
        for (int i = 0; i < 4; ++i) {
            takers.emplace_back([&] {
                for (int unit = 0; unit < 300; ++unit)
                    semaphore.acquire();
            });
        }
        // 400 releases of 3 make 1200 units, just what 4 takers of 300 need. A lost unit would
        // leave the block below waiting in a join, and a spare one would satisfy the last poll.
        for (int i = 0; i < 400; ++i)
            semaphore.release(3);
    }
    EXPECT_FALSE(semaphore.acquireFor({}));
}

TEST(ThreadLocalSlot, StartsEmptyOnEveryThreadAndAfterReuse)
{
    int value = 0;
    // The second slot may be given the key that the first one freed, and must not show the first
    // one's value.
    for (int round = 0; round < 2; ++round) {
        ThreadLocalSlot slot;
        EXPECT_EQ(slot.get(), nullptr);
        ASSERT_TRUE(slot.set(&value));
        std::jthread([&] { EXPECT_EQ(slot.get(), nullptr); }).join();
        EXPECT_EQ(slot.get(), &value);
    }
}

} // namespace
} // namespace platform
