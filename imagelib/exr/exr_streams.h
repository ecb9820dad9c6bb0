// The streams through which OpenEXR reads and writes our files.
#pragma once

#include "foundation/error_chain.h"
#include "foundation/streams/buffered_stream.h"
#include "foundation/streams/file_stream.h"

#include <ImfIO.h>

#include <cstdint>

inline constexpr int kExrStreamBufferSize = 512 * 1024;

/// Every failure, the constructor's too, is thrown as an `Iex::IoExc` with the error chain's text.
class EXRInputStream final : public Imf::IStream {
public:
    /// Unbuffered when `bufferSize` is below 1.
    EXRInputStream(const char* path, int bufferSize);

    bool isMemoryMapped() const override { return false; }

    /// Reads exactly `count` bytes. False when they were the file's last.
    bool read(char buffer[], int count) override;

    std::uint64_t tellg() override;
    void seekg(std::uint64_t position) override;
    void clear() override {}

private:
    PFileStream file;
    PBufferedStream buffered;
    PStream* source = &file;
};

/// Replaces an existing file, and throws like `EXRInputStream`. OpenEXR finishes a file in its
/// destructors and swallows what fails there, so only `close` can tell that the file is whole.
class EXROutputStream final : public Imf::OStream {
public:
    /// OpenEXR's messages name the file `shownName`, when given, in place of `path`.
    explicit EXROutputStream(const char* path, const char* shownName = nullptr);

    /// Closes a stream that is still open; a failure then reaches only the debugger.
    ~EXROutputStream() override;

    void write(const char buffer[], int count) override;
    std::uint64_t tellp() override;
    void seekp(std::uint64_t position) override;

    TUtils::ErrorChain flush();

    /// Answers the first failure of the stream's life.
    TUtils::ErrorChain close();

private:
    TUtils::ErrorChain remember(TUtils::ErrorChain error);

    PFileStream file;
    PBufferedStream buffered;
    TUtils::ErrorChain firstFailure;
};
