#include "host/stored_state.h"

#include "foundation/files/file_replacement.h"
#include "foundation/files/file_system.h"
#include "foundation/json/json.h"
#include "foundation/streams/buf_stream.h"
#include "foundation/streams/file_stream.h"
#include "foundation/streams/variable_buf_stream.h"

#include <QDateTime>
#include <QDir>

#include <cstring>
#include <limits>

namespace host {
namespace {

constexpr int kSceneSettingsVersion = 1;

/// Reads through the frame buffer's own files, which refuse what is not a regular file before
/// they wait on it. A missing file reads as empty.
kelm::ErrorChain readStoredFile(const QString& path, QByteArray& bytes)
{
    bytes.clear();
    const std::string name = path.toStdString();
    if (!TUtils::fileExists(name))
        return {};

    PFileStream file;
    if (auto error = file.OpenFile(name, PFileStream::kRead))
        return error;
    const std::int64_t size = file.GetSize();
    if (size < 0 || size > std::numeric_limits<int>::max())
        return kelm::makeError(nullptr, -1, "it is too large");

    bytes.resize(static_cast<int>(size));
    int read = 0;
    if (auto error = file.Read(bytes.data(), bytes.size(), read))
        return error;
    bytes.resize(read);
    return {};
}

/// Moves a damaged file out of the way, so that the next save cannot overwrite it. The name of the
/// copy, or the reason why there is none.
QString setAside(const QString& path)
{
    const QString aside =
        path + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    const kelm::ErrorChain error = TUtils::moveFile(path.toStdString(), aside.toStdString());
    return error ? "it could not be set aside: " + describe(error) : "it is kept as " + aside;
}

kelm::ErrorChain writeFile(const QString& path, const void* bytes, std::size_t size)
{
    if (auto error =
            TUtils::replaceFile(path.toStdString(), {static_cast<const char*>(bytes), size}))
        return kelm::wrapError(error, nullptr, -1, "cannot write %s", qUtf8Printable(path));
    return {};
}

kelm::ErrorChain loadSceneSettings(kelm::TovanKELM2Core& core, const void* bytes, std::int64_t size)
{
    PBufStream stream;
    if (auto error = stream.assign(bytes, size))
        return error;
    return core.loadSceneSettings(stream);
}

/// Where the JSON inside a scene settings file stops parsing, in words; empty when the fault lies
/// elsewhere.
QString describeSceneSyntax(const QByteArray& bytes)
{
    PBufStream stream;
    int version = 0;
    kelm::CharString text;
    if (stream.assign(bytes.constData(), bytes.size()) ||
        kelm::getJSONFromStream(version, kSceneSettingsVersion, false, text, stream))
        return {};
    return kelm::describeJsonSyntaxError(text).ptr();
}

} // namespace

kelm::ErrorChain StoredState::load(Log& log)
{
    if (!QDir().mkpath(folder + "/history"))
        return kelm::makeError(nullptr, -1, "cannot make the folder %s", qUtf8Printable(folder));

    core.setHistorySettings(readHistorySettings());
    loadOrSetAside(preferencesPath(), log, [this](const QByteArray& text, QString& words) {
        auto error = core.loadUserPreferences(text.constData());
        if (error)
            words = kelm::describeJsonSyntaxError(text.constData()).ptr();
        return error;
    });
    loadOrSetAside(scenePath(), log, [this](const QByteArray& bytes, QString& words) {
        auto error = loadSceneSettings(core, bytes.constData(), bytes.size());
        if (error)
            words = describeSceneSyntax(bytes);
        return error;
    });
    return {};
}

void StoredState::loadOrSetAside(const QString& path, Log& log, const Loader& loadBytes)
{
    QByteArray bytes;
    QString words;
    kelm::ErrorChain error = readStoredFile(path, bytes);
    if (!error && bytes.isEmpty())
        return;
    if (!error)
        error = loadBytes(bytes, words);
    if (!error)
        return;

    // A file that cannot even be opened, a folder say, is left where it is.
    const bool opened = !bytes.isEmpty();
    const QString cause = words.isEmpty() ? describe(error) : words;
    log.addError(QString("%1 cannot be read (%2), so its settings start from their defaults; %3")
                     .arg(path, cause, opened ? setAside(path) : "it is left as it is"));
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
    QByteArray bytes;
    auto error = readStoredFile(path, bytes);
    if (!error)
        error = loadSceneSettings(core, bytes.constData(), bytes.size());
    if (error)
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
    if (QByteArray stored;
        !readStoredFile(historySettingsPath(), stored) && stored.size() == sizeof settings) {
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
