// Threads, their thread-local slots and the processors that they run on.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

/// Processor numbers in ascending order.
using ProcessorSet = std::vector<int>;

enum class ThreadPriority { normal, belowNormal, idle };

/// Owns one thread of the system. A thread that was neither joined nor detached is joined by the
/// destructor.
class Thread {
public:
    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread() { join(); }

    /// Runs `body`, which must not throw. A `stackSize` of 0 is the system's default. False when
    /// the system has no thread to give.
    [[nodiscard]] bool start(std::function<void()> body, std::size_t stackSize = 0);

    void join();
    void detach();

    /// Both are requests: the system may refuse, and then nothing changes.
    void setPriority(ThreadPriority priority);
    void setAffinity(const ProcessorSet& processors);

private:
    std::uintptr_t handle = 0;
    bool joinable = false;
};

/// A pointer of which every thread has its own, null at first. Unlike `thread_local` it is made and
/// freed at run time, and a new slot never shows the values of an old one.
class ThreadLocalSlot {
public:
    ThreadLocalSlot();
    ThreadLocalSlot(const ThreadLocalSlot&) = delete;
    ThreadLocalSlot& operator=(const ThreadLocalSlot&) = delete;
    ~ThreadLocalSlot();

    void* get() const;

    /// False when the process had run out of slots, and `get` stays null.
    bool set(void* value);

private:
    unsigned key = 0;
    bool valid = false;
};

/// Tells the calling thread from every other. Never 0.
std::uint32_t currentThreadId();

/// Names the calling thread for debuggers and profilers. The system keeps 15 bytes.
void setCurrentThreadName(const char* name);

/// A duration of zero gives up the rest of the time slice.
void sleepFor(std::chrono::milliseconds duration);

/// Tells the processor that the caller is spinning.
void spinPause();

/// Makes the calling thread read and write denormal numbers as zero from now on.
void enableFlushToZero();

/// The processors that the process may use.
ProcessorSet processAffinity();

int onlineProcessorCount();

/// The processors that the process may use on each NUMA node; a node may have none. Empty when the
/// system does not tell.
std::vector<ProcessorSet> numaNodes();

} // namespace platform
