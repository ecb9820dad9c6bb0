// The core's output settings, which the host writes on its threads while the window saves.
#pragma once

#include "imagefiles/output_settings.h"

#include <mutex>

namespace kelm {

/// The core's own writes and every copy that leaves the core take a leaf lock. The host may
/// also edit `record` in place; such an edit is safe only while the host makes no render and the
/// user saves nothing.
class SharedOutputSettings {
public:
    OutputSettings& record() noexcept { return settings; }
    const OutputSettings& record() const noexcept { return settings; }

    OutputSettings copy() const
    {
        const std::scoped_lock guard(lock);
        return settings;
    }

    /// `edit` receives the record under the lock, so it must not call into the host.
    template <class Edit>
    void edit(Edit&& change)
    {
        const std::scoped_lock guard(lock);
        change(settings);
    }

private:
    mutable std::mutex lock;
    OutputSettings settings;
};

} // namespace kelm
