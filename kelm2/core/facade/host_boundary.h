// Keeps exceptions from crossing into the host.
#pragma once

#include "foundation/vocabulary.h"

#include <type_traits>

namespace kelm {

/// The exception that is being handled as an error of `where`, which must be a literal. It also
/// goes to the debug output, since most operations have no other way to report it.
ErrorChain reportException(const char* where) noexcept;

/// Runs `operation` and returns its result. When it throws, the result is an error if the
/// operation returns one, and else a zero, null or empty value.
template <class Operation>
auto withoutThrowing(Operation&& operation, const char* caller = __builtin_FUNCTION()) noexcept
{
    using Result = std::invoke_result_t<Operation>;
    try {
        return operation();
    } catch (...) {
        ErrorChain error = reportException(caller);
        if constexpr (std::is_same_v<Result, ErrorChain>)
            return error;
        else
            return Result();
    }
}

} // namespace kelm
