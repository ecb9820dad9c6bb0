#include "foundation/streams/file_stream.h"

#include <algorithm>

using platform::FileAccess;
using platform::FileDisposition;
using platform::FileShare;
using platform::SeekOrigin;
using TUtils::ErrorChain;
using TUtils::TextRef;

namespace {

constexpr int kDispositionMask = 0x3;

ErrorChain check(const char* where, platform::SystemError error)
{
    return error ? TUtils::makeSystemError(where, error) : ErrorChain();
}

FileAccess toAccess(std::uint32_t access)
{
    if (!(access & PFileStream::kWrite))
        return FileAccess::Read;
    return access & PFileStream::kRead ? FileAccess::ReadWrite : FileAccess::Write;
}

FileShare toShare(std::uint32_t shareMode)
{
    if (shareMode & PFileStream::kShareWrite)
        return FileShare::ReadWrite;
    return shareMode & PFileStream::kShareRead ? FileShare::Read : FileShare::None;
}

FileDisposition toDisposition(int flags)
{
    if (flags & PFileStream::kCreateNew)
        return FileDisposition::CreateNew;

    switch (flags & kDispositionMask) {
    case PFileStream::kOpenAlways:
        return FileDisposition::OpenAlways;
    case PFileStream::kCreateAlways:
        return FileDisposition::CreateAlways;
    default:
        return FileDisposition::OpenExisting;
    }
}

platform::OpenOptions toOptions(std::uint32_t access, std::uint32_t shareMode, int flags)
{
    return {.access = toAccess(access),
            .share = toShare(shareMode),
            .disposition = toDisposition(flags),
            .sequentialScan = (flags & PFileStream::kSequentialScan) != 0,
            .writeThrough = (flags & PFileStream::kWriteThrough) != 0};
}

} // namespace

ErrorChain PFileStream::Open()
{
    return openNamed("PFileStream::Open", toOptions(desiredAccess, sharing, openFlags));
}

ErrorChain PFileStream::Close()
{
    return check("PFileStream::Close", file.close());
}

ErrorChain PFileStream::Flush()
{
    return check("PFileStream::Flush", file.flush());
}

ErrorChain PFileStream::Write(const void* source, int count, int& written)
{
    std::size_t done = 0;
    const auto error = file.write(source, std::max(count, 0), done);
    written = static_cast<int>(done);
    return check("PFileStream::Write", error);
}

ErrorChain PFileStream::Read(void* destination, int count, int& read)
{
    std::size_t done = 0;
    const auto error = file.read(destination, std::max(count, 0), done);
    read = static_cast<int>(done);
    return check("PFileStream::Read", error);
}

ErrorChain PFileStream::Seek(std::int64_t position)
{
    return check("PFileStream::Seek", file.seek(position, SeekOrigin::Begin));
}

ErrorChain PFileStream::SeekOff(std::int64_t offset)
{
    return check("PFileStream::SeekOff", file.seek(offset, SeekOrigin::Current));
}

ErrorChain PFileStream::SeekEnd(std::int64_t offset)
{
    return check("PFileStream::SeekEnd", file.seek(offset, SeekOrigin::End));
}

std::int64_t PFileStream::GetSize()
{
    return file.size();
}

ErrorChain PFileStream::Truncate()
{
    return check("PFileStream::Truncate", file.truncate());
}

std::int64_t PFileStream::Tell()
{
    return file.tell();
}

bool PFileStream::IsEOF()
{
    return Tell() >= GetSize();
}

int PFileStream::getOpenCount() const
{
    return file.isOpen() ? 1 : 0;
}

ErrorChain PFileStream::OpenFile(TextRef name, std::uint32_t access, std::uint32_t shareMode,
                                 int flags)
{
    setFile(name, access, shareMode, flags);
    return Open();
}

std::int64_t PFileStream::getFileSizeByName(TextRef name)
{
    return platform::fileSize(name.ptr());
}

void PFileStream::setFile(TextRef name, std::uint32_t access, std::uint32_t shareMode, int flags)
{
    fileName = name.ptrOrNull();
    desiredAccess = access;
    sharing = shareMode;
    openFlags = flags;
}

ErrorChain PFileStream::Create(TextRef name, int flags)
{
    constexpr const char* kWhere = "PFileStream::Create";

    if (!name.isNull())
        fileName = name.ptr();

    const bool append = (flags & kDispositionMask) == kAppend;
    flags = (flags & ~kDispositionMask) | (append ? kOpenAlways : kCreateAlways);
    if (auto error = openNamed(kWhere, toOptions(kReadWrite, kShareRead, flags)))
        return error;

    auto error = append ? check(kWhere, file.seek(0, SeekOrigin::End)) : ErrorChain();
    if (error)
        file.close();
    return error;
}

ErrorChain PFileStream::openNamed(const char* where, const platform::OpenOptions& options)
{
    if (fileName.empty())
        return TUtils::makeError(where, -1, "Empty file name");
    return check(where, file.open(fileName.ptr(), options));
}
