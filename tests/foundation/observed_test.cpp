/*
 * Checks who hears a broadcast while listeners join, leave or die, on one thread and on several.
 * Pinger sends onPing to its observers, and each Listener runs a hook supplied by the test, so the
 * hook can change the list in the middle of a broadcast.
 */
#include "foundation/observed.h"

#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>

namespace kelm {
namespace {

struct PingObserver : BaseObserver<PingObserver> {
    virtual void onPing() {}
};

struct Pinger : Observed<PingObserver> {
    void ping() const { notify(&PingObserver::onPing); }
};

struct Listener final : PingObserver {
    Listener(Pinger& pinger, std::function<void()> hook) : hook(std::move(hook)) { attach(pinger); }
    // Detaches while hook still exists. Members are destroyed after this body, so leaving it to
    // the base class would let a ping on another thread call a dead hook.
    ~Listener() override { detach(); }
    void onPing() override { hook(); }

    std::function<void()> hook;
};

TEST(Observed, ChangesDuringABroadcastSkipAndRepeatNobody)
{
    Pinger pinger;
    std::string heard;
    std::unique_ptr<Listener> c;
    std::unique_ptr<Listener> added;

    Listener a(pinger, [&] {
        heard += 'a';
        a.detach();
    });
    // Runs while the ping is under way: c dies before its turn and is skipped, d keeps its turn,
    // and the new listener comes last, which gives "abde".
    Listener b(pinger, [&] {
        heard += 'b';
        c.reset();
        added = std::make_unique<Listener>(pinger, [&] { heard += 'e'; });
    });
    c = std::make_unique<Listener>(pinger, [&] { heard += 'c'; });
    const Listener d(pinger, [&] { heard += 'd'; });
    // b is already attached, so adding it again must not make it heard twice.
    pinger.addObserver(&b);

    pinger.ping();
    EXPECT_EQ(heard, "abde");
}

TEST(Observed, AListenerFollowsOneBroadcasterAndMayOutliveIt)
{
    int pings = 0;
    Pinger first;
    Listener listener(first, [&] { ++pings; });
    {
        Pinger second;
        // Attaching to second also leaves first, so the two pings count as one. Then second dies
        // before the listener, which must end up unattached.
        listener.attach(second);
        first.ping();
        second.ping();
    }
    EXPECT_EQ(pings, 1);
    EXPECT_FALSE(listener.isAttached());
}

TEST(Observed, NoHookRunsOnAListenerThatHasLeft)
{
    Pinger pinger;
    const std::jthread broadcaster([&](const std::stop_token& stop) {
        while (!stop.stop_requested())
            pinger.ping();
    });

    for (int round = 0; round < 100; ++round) {
        std::atomic<bool> entered = false;
        std::atomic<bool> inside = false;
        // On even rounds the hook detaches its own listener and cannot wait for itself. The detach
        // on the main thread must still wait until that hook has returned, or inside could be true
        // at the check.
        Listener listener(pinger, [&] {
            inside = true;
            entered = true;
            entered.notify_one();
            if (round % 2 == 0)
                listener.detach(); // Leaving from inside must not cut the other wait short.
            std::this_thread::yield();
            inside = false;
        });
        entered.wait(false);
        listener.detach();
        ASSERT_FALSE(inside);
    }
}

TEST(Observed, TwoThreadsMayLeaveFromInsideTheSameListener)
{
    Pinger pinger;
    // Holds each thread until both are in the hook, so the two detach calls overlap. If either
    // waited for the other's hook to end, the test would hang.
    std::barrier bothInside(2);
    Listener listener(pinger, [&] {
        bothInside.arrive_and_wait();
        listener.detach();
    });

    std::jthread other([&] { pinger.ping(); });
    pinger.ping();
    other.join();
    EXPECT_FALSE(pinger.hasObservers());
}

} // namespace
} // namespace kelm
