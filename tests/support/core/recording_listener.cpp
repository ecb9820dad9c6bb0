/*
 * Records the commands that a core sends to its host and answers them from a table of handlers.
 * Senders and the test may be on different threads, so one mutex guards both the list and the
 * table. It is not held while a handler runs.
 */
#include "tests/support/core/recording_listener.h"

#include <algorithm>
#include <ostream>
#include <utility>

namespace kelm::test {

// Gives failed comparisons a readable form: `{2, 13, 640, 480}` prints as `(2, 13, 640, 480)`.
std::ostream& operator<<(std::ostream& stream, const HostCall& call)
{
    return stream << '(' << call.kind << ", " << call.id << ", " << call.a << ", " << call.b << ')';
}

int RecordingListener::command(int kind, int id, std::intptr_t a, std::intptr_t b)
{
    const HostCall call{kind, id, a, b};

    // Copied under the lock and called after it, so a handler may itself use this listener without
    // a deadlock, and may be replaced while it runs.
    Handler handler;
    {
        const std::scoped_lock guard(lock);
        calls.push_back(call);
        // An unknown command gets an empty entry here, which leads to the answer 1 below.
        handler = handlers[toHostCommand(kind, id)];
    }
    return handler ? handler(call) : 1;
}

void RecordingListener::handle(HostCommand which, Handler handler)
{
    const std::scoped_lock guard(lock);
    handlers[which] = std::move(handler);
}

void RecordingListener::answer(HostCommand which, int value)
{
    handle(which, [value](const HostCall&) { return value; });
}

HostCalls RecordingListener::take()
{
    const std::scoped_lock guard(lock);
    // Leaves an empty list in the same locked step, so no command is lost or seen twice.
    return std::exchange(calls, {});
}

int RecordingListener::count(HostCommand which) const
{
    const std::scoped_lock guard(lock);
    return static_cast<int>(std::ranges::count_if(calls, [which](const HostCall& call) {
        return toHostCommand(call.kind, call.id) == which;
    }));
}

} // namespace kelm::test
