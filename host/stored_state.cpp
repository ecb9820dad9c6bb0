#include "host/stored_state.h"

#include "foundation/files/file_replacement.h"
#include "foundation/json/json.h"
#include "foundation/streams/buf_stream.h"
#include "foundation/streams/variable_buf_stream.h"

#include <QDir>
#include <QFile>

#include <cstring>

namespace host {
namespace {

constexpr int kSceneSettingsVersion = 1;

/// Empty for a file that cannot be read.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

kelm::ErrorChain writeFile(const QString& path, const void* bytes, std::size_t size)
{
    return TUtils::replaceFile(path.toStdString(), {static_cast<const char*>(bytes), size});
}

kelm::ErrorChain loadSceneSettings(kelm::TovanKELM2Core& core, const void* bytes, std::int64_t size)
{
    PBufStream stream;
    if (auto error = stream.assign(bytes, size))
        return error;
    return core.loadSceneSettings(stream);
}

} // namespace

kelm::ErrorChain StoredState::load()
{
    if (!QDir().mkpath(folder + "/history"))
        return kelm::makeError(nullptr, -1, "cannot make the folder %s", qUtf8Printable(folder));

    core.setHistorySettings(readHistorySettings());
    if (const QByteArray text = readFile(preferencesPath()); !text.isEmpty()) {
        if (auto error = core.loadUserPreferences(text.constData()))
            return kelm::wrapError(error, nullptr, -1, "cannot load %s",
                                   qUtf8Printable(preferencesPath()));
    }
    return loadScene(scenePath());
}

kelm::ErrorChain StoredState::save()
{
    const kelm::CharString preferences = core.saveUserPreferences();
    if (auto error = writeFile(preferencesPath(), preferences.ptr(), preferences.length()))
        return error;

    PVariableBufStream scene;
    if (auto error = core.saveSceneSettings(scene))
        return error;
    return writeFile(scenePath(), scene.bytes().data(), scene.bytes().size());
}

kelm::ErrorChain StoredState::saveHistorySettings(const kelm::HistorySettings& settings)
{
    return writeFile(historySettingsPath(), &settings, sizeof settings);
}

kelm::ErrorChain StoredState::loadScene(const QString& path)
{
    const QByteArray bytes = readFile(path);
    if (auto error = loadSceneSettings(core, bytes.constData(), bytes.size()))
        return kelm::wrapError(error, nullptr, -1, "cannot load %s", qUtf8Printable(path));
    return {};
}

/// A host reaches the layers only through scene settings, so the file is wrapped up as such.
kelm::ErrorChain StoredState::loadLayers(const QString& path)
{
    kelm::JsonDocument layers;
    kelm::CharString tree;
    if (auto error = kelm::loadRapidJSONDocFromFile(layers, path.toStdString()))
        return error;
    if (auto error = kelm::saveRapidJSONDocToCharString(tree, layers))
        return error;

    const auto settings = TUtils::formatString(R"({"Version": 1, "层级": %s})", tree.ptr());
    PVariableBufStream framed;
    if (auto error = kelm::writeJSONToStream(kSceneSettingsVersion, settings, framed))
        return error;
    return loadSceneSettings(core, framed.bytes().data(), std::ssize(framed.bytes()));
}

kelm::HistorySettings StoredState::readHistorySettings() const
{
    kelm::HistorySettings settings;
    if (const QByteArray stored = readFile(historySettingsPath());
        stored.size() == sizeof settings) {
        std::memcpy(&settings, stored.constData(), sizeof settings);
        return settings;
    }

    settings.enabled = 1;
    settings.maxSize = 1000;
    settings.autoSaveBits =
        kelm::HistorySettings::kAutoSave | kelm::HistorySettings::kAutoSaveCompletedOnly;
    qstrncpy(settings.path, qUtf8Printable(folder + "/history"), sizeof settings.path);
    return settings;
}

} // namespace host
