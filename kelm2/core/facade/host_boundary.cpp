/*
 * Rethrows the exception in flight to learn its type, so it may run only inside a catch block, as
 * in withoutThrowing; elsewhere the bare throw terminates.
 */
#include "kelm2/core/facade/host_boundary.h"

#include "foundation/debug_print.h"

#include <exception>

namespace kelm {

ErrorChain reportException(const char* where) noexcept
{
    ErrorChain error;
    try {
        throw;
    } catch (const std::exception& exception) {
        error = makeError(where, -1, "%s", exception.what());
    } catch (...) {
        error = makeError(where, -1, "Unknown exception");
    }

    TUtils::debugPrint("[%s] %s\n", where, error.message());
    return error;
}

} // namespace kelm
