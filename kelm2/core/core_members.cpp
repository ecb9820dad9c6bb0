#include "kelm2/core/core_members.h"

namespace kelm {

std::optional<int> CoreMembers::sendToHost(HostCommand command, std::intptr_t a,
                                           std::intptr_t b) const noexcept
{
    HostListener* const listener = hostListener;
    if (!listener)
        return std::nullopt;

    // Commands are sent from destructors, worker threads and the window's event loop, and none of
    // them could pass an exception on.
    try {
        return listener->command(getKind(command), getId(command), a, b);
    } catch (...) {
        return 0;
    }
}

} // namespace kelm
