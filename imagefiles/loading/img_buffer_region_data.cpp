/*
 * Receives pixels from an image loader and stores them as linear colour and alpha in two channels
 * of a render image. A loader has to call `setSize` and then `initChannels` before it stores
 * anything, since the stores go through the buffer pointers that the latter fetches. Single pixels
 * are decoded and multiplied by alpha one at a time; runs are first decoded straight into the
 * buffers and then multiplied there. Both ways share one sRGB curve, and both note that something
 * was stored.
 */
#include "imagefiles/loading/img_buffer_region_data.h"

#include "image/region_data.h"
#include "imagelib/decoding/packed_pixels.h"
#include "platform/simd.h"

#include <array>
#include <bit>

using TUtils::Color;

namespace kelm {

namespace {

constexpr int kColorChannel = 0;
constexpr int kAlphaChannel = 1;

constexpr int kMantissaBits = 23;
constexpr int kExponentBias = 127;

/// `condition ? a : b` in a form that the compiler does not turn into a branch.
[[gnu::always_inline]] inline float choose(bool condition, float a, float b)
{
    // True gives -1, with all bits set, which selects `a`; false gives 0, which selects `b`.
    const std::int32_t mask = -static_cast<std::int32_t>(condition);
    return std::bit_cast<float>((std::bit_cast<std::int32_t>(a) & mask) |
                                (std::bit_cast<std::int32_t>(b) & ~mask));
}

/// For a positive normal `value`. No branch and no lookup, so that it vectorises.
[[gnu::always_inline]] inline float fifthRoot(float value)
{
    const auto bits = std::bit_cast<std::int32_t>(value);
    // The mantissa bits under the exponent of 1 give a number from 1 to just below 2, so the root
    // to be found lies between 1 and 1.1487.
    const auto mantissa = std::bit_cast<float>((bits & 0x7FFFFF) | kExponentBias << kMantissaBits);

    float root = 1.0743492f;
    // Newton's method for root^5 = mantissa. The first guess is near the middle of that narrow
    // range, so a fixed three steps do and no test for convergence is needed.
    for (int step = 0; step < 3; ++step) {
        const float square = root * root;
        root = (mantissa / (square * square) + 4.0f * root) * 0.2f;
    }

    // The exponent, raised by a multiple of five so that dividing it rounds down.
    constexpr int kRaisedFifths = 26;
    // For 0.04, which is 1.28 * 2^-5, this is 125: `fifths` is 25, `rest` is 0, and the power of
    // two put back is 2^(25 - 26), or one half. The smallest normal exponent, -126, gives 4, so
    // the sum is never negative.
    const int exponent = (bits >> kMantissaBits) - kExponentBias + 5 * kRaisedFifths;
    // As a float 0.2 lies just above a fifth, so a multiple of five does not truncate to the
    // number below.
    const int fifths = static_cast<int>(static_cast<float>(exponent) * 0.2f);
    const int rest = exponent - 5 * fifths;

    constexpr float kRootsOfPowersOfTwo[] = {1.0f, 1.1486983f, 1.3195079f, 1.5157166f, 1.7411011f};
    float restRoot = 0.0f;
    for (int power = 0; power < 5; ++power)
        restRoot = choose(rest == power, kRootsOfPowersOfTwo[power], restRoot);
    return root * restRoot *
           std::bit_cast<float>((fifths - kRaisedFifths + kExponentBias) << kMantissaBits);
}

/// For `encoded` from 0 to 1.
[[gnu::always_inline]] inline float decodeSRGB(float encoded)
{
    // The curve's power of 2.4 is taken as base^2 * (base^2)^(1/5), which needs only the fifth
    // root.
    const float base = (encoded + 0.055f) * (1.0f / 1.055f);
    const float square = base * base;

    // Rounding would lift white just above 1.
    const float curved = choose(encoded < 1.0f, square * fifthRoot(square), 1.0f);
    // Both parts are computed for every value and one is picked. Even for 0 the base is about
    // 0.05, so the root gets a positive normal number.
    return choose(encoded >= 0.04045f, curved, encoded * (1.0f / 12.92f));
}

[[gnu::always_inline]] inline float componentAt(std::uint32_t packed, int shift)
{
    return static_cast<float>(static_cast<int>(packed >> shift & 0xFF)) * kByteScale;
}

/// Each byte decoded once, by the same curve as every other value.
const std::array<float, 256>& decodedBytes()
{
    // Built on the first call; a thread that arrives meanwhile waits until the table is complete.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> decoded{};
        for (std::uint32_t byte = 0; byte < decoded.size(); ++byte)
            decoded[byte] = decodeSRGB(componentAt(byte, 0));
        return decoded;
    }();
    return table;
}

// Red lies in bits 16 to 23, green and blue below it, and alpha in the top byte. Alpha is linear
// already, so it is scaled and does not go through the table.
KELM_WIDE_KERNEL
void decodeRun(const std::uint32_t* __restrict pixels, float* __restrict colors,
               float* __restrict alphas, std::size_t count)
{
    const float* decoded = decodedBytes().data();
    for (std::size_t i = 0; i < count; ++i) {
        colors[3 * i] = decoded[pixels[i] >> 16 & 0xFF];
        colors[3 * i + 1] = decoded[pixels[i] >> 8 & 0xFF];
        colors[3 * i + 2] = decoded[pixels[i] & 0xFF];
        alphas[3 * i] = alphas[3 * i + 1] = alphas[3 * i + 2] = componentAt(pixels[i], 24);
    }
}

KELM_WIDE_KERNEL
void splitRun(const ImgPixel* __restrict pixels, Color* __restrict colors, Color* __restrict alphas,
              std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const float* rgba = pixels[i].rgba;
        colors[i] = {rgba[0], rgba[1], rgba[2]};
        alphas[i] = Color(rgba[3]);
    }
}

KELM_WIDE_KERNEL
void decodeFloatRun(const ImgPixel* __restrict pixels, Color* __restrict colors,
                    Color* __restrict alphas, std::size_t count)
{
    splitRun(pixels, colors, alphas, count);
    // Decoding in place, as one flat array of floats, leaves a loop without any shuffling of
    // components.
    float* const decoded = components(colors);
    for (std::size_t i = 0; i < 3 * count; ++i)
        decoded[i] = decodeSRGB(decoded[i]);
}

/// The colours of `count` pixels times their alphas, which repeat the alpha in each component.
KELM_WIDE_KERNEL
void multiplyByAlpha(float* __restrict colors, const float* __restrict alphas, std::size_t count)
{
    for (std::size_t i = 0; i < 3 * count; ++i)
        colors[i] *= alphas[i];
}

} // namespace

void ImgBufferRegionData::setSize(int newWidth, int height)
{
    width = newWidth;
    // The pointers refer to buffers of the old size; they stay null until `initChannels` fetches
    // new ones.
    colorBuffer = nullptr;
    alphaBuffer = nullptr;

    // Kept across the reset, so that the index chosen for the image survives the change of size.
    const int colorSpace = regionData.getSetupValue();
    regionData.reset();
    regionData.setRegion({0, 0, width, height});
    regionData.setSetupValue(colorSpace);
}

bool ImgBufferRegionData::initChannels()
{
    using TUtils::DataType;
    regionData.setNumChannels(2);
    regionData.setChannel(kColorChannel, DataType::Color, TUtils::kAliasRgb,
                          TUtils::kRgbChannelName, 0);
    regionData.setChannel(kAlphaChannel, DataType::Color, TUtils::kAliasAlpha,
                          TUtils::kAlphaChannelName, 0);

    // Asked once both channels are described, so that the answer covers both, and before either is
    // allocated.
    if (!regionData.buffersFitInMemory())
        return false;

    regionData.allocateChannel(kColorChannel);
    regionData.allocateChannel(kAlphaChannel);
    colorBuffer = regionData.getChannelBuffer(kColorChannel);
    alphaBuffer = regionData.getChannelBuffer(kAlphaChannel);
    return colorBuffer && alphaBuffer;
}

// Unpacks to red, green, blue, alpha and passes the pixel on to be decoded.
void ImgBufferRegionData::setPixel8(int x, int y, std::uint32_t packed)
{
    const float rgba[] = {componentAt(packed, 16), componentAt(packed, 8), componentAt(packed, 0),
                          componentAt(packed, 24)};
    setPixelEncoded(x, y, rgba);
}

void ImgBufferRegionData::setPixelEncoded(int x, int y, const float* rgba)
{
    // Four lanes cost no more than three; alpha is not encoded and is put back.
    float decoded[4];
    for (int lane = 0; lane < 4; ++lane)
        decoded[lane] = decodeSRGB(rgba[lane]);
    decoded[3] = rgba[3];
    setPixelFloat(x, y, decoded);
}

void ImgBufferRegionData::setPixelFloat(int x, int y, const float* rgba)
{
    const Color color(rgba[0], rgba[1], rgba[2]);
    *colorAt(x, y) = getAlphaKind() == ImgAlpha::Straight ? color * rgba[3] : color;
    *alphaAt(x, y) = Color(rgba[3]);
    storedPixels = true;
}

// The colours must be linear and the alphas stored by now, as both are read back from the buffers.
// Other kinds of alpha leave the run as it is.
void ImgBufferRegionData::premultiplyRun(int x, int y, std::size_t count) const
{
    if (getAlphaKind() == ImgAlpha::Straight)
        multiplyByAlpha(components(colorAt(x, y)), components(alphaAt(x, y)), count);
}

Color* ImgBufferRegionData::colorAt(int x, int y) const
{
    // Widened before the multiplication: row 50000 of an image 50000 wide starts at element
    // 2500000000, which an `int` cannot hold.
    return colorBuffer->element<Color>(std::int64_t{y} * width + x);
}

Color* ImgBufferRegionData::alphaAt(int x, int y) const
{
    return alphaBuffer->element<Color>(std::int64_t{y} * width + x);
}

void ImgBufferRegionRuns::setRun8(int x, int y, std::span<const std::uint32_t> pixels)
{
    // Decoding comes before the multiplication, because alpha scales linear light and not encoded
    // values.
    decodeRun(pixels.data(), components(colorAt(x, y)), components(alphaAt(x, y)), pixels.size());
    premultiplyRun(x, y, pixels.size());
    storedPixels = storedPixels || !pixels.empty();
}

void ImgBufferRegionRuns::setRunFloat(int x, int y, std::span<const ImgPixel> pixels)
{
    splitRun(pixels.data(), colorAt(x, y), alphaAt(x, y), pixels.size());
    premultiplyRun(x, y, pixels.size());
    // An empty run does not count as a stored pixel, nor does it take back an earlier one.
    storedPixels = storedPixels || !pixels.empty();
}

void ImgBufferRegionRuns::setRunEncoded(int x, int y, std::span<const ImgPixel> pixels)
{
    decodeFloatRun(pixels.data(), colorAt(x, y), alphaAt(x, y), pixels.size());
    premultiplyRun(x, y, pixels.size());
    storedPixels = storedPixels || !pixels.empty();
}

} // namespace kelm
