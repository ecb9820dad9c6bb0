#include "imagelib/exr/exr_thread_pool.h"

#include "foundation/threads/thread_manager.h"

#include <ImfThreading.h>

#include <mutex>

namespace {

#ifdef __SANITIZE_THREAD__
// OpenEXR is not instrumented, and its tasks report their end through atomics that ThreadSanitizer
// cannot see: every byte that a task writes would look raced when the file is done. There OpenEXR
// works on the calling thread, so that the sanitizer still judges each stream and slice of ours.
constexpr bool kOwnThreads = false;
#else
constexpr bool kOwnThreads = true;
#endif

} // namespace

int ensureExrThreadPool()
{
    static std::once_flag started;
    std::call_once(started, [] {
        if (kOwnThreads && Imf::globalThreadCount() == 0)
            Imf::setGlobalThreadCount(TUtils::getNumThreads());
    });
    return Imf::globalThreadCount();
}
