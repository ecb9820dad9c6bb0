/*
 * Makes zlib streams and reads them back, with a chain of memory blocks as the store in between.
 * Raw copies, deflate output and inflate input all move the one `position`, and 0 <= `position` <=
 * `size` holds between operations. The zlib states are created at first use and survive `restart`,
 * which must come before a new stream is made or a stored one is read again. Failures reported as
 * `kOutOfMemory` pass through `emptyAfter`, which drops the data and informs the owner.
 */
#include "foundation/streams/zlib_chain.h"

#include "foundation/streams/zmem_stream.h"

#include <algorithm>
#include <utility>

namespace TUtils {
namespace {

constexpr int kBlockSize = 2 * 1024 * 1024;

constexpr int kOutOfMemory = ZMemStreamImpl::kOutOfMemory;
constexpr int kZlibFailure = ZMemStreamImpl::kZlibFailure;

constexpr const char* kDeflating = "ZMemStreamImpl::deflateAll";
constexpr const char* kInflating = "ZMemStreamImpl::inflateData";
constexpr const char* kStoring = "ZMemStreamImpl::memWrite";

/// zlib never writes to its input, though its record does not say so.
void setInput(z_stream& stream, const void* bytes, std::size_t count)
{
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
    stream.avail_in = static_cast<uInt>(count);
}

void setOutput(z_stream& stream, void* bytes, std::size_t count)
{
    stream.next_out = static_cast<Bytef*>(bytes);
    stream.avail_out = static_cast<uInt>(count);
}

ErrorChain corruptStream(const char* reason)
{
    return makeError(kInflating, kZlibFailure, "Corrupted zlib stream: %s", reason);
}

} // namespace

ZlibChain::ZlibChain(std::function<void()> onEmptied)
    : blocks(kBlockSize), onEmptied(std::move(onEmptied))
{}

ZlibChain::~ZlibChain()
{
    // Does not run `onEmptied`: the view it would reset is destroyed before the chain.
    endZlibStates();
}

void ZlibChain::seek(std::int64_t target)
{
    // The furthest target is the last byte, not the end: with 10 bytes stored, 10 and 25 both give
    // 9. With none, `size - 1` is -1 and the outer `max` gives 0.
    position = std::max<std::int64_t>(std::min(target, size - 1), 0);
}

ErrorChain ZlibChain::store(const void* source, int count, int& written)
{
    written = blocks.write(position, source, count);
    if (written < count) {
        written = 0;
        return failForLackOfBlock(kStoring);
    }

    position += written;
    size = position;
    return {};
}

ErrorChain ZlibChain::storeFrom(PStream& source, std::int64_t count, std::int64_t& written)
{
    written = 0;
    // Cuts the old data even if `count` is 0 or the source turns out empty.
    size = position;

    while (written < count) {
        const auto room = blocks.roomAt(position);
        if (room.empty()) {
            written = 0;
            return failForLackOfBlock(kStoring);
        }

        const auto piece = std::min(count - written, std::ssize(room));
        int read = 0;
        auto error = source.Read(room.data(), static_cast<int>(piece), read);
        // Counted before the error is checked, so bytes that a failing read did deliver stay
        // stored.
        written += read;
        position += read;
        size = position;
        // Zero bytes without an error means the source has ended; the empty error returned then
        // reports success, with `written` below `count`.
        if (error || read == 0)
            return error;
    }
    return {};
}

int ZlibChain::fetch(void* destination, int count)
{
    // Clamping in 64 bits before the cast keeps the result within `count`, and turns a negative
    // `count` into 0.
    const auto available = static_cast<int>(std::clamp<std::int64_t>(count, 0, size - position));
    blocks.read(position, destination, available);
    position += available;
    return available;
}

ErrorChain ZlibChain::sendTo(PStream& destination, std::int64_t count, std::int64_t& copied)
{
    count = std::min(count, size - position);

    for (copied = 0; copied < count;) {
        const auto piece = blocks.pieceAt(position, count - copied);
        if (auto error = destination.WriteBuffer(piece.data(), static_cast<int>(piece.size())))
            return error;

        // Moves on after a successful write only, so a failure leaves the position at the start of
        // the piece that failed.
        position += std::ssize(piece);
        copied += std::ssize(piece);
    }
    return {};
}

void ZlibChain::restart()
{
    // `size` stays, because inflating needs the stored bytes; when deflating, the first output
    // cuts it.
    position = 0;
    deflateEnded = false;
    inflateEnded = false;

    if (deflaterReady)
        deflateReset(&deflater);
    if (inflaterReady)
        inflateReset(&inflater);
}

ErrorChain ZlibChain::deflateAll(const void* source, int count)
{
    // zlib may hold output back here, so the stored bytes are incomplete until `finishDeflating`.
    return runDeflate(source, count, Z_NO_FLUSH);
}

ErrorChain ZlibChain::finishDeflating()
{
    // Without any earlier input this still writes a valid zlib stream, one that holds no bytes.
    return deflateEnded ? ErrorChain() : runDeflate(nullptr, 0, Z_FINISH);
}

ErrorChain ZlibChain::inflateData(void* destination, int count, int& produced)
{
    produced = 0;
    if (!inflaterReady) {
        if (auto error = checkInit(kInflating, "inflateInit", inflateInit(&inflater)))
            return error;
        inflaterReady = true;
    }

    setOutput(inflater, destination, count);
    auto error = runInflate();
    // A lack of memory has emptied the chain, so `produced` stays 0. After other failures, the
    // bytes inflated so far still count.
    if (error.code() != kOutOfMemory)
        produced = count - static_cast<int>(inflater.avail_out);
    return error;
}

ErrorChain ZlibChain::runDeflate(const void* source, int count, int flush)
{
    if (!deflaterReady) {
        const int status = deflateInit(&deflater, Z_DEFAULT_COMPRESSION);
        if (auto error = checkInit(kDeflating, "deflateInit", status))
            return error;
        deflaterReady = true;
    }

    setInput(deflater, source, count);
    // One round fills at most the room at hand. Plain input is done once zlib has taken it all;
    // `Z_FINISH` must be repeated until `Z_STREAM_END`, as zlib may still hold output.
    do {
        const auto room = blocks.roomAt(position);
        if (room.empty())
            return failForLackOfBlock(kDeflating);

        setOutput(deflater, room.data(), room.size());
        const int status = deflate(&deflater, flush);
        if (status < 0)
            return makeError(kDeflating, kZlibFailure, "deflate() failed with %i", status);

        // What zlib left unused is subtracted: a room of 1000 bytes with 300 left advances by 700.
        position += std::ssize(room) - deflater.avail_out;
        size = position;
        deflateEnded = status == Z_STREAM_END;
    } while (!deflateEnded && (flush == Z_FINISH || deflater.avail_in > 0));
    return {};
}

/// Inflates until the output is full. Even then it goes on across a block boundary, so that a
/// checksum which lies in two blocks is still verified by the read that took the last byte.
ErrorChain ZlibChain::runInflate()
{
    do {
        const auto piece = blocks.pieceAt(position, size - position);
        setInput(inflater, piece.data(), piece.size());
        const int status = inflate(&inflater, Z_SYNC_FLUSH);
        position += std::ssize(piece) - inflater.avail_in;

        if (status == Z_STREAM_END) {
            inflateEnded = true;
            // The zlib stream has to end exactly where the stored bytes do; anything behind it
            // counts as corruption.
            return position == size ? ErrorChain() : corruptStream("unexpected end of stream");
        }
        // No progress with a full output is no error: the caller has all it asked for. With output
        // space left, the same status means truncated data and is reported below.
        if (status == Z_BUF_ERROR && inflater.avail_out == 0)
            break;
        if (status != Z_OK)
            return describeInflateFailure(status);
    } while (inflater.avail_out > 0 || (inflater.avail_in == 0 && position < size));
    return {};
}

ErrorChain ZlibChain::checkInit(const char* where, const char* function, int status)
{
    if (status == Z_OK)
        return {};
    if (status == Z_MEM_ERROR)
        return emptyAfter(makeError(where, kOutOfMemory, "%s() failed with Z_MEM_ERROR", function));
    return makeError(where, kZlibFailure, "%s() failed with %i", function, status);
}

ErrorChain ZlibChain::describeInflateFailure(int status)
{
    switch (status) {
    case Z_BUF_ERROR:
        return corruptStream("inflate() failed with Z_BUF_ERROR");
    case Z_DATA_ERROR:
        return corruptStream("inflate() failed with Z_DATA_ERROR");
    case Z_MEM_ERROR:
        return emptyAfter(makeError(kInflating, kOutOfMemory, "Inflate failed with Z_MEM_ERROR"));
    default:
        return makeError(kInflating, kZlibFailure, "Internal error: inflate() failed with %i",
                         status);
    }
}

ErrorChain ZlibChain::failForLackOfBlock(const char* where)
{
    // The message counts one pointer on top of the block: 2097160 bytes where pointers take 8.
    constexpr int kBlockWithLink = kBlockSize + sizeof(void*);
    return emptyAfter(
        makeError(where, kOutOfMemory, "Could not allocate %i bytes", kBlockWithLink));
}

ErrorChain ZlibChain::emptyAfter(ErrorChain error)
{
    endZlibStates();
    blocks.clear();
    position = 0;
    size = 0;
    // Comes last, since the callback leads back into `restart`. With the ready flags already
    // cleared, that touches no zlib state and just resets the position and the two end flags.
    onEmptied();
    return error;
}

void ZlibChain::endZlibStates()
{
    // Clearing the flag along with the test keeps a state from being ended twice, and makes the
    // next use initialise it anew.
    if (std::exchange(deflaterReady, false))
        deflateEnd(&deflater);
    if (std::exchange(inflaterReady, false))
        inflateEnd(&inflater);
}

} // namespace TUtils
