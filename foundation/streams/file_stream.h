// The stream over a file.
#pragma once

#include "foundation/streams/stream.h"
#include "foundation/text/char_string.h"
#include "platform/file.h"

/// Unbuffered. Names are UTF-8; a system failure carries `errno` and its text.
class PFileStream : public PStream {
public:
    // Access.
    static constexpr std::uint32_t kRead = 0x80000000;
    static constexpr std::uint32_t kWrite = 0x40000000;
    static constexpr std::uint32_t kReadWrite = kRead | kWrite;

    // Share modes.
    static constexpr std::uint32_t kShareNone = 0;
    static constexpr std::uint32_t kShareRead = 1;
    static constexpr std::uint32_t kShareWrite = 2;

    // Open flags: one of these four,
    static constexpr int kOpenExisting = 0;
    static constexpr int kAppend = 1; ///< For `Create`; `Open` takes it as `kOpenExisting`.
    static constexpr int kOpenAlways = 2;
    static constexpr int kCreateAlways = 3;

    // and any of these.
    static constexpr int kSequentialScan = 0x4;
    static constexpr int kWriteThrough = 0x8;
    static constexpr int kCreateNew = 0x10; ///< Fails when the file exists, whatever else is set.

    PFileStream() = default;
    PFileStream(const PFileStream&) = delete;
    PFileStream& operator=(const PFileStream&) = delete;

    /// Opens the file that `setFile` named, in place of one that is still open.
    TUtils::ErrorChain Open() override;
    TUtils::ErrorChain Close() override;

    /// Waits until the bytes are on the disk. `Close` does not.
    TUtils::ErrorChain Flush() override;

    TUtils::ErrorChain Write(const void* source, int count, int& written) override;
    TUtils::ErrorChain Read(void* destination, int count, int& read) override;
    TUtils::ErrorChain Seek(std::int64_t position) override;
    TUtils::ErrorChain SeekOff(std::int64_t offset) override;

    /// Adds `offset` to the end.
    TUtils::ErrorChain SeekEnd(std::int64_t offset) override;

    std::int64_t GetSize() override;
    TUtils::ErrorChain Truncate() override;
    std::int64_t Tell() override;
    bool IsEOF() override;
    int getOpenCount() const override;

    /// `setFile`, then `Open`.
    TUtils::ErrorChain OpenFile(TUtils::TextRef name, std::uint32_t access,
                                std::uint32_t shareMode = kShareRead, int flags = kOpenExisting);

    /// -1 when there is no such file.
    static std::int64_t getFileSizeByName(TUtils::TextRef name);

    /// Stores what the next `Open` uses, and leaves an open file alone.
    void setFile(TUtils::TextRef name, std::uint32_t access, std::uint32_t shareMode = kShareRead,
                 int flags = kOpenExisting);

    /// Creates or empties a file for reading and writing; with `kAppend`, keeps what it holds and
    /// starts at its end. A null `name` means the stored one.
    TUtils::ErrorChain Create(TUtils::TextRef name, int flags = kCreateAlways);

private:
    TUtils::ErrorChain openNamed(const char* where, const platform::OpenOptions& options);

    TUtils::CharString fileName;
    std::uint32_t desiredAccess = kReadWrite;
    std::uint32_t sharing = kShareRead;
    int openFlags = kOpenAlways;
    platform::File file;
};
