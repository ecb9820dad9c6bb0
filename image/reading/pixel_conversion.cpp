/*
 * Packs runs of channel pixels into the component type, order and alpha form that a destination
 * names. Each overload of `convertPixelRow` chooses between greys and colours by the format.
 * Sources that are not in the needed form already pass through a small array on the stack, and the
 * write functions then pick a packing loop for the component type. Integer ids bypass this for the
 * mono and raw formats, where they are cast. No sizes are checked here, so the caller must provide
 * room for every pixel, and nothing is kept between calls.
 */
#include "image/reading/pixel_conversion.h"

#include "platform/simd.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <type_traits>

namespace TUtils {

namespace {

// Every source is first turned into greys or colours, a few at a time so that they stay in the
// cache, and those are packed. One set of packing loops then serves all sources.
constexpr int kStagePixels = 512;

// Floats pass through unchanged, including NaN and values outside 0 to 1. Integers get steps of
// equal width: for 8 bits, 0.5 * 256 gives 128, while 1.0 gives 256 and is held at 255.
template <typename Out>
constexpr Out quantise(float value)
{
    if constexpr (std::is_same_v<Out, float>) {
        return value;
    } else {
        constexpr float kMax = std::numeric_limits<Out>::max();
        const float scaled = value * (kMax + 1.0f);
        const float positive = scaled > 0.0f ? scaled : 0.0f; // NaN fails the comparison.
        // Clamped before the cast, because converting a float that is out of the integer's range
        // is undefined.
        return static_cast<Out>(static_cast<std::int32_t>(positive < kMax ? positive : kMax));
    }
}

// `index` counts components, not bytes or pixels. The copy by `memcpy` is what allows a
// destination without alignment.
template <typename Out>
void put(std::byte* out, std::size_t index, Out value)
{
    std::memcpy(out + index * sizeof value, &value, sizeof value);
}

// `count` is in single values, so colours pass three times their pixel count. Source and
// destination must not overlap, as `__restrict` promises the compiler.
template <typename Out>
KELM_WIDE_KERNEL void packValues(const float* __restrict in, std::byte* __restrict out,
                                 std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        put(out, i, quantise<Out>(in[i]));
}

// A template argument of the packing loop, so that the choice costs nothing per pixel.
enum class Alpha { Omitted, Opaque, Given };

template <typename Out, ComponentOrder order, Alpha alphaKind>
KELM_WIDE_KERNEL void packPixels(const Color* __restrict in, const Color* __restrict alpha,
                                 std::byte* __restrict out, std::size_t count)
{
    constexpr std::size_t kStride = alphaKind == Alpha::Omitted ? 3 : 4;
    // Red and blue trade places around green: red first puts them at 0 and 2, blue first at 2 and
    // 2 - 2 = 0.
    constexpr std::size_t kRed = order == ComponentOrder::BlueFirst ? 2 : 0;

    for (std::size_t i = 0; i < count; ++i) {
        put(out, i * kStride + kRed, quantise<Out>(in[i].r));
        put(out, i * kStride + 1, quantise<Out>(in[i].g));
        put(out, i * kStride + 2 - kRed, quantise<Out>(in[i].b));
        // `alpha` is read only when it is given, so the other kinds may pass null. An opaque pixel
        // gets 1.0, which is 255 in 8 bits.
        if constexpr (alphaKind != Alpha::Omitted)
            put(out, i * kStride + 3,
                quantise<Out>(alphaKind == Alpha::Given ? alpha[i].average() : 1.0f));
    }
}

template <typename Out>
void packRgb(const Color* in, ComponentOrder order, std::byte* out, std::size_t count)
{
    // Red-first output has the component order of Color itself, so it can be packed as one flat
    // run of floats. Only blue first needs the loop that reorders.
    if (order == ComponentOrder::BlueFirst)
        packPixels<Out, ComponentOrder::BlueFirst, Alpha::Omitted>(in, nullptr, out, count);
    else
        packValues<Out>(components(in), out, count * 3);
}

template <typename Out, ComponentOrder order>
void packRgba(const Color* in, const Color* alpha, std::byte* out, std::size_t count)
{
    if (alpha)
        packPixels<Out, order, Alpha::Given>(in, alpha, out, count);
    else
        packPixels<Out, order, Alpha::Opaque>(in, nullptr, out, count);
}

template <typename Out>
void packRgba(const Color* in, const Color* alpha, ComponentOrder order, std::byte* out,
              std::size_t count)
{
    if (order == ComponentOrder::BlueFirst)
        packRgba<Out, ComponentOrder::BlueFirst>(in, alpha, out, count);
    else
        packRgba<Out, ComponentOrder::RedFirst>(in, alpha, out, count);
}

// The format's size must agree with the bytes that the packing loops write per pixel. Rgb16 writes
// 3 * 2 = 6, so pixel 10 starts at byte 60.
std::byte* addressOf(const PixelDestination& to)
{
    return static_cast<std::byte*>(to.buffer) + to.firstIndex * getPixelFormatSize(to.format);
}

bool isMono(PixelFormat format)
{
    return format == PixelFormat::Mono8 || format == PixelFormat::Mono16 ||
           format == PixelFormat::MonoFloat;
}

// Any format but the two integer ones is written as floats here, so callers test `isMono` first.
void writeGreys(const float* greys, const PixelDestination& to, std::size_t count)
{
    if (to.format == PixelFormat::Mono8)
        packValues<std::uint8_t>(greys, addressOf(to), count);
    else if (to.format == PixelFormat::Mono16)
        packValues<std::uint16_t>(greys, addressOf(to), count);
    else
        packValues<float>(greys, addressOf(to), count);
}

void writeColors(const Color* colors, const Color* alpha, const PixelDestination& to,
                 std::size_t count)
{
    std::byte* out = addressOf(to);
    switch (to.format) {
    case PixelFormat::Rgb8:
        return packRgb<std::uint8_t>(colors, to.order, out, count);
    case PixelFormat::Rgb16:
        return packRgb<std::uint16_t>(colors, to.order, out, count);
    // The float formats are written red first, whatever order the destination asks for.
    case PixelFormat::RgbFloat:
        return packValues<float>(components(colors), out, count * 3);
    case PixelFormat::Rgba8:
        return packRgba<std::uint8_t>(colors, alpha, to.order, out, count);
    case PixelFormat::Rgba16:
        return packRgba<std::uint16_t>(colors, alpha, to.order, out, count);
    case PixelFormat::RgbaFloat:
        return packRgba<float, ComponentOrder::RedFirst>(colors, alpha, out, count);
    // Formats without a colour form, such as RawInt, end here and leave the destination as it was.
    default:
        return;
    }
}

// Works through the stage array in steps, moving the destination along by pixels: 1200 pixels are
// done as 512, 512 and 176.
template <typename Source, typename ToGrey>
void convertToGreys(const Source* source, const PixelDestination& to, int count, ToGrey toGrey)
{
    std::array<float, kStagePixels> stage;
    for (int first = 0, length = 0; first < count; first += length) {
        length = std::min(kStagePixels, count - first);
        std::transform(source + first, source + first + length, stage.begin(), toGrey);
        writeGreys(stage.data(), to.advancedBy(first), length);
    }
}

template <typename Source, typename ToColor>
void convertToColors(const Source* source, const Color* alpha, const PixelDestination& to,
                     int count, ToColor toColor)
{
    std::array<Color, kStagePixels> stage;
    for (int first = 0, length = 0; first < count; first += length) {
        length = std::min(kStagePixels, count - first);
        std::transform(source + first, source + first + length, stage.begin(), toColor);
        // Alpha advances together with the source, but a null must stay null, since that is what
        // marks the pixels as opaque.
        writeColors(stage.data(), alpha ? alpha + first : nullptr, to.advancedBy(first), length);
    }
}

/// Ids are cast, not scaled: the narrow formats keep their low bits.
template <typename Out>
void castIds(const std::int32_t* ids, const PixelDestination& to, int count)
{
    std::byte* out = addressOf(to);
    for (int i = 0; i < count; ++i)
        put(out, i, static_cast<Out>(ids[i]));
}

// Maps -1 to 0, 0 to 0.5 and 1 to 1. Values outside are not clamped here; `quantise` does that for
// the integer formats.
constexpr float toUnitRange(float component)
{
    return (component + 1.0f) * 0.5f;
}

} // namespace

void convertPixelRow(const Color* source, const Color* alpha, const PixelDestination& to, int count)
{
    if (isMono(to.format))
        convertToGreys(source, to, count, [](const Color& color) { return color.average(); });
    else
        writeColors(source, alpha, to, count);
}

// The source already consists of greys, so the mono formats need no stage. For the others the grey
// fills all three components.
void convertPixelRow(const float* source, const Color* alpha, const PixelDestination& to, int count)
{
    if (isMono(to.format))
        writeGreys(source, to, count);
    else
        convertToColors(source, alpha, to, count, [](float grey) { return Color(grey); });
}

void convertPixelRow(const std::int32_t* source, const Color* alpha, const PixelDestination& to,
                     int count)
{
    // In Mono8 the id 300 is stored as 300 - 256 = 44 and -1 as 255. MonoFloat holds ids exactly
    // only up to 2^24 in magnitude. The colour formats get a colour made from the id instead.
    switch (to.format) {
    case PixelFormat::Mono8:
        return castIds<std::uint8_t>(source, to, count);
    case PixelFormat::Mono16:
        return castIds<std::uint16_t>(source, to, count);
    case PixelFormat::RawInt:
        return castIds<std::int32_t>(source, to, count);
    case PixelFormat::MonoFloat:
        return castIds<float>(source, to, count);
    default:
        return convertToColors(source, alpha, to, count,
                               [](std::int32_t id) { return idToColor(id); });
    }
}

void convertPixelRow(const Vector2* source, const Color* alpha, const PixelDestination& to,
                     int count)
{
    // Raw components are not remapped, so negative ones become 0 in the integer formats and
    // survive in the float ones.
    if (isMono(to.format))
        convertToGreys(source, to, count, [](const Vector2& v) { return (v.x + v.y) * 0.5f; });
    else
        convertToColors(source, alpha, to, count,
                        [](const Vector2& v) { return Color(v.x, v.y, 0.0f); });
}

void convertPixelRow(const Vector* source, const Color* alpha, const PixelDestination& to,
                     int count)
{
    // Relies on Vector and Color both being three floats in the same order: x is written as red, y
    // as green and z as blue.
    convertPixelRow(reinterpret_cast<const Color*>(source), alpha, to, count);
}

void convertPixelRow(const DisplayVector2* source, const Color* alpha, const PixelDestination& to,
                     int count)
{
    const bool asFloats = to.format == PixelFormat::RgbFloat || to.format == PixelFormat::RgbaFloat;
    // The average of both components after mapping, in one step: ((x + 1) / 2 + (y + 1) / 2) / 2.
    // For x = 1 and y = 0 that is 0.75.
    const auto toGrey = [](const Vector2& v) { return (v.x + v.y) * 0.25f + 0.5f; };
    // Blue stands in for the component that is lacking: 0.5 in the float formats, which is what
    // `toUnitRange` makes of 0, and 0 in the integer ones.
    const auto toColor = [blue = asFloats ? 0.5f : 0.0f](const Vector2& v) {
        return Color(toUnitRange(v.x), toUnitRange(v.y), blue);
    };

    if (isMono(to.format))
        convertToGreys(source, to, count, toGrey);
    else
        convertToColors(source, alpha, to, count, toColor);
}

void convertPixelRow(const DisplayVector* source, const Color* alpha, const PixelDestination& to,
                     int count)
{
    // Again the average of the mapped components: the factor is a sixth, so (1, 1, 1) gives 1 and
    // (-1, -1, -1) gives 0.
    const auto toGrey = [](const Vector& v) { return (v.x + v.y + v.z) * 0.16666667f + 0.5f; };
    const auto toColor = [](const Vector& v) {
        return Color(toUnitRange(v.x), toUnitRange(v.y), toUnitRange(v.z));
    };

    if (isMono(to.format))
        convertToGreys(source, to, count, toGrey);
    else
        convertToColors(source, alpha, to, count, toColor);
}

} // namespace TUtils
