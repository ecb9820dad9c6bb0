/*
 * Copies runs of pixels from a colour channel's buffer over the pixels it is given.
 */
#include "kelm2/layers/sources/read_channel_corrector.h"

#include "image/region_data.h"

namespace kelm {

bool isColorChannel(const TUtils::TNRegionData& image, int channelIndex)
{
    const TUtils::Channel* const channel = image.getChannel(channelIndex);
    return channel && channel->type == TUtils::DataType::Color;
}

std::unique_ptr<ReadRECC> ReadRECC::make(const TUtils::TNRegionData& image, int channelIndex)
{
    const TUtils::ChunkedBuffer* const buffer = image.getChannelBuffer(channelIndex);
    if (!buffer || !isColorChannel(image, channelIndex))
        return nullptr;
    return std::make_unique<ReadRECC>(*buffer, image.getWidth());
}

void ReadRECC::apply(TUtils::Color* pixels, const TUtils::Color*, int count, int x, int y, int)
{
    // Pixels are stored row by row: with a width of 100, x 5 and y 2 give 205. The product is
    // taken in 64 bits, so that it cannot overflow an int.
    colors.readColorRun(pixels, x + std::int64_t{y} * width, count);
}

} // namespace kelm
