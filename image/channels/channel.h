// One render channel of an image in memory.
#pragma once

#include "foundation/text/char_string.h"
#include "image/channels/channel_types.h"
#include "image/chunked_buffer.h"

#include <memory>

namespace TUtils {

class RegionChannelCallback;

/// Deletes a channel's buffer unless it is borrowed.
struct ChannelBufferRelease {
    bool owned = true;

    void operator()(ChunkedBuffer* buffer) const
    {
        if (owned)
            std::default_delete<ChunkedBuffer>()(buffer);
    }
};

using ChannelBuffer = std::unique_ptr<ChunkedBuffer, ChannelBufferRelease>;

struct Channel {
    DataType type = DataType::Float;
    CharString name;
    int alias = kAliasNone;

    /// Null without pixels. After `setRegion` it may no longer fit the image, so read pixels
    /// through `TNRegionData::getChannelBuffer`, which checks.
    ChannelBuffer buffer;

    /// Borrowed. Null in a loaded image and once the render has ended.
    RegionChannelCallback* callback = nullptr;

    int sampleOffset = 0; ///< Where the channel's value lies in a fragment's data record.
    int sampleSize = 0;   ///< Bytes of that value; 0 without a slot.
    int flags = 0;

    bool hasFlag(int flag) const { return (flags & flag) != 0; }

    /// Lends the channel pixels, which must outlive their use by it.
    void attachBuffer(ChunkedBuffer& borrowed)
    {
        buffer = ChannelBuffer(&borrowed, {.owned = false});
    }
};

} // namespace TUtils
