#include "foundation/threads/locks.h"

#include "platform/thread.h"

namespace TUtils {
namespace {

constexpr std::uint32_t kReaderMask = 0x3FFFFFFF;
constexpr std::uint32_t kWriterWaits = 0x40000000;
constexpr std::uint32_t kWriterHolds = 0x80000000;

/// Spins, and yields now and then so that a waiter cannot starve the holder on a busy machine.
class BackOff {
public:
    void wait()
    {
        platform::spinPause();
        if (++attempts < kAttemptsPerYield) {
            platform::spinPause();
            return;
        }
        platform::sleepFor({});
        attempts = 0;
    }

private:
    static constexpr int kAttemptsPerYield = 20000;
    int attempts = 0;
};

} // namespace

void RWSpinLock::lockRead()
{
    for (BackOff backOff;; backOff.wait()) {
        std::uint32_t seen = word.load(std::memory_order_relaxed);
        if (seen < kWriterWaits && word.compare_exchange_strong(seen, seen + 1))
            return;
    }
}

void RWSpinLock::unlockRead()
{
    for (BackOff backOff;; backOff.wait()) {
        std::uint32_t seen = word.load(std::memory_order_relaxed);
        if ((seen & kReaderMask) == 0 || word.compare_exchange_strong(seen, seen - 1))
            return;
    }
}

void RWSpinLock::lockWrite()
{
    for (BackOff backOff;; backOff.wait()) {
        std::uint32_t seen = word.load(std::memory_order_relaxed);
        if ((seen & ~kWriterWaits) == 0) {
            if (word.compare_exchange_strong(seen, kWriterHolds))
                return;
        } else if ((seen & kWriterWaits) == 0) {
            word.compare_exchange_strong(seen, seen | kWriterWaits);
        }
    }
}

void RWSpinLock::unlockWrite()
{
    word.fetch_and(kWriterWaits);
}

ScopedRWSpinLock::ScopedRWSpinLock(RWSpinLock& lock, Mode mode) : lock(lock), mode(mode)
{
    if (mode == Mode::write)
        lock.lockWrite();
    else
        lock.lockRead();
}

ScopedRWSpinLock::~ScopedRWSpinLock()
{
    if (mode == Mode::write)
        lock.unlockWrite();
    else
        lock.unlockRead();
}

} // namespace TUtils
