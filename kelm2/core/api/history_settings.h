// The history settings that the host stores itself, apart from the user-preferences text.
#pragma once

#include <cstdint>

namespace kelm {

/// Goes to the core through `TovanKELM2Core::setHistorySettings`, and to the host through
/// `getHistorySettings` and `HostCommand::HistorySettingsChanged`. A switch is on when it is not 0.
struct HistorySettings {
    /// Save to the history whenever a render ends.
    static constexpr std::int32_t kAutoSave = 1 << 0;

    /// ... but only a render that `TovanKELM2Core::setRenderCompleted` reported as complete.
    static constexpr std::int32_t kAutoSaveCompletedOnly = 1 << 1;

    std::int32_t enabled = 0;

    /// The user's history folder in UTF-8, zero-terminated; a longer path is cut to 511 bytes.
    char path[512] = {};

    /// In megabytes. Beyond it the oldest images go to the trash.
    std::int32_t maxSize = 10000;

    std::int32_t autoSaveBits = 0;

    /// Showing a history image also loads the layer tree that was saved with it.
    std::int32_t autoLoadLayers = 1;

    /// Keep the history in the host's project folder in place of `path`.
    std::int32_t useProjectPath = 0;

    /// Showing a history image fits the window to it.
    std::int32_t resizeOnLoad = 0;
};

static_assert(sizeof(HistorySettings) == 536);

} // namespace kelm
