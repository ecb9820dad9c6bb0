// Lets a property owner's change hooks tell its own changes from everybody else's.
#pragma once

namespace kelm {

class PropertyOwner;

/// Marks the calling thread, for as long as the guard lives, as changing the properties of one
/// owner on that owner's behalf. Guards nest. A change that another thread makes meanwhile still
/// counts as foreign.
class ReentryGuard {
public:
    explicit ReentryGuard(const PropertyOwner* owner) : owner(owner), outer(innermost)
    {
        innermost = this;
    }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;
    ~ReentryGuard() { innermost = outer; }

    /// Whether the calling thread holds a guard for `owner`.
    static bool isSet(const PropertyOwner* owner)
    {
        const ReentryGuard* guard = innermost;
        while (guard && guard->owner != owner)
            guard = guard->outer;
        return guard != nullptr;
    }

private:
    static inline thread_local const ReentryGuard* innermost = nullptr;

    const PropertyOwner* const owner;
    const ReentryGuard* const outer;
};

} // namespace kelm
