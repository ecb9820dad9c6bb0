// The operations of file.h that work on names rather than on an open file.
#include "platform/file.h"

#include "platform/system_call.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

namespace platform {
namespace {

static_assert(kErrorNotFound == ENOENT && kErrorAlreadyExists == EEXIST &&
              kErrorInvalidArgument == EINVAL && kMaxPathLength == PATH_MAX);

/// Nothing on failure, with the reason in `errno`.
std::optional<struct stat> statusOf(const char* path)
{
    struct stat status {};
    if (::stat(toNativePath(path).c_str(), &status) < 0)
        return std::nullopt;
    return status;
}

bool isSameFile(const char* first, const char* second)
{
    const auto a = statusOf(first);
    const auto b = statusOf(second);
    return a && b && a->st_dev == b->st_dev && a->st_ino == b->st_ino;
}

SystemError copyContents(File& source, const char* targetPath)
{
    File target;
    if (const SystemError error = target.open(targetPath, {.access = FileAccess::Write}))
        return error;

    std::vector<char> buffer(std::size_t{1} << 20);
    for (;;) {
        std::size_t read = 0;
        if (const SystemError error = source.read(buffer.data(), buffer.size(), read))
            return error;
        if (read == 0)
            return target.close();

        std::size_t written = 0;
        if (const SystemError error = target.write(buffer.data(), read, written))
            return error;
    }
}

constexpr std::string_view kReplacementPrefix = ".kelm-";
constexpr std::string_view kReplacementSuffix = ".tmp";

/// The machine's name as it may stand in a file name, without the dashes that end it there. A
/// folder can be shared with other machines, whose process numbers mean nothing here.
const std::string& machineTag()
{
    static const std::string tag = [] {
        char name[256] = {};
        if (::gethostname(name, sizeof name - 1) < 0)
            name[0] = '\0';

        std::string text = name;
        std::ranges::replace_if(
            text, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '.'; },
            '_');
        return text;
    }();
    return tag;
}

/// The name is independent of the target's, which may already be as long as a name can be.
SystemError createTemporaryBeside(ReplacementPaths& paths, std::optional<mode_t> permissions)
{
    static std::atomic<unsigned> serial = 0;
    const std::string folder = paths.target.substr(0, paths.target.rfind('/') + 1);

    for (;;) {
        const std::string name = folder + std::string(kReplacementPrefix) + machineTag() + '-' +
                                 std::to_string(::getpid()) + '-' + std::to_string(serial++) +
                                 std::string(kReplacementSuffix);
        const int descriptor = retryInterrupted([&] {
            return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          permissions.value_or(0666));
        });
        if (descriptor < 0 && errno == EEXIST)
            continue;
        if (descriptor < 0)
            return errno;

        // The umask has narrowed them. A file system without permissions may refuse this.
        if (permissions)
            ::fchmod(descriptor, *permissions);
        ::close(descriptor);
        paths.temporary = name;
        return 0;
    }
}

/// The process of this machine that made a temporary file of `createTemporaryBeside`; nothing for
/// another name, or for one that another machine made.
std::optional<pid_t> replacementOwner(std::string_view name)
{
    if (!name.starts_with(kReplacementPrefix) || !name.ends_with(kReplacementSuffix))
        return std::nullopt;

    name.remove_prefix(kReplacementPrefix.size());
    name.remove_suffix(kReplacementSuffix.size());
    const std::size_t serialDash = name.rfind('-');
    const std::size_t dash = serialDash == name.npos ? name.npos : name.rfind('-', serialDash - 1);
    if (dash == name.npos || serialDash == 0 || name.substr(0, dash) != machineTag())
        return std::nullopt;

    const std::string_view process = name.substr(dash + 1, serialDash - dash - 1);
    const auto allDigits = [](std::string_view text) {
        return !text.empty() &&
               std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!allDigits(process) || !allDigits(name.substr(serialDash + 1)))
        return std::nullopt;

    pid_t owner = 0;
    const std::from_chars_result parsed =
        std::from_chars(process.data(), process.data() + process.size(), owner);
    return parsed.ec == std::errc() && owner > 0 ? std::optional(owner) : std::nullopt;
}

} // namespace

SystemError lastError()
{
    return errno;
}

std::string errorText(SystemError error)
{
    const locale_t classic = ::newlocale(LC_ALL_MASK, "C", nullptr);
    if (!classic)
        return {};

    std::string text = ::strerror_l(error, classic);
    ::freelocale(classic);
    return text;
}

std::string toNativePath(std::string_view path)
{
    std::string native(path);
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

SystemError resolvePath(const std::string& path, std::string& resolved)
{
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer))
        return errno;

    resolved = buffer;
    return 0;
}

bool pathExists(const char* path)
{
    return statusOf(path).has_value();
}

bool isFolder(const char* path)
{
    const auto status = statusOf(path);
    return status && S_ISDIR(status->st_mode);
}

std::int64_t fileSize(const char* path)
{
    const auto status = statusOf(path);
    if (!status)
        return -1;
    return S_ISDIR(status->st_mode) ? 0 : status->st_size;
}

SystemError makeFolder(const char* path)
{
    return errorOf(::mkdir(toNativePath(path).c_str(), 0777));
}

SystemError copyFile(const char* source, const char* target)
{
    if (isSameFile(source, target))
        return EINVAL;

    File input;
    if (const SystemError error = input.open(source, {.sequentialScan = true}))
        return error;

    // Copied aside, so that a full disk costs neither the old target nor leaves half a file.
    ReplacementPaths paths;
    if (const SystemError error = createReplacement(target, paths))
        return error;

    SystemError error = copyContents(input, paths.temporary.c_str());
    if (!error)
        error = renameFile(paths.temporary.c_str(), paths.target.c_str());
    if (error)
        deleteFile(paths.temporary.c_str());
    return error;
}

SystemError renameFile(const char* source, const char* target)
{
    return errorOf(std::rename(toNativePath(source).c_str(), toNativePath(target).c_str()));
}

SystemError deleteFile(const char* path)
{
    return errorOf(::unlink(toNativePath(path).c_str()));
}

SystemError listFolder(const char* path, std::vector<std::string>& names)
{
    const auto close = [](DIR* folder) { ::closedir(folder); };
    const std::unique_ptr<DIR, decltype(close)> folder(::opendir(toNativePath(path).c_str()));
    if (!folder)
        return errno;

    for (;;) {
        errno = 0;
        const dirent* const entry = ::readdir(folder.get());
        if (!entry)
            return errno;

        const std::string_view name = entry->d_name;
        if (name != "." && name != ".." && name.find('\\') == name.npos)
            names.emplace_back(name);
    }
}

SystemError createReplacement(const char* path, ReplacementPaths& paths)
{
    paths = {toNativePath(path), {}};

    const auto existing = statusOf(path);
    if (!existing && (errno != ENOENT || paths.target.empty()))
        return errno;
    if (!existing)
        return createTemporaryBeside(paths, std::nullopt);

    if (!S_ISREG(existing->st_mode))
        return S_ISDIR(existing->st_mode) ? EISDIR : EINVAL;

    // Renaming asks only the folder's permission, and would replace a write-protected file.
    if (::faccessat(AT_FDCWD, paths.target.c_str(), W_OK, AT_EACCESS) < 0)
        return errno;
    if (const SystemError error = resolvePath(toNativePath(path), paths.target))
        return error;
    return createTemporaryBeside(paths, (existing->st_mode & 0777) | S_IWUSR);
}

void removeLeftoverReplacements(const char* folder)
{
    std::vector<std::string> names;
    if (listFolder(folder, names))
        return;

    const std::string prefix = toNativePath(folder) + '/';
    for (const std::string& name : names) {
        // Another process that shares the folder may be writing its file right now.
        const std::optional<pid_t> owner = replacementOwner(name);
        if (owner && *owner != ::getpid() && ::kill(*owner, 0) < 0 && errno == ESRCH)
            deleteFile((prefix + name).c_str());
    }
}

} // namespace platform
