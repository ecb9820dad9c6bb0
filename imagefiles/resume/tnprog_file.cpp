/*
 * Reads a resumable render file from front to back and reports its content to a callback.
 * Resolution, channel descriptions and pixels follow in that order, and each step leaves the
 * stream where the next one begins. Pixels are delivered only after all colour sums have been
 * loaded, one row of one channel per call. When a later step fails, the callback may already have
 * received the resolution and channels.
 */
#include "imagefiles/resume/tnprog_file.h"

#include "foundation/streams/file_stream.h"
#include "image/chunked_buffer.h"
#include "imagefiles/resume/color_buffer.h"
#include "imagefiles/ri_file_callback.h"
#include "imagefiles/stream_io.h"

namespace TUtils {
namespace {

// Without a cause the code is -1, so callers can use this both for a failed read and for a value
// that was read but is unacceptable.
ErrorChain explain(const ErrorChain& cause, const char* message)
{
    return wrapError(cause, nullptr, cause ? cause.code() : -1, "%s", message);
}

ErrorChain refuse(const char* message)
{
    return explain({}, message);
}

ErrorChain skipAdditionalData(PStream& stream)
{
    constexpr const char* message = "Error skipping additional resuming data";

    std::int64_t length = 0;
    if (auto error = stream.ReadValue(length))
        return explain(error, message);
    // Checked before seeking, so that the position can move neither backwards nor past the end of
    // the file.
    if (length < 0 || length > bytesLeft(stream))
        return refuse(message);
    if (auto error = stream.SeekOff(length))
        return explain(error, message);
    return {};
}

ErrorChain readResolution(PStream& stream, RIFileCallback& callback)
{
    ProgressiveResumingHeader header;
    if (auto error = header.read(stream))
        return error;

    const bool hasLightCache = header.flags & ProgressiveResumingHeader::kHasLightCache;
    if (header.version == 1 && hasLightCache)
        return refuse("Cannot read header version 1 with light cache data");
    // Version 3 has the length field even without a light cache; version 2 has it only with one.
    // Skipping it wrongly would misplace the channel list.
    if (header.version == 3 || hasLightCache) {
        if (auto error = skipAdditionalData(stream))
            return error;
    }
    if (!(header.flags & ProgressiveResumingHeader::kHasChannelInfo))
        return refuse("No channels info available");
    if (header.version == 1)
        return refuse("Cannot read header version 1");

    // Reached only by versions 2 and 3, which store a size, and after all checks on this header
    // have passed.
    callback.setResolution(header.width, header.height, header.pixelAspect);
    return {};
}

ErrorChain readChannelList(PStream& stream, RIFileCallback& callback)
{
    std::int32_t count = 0;
    // Two cases share this exit: a failed read, and a negative count, for which `error` is empty.
    if (auto error = stream.ReadValue(count); error || count < 0)
        return explain(error, "Error reading channel count");
    // A record takes 16 + 64 = 80 bytes, so 8000 remaining bytes allow at most 100 channels. The
    // callback hears no count that the file could not hold.
    if (count > bytesLeft(stream) / TNProgChannelInfo::kStoredSize)
        return refuse("Error reading channel info");

    callback.setNumChannels(count);
    for (int i = 0; i < count; ++i) {
        TNProgChannelInfo channel;
        if (auto error = channel.read(stream))
            return error;
        callback.setChannel(channel.index, channel.type, channel.alias, channel.name.data(),
                            channel.flags);
    }
    return {};
}

ErrorChain deliverRows(ProgressiveColorBuffer& colors, const RTImageBufferBaseResumeHeader& place,
                       const ColorBuffersPoolResumeHeader& pool, RIFileCallback& callback)
{
    const CarriedChannels& carried = colors.getCarriedChannels();
    ChunkedBuffer row;
    for (int y = 0; y < pool.height; ++y) {
        // Once per row is enough, since the weights it prepares are shared by all channels of the
        // row.
        colors.selectRow(y);
        for (int position = 0; position < carried.count(); ++position) {
            const int pixelSize = getDataTypeSize(carried.types[position]);
            // The buffer is reused, but the pixel size differs between channels, so it is set
            // again for each.
            if (!row.resize(pool.width, pixelSize, ChunkedBuffer::kChunkLimit, pool.width))
                return refuse("Error allocating color buffer channel memory");

            colors.resolveRow(position, row.element(0));
            // Each call covers a strip one pixel high in image coordinates: with yOffset 20,
            // buffer row 3 lands on image row 23.
            callback.setImageData(row, pool.width * pixelSize, carried.indices[position],
                                  place.xOffset, place.yOffset + y, pool.width, 1, 0, 0);
        }
    }
    return {};
}

ErrorChain readPixels(PStream& stream, RIFileCallback& callback)
{
    RTImageBufferBaseResumeHeader place;
    if (auto error = place.read(stream))
        return error;

    ColorBuffersPoolResumeHeader pool;
    if (auto error = pool.read(stream))
        return error;
    // Version 1 has neither a size nor a usable channel list, so it is refused before any sums are
    // read.
    if (pool.version == 1)
        return refuse("No channels list available");

    ProgressiveColorBuffer colors;
    if (auto error = colors.load(stream, pool))
        return error;
    return deliverRows(colors, place, pool, callback);
}

ErrorChain readFile(TextRef path, RIFileCallback& callback)
{
    PFileStream stream;
    if (auto error = stream.OpenFile(path.ptr(), PFileStream::kRead))
        return explain(error, "Error opening file");
    if (auto error = readResolution(stream, callback))
        return error;
    if (auto error = readChannelList(stream, callback))
        return error;
    return readPixels(stream, callback);
}

} // namespace

// The callback is not rolled back on failure, so its caller must judge by the returned error
// whether the image is complete.
ErrorChain loadTNProgFile(TextRef path, RIFileCallback& callback)
{
    if (auto error = readFile(path, callback))
        return wrapError(std::move(error), "TUtils::loadTNProgFile", -1,
                         "Error loading resumable file %s", path.ptr());
    return {};
}

} // namespace TUtils
