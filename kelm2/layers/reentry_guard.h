// Lets a layer's change hooks tell the layer's own changes from everybody else's.
#pragma once

namespace kelm {

class Layer;

/// Marks the calling thread, for as long as the guard lives, as changing the properties of one
/// layer on that layer's behalf. Guards nest. A change that another thread makes meanwhile still
/// counts as foreign.
class ReentryGuard {
public:
    explicit ReentryGuard(const Layer* layer) : layer(layer), outer(innermost) { innermost = this; }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;
    ~ReentryGuard() { innermost = outer; }

    /// Whether the calling thread holds a guard for `layer`.
    static bool isSet(const Layer* layer)
    {
        const ReentryGuard* guard = innermost;
        while (guard && guard->layer != layer)
            guard = guard->outer;
        return guard != nullptr;
    }

private:
    static inline thread_local const ReentryGuard* innermost = nullptr;

    const Layer* const layer;
    const ReentryGuard* const outer;
};

} // namespace kelm
