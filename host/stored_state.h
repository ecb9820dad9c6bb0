// What the host keeps for the frame buffer from one start to the next.
#pragma once

#include "host/log.h"
#include "kelm2/core/api/core.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace host {

/// The preferences, the history settings and the scene settings, each a file in one folder. A file
/// that is missing is no error.
class StoredState {
public:
    StoredState(kelm::TovanKELM2Core& core, QString folder) : core(core), folder(std::move(folder))
    {}

    /// Fails only when the folder cannot be made. A file that cannot be read or loaded is said in
    /// `log`, and moved aside when it is a regular file; what it held keeps its defaults. An empty
    /// file is said too.
    kelm::ErrorChain load(Log& log);

    /// The preferences and the scene settings, but for a file that `load` could neither read nor
    /// move aside.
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

    /// Sets `words` to where and why the bytes stop parsing, when it can tell.
    using Loader = std::function<kelm::ErrorChain(const QByteArray& bytes, QString& words)>;
    void loadOrSetAside(const QString& path, Log& log, const Loader& loadBytes);

    kelm::ErrorChain writeUnlessKept(const QString& path, const void* bytes,
                                     std::size_t size) const;

    kelm::TovanKELM2Core& core;
    const QString folder;
    QStringList keptUnread; ///< What `load` left where it was without reading it.
};

} // namespace host
