// A stream that turns many small reads or writes of another stream into few large ones.
#pragma once

#include "foundation/streams/stream.h"

#include <memory>

/// Serves one direction only. Borrows the inner stream, which outlives it and stands at
/// position 0 when attached; `Open` and `Close` pass through to it.
class PBufferedStream final : public PStream {
public:
    enum class Mode { Reading, Writing };

    /// Unusable until `attach`.
    PBufferedStream() = default;
    PBufferedStream(Mode mode, PStream* inner, std::uint32_t windowSize);
    PBufferedStream(const PBufferedStream&) = delete;
    PBufferedStream& operator=(const PBufferedStream&) = delete;

    /// Writes what is pending, dropping a failure, and leaves the inner stream open.
    ~PBufferedStream() override;

    /// Starts afresh, dropping what is pending. A null `inner` detaches.
    void attach(Mode mode, PStream* inner, std::uint32_t windowSize);

    TUtils::ErrorChain Open() override;
    TUtils::ErrorChain Close() override;

    /// Also flushes the inner stream, which for a file waits for the disk.
    TUtils::ErrorChain Flush() override;

    TUtils::ErrorChain Write(const void* source, int count, int& written) override;
    TUtils::ErrorChain Read(void* destination, int count, int& read) override;
    TUtils::ErrorChain Seek(std::int64_t target) override;
    TUtils::ErrorChain SeekOff(std::int64_t offset) override;

    /// Gives `offset` the meaning that it has for the inner stream.
    TUtils::ErrorChain SeekEnd(std::int64_t offset) override;

    /// Writes what is pending; the next `Write`, `Flush` or `Close` reports a failure of that.
    std::int64_t GetSize() override;

    std::int64_t Tell() override { return windowStart + cursor; }
    bool IsEOF() override;
    int getOpenCount() const override;

private:
    TUtils::ErrorChain checkUsable(const char* where, Mode needed) const;
    TUtils::ErrorChain readAcrossWindows(std::uint8_t* destination, int count, int& read);
    TUtils::ErrorChain loadWindow();
    TUtils::ErrorChain prepareForWriting();
    TUtils::ErrorChain flushBuffer();
    void dropWindow(std::int64_t position);

    std::unique_ptr<std::uint8_t[]> window;
    int windowSize = 0;
    PStream* inner = nullptr;
    std::int64_t windowStart = 0; ///< Where the window's first byte lies in the inner stream.
    int cursor = 0;               ///< The position, from `windowStart`.
    int fill = 0;                 ///< Bytes loaded, or waiting to be written.
    bool valid = false;
    bool atEnd = false; ///< Reading: the inner stream has nothing beyond the window.
    Mode mode = Mode::Reading;
    TUtils::ErrorChain deferredError;
};
