// The copy of a strip or a tile of one channel that OpenEXR encodes from.
#pragma once

#include "image/region_rect.h"
#include "imagefiles/exr/writing/exr_output_channel.h"

#include <ImathVec.h>
#include <ImfForward.h>
#include <ImfPixelType.h>

#include <span>
#include <vector>

namespace TUtils {
class ChunkedBuffer;
class TNRegionData;
} // namespace TUtils

/// For the type half, puts each value's half into the first two of its four bytes.
void convertToHalf(Imf::PixelType pixelType, std::span<float> values);

/// The pixels of `image` to write for `channel`; null when it has none of that size to save.
const TUtils::ChunkedBuffer* findPixelsToWrite(const TUtils::TNRegionData& image,
                                               const ExrOutputChannel& channel);

/// Keeps its memory from one use to the next.
class ExrPixelBlock {
public:
    /// Copies `rect` from `source`, whose rows have `rowLength` elements.
    void copyRows(const TUtils::ChunkedBuffer& source, int rowLength,
                  const TUtils::RegionRect& rect);

    /// A copied row of a colour channel.
    TUtils::Color* getColorRow(int row);

    /// Turns the copy into what the file stores, and adds its slices with the first pixel at
    /// `corner`. A name that `frameBuffer` has already keeps its slice.
    void encode(const ExrOutputChannel& channel, Imath::V2i corner, Imf::FrameBuffer& frameBuffer);

private:
    std::size_t getPixelCount() const { return static_cast<std::size_t>(width) * height; }

    std::vector<float> values; ///< Only ever grows.
    int width = 0;
    int height = 0;
    std::size_t valuesPerPixel = 0;
};
