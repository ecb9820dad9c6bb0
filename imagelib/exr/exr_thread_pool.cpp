#include "imagelib/exr/exr_thread_pool.h"

#include "foundation/threads/thread_manager.h"

#include <ImfThreading.h>

#include <mutex>

int ensureExrThreadPool()
{
    static std::once_flag started;
    std::call_once(started, [] {
        if (Imf::globalThreadCount() == 0)
            Imf::setGlobalThreadCount(TUtils::getNumThreads());
    });
    return Imf::globalThreadCount();
}
