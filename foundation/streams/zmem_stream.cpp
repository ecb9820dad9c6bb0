/*
 * Puts two stream views over one `ZlibChain`: one passes the compressed bytes through, the other
 * deflates what is written to it and inflates what is read from it. Both move the chain's single
 * position, so using one view disturbs the other, and a view has to be opened before its pass
 * begins. The uncompressed view gathers small transfers in a staging buffer that serves both
 * directions, hence `Close` must end a writing pass before `Open` starts a reading one. If the
 * chain runs out of memory, it calls back to reset that view.
 */
#include "foundation/streams/zmem_stream.h"

#include "foundation/streams/zlib_chain.h"

#include <algorithm>
#include <array>
#include <cstring>

using TUtils::ErrorChain;
using TUtils::ZlibChain;

namespace {

/// The compressed bytes as they are stored.
class MemoryStream final : public PStream {
public:
    explicit MemoryStream(ZlibChain& chain) : chain(chain) {}

    // Rewinds without discarding anything; the first `Write` is what cuts the old bytes.
    ErrorChain Open() override { return Seek(0); }
    ErrorChain Close() override { return {}; }
    ErrorChain Flush() override { return {}; }

    ErrorChain Write(const void* source, int count, int& written) override
    {
        return chain.store(source, count, written);
    }

    ErrorChain Read(void* destination, int count, int& read) override
    {
        read = chain.fetch(destination, count);
        return {};
    }

    ErrorChain Seek(std::int64_t target) override
    {
        chain.seek(target);
        return {};
    }

    ErrorChain SeekOff(std::int64_t offset) override { return Seek(advanced(Tell(), offset)); }
    ErrorChain SeekEnd(std::int64_t offset) override { return Seek(retreated(GetSize(), offset)); }
    std::int64_t GetSize() override { return chain.getSize(); }
    std::int64_t Tell() override { return chain.getPosition(); }
    bool IsEOF() override { return Tell() == GetSize(); }
    int getOpenCount() const override { return 1; }

private:
    ZlibChain& chain;
};

/// The uncompressed bytes. Small transfers pass through a staging buffer, since a call into zlib
/// costs far more than a copy; large ones go straight between zlib and the caller's memory.
class ZStream final : public PStream {
public:
    explicit ZStream(ZlibChain& chain) : chain(chain) {}

    ErrorChain Open() override { return Seek(0); }
    ErrorChain Close() override;
    ErrorChain Flush() override { return {}; }
    ErrorChain Write(const void* source, int count, int& written) override;
    ErrorChain Read(void* destination, int count, int& read) override;
    ErrorChain Seek(std::int64_t target) override;
    ErrorChain SeekOff(std::int64_t offset) override { return Seek(advanced(position, offset)); }
    ErrorChain SeekEnd(std::int64_t offset) override { return Seek(retreated(size, offset)); }
    std::int64_t GetSize() override { return size; }
    std::int64_t Tell() override { return position; }
    bool IsEOF() override { return endOfData; }
    int getOpenCount() const override { return 1; }

    /// Forgets what was in transit, once the chain has been emptied.
    void reset();

private:
    static constexpr int kStagingSize = 4096;
    // Must stay below `kStagingSize`, because `compress` counts on the rest of a small write
    // fitting into an emptied buffer.
    static constexpr int kDirectTransferSize = 2048;

    ErrorChain compress(const std::uint8_t* source, int count);
    ErrorChain expand(std::uint8_t* destination, int count, int& read);
    ErrorChain endWrite(ErrorChain error, int count);
    int stage(const std::uint8_t* source, int count);
    int unstage(std::uint8_t* destination, int count);
    ErrorChain deflateStaged();
    void rewind();

    ZlibChain& chain;
    std::int64_t position = 0;
    std::int64_t size = 0;
    // Left uninitialised; just the bytes below `stagingFill` have meaning.
    std::array<std::uint8_t, kStagingSize> staging;
    int stagingCursor = 0; ///< The next inflated byte to hand out.
    int stagingFill = 0;
    bool writing = false; ///< `Close` has a zlib stream to finish.
    bool endOfData = false;
};

ErrorChain ZStream::Close()
{
    // `Open` and `Close` alone store nothing, whereas a `Write` of 0 bytes in between yields a
    // zlib stream of an empty text.
    if (!writing)
        return {};

    // Staged bytes have to enter the zlib stream before it is finished.
    auto error = deflateStaged();
    return endWrite(error ? std::move(error) : chain.finishDeflating(), 0);
}

ErrorChain ZStream::Write(const void* source, int count, int& written)
{
    writing = true;
    count = source ? std::max(count, 0) : 0;

    auto error = compress(static_cast<const std::uint8_t*>(source), count);
    // Success can mean merely staged. A zlib failure over these bytes then surfaces in a later
    // `Write` or in `Close`, so the result of `Close` matters too.
    written = error ? 0 : count;
    return endWrite(std::move(error), count);
}

ErrorChain ZStream::Read(void* destination, int count, int& read)
{
    writing = false;
    read = 0;

    auto error = expand(static_cast<std::uint8_t*>(destination), count, read);
    position += read;
    // The full length is not known in advance: the size grows with the reading and is final once
    // the end is met.
    size = position;
    return error;
}

/// A zlib stream can only be walked from its start, so seeking back means inflating again.
ErrorChain ZStream::Seek(std::int64_t target)
{
    // An equal target rewinds as well, which `Open` needs to restart the chain at position 0. From
    // 10000, a seek to 5000 starts over and inflates pieces of 4096 and 904 bytes.
    if (target <= position)
        rewind();

    std::array<std::uint8_t, kStagingSize> scratch;
    while (position < target) {
        const auto piece = std::min<std::int64_t>(scratch.size(), target - position);
        int read = 0;
        if (auto error = Read(scratch.data(), static_cast<int>(piece), read))
            return error;
        // A target beyond the end stops at the end, without an error.
        if (read == 0 || endOfData)
            break;
    }
    return {};
}

void ZStream::reset()
{
    rewind();
    size = 0;
    writing = false;
}

// With 3000 bytes staged, a write of 1500 stages 1096, deflates the full 4096 and stages the other
// 404. A write of 2048 or more deflates the staged bytes first, to keep the order, and then goes
// to zlib directly.
ErrorChain ZStream::compress(const std::uint8_t* source, int count)
{
    const bool small = count < kDirectTransferSize;
    const int staged = small ? stage(source, count) : 0;
    if (staged == count)
        return {};

    if (auto error = deflateStaged())
        return error;
    if (!small)
        return chain.deflateAll(source, count);

    stage(source + staged, count - staged);
    return {};
}

// With 1000 bytes staged, a read of 5000 copies those and inflates 4000 straight into
// `destination`. A read of 100 from an empty buffer inflates up to 4096 bytes and leaves the
// surplus for later reads.
ErrorChain ZStream::expand(std::uint8_t* destination, int count, int& read)
{
    while (read < count) {
        read += unstage(destination + read, count - read);
        if (read == count)
            break;

        if (count - read >= kDirectTransferSize) {
            int produced = 0;
            auto error = chain.inflateData(destination + read, count - read, produced);
            read += produced;
            endOfData = chain.hasInflateEnded();
            return error;
        }

        stagingCursor = 0;
        auto error = chain.inflateData(staging.data(), kStagingSize, stagingFill);
        // If bytes were staged, the end is not announced yet, even if zlib has reached it;
        // `unstage` does that when it hands out the last one.
        if (stagingFill == 0)
            endOfData = chain.hasInflateEnded();
        if (error || stagingFill == 0)
            return error;
    }
    return {};
}

ErrorChain ZStream::endWrite(ErrorChain error, int count)
{
    // After a failure the stream cannot be continued, so position and size fall back to 0.
    position = error ? 0 : position + count;
    size = position;
    return error;
}

int ZStream::stage(const std::uint8_t* source, int count)
{
    const int piece = std::min(count, kStagingSize - stagingFill);
    std::copy_n(source, piece, staging.data() + stagingFill);
    stagingFill += piece;
    return piece;
}

int ZStream::unstage(std::uint8_t* destination, int count)
{
    const int piece = std::min(count, stagingFill - stagingCursor);
    if (piece <= 0)
        return 0;

    std::memcpy(destination, staging.data() + stagingCursor, piece);
    stagingCursor += piece;
    if (stagingCursor == stagingFill) {
        stagingCursor = 0;
        stagingFill = 0;
        endOfData = chain.hasInflateEnded();
    }
    return piece;
}

ErrorChain ZStream::deflateStaged()
{
    // Calling zlib with no input could make no progress, which `runDeflate` would report as a
    // failure.
    if (stagingFill == 0)
        return {};
    if (auto error = chain.deflateAll(staging.data(), stagingFill))
        return error;

    stagingFill = 0;
    return {};
}

void ZStream::rewind()
{
    // Staged bytes that were not yet deflated are lost here. `size` stays, so after `Close` and
    // `Open` it still tells the length written.
    chain.restart();
    position = 0;
    stagingCursor = 0;
    stagingFill = 0;
    endOfData = false;
}

} // namespace

struct ZMemStreamImpl::State {
    // The callback holds `this`, so a `State` must not move; it lives on the heap for that reason.
    // The chain comes first because both views refer to it.
    ZlibChain chain{[this] { zStream.reset(); }};
    ZStream zStream{chain};
    MemoryStream memoryStream{chain};
};

ZMemStreamImpl::ZMemStreamImpl() : state(std::make_unique<State>()) {}
// Moving passes on the pointer alone, so views obtained earlier stay valid and belong to the new
// owner. The source is left without a state and may only be destroyed or assigned to.
ZMemStreamImpl::ZMemStreamImpl(ZMemStreamImpl&&) noexcept = default;
ZMemStreamImpl& ZMemStreamImpl::operator=(ZMemStreamImpl&&) noexcept = default;
ZMemStreamImpl::~ZMemStreamImpl() = default;

PStream& ZMemStreamImpl::getZStream()
{
    return state->zStream;
}

PStream& ZMemStreamImpl::getMemoryStream()
{
    return state->memoryStream;
}

ErrorChain ZMemStreamImpl::write(PStream& source, std::int64_t count, std::int64_t& written)
{
    // Starts at the shared position, so open the memory view first to replace the old bytes.
    return state->chain.storeFrom(source, count, written);
}

ErrorChain ZMemStreamImpl::copyToStream(PStream& destination, std::int64_t count,
                                        std::int64_t& copied)
{
    return state->chain.sendTo(destination, count, copied);
}
