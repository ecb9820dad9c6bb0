/*
 * Moves a file into a trash folder with a rename and keeps a record of where it came from.
 * moveToTrash makes the path absolute, prepareTrash picks the home trash when that is on the
 * file's device and otherwise a folder at the top of the file's volume, and moveUnderName is tried
 * with one name after another until one is free. The chosen folder and the length to cut from
 * recorded paths travel together in one Trash value. The record is written before the file moves
 * and is deleted again if a later step fails.
 */
#include "platform/trash.h"

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/system_call.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

namespace platform {
namespace {

/// Leaves room in a name of 255 bytes for a number and ".trashinfo".
constexpr std::size_t kMaxNameLength = 230;

struct Trash {
    std::string folder;
    std::size_t topLength = 0; ///< How much of an absolute path its records leave out.
};

// "/a/b" gives "/a" and "/a" gives "/". The path must hold a slash, and "/" is its own parent, so
// a loop that climbs has to stop there.
std::string parentOf(const std::string& absolutePath)
{
    const std::size_t slash = absolutePath.rfind('/');
    return slash == 0 ? "/" : absolutePath.substr(0, slash);
}

std::string withTrailingSlash(const std::string& folder)
{
    return folder.ends_with('/') ? folder : folder + '/';
}

std::optional<dev_t> deviceOf(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) < 0)
        return std::nullopt;
    return status.st_dev;
}

/// Resolves the folders but not the last name, since a link is trashed in place of its target.
SystemError makeAbsolute(std::string& path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();

    // Without a slash rfind gives npos, which wraps to 0 here: the whole path is then the name,
    // and the folder is ".".
    const std::size_t nameStart = path.rfind('/') + 1;
    const std::string name = path.substr(nameStart);
    if (name.empty() || name == "." || name == "..")
        return EINVAL;

    std::string folder;
    if (const SystemError error = resolvePath(nameStart ? path.substr(0, nameStart) : ".", folder))
        return error;

    path = withTrailingSlash(folder) + name;
    return 0;
}

SystemError makePrivateFolder(const std::string& path)
{
    // A name that exists counts as made, whatever it is. A caller that must know what stands there
    // has to look, as makeOwnFolder does.
    const SystemError error = errorOf(::mkdir(path.c_str(), 0700));
    return error == EEXIST ? 0 : error;
}

SystemError makePrivateFolders(const std::string& absolutePath)
{
    // The recursion climbs to the nearest folder that exists, then makes the missing ones from the
    // top down.
    if (deviceOf(absolutePath))
        return 0;
    if (const SystemError error = makePrivateFolders(parentOf(absolutePath)))
        return error;
    return makePrivateFolder(absolutePath);
}

/// The user's own trash, if it lies or would lie on `device`.
std::optional<std::string> homeTrashOn(dev_t device)
{
    std::string data = environmentVariable("XDG_DATA_HOME").value_or("");
    if (!data.starts_with('/')) {
        const std::string home = environmentVariable("HOME").value_or("");
        if (!home.starts_with('/'))
            return std::nullopt;
        data = home + "/.local/share";
    }

    const std::string trash = data + "/Trash";
    std::string existing = trash;
    // The trash may not exist yet, so its nearest existing ancestor tells on which device it would
    // be made.
    while (existing != "/" && !deviceOf(existing))
        existing = parentOf(existing);
    return deviceOf(existing) == device ? std::optional(trash) : std::nullopt;
}

/// On a shared volume somebody else could have put a link or a folder of theirs in the way.
SystemError makeOwnFolder(const std::string& path)
{
    if (const SystemError error = makePrivateFolder(path))
        return error;

    struct stat status {};
    // lstat looks at a link itself, so even a link to a folder of the user's own is refused.
    if (::lstat(path.c_str(), &status) < 0)
        return errno;
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() ? 0 : EACCES;
}

SystemError findVolumeTrash(const std::string& path, dev_t device, Trash& trash)
{
    std::string top = parentOf(path);
    // Climbs until the parent is on another device: from "/mnt/usb/a/b.png", with a volume mounted
    // at /mnt/usb, it stops at "/mnt/usb".
    while (top != "/" && deviceOf(parentOf(top)) == device)
        top = parentOf(top);
    top = withTrailingSlash(top);

    const std::string user = std::to_string(::geteuid());
    const std::string shared = top + ".Trash";
    // The trailing slash counts: "/mnt/usb/" has length 9, so "/mnt/usb/a/b.png" is recorded as
    // "a/b.png".
    trash = {shared + '/' + user, top.size()};

    struct stat status {};
    // The shared folder is used only if it is a real folder with the sticky bit, which keeps users
    // from renaming or deleting each other's entries. Failing that, or if the user's folder in it
    // cannot be made, user 1000 gets ".Trash-1000" beside it.
    const bool sharedIsSafe = ::lstat(shared.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
                              (status.st_mode & S_ISVTX);
    if (sharedIsSafe && !makeOwnFolder(trash.folder))
        return 0;

    trash.folder = shared + '-' + user;
    return makeOwnFolder(trash.folder);
}

SystemError prepareTrash(const std::string& path, Trash& trash)
{
    // The folder's device counts: on an overlay, files report that of the layer beneath.
    const auto device = deviceOf(parentOf(path));
    if (!device)
        return errno;

    SystemError error = 0;
    if (const auto home = homeTrashOn(*device)) {
        trash = {*home, 0};
        error = makePrivateFolders(*home);
    } else {
        error = findVolumeTrash(path, *device, trash);
    }

    if (!error)
        error = makePrivateFolder(trash.folder + "/files");
    return error ? error : makePrivateFolder(trash.folder + "/info");
}

std::string percentEncode(std::string_view path)
{
    constexpr std::string_view kPlain =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/";
    constexpr std::string_view kDigits = "0123456789ABCDEF";

    std::string encoded;
    for (const char character : path) {
        // A negative char would give a negative index below. The byte 0xC3 becomes "%C3", and a
        // space "%20".
        const auto byte = static_cast<unsigned char>(character);
        if (kPlain.find(character) != kPlain.npos)
            encoded += character;
        else
            encoded += {'%', kDigits[byte >> 4], kDigits[byte & 15]};
    }
    return encoded;
}

std::string makeRecord(std::string_view originalPath)
{
    const LocalTime now = localTime();
    // Six ints of at most 11 characters, five separators and the terminator need 72 bytes, so even
    // absurd values fit.
    char date[80];
    std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", now.year, now.month, now.day,
                  now.hour, now.minute, now.second);
    return "[Trash Info]\nPath=" + percentEncode(originalPath) + "\nDeletionDate=" + date + '\n';
}

/// Claims `name` by creating its record, then moves the file. EEXIST when the name is taken.
SystemError moveUnderName(const std::string& path, const Trash& trash, const std::string& name)
{
    const std::string recordPath = trash.folder + "/info/" + name + ".trashinfo";
    const std::string destination = trash.folder + "/files/" + name;

    // A file may lie here without a record, and the rename would replace it.
    struct stat status {};
    if (::lstat(destination.c_str(), &status) == 0)
        return EEXIST;

    // CreateNew fails when the record exists, so of two processes that want one name only one goes
    // on.
    File file;
    const OpenOptions exclusively{FileAccess::Write, FileShare::ReadWrite,
                                  FileDisposition::CreateNew};
    if (const SystemError error = file.open(recordPath.c_str(), exclusively))
        return error;

    const std::string record = makeRecord(std::string_view(path).substr(trash.topLength));
    std::size_t written = 0;
    SystemError error = file.write(record.data(), record.size(), written);
    if (!error)
        error = file.close();
    if (!error)
        error = renameFile(path.c_str(), destination.c_str());
    if (error)
        deleteFile(recordPath.c_str());
    return error;
}

} // namespace

SystemError moveToTrash(const char* path, std::string* trashFolder)
{
    std::string absolute = toNativePath(path);
    if (const SystemError error = makeAbsolute(absolute))
        return error;

    struct stat status {};
    // A missing file fails here, before any trash folder is made.
    if (::lstat(absolute.c_str(), &status) < 0)
        return errno;

    Trash trash;
    const SystemError prepared = prepareTrash(absolute, trash);
    if (trashFolder)
        *trashFolder = trash.folder;
    if (prepared)
        return prepared;

    // 230 bytes and ".trashinfo" leave 15 of the 255 for a dot and a number. When "a.png" is
    // taken, "a.png.2" and "a.png.3" follow; any error but EEXIST ends the loop.
    const std::string name = absolute.substr(absolute.rfind('/') + 1, kMaxNameLength);
    SystemError error = moveUnderName(absolute, trash, name);
    for (int number = 2; error == EEXIST; ++number)
        error = moveUnderName(absolute, trash, name + '.' + std::to_string(number));
    return error;
}

} // namespace platform
