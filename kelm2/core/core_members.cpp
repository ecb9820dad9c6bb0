#include "kelm2/core/core_members.h"

namespace kelm {

namespace {

/// The innermost call into the host under way on this thread, of any core.
thread_local const CoreMembers::HostCall* hostCallsOnThread = nullptr;

} // namespace

CoreMembers::HostCall::HostCall(const CoreMembers& members)
    : members(members), outer(hostCallsOnThread)
{
    hostCallsOnThread = this;
}

CoreMembers::HostCall::~HostCall()
{
    hostCallsOnThread = outer;
}

bool CoreMembers::isCallingHost() const noexcept
{
    for (const HostCall* call = hostCallsOnThread; call; call = call->outer) {
        if (&call->members == this)
            return true;
    }
    return false;
}

std::optional<int> CoreMembers::sendToHost(HostCommand command, std::intptr_t a,
                                           std::intptr_t b) const noexcept
{
    HostListener* const listener = hostListener;
    if (!listener)
        return std::nullopt;

    // Commands are sent from destructors, worker threads and the window's event loop, and none of
    // them could pass an exception on.
    const HostCall calling(*this);
    try {
        return listener->command(getKind(command), getId(command), a, b);
    } catch (...) {
        return 0;
    }
}

} // namespace kelm
