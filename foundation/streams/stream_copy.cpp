#include "foundation/streams/stream_copy.h"

#include "foundation/streams/buf_stream.h"

#include <algorithm>
#include <cinttypes>

namespace TUtils {
namespace {

constexpr int kDefaultPieceSize = 32 * 1024;
constexpr int kMaxPieceSize = 32 * 1024 * 1024;

ErrorChain loadWhole(PStream& source, PBufStream& destination)
{
    const std::int64_t size = source.GetSize();
    if (auto error = destination.allocate(size))
        return error;

    std::int64_t read = 0;
    std::int64_t written = 0;
    if (auto error = copyStreamData(destination, source, size, read, written))
        return error;

    if (written != size) {
        return makeError("TUtils::copyStreamToBuffer", -1,
                         "Expected %" PRIi64 " bytes, got %" PRIi64, size, written);
    }
    return {};
}

} // namespace

ErrorChain copyStreamData(PStream& destination, PStream& source, std::int64_t count,
                          std::int64_t& bytesRead, std::int64_t& bytesWritten, int bufferSize)
{
    bytesRead = 0;
    bytesWritten = 0;
    if (count <= 0)
        return {};

    const std::int64_t pieceSize =
        bufferSize > 0 ? std::min(bufferSize, kMaxPieceSize) : kDefaultPieceSize;
    PBufStream scratch;
    if (auto error = scratch.allocate(std::min(pieceSize, count)))
        return error;

    while (bytesWritten < count) {
        const auto piece = static_cast<int>(std::min(pieceSize, count - bytesWritten));
        int read = 0;
        if (auto error = source.Read(scratch.getBuffer(), piece, read))
            return error;
        bytesRead += read;

        int written = 0;
        if (auto error = destination.Write(scratch.getBuffer(), read, written))
            return error;
        bytesWritten += written;

        if (written < piece)
            break;
    }
    return {};
}

ErrorChain copyStreamToBuffer(PStream& source, PBufStream& destination)
{
    if (auto error = source.getOpenCount() != 0 ? source.Seek(0) : source.Open())
        return error;
    const StreamCloser closer(&source);

    auto error = loadWhole(source, destination);
    if (error)
        destination.clear();
    return error;
}

} // namespace TUtils
