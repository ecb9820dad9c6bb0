// What the host keeps for the frame buffer from one start to the next.
#pragma once

#include "kelm2/core/api/core.h"

#include <QString>

namespace host {

/// The preferences, the history settings and the scene settings, each a file in one folder. A file
/// that is missing is no error.
class StoredState {
public:
    StoredState(kelm::TovanKELM2Core& core, QString folder) : core(core), folder(std::move(folder))
    {}

    kelm::ErrorChain load();

    /// The preferences and the scene settings.
    kelm::ErrorChain save();

    kelm::ErrorChain saveHistorySettings(const kelm::HistorySettings& settings);
    kelm::ErrorChain loadScene(const QString& path);

    /// Replaces the layer tree by that of a ".kelml" file.
    kelm::ErrorChain loadLayers(const QString& path);

    /// The host's scenes are built in, so its scene file holds only the frame buffer's settings.
    QString scenePath() const { return folder + "/spheres.scene"; }

private:
    QString preferencesPath() const { return folder + "/preferences.json"; }
    QString historySettingsPath() const { return folder + "/history.settings"; }
    kelm::HistorySettings readHistorySettings() const;

    kelm::TovanKELM2Core& core;
    const QString folder;
};

} // namespace host
