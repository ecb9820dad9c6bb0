// Keeps a host's messages flowing while its thread waits for a long piece of work.
#pragma once

#include "foundation/progress_callback.h"

#include <chrono>
#include <future>
#include <system_error>
#include <type_traits>

namespace TUtils {

/// The longest that a host which pumps its messages from its progress callback goes without a pump
/// while a long call works for it.
inline constexpr std::chrono::milliseconds kPumpPeriod(50);

/// Runs `work` and returns what it returns. For a `progress` that pumps messages, `work` runs on a
/// thread of its own while the calling thread pumps at once and then every `kPumpPeriod` until it
/// has ended; what `work` throws is thrown here. So `work` must not call `progress`, whose pump
/// belongs to the calling thread, nor wait for anything that the calling thread holds.
template <class Work>
std::invoke_result_t<Work&> runPumping(ProgressCallback* progress, Work&& work)
{
    using Result = std::invoke_result_t<Work&>;
    if (!progress || !progress->pumpsMessages())
        return work();

    std::future<Result> done;
    try {
        done = std::async(std::launch::async, [&work]() -> Result { return work(); });
    } catch (const std::system_error&) {
        // No thread to spare: the work is still done, here and unpumped.
        progress->pumpMessages();
        return work();
    }

    do {
        progress->pumpMessages();
    } while (done.wait_for(kPumpPeriod) != std::future_status::ready);
    return done.get();
}

} // namespace TUtils
