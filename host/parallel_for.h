// A loop whose rounds run on all threads of the pool.
#pragma once

#include "foundation/threads/thread_manager.h"

namespace host {

/// Calls `body(index)` for 0 to `count` - 1, and returns when all are done.
template <typename Body>
void parallelFor(TUtils::ThreadManager& pool, int count, Body body)
{
    struct Loop : TUtils::MultiThreadedFor {
        explicit Loop(Body& body) : body(body) {}
        void processItem(int index, std::atomic<int>&, int, int) override { body(index); }
        Body& body;
    };
    Loop(body).run(&pool, count, 0, nullptr, false);
}

} // namespace host
