#include "foundation/files/file_system.h"

#include "foundation/text/wildcard.h"
#include "platform/file.h"
#include "platform/trash.h"

#include <algorithm>
#include <string>
#include <vector>

namespace TUtils {
namespace {

constexpr const char* kEmptyArgument = "Empty string argument";

/// Where the first folder that may be made starts: behind the root, a drive or a server name.
std::size_t firstFolderOf(std::string_view path)
{
    std::size_t start = 0;
    if (path.substr(1).starts_with(":/"))
        start = 2;
    else if (path.starts_with("//"))
        start = path.find('/', 2);
    return std::min(path.find_first_not_of('/', start), path.size());
}

/// Makes the folder unless it is there; `kErrorNotAFolder` when something else is.
int ensureFolder(const std::string& path)
{
    if (platform::isFolder(path.c_str()))
        return 0;

    const platform::SystemError error = platform::makeFolder(path.c_str());
    if (error != platform::kErrorAlreadyExists)
        return error;
    return platform::isFolder(path.c_str()) ? 0 : kErrorNotAFolder;
}

/// A listing's name pattern for `wildcardMatch`, in which a bracket would be special.
std::string toWildcard(std::string_view namePattern)
{
    if (namePattern == "*.*")
        return "*";

    std::string wildcard;
    for (const char character : namePattern) {
        if (character == '[')
            wildcard += '\\';
        wildcard += character;
    }
    return wildcard;
}

} // namespace

bool fileExists(TextRef path)
{
    return platform::pathExists(path.ptr());
}

bool isDirectory(TextRef path)
{
    return platform::isFolder(path.ptr());
}

std::FILE* fopenUTF8(TextRef path, const char* mode)
{
    return platform::openStdioFile(path.ptr(), mode);
}

ErrorChain createPath(TextRef path)
{
    return createPathImpl(path, true);
}

ErrorChain copyFile(TextRef source, TextRef target)
{
    if (const platform::SystemError error = platform::copyFile(source.ptr(), target.ptr()))
        return makeError("TUtils::copyFile", error, "%s", source.ptr());
    return {};
}

ErrorChain moveFile(TextRef source, TextRef target)
{
    if (const platform::SystemError error = platform::renameFile(source.ptr(), target.ptr()))
        return makeError("TUtils::moveFile", error, "%s", source.ptr());
    return {};
}

ErrorChain deleteFile(TextRef path)
{
    return deleteFileImpl(path, true);
}

ErrorChain recycleFileOS(TextRef path)
{
    constexpr const char* kWhere = "TUtils::recycleFileOS";
    if (path.empty())
        return makeError(kWhere, -1, "%s", kEmptyArgument);

    std::string trash;
    const platform::SystemError error = platform::moveToTrash(path.ptr(), &trash);
    if (!error)
        return {};
    if (trash.empty())
        return makeSystemError(kWhere, error);
    return wrapError(makeSystemError(kWhere, error), kWhere, error,
                     "\"%s\" cannot be moved to the trash \"%s\"", path.ptr(), trash.c_str());
}

bool FileList::listDirectory(TextRef pattern)
{
    const std::size_t nameStart = pattern.view().find_last_of("/\\") + 1;
    const std::string folder(pattern.view().substr(0, nameStart));
    const std::string wildcard = toWildcard(pattern.view().substr(nameStart));

    std::vector<std::string> names;
    if (platform::listFolder(folder.empty() ? "." : folder.c_str(), names))
        return false;

    constexpr int kFlags = kWildcardIgnoreCase | kWildcardUTF8;
    Table<CharString> found(GrowStep{100});
    for (const std::string& name : names) {
        if (!name.starts_with("..") &&
            wildcardMatch(wildcard.c_str(), name.c_str(), kFlags) == kWildcardMatch)
            found.append(folder + name);
    }
    if (found.empty())
        return false;

    items = std::move(found);
    return true;
}

const char* FileList::getItem(int index) const
{
    return index >= 0 && index < items.count() ? items[index].ptr() : nullptr;
}

} // namespace TUtils

TUtils::ErrorChain createPathImpl(TUtils::TextRef path, bool lastIsFolder)
{
    using namespace TUtils;

    constexpr const char* kWhere = "createPathImpl";
    if (path.empty())
        return makeError(kWhere, -1, "%s", kEmptyArgument);
    if (path.view().size() >= platform::kMaxPathLength)
        return makeError(kWhere, -1, "Path length exceeds MAX_PATH");

    const std::string native = platform::toNativePath(path.view());
    ErrorChain firstFailure;
    for (std::size_t start = firstFolderOf(native); start < native.size();) {
        const std::size_t end = std::min(native.find('/', start), native.size());
        if (end == native.size() && !lastIsFolder)
            break;

        const std::string shown = native.substr(0, end + 1);
        const int error = ensureFolder(native.substr(0, end));
        if (error == kErrorNotAFolder) {
            return makeError(kWhere, error, "%s already exists, but is not a valid directory",
                             shown.c_str());
        }

        // A folder that cannot be made does not matter when one below it turns out to exist.
        if (!error)
            firstFailure.clear();
        else if (!firstFailure)
            firstFailure = makeError(kWhere, error, "%s %s", shown.c_str(),
                                     getWinErrorText(static_cast<unsigned>(error)).ptr());
        start = end + 1;
    }
    return firstFailure;
}

TUtils::ErrorChain deleteFileImpl(TUtils::TextRef path, bool ignoreMissing)
{
    const platform::SystemError error = platform::deleteFile(path.ptr());
    if (!error || (ignoreMissing && error == platform::kErrorNotFound))
        return {};
    return TUtils::makeSystemError("deleteFileImpl", error);
}
