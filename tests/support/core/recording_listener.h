// A host listener that writes down every command and answers as a test tells it.
#pragma once

#include "kelm2/core/api/host_listener.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <mutex>
#include <vector>

namespace kelm::test {

/// A command in the numbers that a host sees: `{2, 13, 640, 480}`.
struct HostCall {
    int kind = 0;
    int id = 0;
    std::intptr_t a = 0;
    std::intptr_t b = 0;

    bool operator==(const HostCall&) const = default;
};

using HostCalls = std::vector<HostCall>;

std::ostream& operator<<(std::ostream& stream, const HostCall& call);

/// Any thread.
class RecordingListener : public HostListener {
public:
    /// Runs on the sender's thread, while a pointer argument is still valid, and gives the answer.
    using Handler = std::function<int(const HostCall&)>;

    int command(int kind, int id, std::intptr_t a, std::intptr_t b) override;

    /// A command without a handler is answered with 1.
    void handle(HostCommand which, Handler handler);
    void answer(HostCommand which, int value);

    /// The commands since the last `take`, oldest first.
    HostCalls take();

    /// How many of those are `which`.
    int count(HostCommand which) const;

private:
    mutable std::mutex lock;
    HostCalls calls;
    std::map<HostCommand, Handler> handlers;
};

} // namespace kelm::test
