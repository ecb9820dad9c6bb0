#include "platform/file.h"

#include "platform/system_call.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

static_assert(sizeof(off_t) == sizeof(std::int64_t));

int accessFlags(const OpenOptions& options)
{
    if (options.access == FileAccess::Write)
        return O_WRONLY;

    // Emptying a file needs write access, whatever the caller does next.
    const bool empties = options.disposition == FileDisposition::CreateAlways;
    return options.access == FileAccess::Read && !empties ? O_RDONLY : O_RDWR;
}

int openFlags(const OpenOptions& options)
{
    int flags = accessFlags(options) | O_CLOEXEC | O_NOCTTY;
    if (options.disposition != FileDisposition::OpenExisting)
        flags |= O_CREAT;
    if (options.disposition == FileDisposition::CreateNew)
        flags |= O_EXCL;
    if (options.writeThrough)
        flags |= O_DSYNC;
    return flags;
}

SystemError takeShareLock(int descriptor, const OpenOptions& options)
{
    if (options.share == FileShare::ReadWrite)
        return 0;

    const bool shared = options.share == FileShare::Read && accessFlags(options) == O_RDONLY;
    const int operation = (shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    const SystemError error =
        errorOf(retryInterrupted([&] { return ::flock(descriptor, operation); }));

    // Any other failure means that this file system has no such locks.
    return error == EWOULDBLOCK ? error : 0;
}

/// Opens without waiting and refuses what may not be opened: a pipe without a writer and some
/// devices would keep `open` itself from returning. -1 on failure, with the reason in `error`.
int openDescriptor(const char* path, int flags, SystemError& error)
{
    const std::string native = toNativePath(path);
    const int descriptor =
        retryInterrupted([&] { return ::open(native.c_str(), flags | O_NONBLOCK, 0666); });
    if (descriptor < 0) {
        // What a writer meets at a pipe without a reader.
        error = errno == ENXIO ? kErrorNotRegularFile : errno;
        return -1;
    }

    struct stat status {};
    const bool reads = (flags & O_ACCMODE) != O_WRONLY;
    if (::fstat(descriptor, &status) < 0)
        error = errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR;
    else if (reads && !S_ISREG(status.st_mode))
        error = kErrorNotRegularFile;
    else
        error = errorOf(::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK));

    if (error) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

/// Locks before it empties, so that a file in use keeps its contents. A device opened for writing
/// has neither locks nor contents.
SystemError prepareOpenFile(int descriptor, const OpenOptions& options)
{
    struct stat status {};
    if (::fstat(descriptor, &status) < 0)
        return errno;
    if (!S_ISREG(status.st_mode))
        return 0;

    if (const SystemError error = takeShareLock(descriptor, options))
        return error;

    if (options.sequentialScan)
        ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (options.disposition == FileDisposition::CreateAlways)
        return errorOf(retryInterrupted([&] { return ::ftruncate(descriptor, 0); }));
    return 0;
}

/// The flags of `open` for a mode of `fopen`.
int stdioFlags(std::string_view mode)
{
    const bool both = mode.find('+') != mode.npos;
    const int access = both ? O_RDWR : mode.starts_with('r') ? O_RDONLY : O_WRONLY;
    if (mode.starts_with('w'))
        return access | O_CREAT | O_TRUNC;
    if (mode.starts_with('a'))
        return access | O_CREAT | O_APPEND;
    return access;
}

} // namespace

File& File::operator=(File&& other) noexcept
{
    std::swap(descriptor, other.descriptor);
    if (this != &other)
        other.close();
    return *this;
}

File::~File()
{
    if (isOpen())
        close();
}

SystemError File::open(const char* path, const OpenOptions& options)
{
    if (isOpen())
        close();

    SystemError error = 0;
    descriptor = openDescriptor(path, openFlags(options), error);
    if (descriptor < 0)
        return error;

    error = prepareOpenFile(descriptor, options);
    if (error)
        close();
    return error;
}

SystemError File::close()
{
    if (!isOpen())
        return EBADF;

    // A child that the host has just forked shares the lock and would keep it past the close.
    ::flock(descriptor, LOCK_UN);

    // An interrupted close has still closed the file.
    const SystemError error = errorOf(::close(std::exchange(descriptor, -1)));
    return error == EINTR ? 0 : error;
}

SystemError File::read(void* buffer, std::size_t size, std::size_t& done)
{
    char* const bytes = static_cast<char*>(buffer);
    for (done = 0; done < size;) {
        const ssize_t moved =
            retryInterrupted([&] { return ::read(descriptor, bytes + done, size - done); });
        if (moved <= 0)
            return errorOf(moved);
        done += static_cast<std::size_t>(moved);
    }
    return 0;
}

SystemError File::write(const void* buffer, std::size_t size, std::size_t& done)
{
    const char* const bytes = static_cast<const char*>(buffer);
    for (done = 0; done < size;) {
        const ssize_t moved =
            retryInterrupted([&] { return ::write(descriptor, bytes + done, size - done); });
        if (moved <= 0)
            return moved < 0 ? errno : ENOSPC;
        done += static_cast<std::size_t>(moved);
    }
    return 0;
}

SystemError File::seek(std::int64_t offset, SeekOrigin origin)
{
    const int whence = origin == SeekOrigin::Begin     ? SEEK_SET
                       : origin == SeekOrigin::Current ? SEEK_CUR
                                                       : SEEK_END;
    return errorOf(::lseek(descriptor, offset, whence));
}

std::int64_t File::tell() const
{
    return ::lseek(descriptor, 0, SEEK_CUR);
}

std::int64_t File::size() const
{
    struct stat status {};
    return ::fstat(descriptor, &status) < 0 ? -1 : status.st_size;
}

SystemError File::truncate()
{
    const std::int64_t position = tell();
    if (position < 0)
        return errno;
    return errorOf(retryInterrupted([&] { return ::ftruncate(descriptor, position); }));
}

SystemError File::flush()
{
    // Devices and some file systems have nothing to synchronise, and say so with EINVAL.
    const SystemError error = errorOf(retryInterrupted([&] { return ::fsync(descriptor); }));
    return error == EINVAL ? 0 : error;
}

std::FILE* openStdioFile(const char* path, const char* mode)
{
    SystemError error = 0;
    const int descriptor = openDescriptor(path, stdioFlags(mode) | O_CLOEXEC | O_NOCTTY, error);
    if (descriptor < 0) {
        errno = error;
        return nullptr;
    }

    std::FILE* const file = ::fdopen(descriptor, mode);
    if (!file) {
        error = errno;
        ::close(descriptor);
        errno = error;
    }
    return file;
}

} // namespace platform
