/*
 * Wraps POSIX threads, their scheduling and thread-local keys, and reads the processor layout from
 * the kernel. A `Thread` acts on its handle only while `joinable` is set; after `join`, `detach`
 * or a failed start its other calls do nothing. `numaNodes` combines the kernel's node lists with
 * the processors that the process may use.
 */
#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <pmmintrin.h>
#endif

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

namespace platform {
namespace {

using Body = std::function<void()>;

void* runBody(void* argument)
{
    // Takes over the body that `start` released, and destroys it when the thread's work is done.
    const std::unique_ptr<Body> body(static_cast<Body*>(argument));
    (*body)();
    return nullptr;
}

int schedulingPolicy(ThreadPriority priority)
{
    switch (priority) {
    case ThreadPriority::belowNormal:
        return SCHED_BATCH;
    case ThreadPriority::idle:
        return SCHED_IDLE;
    case ThreadPriority::normal:
        break;
    }
    return SCHED_OTHER;
}

/// Reads one of the kernel's number lists, such as "0-3,8".
std::vector<int> readNumberList(const std::string& path)
{
    std::vector<int> numbers;
    std::ifstream file(path);
    for (std::string range; std::getline(file, range, ',');) {
        int first = 0;
        int last = 0;
        // "0-3" fills both fields and "8" only the first, so "0-3,8" gives 0, 1, 2, 3, 8. Text
        // without a number ends the list, and a file that cannot be opened leaves it empty.
        const int fields = std::sscanf(range.c_str(), "%d-%d", &first, &last);
        if (fields < 1)
            break;

        for (int number = first; number <= (fields == 2 ? last : first); ++number)
            numbers.push_back(number);
    }
    return numbers;
}

} // namespace

bool Thread::start(std::function<void()> body, std::size_t stackSize)
{
    // Waits for an earlier thread to end, since its handle is about to be overwritten.
    join();
    auto owned = std::make_unique<Body>(std::move(body));

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Zero keeps the system's default size. Smaller requests are raised to the minimum, below
    // which the call would refuse them.
    if (stackSize > 0)
        pthread_attr_setstacksize(&attributes, std::max<std::size_t>(stackSize, PTHREAD_STACK_MIN));

    pthread_t thread{};
    joinable = pthread_create(&thread, &attributes, runBody, owned.get()) == 0;
    pthread_attr_destroy(&attributes);

    // The thread may already have run and destroyed the body, so the pointer is only given up
    // here, not used. After a failure `owned` still frees it.
    if (joinable) {
        handle = thread;
        static_cast<void>(owned.release()); // The new thread owns it now.
    }
    return joinable;
}

void Thread::join()
{
    if (joinable)
        pthread_join(handle, nullptr);
    joinable = false;
}

void Thread::detach()
{
    if (joinable)
        pthread_detach(handle);
    joinable = false;
}

void Thread::setPriority(ThreadPriority priority)
{
    // The static priority stays 0, the only value that these policies accept.
    const sched_param parameters{};
    if (joinable)
        pthread_setschedparam(handle, schedulingPolicy(priority), &parameters);
}

void Thread::setAffinity(const ProcessorSet& processors)
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (const int processor : processors)
        CPU_SET(processor, &mask);

    // An empty set leaves the affinity as it was; the kernel refuses a mask without processors.
    if (joinable && !processors.empty())
        pthread_setaffinity_np(handle, sizeof mask, &mask);
}

ThreadLocalSlot::ThreadLocalSlot()
{
    // Without a destructor for the key, a thread that ends does not free its value; that stays
    // with whoever set it.
    valid = pthread_key_create(&key, nullptr) == 0;
}

ThreadLocalSlot::~ThreadLocalSlot()
{
    if (valid)
        pthread_key_delete(key);
}

void* ThreadLocalSlot::get() const
{
    // Null stands both for a key that could not be created and for a thread that has set nothing.
    return valid ? pthread_getspecific(key) : nullptr;
}

bool ThreadLocalSlot::set(void* value)
{
    return valid && pthread_setspecific(key, value) == 0;
}

std::uint32_t currentThreadId()
{
    // The kernel's number, so that the host's copy of this layer agrees with the library's.
    thread_local const auto id = static_cast<std::uint32_t>(gettid());
    return id;
}

void setCurrentThreadName(const char* name)
{
    // Linux refuses names longer than 15 bytes and a terminator, so longer ones are cut:
    // "background-render" becomes "background-rend".
    char shortName[16] = {};
    std::string_view(name).copy(shortName, sizeof shortName - 1);
    pthread_setname_np(pthread_self(), shortName);
}

void sleepFor(std::chrono::milliseconds duration)
{
    if (duration.count() > 0)
        std::this_thread::sleep_for(duration);
    else
        std::this_thread::yield();
}

void spinPause()
{
#if defined(__x86_64__)
    _mm_pause();
#endif
}

void enableFlushToZero()
{
#if defined(__x86_64__)
    // The register belongs to the calling thread, so each thread that needs the mode must call
    // this itself. The other control bits are kept.
    _mm_setcsr(_mm_getcsr() | _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON);
#endif
}

ProcessorSet processAffinity()
{
    ProcessorSet processors;
    cpu_set_t mask;
    // The process number names the main thread, so a calling thread that has pinned itself does
    // not narrow the answer. On failure the set is empty.
    if (sched_getaffinity(getpid(), sizeof mask, &mask) != 0)
        return processors;

    // Ascending order matters: `numaNodes` intersects this set as a sorted range.
    for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
        if (CPU_ISSET(processor, &mask))
            processors.push_back(processor);
    }
    return processors;
}

int onlineProcessorCount()
{
    // An unknown count, reported as -1, becomes 1.
    return static_cast<int>(std::max(sysconf(_SC_NPROCESSORS_ONLN), 1L));
}

std::vector<ProcessorSet> numaNodes()
{
    const std::string root = "/sys/devices/system/node/";
    const ProcessorSet allowed = processAffinity();

    std::vector<ProcessorSet> nodes;
    for (const int node : readNumberList(root + "online")) {
        const auto present = readNumberList(root + "node" + std::to_string(node) + "/cpulist");
        // A node with processors 0-3 and an allowed set of 2, 3, 4 gives 2, 3. A node without
        // allowed processors stays in the result as an empty set.
        std::ranges::set_intersection(present, allowed, std::back_inserter(nodes.emplace_back()));
    }
    return nodes;
}

} // namespace platform
