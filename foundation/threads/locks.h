// The critical section of the managers, and a reader/writer spin lock.
#pragma once

#include "platform/sync.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace TUtils {

/// A recursive lock that spins briefly before it sleeps. Hold it with `std::scoped_lock`.
class CriticalSection : public platform::RecursiveMutex {
public:
    CriticalSection() : RecursiveMutex(kSpinCount) {}

    void enter() { lock(); }
    bool tryEnter() { return try_lock(); }
    void leave() { unlock(); }

private:
    static constexpr int kSpinCount = 2000;
};

using ScopedCriticalSection = std::scoped_lock<CriticalSection>;

/// For data that is read very often and rebuilt rarely, and held only for short stretches. It is
/// not recursive in either mode, and a waiting writer keeps new readers out.
class RWSpinLock {
public:
    void lockRead();

    /// Changes nothing when there is no reader.
    void unlockRead();

    void lockWrite();
    void unlockWrite();

private:
    /// The number of readers in bits 0 to 29, then "a writer waits" and "a writer holds it".
    std::atomic<std::uint32_t> word = 0;
};

class ScopedRWSpinLock {
public:
    enum class Mode { read, write };

    ScopedRWSpinLock(RWSpinLock& lock, Mode mode);
    ScopedRWSpinLock(const ScopedRWSpinLock&) = delete;
    ScopedRWSpinLock& operator=(const ScopedRWSpinLock&) = delete;
    ~ScopedRWSpinLock();

private:
    RWSpinLock& lock;
    const Mode mode;
};

} // namespace TUtils
