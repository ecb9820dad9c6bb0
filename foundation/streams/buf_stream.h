// A stream over one memory buffer of fixed size.
#pragma once

#include "foundation/streams/stream.h"

#include <memory>
#include <span>

/// Owns its buffer and never grows it. Works without `Open`, which only rewinds and counts.
class PBufStream final : public PStream {
public:
    PBufStream() = default;

    /// Moving leaves `other` empty.
    PBufStream(PBufStream&& other) noexcept;
    PBufStream& operator=(PBufStream&& other) noexcept;

    /// Replaces the buffer by `size` uninitialised bytes and rewinds. Failure leaves it empty.
    TUtils::ErrorChain allocate(std::int64_t size);

    /// Replaces the buffer by a copy of `bytes` and rewinds. Failure leaves it empty.
    TUtils::ErrorChain assign(const void* bytes, std::int64_t size);

    /// Frees the buffer and rewinds.
    void clear();

    /// Null while the stream is empty.
    std::uint8_t* getBuffer() { return buffer.get(); }
    const std::uint8_t* getBuffer() const { return buffer.get(); }
    std::span<const std::uint8_t> bytes() const { return {buffer.get(), std::size_t(size)}; }

    TUtils::ErrorChain Open() override;
    TUtils::ErrorChain Close() override;
    TUtils::ErrorChain Flush() override { return {}; }
    TUtils::ErrorChain Write(const void* source, int count, int& written) override;
    TUtils::ErrorChain Read(void* destination, int count, int& read) override;
    TUtils::ErrorChain Seek(std::int64_t target) override;
    TUtils::ErrorChain SeekOff(std::int64_t offset) override;

    /// Subtracts `offset` from the end.
    TUtils::ErrorChain SeekEnd(std::int64_t offset) override;

    std::int64_t GetSize() override { return size; }
    std::int64_t Tell() override { return position; }
    bool IsEOF() override { return position >= size; }
    int getOpenCount() const override { return openCount; }

private:
    int available(int wanted) const;

    int openCount = 0;
    std::int64_t position = 0;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::int64_t size = 0;
};
