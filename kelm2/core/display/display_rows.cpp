/*
 * Converts rows of floats, colours or ids to 8-bit display values, with one plain loop for each
 * conversion. The functions keep no state between calls, so threads can work on different rows at
 * once. Where pointers are marked `__restrict`, the caller must keep input and output apart.
 */
#include "kelm2/core/display/display_rows.h"

#include "platform/simd.h"

#include <cmath>

namespace kelm {

using TUtils::Color;
using TUtils::RGB24;

namespace {

KELM_WIDE_KERNEL void quantiseClamped(const float* __restrict in, std::uint8_t* __restrict out,
                                      std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const float scaled = in[i] * 256.0f;
        const float positive = scaled > 0.0f ? scaled : 0.0f; // NaN fails the comparison.
        // Limited before the cast, which is undefined for a float that does not fit: 0.5 gives
        // 128, while 1.0 scales to 256 and stops at 255.
        out[i] = static_cast<std::uint8_t>(positive < 255.0f ? positive : 255.0f);
    }
}

KELM_WIDE_KERNEL void quantiseWrapping(const float* __restrict in, std::uint8_t* __restrict out,
                                       std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const float scaled = in[i] * 256.0f;
        // NaN, infinities and values too large for the cast below fail this comparison and become
        // 0.
        const float inRange = std::fabs(scaled) < 0x1p31f ? scaled : 0.0f;
        const auto truncated = static_cast<std::int32_t>(inRange);
        // The cast rounds toward zero, so negative fractions need one less: -0.25 scales to -64
        // and wraps to 192, and -0.001 scales to -0.256, floors to -1 and wraps to 255.
        const std::int32_t floored = truncated - (static_cast<float>(truncated) > inRange);
        out[i] = static_cast<std::uint8_t>(floored);
    }
}

constexpr std::uint8_t scaleIdByte(std::uint8_t byte)
{
    // The product is an int and cannot overflow; 255 becomes 254 and 128 becomes 127.
    return static_cast<std::uint8_t>(byte * 255 / 256);
}

} // namespace

void quantiseRow(const float* in, std::uint8_t* out, std::size_t count, bool clamp)
{
    if (clamp)
        quantiseClamped(in, out, count);
    else
        quantiseWrapping(in, out, count);
}

KELM_WIDE_KERNEL void markClampedRow(const Color* __restrict in, RGB24* __restrict out,
                                     std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        // `|` evaluates all three comparisons without branching. NaN fails each of them, so a
        // pixel with nothing but NaN turns grey.
        const bool below = (in[i].r < 0.0f) | (in[i].g < 0.0f) | (in[i].b < 0.0f);
        const bool above = (in[i].r >= 1.0f) | (in[i].g >= 1.0f) | (in[i].b >= 1.0f);
        const std::uint8_t grey = below ? 0 : above ? 255 : 127;
        out[i] = {grey, grey, grey};
    }
}

KELM_WIDE_KERNEL void averageRow(const Color* __restrict in, float* __restrict out,
                                 std::size_t count, RGB24 mask)
{
    // Only a full 0xFF counts as shown. With red and green shown, (0.2, 0.6, 9) averages to 0.4.
    const int red = mask.r == 0xFF;
    const int green = mask.g == 0xFF;
    const int blue = mask.b == 0xFF;
    const int shown = red + green + blue;
    // Avoids a division by zero when the mask hides all three.
    const float weight = shown > 0 ? 1.0f / static_cast<float>(shown) : 0.0f;

    // A hidden component is left out and not multiplied by 0, for it may be infinite.
    for (std::size_t i = 0; i < count; ++i) {
        const float r = in[i].r;
        const float g = in[i].g;
        const float b = in[i].b;
        out[i] = ((red ? r : 0.0f) + (green ? g : 0.0f) + (blue ? b : 0.0f)) * weight;
    }
}

KELM_WIDE_KERNEL void biasVectorRow(const Color* in, Color* out, std::size_t count)
{
    // Treats the colours as one run of floats, three to a pixel; values outside -1 to 1 are not
    // limited here.
    const float* __restrict from = components(in);
    float* __restrict to = components(out);
    for (std::size_t i = 0; i < 3 * count; ++i)
        to[i] = (from[i] + 1.0f) * 0.5f;
}

KELM_WIDE_KERNEL void greyToPixelRow(const std::uint8_t* __restrict in, RGB24* __restrict out,
                                     std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = {in[i], in[i], in[i]};
}

KELM_WIDE_KERNEL void idToPixelRow(const std::int32_t* __restrict in, RGB24* __restrict out,
                                   std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const RGB24 bytes = TUtils::idToBytes(in[i]);
        out[i] = {scaleIdByte(bytes.r), scaleIdByte(bytes.g), scaleIdByte(bytes.b)};
    }
}

KELM_WIDE_KERNEL void maskRow(RGB24* pixels, std::size_t count, RGB24 mask)
{
    for (std::size_t i = 0; i < count; ++i) {
        // A bitwise mask, so a byte other than 0 or 0xFF keeps single bits: 200 with 0x0F leaves
        // 8.
        pixels[i].r &= mask.r;
        pixels[i].g &= mask.g;
        pixels[i].b &= mask.b;
    }
}

} // namespace kelm
