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

/// When `process` started, in clock ticks since the machine did; nothing when the system does not
/// say. A process number is taken again by the next process, as a container's first one is at
/// every restart, but the pair names one process for as long as the machine runs.
std::optional<std::uint64_t> processStart(pid_t process)
{
    const std::string path = "/proc/" + std::to_string(process) + "/stat";
    const int descriptor =
        retryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
    if (descriptor < 0)
        return std::nullopt;

    char buffer[1024];
    const ssize_t read =
        retryInterrupted([&] { return ::read(descriptor, buffer, sizeof buffer); });
    ::close(descriptor);
    if (read <= 0)
        return std::nullopt;

    // The command name in parentheses may hold spaces and parentheses of its own. The start is the
    // twentieth field after it.
    std::string_view fields(buffer, static_cast<std::size_t>(read));
    const std::size_t nameEnd = fields.rfind(')');
    if (nameEnd == fields.npos)
        return std::nullopt;
    fields.remove_prefix(nameEnd + 1);
    for (int field = 0; field < 20; ++field) {
        const std::size_t space = fields.find(' ');
        if (space == fields.npos)
            return std::nullopt;
        fields.remove_prefix(space + 1);
    }

    std::uint64_t start = 0;
    const std::from_chars_result parsed =
        std::from_chars(fields.data(), fields.data() + fields.size(), start);
    return parsed.ec == std::errc() ? std::optional(start) : std::nullopt;
}

/// The writer's part of a temporary name: the process number, and its start where it is known.
std::string writerTag()
{
    const pid_t self = ::getpid();
    const std::optional<std::uint64_t> start = processStart(self);
    return std::to_string(self) + (start ? '-' + std::to_string(*start) : std::string());
}

/// The name is independent of the target's, which may already be as long as a name can be.
SystemError createTemporaryBeside(ReplacementPaths& paths, std::optional<mode_t> permissions)
{
    static std::atomic<unsigned> serial = 0;
    const std::string folder = paths.target.substr(0, paths.target.rfind('/') + 1);
    const std::string writer = writerTag();

    for (;;) {
        const std::string name = folder + std::string(kReplacementPrefix) + machineTag() + '-' +
                                 writer + '-' + std::to_string(serial++) +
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

/// The process that made a temporary file of `createTemporaryBeside`.
struct ReplacementWriter {
    pid_t process = 0;
    std::optional<std::uint64_t> start; ///< Absent from the names of older writers.
};

template <class Number>
std::optional<Number> parseNumber(std::string_view text)
{
    Number number{};
    const bool digits =
        !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
    const std::from_chars_result parsed =
        std::from_chars(text.data(), text.data() + text.size(), number);
    return digits && parsed.ec == std::errc() ? std::optional(number) : std::nullopt;
}

/// The writer of this machine that made a temporary file of `createTemporaryBeside`; nothing for
/// another name, or for one that another machine made. The name ends in the machine, the process,
/// its start when known, and a serial number, with a dash before each.
std::optional<ReplacementWriter> replacementWriter(std::string_view name)
{
    if (!name.starts_with(kReplacementPrefix) || !name.ends_with(kReplacementSuffix))
        return std::nullopt;

    name.remove_prefix(kReplacementPrefix.size());
    name.remove_suffix(kReplacementSuffix.size());
    std::vector<std::string_view> fields;
    for (std::size_t dash; (dash = name.find('-')) != name.npos && fields.size() < 4;) {
        fields.push_back(name.substr(0, dash));
        name.remove_prefix(dash + 1);
    }
    fields.push_back(name);
    if ((fields.size() != 3 && fields.size() != 4) || fields.front() != machineTag() ||
        !parseNumber<unsigned>(fields.back()))
        return std::nullopt;

    const std::optional<pid_t> process = parseNumber<pid_t>(fields[1]);
    if (!process || *process <= 0)
        return std::nullopt;
    if (fields.size() == 3)
        return ReplacementWriter{*process, std::nullopt};

    const std::optional<std::uint64_t> start = parseNumber<std::uint64_t>(fields[2]);
    return start ? std::optional(ReplacementWriter{*process, start}) : std::nullopt;
}

/// A process of another user may be running though it cannot be signalled, or its start read:
/// what is not known to have ended has not.
bool hasEnded(const ReplacementWriter& writer)
{
    if (writer.process != ::getpid() && ::kill(writer.process, 0) < 0 && errno == ESRCH)
        return true;

    const std::optional<std::uint64_t> start =
        writer.start ? processStart(writer.process) : std::nullopt;
    return start && *start != *writer.start;
}

constexpr int kMaxLinksFollowed = 40;

/// Where a chain of symbolic links that leads to no file ends: the name that opening `path` for
/// writing would create. Refused for a link of another user, which the system itself follows only
/// outside shared folders.
SystemError followDanglingLinks(std::string& path)
{
    for (int followed = 0; followed < kMaxLinksFollowed; ++followed) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) < 0)
            return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(link.st_mode))
            return 0;
        if (link.st_uid != ::geteuid())
            return EINVAL;

        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return errno;
        target.resize(static_cast<std::size_t>(length));
        path = target.starts_with('/') ? target : path.substr(0, path.rfind('/') + 1) + target;
    }
    return ELOOP;
}

/// The file that a replacement of `path` takes the place of, and the permissions that it keeps.
/// Only a regular file that may be written, or no file, is replaced.
SystemError findReplacementTarget(const char* path, ReplacementPaths& paths,
                                  std::optional<mode_t>& permissions)
{
    paths = {toNativePath(path), {}};
    permissions.reset();

    const auto existing = statusOf(path);
    if (!existing && (errno != ENOENT || paths.target.empty()))
        return errno;
    if (!existing)
        return followDanglingLinks(paths.target);

    if (!S_ISREG(existing->st_mode))
        return S_ISDIR(existing->st_mode) ? EISDIR : EINVAL;

    // Renaming asks only the folder's permission, and would replace a write-protected file.
    if (::faccessat(AT_FDCWD, paths.target.c_str(), W_OK, AT_EACCESS) < 0)
        return errno;
    if (const SystemError error = resolvePath(toNativePath(path), paths.target))
        return error;
    permissions = (existing->st_mode & 0777) | S_IWUSR;
    return 0;
}

} // namespace

SystemError lastError()
{
    return errno;
}

std::string errorText(SystemError error)
{
    if (error == kErrorNotRegularFile)
        return "Not a regular file";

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

SystemError checkRegularFile(const char* path)
{
    const auto status = statusOf(path);
    if (!status)
        return errno;
    if (S_ISDIR(status->st_mode))
        return EISDIR;
    return S_ISREG(status->st_mode) ? 0 : kErrorNotRegularFile;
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

SystemError checkReplacement(const char* path)
{
    ReplacementPaths paths;
    std::optional<mode_t> permissions;
    return findReplacementTarget(path, paths, permissions);
}

SystemError createReplacement(const char* path, ReplacementPaths& paths, Leftovers leftovers)
{
    std::optional<mode_t> permissions;
    if (const SystemError error = findReplacementTarget(path, paths, permissions))
        return error;

    // What writers that did not live to rename left here goes with the next write.
    if (leftovers == Leftovers::Removed) {
        const std::size_t slash = paths.target.rfind('/');
        const std::string folder = slash == paths.target.npos ? "."
                                   : slash == 0               ? "/"
                                                              : paths.target.substr(0, slash);
        removeLeftoverReplacements(folder.c_str());
    }
    return createTemporaryBeside(paths, permissions);
}

void removeLeftoverReplacements(const char* folder)
{
    std::vector<std::string> names;
    if (listFolder(folder, names))
        return;

    const std::string prefix = toNativePath(folder) + '/';
    for (const std::string& name : names) {
        // Another process that shares the folder may be writing its file right now.
        const std::optional<ReplacementWriter> writer = replacementWriter(name);
        if (writer && hasEnded(*writer))
            deleteFile((prefix + name).c_str());
    }
}

} // namespace platform
