// Reads a channel of any data type as colours.
#pragma once

#include "image/channels/channel_types.h"
#include "image/chunked_buffer.h"

namespace TUtils {
class TNRegionData;
}

namespace kelm {

/// A float is grey, an id gets its id colour, a vector moves from -1..1 into 0..1, and two floats
/// are black, like a channel that is missing. Borrows the pixels.
class ChannelReader {
public:
    ChannelReader(const TUtils::TNRegionData& image, int channelIndex);

    /// The run must lie inside the image, counted from its first pixel.
    void read(TUtils::Color* pixels, int count, int x, int y) const;

private:
    const TUtils::ChunkedBuffer* buffer;
    TUtils::DataType type;
    int width;
};

} // namespace kelm
