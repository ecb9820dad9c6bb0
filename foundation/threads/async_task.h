// A task on a pool thread whose starter polls or waits for its result.
#pragma once

#include "foundation/threads/thread_manager.h"
#include "platform/sync.h"

namespace TUtils {

/// Start it with `ThreadManager::startThreadProcedure`. Once it is done it may be destroyed.
template <typename Result>
class AsyncTask : public ThreadProcedure {
public:
    void run(std::int64_t argument) final
    {
        result = execute(argument);
        done.set();
    }

    /// The work itself. It must not throw.
    virtual Result execute(std::int64_t argument) = 0;

    /// False when the task is not done after `timeout`; the default only polls.
    bool isDone(std::chrono::milliseconds timeout = {}) { return done.waitFor(timeout); }

    /// Waits until the task is done.
    const Result& getResult()
    {
        done.wait();
        return result;
    }

private:
    platform::Event done{platform::Event::Reset::manual};
    Result result{};
};

} // namespace TUtils
