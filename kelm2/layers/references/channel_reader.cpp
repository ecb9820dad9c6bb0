/*
 * Converts a run of a channel's pixels to colours, with the conversion chosen by the data type
 * noted at construction.
 */
#include "kelm2/layers/references/channel_reader.h"

#include "image/region_data.h"

#include <algorithm>

namespace kelm {

using TUtils::Color;
using TUtils::DataType;

// `type` is initialised from `buffer`, so `buffer` must stay declared before it.
ChannelReader::ChannelReader(const TUtils::TNRegionData& image, int channelIndex)
    : buffer(image.getChannelBuffer(channelIndex)),
      type(buffer ? image.getChannel(channelIndex)->type : DataType::None),
      width(image.getWidth())
{}

void ChannelReader::read(Color* pixels, int count, int x, int y) const
{
    if (count <= 0)
        return;

    // Widened before multiplying, so a large image cannot overflow int. With width 100, x 5 and y
    // 2 give 205.
    const std::int64_t first = x + std::int64_t{y} * width;
    const auto convert = [&]<typename Element>(Color (*toColor)(Element)) {
        const Element* const row = buffer->element<Element>(first);
        std::transform(row, row + count, pixels, toColor);
    };

    // A run that the buffer does not hold completely becomes black as a whole, not just in the
    // part that is lacking.
    switch (buffer && buffer->holdsRun(first, count) ? type : DataType::None) {
    case DataType::Color:
    case DataType::Rgba:
        return buffer->readColorRun(pixels, first, count);
    case DataType::Float:
        return convert(+[](float value) { return Color(value); });
    case DataType::Int:
        return convert(TUtils::idToColor);
    case DataType::Vector:
        return convert(+[](Color vector) { return (vector + Color(1)) * 0.5f; });
    default:
        std::fill_n(pixels, count, Color{});
    }
}

} // namespace kelm
