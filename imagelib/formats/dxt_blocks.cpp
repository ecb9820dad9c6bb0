/*
 * Turns one compressed block into sixteen float pixels. The colour half is decoded first and
 * writes whole pixels; for 16-byte blocks an alpha pass then replaces the fourth component, and
 * the division by alpha comes last because it needs that final value. No state is kept between
 * calls, and `bytes` must point to as many bytes as `blockBytes()` gives.
 */
#include "imagelib/formats/dxt_blocks.h"

#include "imagelib/decoding/byte_order.h"

namespace {

constexpr float kLeastDivisibleAlpha = 0.000001f;

ImgPixel expand565(unsigned word)
{
    // Dividing by the mask itself makes a shift needless: 0x07E0 / 0x07E0 is 1 wherever the field
    // lies.
    const auto field = [&](unsigned mask) { return float(word & mask) / float(mask); };
    return {field(0xF800), field(0x07E0), field(0x001F), 1.0f};
}

/// The value `step` of `steps` equal steps on the way from `from` to `to`.
float between(float from, float to, int step, int steps)
{
    return (float(steps - step) * from + float(step) * to) / float(steps);
}

ImgPixel between(ImgPixel from, const ImgPixel& to, int step, int steps)
{
    // Stops before alpha, so the result keeps the alpha of `from`.
    for (int i = 0; i < 3; ++i)
        from.rgba[i] = between(from.rgba[i], to.rgba[i], step, steps);
    return from;
}

DXTBlock decodeColours(const std::uint8_t* bytes, bool allowsTransparent)
{
    const auto firstWord = loadLittleEndian<std::uint16_t>(bytes);
    const auto secondWord = loadLittleEndian<std::uint16_t>(bytes + 2);
    ImgPixel palette[4] = {expand565(firstWord), expand565(secondWord)};
    // The order of the two words selects the palette: here entry 2 is the midpoint and entry 3
    // keeps its initial value.
    if (allowsTransparent && firstWord <= secondWord) {
        palette[2] = between(palette[0], palette[1], 1, 2);
    } else {
        palette[2] = between(palette[0], palette[1], 1, 3);
        palette[3] = between(palette[0], palette[1], 2, 3);
    }

    DXTBlock block;
    // Two bits a pixel, the lowest bits first.
    auto indices = loadLittleEndian<std::uint32_t>(bytes + 4);
    for (ImgPixel& pixel : block) {
        pixel = palette[indices & 3];
        indices >>= 2;
    }
    return block;
}

void applyExplicitAlpha(const std::uint8_t* bytes, DXTBlock& block)
{
    auto values = loadLittleEndian<std::uint64_t>(bytes);
    for (ImgPixel& pixel : block) {
        pixel.rgba[3] = float(values & 15) / 15.0f;
        values >>= 4;
    }
}

void applyInterpolatedAlpha(const std::uint8_t* bytes, DXTBlock& block)
{
    float palette[8] = {bytes[0] / 255.0f, bytes[1] / 255.0f, 0, 0, 0, 0, 0, 1};
    // Seven steps fill entries 2 to 7; five fill 2 to 5 and leave the 0 and 1 at the end.
    const int steps = bytes[0] > bytes[1] ? 7 : 5;
    for (int step = 1; step < steps; ++step)
        palette[step + 1] = between(palette[0], palette[1], step, steps);

    auto indices = loadLittleEndian<std::uint64_t>(bytes + 2, 6);
    for (ImgPixel& pixel : block) {
        pixel.rgba[3] = palette[indices & 7];
        indices >>= 3;
    }
}

void divideByAlpha(DXTBlock& block)
{
    // Pixels with next to no alpha keep their colours, which avoids a division by zero.
    for (auto& [rgba] : block) {
        for (int i = 0; i < 3 && rgba[3] > kLeastDivisibleAlpha; ++i)
            rgba[i] /= rgba[3];
    }
}

} // namespace

DXTBlock decodeDXTBlock(const std::uint8_t* bytes, DXTFormat format)
{
    if (format.alpha == DXTAlpha::OneBit)
        return decodeColours(bytes, true);

    // The alpha data takes the first eight bytes, and the colours here use four entries whatever
    // the order of their words.
    DXTBlock block = decodeColours(bytes + 8, false);
    if (format.alpha == DXTAlpha::Explicit)
        applyExplicitAlpha(bytes, block);
    else
        applyInterpolatedAlpha(bytes, block);

    if (format.premultiplied)
        divideByAlpha(block);
    return block;
}
