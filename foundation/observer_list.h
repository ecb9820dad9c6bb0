// A list of listeners that may be joined and left while it is being walked.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kelm {

/// The untyped heart of `Observed`. Every operation may be called from any thread and from inside a
/// hook; no lock is held while a hook runs.
class ObserverList {
public:
    /// One walk over the list. It meets each listener once, those added on the way included.
    class Walk {
    public:
        explicit Walk(ObserverList& list);
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;
        ~Walk();

        /// Leaves the current listener and enters the next. Null at the end.
        void* next();

    private:
        friend class ObserverList;

        ObserverList& list;
        const std::uint32_t thread;
        Walk* older = nullptr;
        std::size_t nextIndex = 0;
        void* current = nullptr;
        bool removingCurrent = false;
    };

    /// Appends `listener` unless it is null or already there.
    void add(void* listener);

    /// Returns only when no other thread is inside `listener`, whether or not it was on the list.
    /// Of two threads that both remove it from inside its hooks, only the first waits.
    void remove(void* listener);

    bool contains(const void* listener) const;
    std::size_t size() const;

private:
    void erase(const void* listener);
    bool markOwnWalks(const void* listener, bool removing);
    bool isInsideElsewhere(const void* listener, bool ignoreRemovers) const;

    mutable std::mutex lock;
    std::condition_variable listenerLeft;
    std::vector<void*> listeners;
    Walk* newestWalk = nullptr;
};

} // namespace kelm
