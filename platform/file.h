// Files and folders of the operating system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Paths are UTF-8 bytes, never null, and may use either separator.

/// An `errno` value; 0 is success.
using SystemError = int;

constexpr SystemError kErrorNotFound = 2;
constexpr SystemError kErrorAlreadyExists = 17;
constexpr SystemError kErrorInvalidArgument = 22;

/// This layer's own code, beyond every `errno` value: a pipe, a device or a socket stands where a
/// regular file is to be read.
constexpr SystemError kErrorNotRegularFile = 0x10000;

/// A path is shorter than this many bytes.
constexpr std::size_t kMaxPathLength = 4096;

/// The error of the calling thread's last failed system or run-time library call.
SystemError lastError();

/// The system's English text for an error, without a line break.
std::string errorText(SystemError error);

/// Turns backslashes into slashes and does nothing else. Every call of this header applies it; so
/// must code that hands a path to another library.
std::string toNativePath(std::string_view path);

enum class FileAccess { Read, Write, ReadWrite };

/// What other users of this layer may do while the file is open. The lock is advisory, and it is
/// skipped on file systems that have none.
enum class FileShare {
    None,      ///< Nobody else may open the file.
    Read,      ///< A reader admits other readers only; a writer admits nobody.
    ReadWrite, ///< Takes no lock and heeds none.
};

enum class FileDisposition {
    OpenExisting,
    OpenAlways,   ///< Creates a missing file.
    CreateAlways, ///< Creates the file or empties it.
    CreateNew,    ///< Fails when the file exists.
};

struct OpenOptions {
    FileAccess access = FileAccess::Read;
    FileShare share = FileShare::Read;
    FileDisposition disposition = FileDisposition::OpenExisting;
    bool sequentialScan = false;
    bool writeThrough = false;
};

enum class SeekOrigin { Begin, Current, End };

/// An open file. Destroying it closes it and drops any error.
class File {
public:
    File() = default;
    File(File&& other) noexcept : descriptor(std::exchange(other.descriptor, -1)) {}
    File& operator=(File&& other) noexcept;
    ~File();

    /// Closes what was open before. Folders are refused with EISDIR. A file that is to be read must
    /// be a regular file: anything else is refused with `kErrorNotRegularFile` before a byte is
    /// read, and opening never waits, as a pipe without a writer or a device would make it. A
    /// writer that finds a pipe without a reader gets the same code.
    [[nodiscard]] SystemError open(const char* path, const OpenOptions& options);
    bool isOpen() const { return descriptor >= 0; }

    /// The file is closed afterwards whatever the result. It does not wait for the disk.
    SystemError close();

    /// Reads `size` bytes, or fewer at the end of the file. `done` is set on failure too.
    [[nodiscard]] SystemError read(void* buffer, std::size_t size, std::size_t& done);

    /// Writes all `size` bytes or fails. `done` is set on failure too.
    [[nodiscard]] SystemError write(const void* buffer, std::size_t size, std::size_t& done);

    [[nodiscard]] SystemError seek(std::int64_t offset, SeekOrigin origin);

    /// The position and the size in bytes; -1 on failure.
    std::int64_t tell() const;
    std::int64_t size() const;

    /// Makes the file end at the current position.
    [[nodiscard]] SystemError truncate();

    /// Returns once the written bytes are on the disk.
    [[nodiscard]] SystemError flush();

private:
    int descriptor = -1;
};

/// `fopen`, with a file that child processes do not inherit, refused as `File::open` refuses it.
/// Null on failure, with the reason in `lastError`.
std::FILE* openStdioFile(const char* path, const char* mode);

/// True for files and folders alike.
bool pathExists(const char* path);
bool isFolder(const char* path);

/// Fails as `File::open` would for reading, but opens nothing: for the libraries that take a name
/// and open the file themselves.
[[nodiscard]] SystemError checkRegularFile(const char* path);

/// The size in bytes, 0 for a folder and -1 when there is no such file.
std::int64_t fileSize(const char* path);

/// Makes one folder, whose parent must exist.
[[nodiscard]] SystemError makeFolder(const char* path);

/// Overwrites `target`, but refuses to copy a file onto itself.
[[nodiscard]] SystemError copyFile(const char* source, const char* target);

/// Replaces `target` in one step; fails across volumes.
[[nodiscard]] SystemError renameFile(const char* source, const char* target);

SystemError deleteFile(const char* path);

/// Appends the names in a folder in the system's order, without "." and ".." and without names that
/// hold a backslash, which no other call could reach.
[[nodiscard]] SystemError listFolder(const char* path, std::vector<std::string>& names);

/// The two names involved in replacing a file.
struct ReplacementPaths {
    std::string target;    ///< The file itself, with symbolic links followed.
    std::string temporary; ///< An empty file beside it, with the same permissions.
};

/// Makes the temporary file that is to be renamed over `path`. Fails when `path` exists and is not
/// a regular file that may be written: EISDIR for a folder, EINVAL for a device, a pipe or a
/// socket. A symbolic link that leads to no file yet is followed to the name where it ends, as
/// opening it would. Removes the leftovers of ended writers in the folder first, unless the
/// caller sweeps the folder itself and says so with `Leftovers::Kept`.
enum class Leftovers { Removed, Kept };
[[nodiscard]] SystemError createReplacement(const char* path, ReplacementPaths& paths,
                                            Leftovers leftovers = Leftovers::Removed);

/// Fails as `createReplacement` would, but makes, opens and removes nothing. A writer that opens
/// `path` itself asks this first, since merely opening a pipe or a device can wait for ever.
[[nodiscard]] SystemError checkReplacement(const char* path);

/// Deletes the temporary files of `createReplacement` in `folder` that a process of this machine
/// left behind when it ended, as a crash does, also one of an earlier process with the same
/// number. Those of running processes stay, and so do those of other machines that share the
/// folder.
void removeLeftoverReplacements(const char* folder);

} // namespace platform
