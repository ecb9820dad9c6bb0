// The foundation's one exception, for failures that have no result to travel in.
#pragma once

#include <exception>

namespace TUtils {

/// Allocates nothing, so it can report that memory has run out. It never reaches the host.
class ExceptionMsg : public std::exception {
public:
    /// The message is cut to 1023 characters.
    [[gnu::format(printf, 2, 3)]] explicit ExceptionMsg(const char* format, ...);

    virtual const char* getMessage() const noexcept { return message; }
    const char* what() const noexcept override { return getMessage(); }

private:
    char message[1024] = {};
};

} // namespace TUtils
