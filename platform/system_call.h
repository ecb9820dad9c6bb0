// What the platform layer's own sources share when they call the system.
#pragma once

#include "platform/file.h"

#include <cerrno>

namespace platform {

/// The error of a call that answers a negative number on failure.
inline SystemError errorOf(std::int64_t result)
{
    return result < 0 ? errno : 0;
}

/// Repeats a call that one of the host's signals interrupted.
template <class Call>
auto retryInterrupted(Call call)
{
    auto result = call();
    while (result < 0 && errno == EINTR)
        result = call();
    return result;
}

/// The absolute path without symbolic links of something that exists.
[[nodiscard]] SystemError resolvePath(const std::string& path, std::string& resolved);

} // namespace platform
