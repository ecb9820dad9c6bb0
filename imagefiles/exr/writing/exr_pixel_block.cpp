/*
 * Turns one channel's pixels from an image region into the slices that OpenEXR encodes from.
 * `findPixelsToWrite` picks the source buffer, `copyRows` takes a rectangle of it into the block,
 * and `encode` reduces and rounds that copy in place before adding slices to a frame buffer. The
 * slices point into the block's memory, so the block must stay alive and unchanged until OpenEXR
 * has written the pixels.
 */
#include "imagefiles/exr/writing/exr_pixel_block.h"

#include "image/region_data.h"
#include "imagefiles/file_channels.h"
#include "platform/simd.h"

#include <ImfFrameBuffer.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace {

/// Replaces the first `count` values by the means of as many colours.
void averageColors(float* values, std::size_t count)
{
    // Works in place only in ascending order: value i is written after colour i is read, and later
    // colours lie further on.
    for (std::size_t i = 0; i < count; ++i)
        values[i] = (values[3 * i] + values[3 * i + 1] + values[3 * i + 2]) * 0.33333334f;
}

/// Replaces the first `count` values by the Rec. 709 luminance of as many colours, written so that
/// a grey gives back exactly its value.
void weighLuminance(float* values, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const float green = values[3 * i + 1];
        values[i] =
            green + 0.2126f * (values[3 * i] - green) + 0.0722f * (values[3 * i + 2] - green);
    }
}

/// The bits of the nearest half, ties to even. A NaN keeps its upper 16 bits. It has no branch.
inline std::uint32_t toHalfBits(float value)
{
    constexpr std::uint32_t kHalfInfinity = 0x7C00;
    constexpr std::uint32_t kBiasDifference = (127 - 15) << 23;

    const auto bits = std::bit_cast<std::uint32_t>(value);
    const float magnitude = std::fabs(value);
    const auto absolute = std::bit_cast<std::uint32_t>(magnitude);

    // A float just above one half has the spacing of the denormal halves, so the sum rounds to one.
    const std::uint32_t denormal =
        std::bit_cast<std::uint32_t>(magnitude + 0.5f) - std::bit_cast<std::uint32_t>(0.5f);
    // Adding 0xFFF plus the lowest kept bit sends a tie to the even neighbour: 0x3F801000 gives
    // 0x3C00, but 0x3F803000 gives 0x3C02. Below the normal range the subtraction wraps, and the
    // result is not used.
    const std::uint32_t normal = (absolute - kBiasDifference + 0xFFF + (absolute >> 13 & 1)) >> 13;

    const std::uint32_t finite = magnitude < 0x1p-14f ? denormal : normal;
    // From 65520 up, values round to infinity; the limit also keeps larger exponents from spilling
    // into the sign bit.
    const std::uint32_t rounded = finite < kHalfInfinity ? finite : kHalfInfinity;
    return std::isnan(value) ? bits >> 16 : rounded | (bits >> 16 & 0x8000);
}

KELM_WIDE_KERNEL void roundToHalves(float* values, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        values[i] = std::bit_cast<float>(toHalfBits(values[i]));
}

} // namespace

void convertToHalf(Imf::PixelType pixelType, std::span<float> values)
{
    if (pixelType == Imf::HALF)
        roundToHalves(values.data(), values.size());
}

const TUtils::ChunkedBuffer* findPixelsToWrite(const TUtils::TNRegionData& image,
                                               const ExrOutputChannel& channel)
{
    const TUtils::ChunkedBuffer* pixels = image.getChannelBuffer(channel.index);
    // The size must agree because `encode` pairs the values of a pixel with the components by
    // position.
    const bool usable = pixels && hasPixelsInFile(image.getChannel(channel.index)->flags) &&
                        pixels->getElementSize() == TUtils::getDataTypeSize(channel.type);
    return usable ? pixels : nullptr;
}

void ExrPixelBlock::copyRows(const TUtils::ChunkedBuffer& source, int rowLength,
                             const TUtils::RegionRect& rect)
{
    width = rect.width;
    height = rect.height;
    valuesPerPixel = source.getElementSize() / sizeof(float);
    // Growing may move the memory, which leaves slices from an earlier `encode` dangling.
    values.resize(std::max(values.size(), getPixelCount() * valuesPerPixel));

    float* destination = values.data();
    for (int y = rect.y0; y < rect.y1; ++y, destination += valuesPerPixel * width)
        source.readRun(destination, std::int64_t{y} * rowLength + rect.x0, width);
}

// For use between `copyRows` and `encode`, which may pack the pixels to one value each.
TUtils::Color* ExrPixelBlock::getColorRow(int row)
{
    return reinterpret_cast<TUtils::Color*>(&values[valuesPerPixel * width * row]);
}

void ExrPixelBlock::encode(const ExrOutputChannel& channel, Imath::V2i corner,
                           Imf::FrameBuffer& frameBuffer)
{
    if (channel.isAlpha()) {
        averageColors(values.data(), getPixelCount());
        valuesPerPixel = 1;
    } else if (channel.isLuminance()) {
        weighLuminance(values.data(), getPixelCount());
        valuesPerPixel = 1;
    }
    convertToHalf(channel.pixelType, {values.data(), getPixelCount() * valuesPerPixel});

    // Halves keep the four-byte spacing of the floats: three values a pixel and a width of 64 give
    // strides of 12 and 768 bytes.
    const std::size_t stride = valuesPerPixel * sizeof(float);
    for (std::size_t i = 0; i < valuesPerPixel; ++i) {
        const std::string& name = channel.components[i];
        if (!name.empty() && !frameBuffer.findSlice(name)) {
            frameBuffer.insert(name, Imf::Slice::Make(channel.pixelType, &values[i], corner, width,
                                                      height, stride, stride * width));
        }
    }
}
