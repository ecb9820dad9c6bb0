// A stream that collects what is written in one contiguous, growing buffer.
#pragma once

#include "foundation/streams/stream.h"

#include <span>

/// Its position is also its size: writes append, a seek cuts or extends, and so a `Read` never
/// finds anything. Take the result with `bytes`. Works without `Open`.
class PVariableBufStream final : public PStream {
public:
    /// Allocates in multiples of `granule`, at least 32. A `growth` other than 0 also multiplies
    /// the capacity by that factor, at least 1.25, each time it runs out.
    explicit PVariableBufStream(std::int64_t granule = 1024, float growth = 0.0f);
    PVariableBufStream(const PVariableBufStream&) = delete;
    PVariableBufStream& operator=(const PVariableBufStream&) = delete;
    ~PVariableBufStream() override;

    /// Valid until the next write.
    std::span<const std::uint8_t> bytes() const { return {data, std::size_t(length)}; }
    std::int64_t getCapacity() const { return capacity; }

    /// Fails when the stream is already open; keeps the position.
    TUtils::ErrorChain Open() override;
    TUtils::ErrorChain Close() override;
    TUtils::ErrorChain Flush() override { return {}; }
    TUtils::ErrorChain Write(const void* source, int count, int& written) override;
    TUtils::ErrorChain Read(void* destination, int count, int& read) override;

    /// Sets the size, up to the capacity.
    TUtils::ErrorChain Seek(std::int64_t target) override;
    TUtils::ErrorChain SeekOff(std::int64_t offset) override;

    /// Subtracts `offset` from the end.
    TUtils::ErrorChain SeekEnd(std::int64_t offset) override;

    std::int64_t GetSize() override { return length; }
    std::int64_t Tell() override { return length; }
    bool IsEOF() override { return length == capacity; }
    int getOpenCount() const override { return opened ? 1 : 0; }

    /// Frees the buffer and closes the stream.
    void reset();

    /// Makes room for `needed` bytes, keeping the contents. Failure changes nothing.
    TUtils::ErrorChain reallocate(std::int64_t needed);

private:
    std::uint8_t* data = nullptr; ///< Owned; from `realloc`, which can grow it in place.
    std::int64_t length = 0;
    std::int64_t capacity = 0;
    std::int64_t granule;
    float growthFactor;
    bool opened = false;
};
