#include "host/stored_state.h"

#include "foundation/files/file_replacement.h"
#include "foundation/files/file_system.h"
#include "foundation/json/json.h"
#include "foundation/streams/buf_stream.h"
#include "foundation/streams/file_stream.h"
#include "foundation/streams/variable_buf_stream.h"
#include "platform/file.h"

#include <QDateTime>
#include <QDir>

#include <cstring>
#include <limits>

namespace host {
namespace {

constexpr int kSceneSettingsVersion = 1;

/// What stands at the path of a stored file.
enum class StoredFile {
    Missing,
    Regular,
    NotOpened, ///< A folder, a pipe, a device, a loop of links, a file without read access.
};

/// Reads through the frame buffer's own files, which refuse what is not a regular file before
/// they wait on it. A missing file reads as empty and is no error.
kelm::ErrorChain readStoredFile(const QString& path, QByteArray& bytes, StoredFile& found)
{
    bytes.clear();
    found = StoredFile::Missing;

    PFileStream file;
    if (auto error = file.OpenFile(path.toStdString(), PFileStream::kRead)) {
        if (error.code() == platform::kErrorNotFound)
            return {};
        found = StoredFile::NotOpened;
        return error;
    }

    found = StoredFile::Regular;
    const std::int64_t size = file.GetSize();
    if (size < 0 || size > std::numeric_limits<int>::max())
        return kelm::makeError(nullptr, -1, "it is %lld bytes long, too long for a settings file",
                               static_cast<long long>(size));

    bytes.resize(static_cast<int>(size));
    int read = 0;
    if (auto error = file.Read(bytes.data(), bytes.size(), read))
        return error;
    bytes.resize(read);
    return {};
}

kelm::ErrorChain readStoredFile(const QString& path, QByteArray& bytes)
{
    StoredFile found = StoredFile::Missing;
    return readStoredFile(path, bytes, found);
}

/// Moves a damaged file out of the way, so that the next save cannot overwrite it. False, with the
/// reason in `fate`, when it stays where it is.
bool setAside(const QString& path, QString& fate)
{
    const QString aside =
        path + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    if (const kelm::ErrorChain error = TUtils::moveFile(path.toStdString(), aside.toStdString())) {
        fate = "it could not be set aside (" + describe(error) + ")";
        return false;
    }
    fate = "it is kept as " + aside;
    return true;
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
    const QString history = folder + "/history";
    if (!QDir().mkpath(history))
        return kelm::makeError(nullptr, -1, "cannot make the folder %s", qUtf8Printable(history));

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
    StoredFile found = StoredFile::Missing;
    kelm::ErrorChain error = readStoredFile(path, bytes, found);
    if (found == StoredFile::Missing)
        return;
    if (!error && bytes.isEmpty()) {
        log.addError(path + " is empty, so its settings start from their defaults");
        return;
    }
    if (!error)
        error = loadBytes(bytes, words);
    if (!error)
        return;

    // What cannot be opened, a folder say, is left where it is. Whatever stays is not saved over,
    // since nobody has seen what it holds.
    const QString cause = words.isEmpty() ? describe(error) : words;
    QString fate = "it is left as it is";
    if (found != StoredFile::Regular || !setAside(path, fate)) {
        keptUnread.append(path);
        fate += ", and the settings are not saved over it";
    }
    log.addError(QString("%1 cannot be read (%2), so its settings start from their defaults; %3")
                     .arg(path, cause, fate));
}

kelm::ErrorChain StoredState::save()
{
    const kelm::CharString preferences = core.saveUserPreferences();
    if (auto error = writeUnlessKept(preferencesPath(), preferences.ptr(), preferences.length()))
        return error;

    PVariableBufStream scene;
    if (auto error = core.saveSceneSettings(scene))
        return error;
    return writeUnlessKept(scenePath(), scene.bytes().data(), scene.bytes().size());
}

kelm::ErrorChain StoredState::writeUnlessKept(const QString& path, const void* bytes,
                                              std::size_t size) const
{
    return keptUnread.contains(path) ? kelm::ErrorChain() : writeFile(path, bytes, size);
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
