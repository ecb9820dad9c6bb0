/*
 * Adjusts float values and RGB pixels in place, one formula to a function and with no state
 * between calls. Contrast is bent on sRGB-encoded values, which are decoded again afterwards. The
 * hue shift goes through HSL, with bright pixels scaled into range before and back after. Both
 * work block by block, each stage finishing the block before the next one reads it. Colour balance
 * weighs its tints by the pixel's brightness and then restores the component sum.
 */
#include "kelm2/layers/color/grading.h"

#include "kelm2/layers/color/transfer_curves.h"
#include "platform/simd.h"

#include <algorithm>
#include <limits>

// The loops have selections in place of branches, so that they vectorise. A long formula is cut
// into several loops over a block that stays in the nearest cache, because one long chain of
// dependent steps leaves the processor idle.

namespace kelm {
namespace {

using TUtils::Color;

// The hue shift keeps seven float arrays of this length on the stack, 7 KB in all, so a longer
// block costs stack as well as cache.
constexpr std::size_t kBlockLength = 256;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// Where `a` is NaN these answer `b`.
inline float larger(float a, float b)
{
    return a > b ? a : b;
}

inline float smaller(float a, float b)
{
    return a < b ? a : b;
}

// NaN becomes 0, because `value` is the first argument of `larger`.
inline float clampToUnit(float value)
{
    return smaller(larger(value, 0.0f), 1.0f);
}

/// Passes through 0, 1/2 and 1, and goes on with `endSlope` beyond 1. `y` is not negative.
inline float contrastCurve(float y, float bend, float endSlope)
{
    // One formula serves both halves, measured from the nearer end and mirrored. With a bend of 2,
    // y = 0.25 gives 0.25 / (0.5 * 2 + 1) = 0.125, and y = 0.75 gives 0.875.
    const float fromEnd = y < 0.5f ? y : 1.0f - y;
    const float bent = fromEnd / ((1.0f - 2.0f * fromEnd) * bend + 1.0f);
    const float inside = y < 0.5f ? bent : 1.0f - bent;
    return y < 1.0f ? inside : (y - 1.0f) * endSlope + 1.0f;
}

struct Hsl {
    float hue; ///< Degrees.
    float saturation;
    float lightness;
};

inline Hsl toHsl(float r, float g, float b)
{
    constexpr float kNegligible = 1e-6f;

    const float high = larger(larger(r, g), b);
    const float low = smaller(smaller(r, g), b);
    const float range = high - low;
    const float lightness = larger((high + low) * 0.5f, 0.0f);

    const float divisor = lightness <= 0.5f ? high + low : 2.0f - high - low;
    // Black has a divisor of 0, and components of opposite sign can bring it near or below 0; such
    // pixels count as unsaturated.
    const float saturation = divisor > range * kNegligible ? larger(range / divisor, 0.0f) : 0.0f;

    const float opposed = r == high ? g - b : g == high ? b - r : r - g;
    const float sector = r == high ? 0.0f : g == high ? 2.0f : 4.0f;
    const float angle = range > 0.0f ? (opposed / range + sector) * 60.0f : 0.0f;
    const float positive = angle >= 0.0f ? angle : angle + 360.0f;
    // A tiny negative angle plus 360 can round to 360 itself, which is brought back to 0.
    return {positive >= 360.0f ? positive - 360.0f : positive, saturation, lightness};
}

/// One component of a colour whose components lie between `low` and `high`.
inline float componentAtHue(float hue, float low, float high)
{
    // Along the circle the component climbs from `low` to `high` in the first sixth, stays there
    // up to 1/2, falls until 2/3 and then rests at `low`.
    const float u = hue > 1.0f ? hue - 1.0f : hue;
    const float ramp = low + (high - low) * 6.0f * (u < 0.5f ? u : 2.0f / 3.0f - u);
    const float early = u < 1.0f / 6.0f ? ramp : high;
    const float late = u < 2.0f / 3.0f ? ramp : low;
    return u < 0.5f ? early : late;
}

/// `hue` is a fraction of the circle.
inline Color toRgb(float hue, float saturation, float lightness)
{
    constexpr float kThird = 1.0f / 3.0f;
    constexpr float kJustBelowTwoThirds = 0.6666666f;

    // The lightness is the mean of `high` and `low`, so either follows from the other. Red is then
    // read a third of the circle ahead of green and blue a third behind it.
    const float high = lightness < 0.5f ? lightness * (1.0f + saturation)
                                        : lightness + saturation - lightness * saturation;
    const float low = 2.0f * lightness - high;
    return {componentAtHue(hue + (hue < -kThird ? 4 * kThird : kThird), low, high),
            componentAtHue(hue + (hue < 0.0f ? 1.0f : 0.0f), low, high),
            componentAtHue(hue + (hue >= kThird ? -kThird : kJustBelowTwoThirds), low, high)};
}

} // namespace

// The burn counts by its square: x = 3 with a burn of 0.5 gives 3 * (0.25 * 3 + 1) / 4 = 1.3125,
// against 0.75 for a burn of 0. NaN fails the comparison and stays.
KELM_WIDE_KERNEL void burnHighlights(float* values, std::size_t count, float burn)
{
    const float square = burn * burn;
    for (std::size_t i = 0; i < count; ++i) {
        const float x = values[i];
        values[i] = x > -1.0f ? x * (square * x + 1.0f) / (1.0f + x) : x;
    }
}

KELM_WIDE_KERNEL void adjustContrast(float* values, std::size_t count, float contrast)
{
    // The limits keep both divisions here finite and the curve's divisor above 0. Contrast 0 gives
    // balance 0.5 and bend 0, the identity; contrast 0.5 gives 0.25, a bend of 2 and an end slope
    // of 1/3.
    const float balance = std::clamp(0.5f - contrast * 0.5f, 0.001f, 0.999f);
    const float bend = 1.0f / balance - 2.0f;

    // Beyond 1 a lower contrast goes on as the identity, so that it never raises a highlight.
    const float endSlope = std::min(balance / (1.0f - balance), 1.0f);

    for (std::size_t done = 0; done < count; done += kBlockLength) {
        float* const block = values + done;
        const std::size_t length = std::min(count - done, kBlockLength);

        // Negative values are removed first, since the curve expects none.
        for (std::size_t i = 0; i < length; ++i)
            block[i] = encodeSRGBValue(larger(block[i], 0.0f));
        for (std::size_t i = 0; i < length; ++i)
            block[i] = contrastCurve(block[i], bend, endSlope);
        for (std::size_t i = 0; i < length; ++i)
            block[i] = decodeSRGBValue(block[i]);
    }
}

KELM_WIDE_KERNEL void shiftHueSat(Color* pixels, std::size_t count, HueSatShift shift)
{
    for (std::size_t done = 0; done < count; done += kBlockLength) {
        Color* const block = pixels + done;
        const std::size_t length = std::min(count - done, kBlockLength);

        float scale[kBlockLength], r[kBlockLength], g[kBlockLength], b[kBlockLength];
        for (std::size_t i = 0; i < length; ++i) {
            // The scale is at least 1, so darker pixels are not brightened. (4, 2, 1) becomes (1,
            // 0.5, 0.25) at scale 4; a hue shift of 120 turns that into (0.25, 1, 0.5), and the
            // result is (1, 4, 2).
            scale[i] = larger(larger(larger(block[i].r, block[i].g), block[i].b), 1.0f);
            r[i] = block[i].r / scale[i];
            g[i] = block[i].g / scale[i];
            b[i] = block[i].b / scale[i];
        }

        float hue[kBlockLength], saturation[kBlockLength], lightness[kBlockLength];
        for (std::size_t i = 0; i < length; ++i) {
            const Hsl hsl = toHsl(r[i], g[i], b[i]);
            // One wrap each way is enough for shifts from -360 to 360 degrees. The saturation
            // shift is a proportion, so grey stays grey, whereas the lightness shift is added.
            const float turned = hsl.hue + shift.hue;
            const float wrapped = turned > 360.0f ? turned - 360.0f : turned;
            hue[i] = (wrapped < 0.0f ? wrapped + 360.0f : wrapped) * 0.0027777778f;
            saturation[i] = clampToUnit((1.0f + shift.saturation) * hsl.saturation);
            lightness[i] = clampToUnit(hsl.lightness + shift.lightness);
        }

        for (std::size_t i = 0; i < length; ++i) {
            const Color rgb = toRgb(hue[i], saturation[i], lightness[i]);
            block[i].r = larger(rgb.r, 0.0f) * scale[i];
            block[i].g = larger(rgb.g, 0.0f) * scale[i];
            block[i].b = larger(rgb.b, 0.0f) * scale[i];
        }
    }
}

// Lightness 0.5 gives the pure hue, 0 black and 1 white.
Color saturatedColor(float hue, float lightness)
{
    return toRgb(hue, 1.0f, lightness);
}

KELM_WIDE_KERNEL void balanceColors(Color* pixels, std::size_t count, const ColorBalance& balance)
{
    const Color shadows = balance.all + balance.shadows;
    const Color mid = balance.all + balance.mid;
    const Color highlights = balance.all + balance.highlights;

    for (std::size_t i = 0; i < count; ++i) {
        const Color pixel(pixels[i].r, pixels[i].g, pixels[i].b);
        const float level = clampToUnit(pixel.average());
        // The weight of the middle tones is 1 at level 0.5 and 0 at both ends. At 0.5 the other
        // two weigh 0.5 each, so `all` counts twice there: on grey 0.5, a red of 0.5 in it adds
        // 0.2 * 0.5 * 2 = 0.2.
        const float midWeight = 1.0f - (2.0f * level - 1.0f) * (2.0f * level - 1.0f);
        const Color tinted =
            pixel + 0.2f * (shadows * (1.0f - level) + mid * midWeight + highlights * level);

        // Clamping comes before the sum is taken, so that the ratio fits the components that are
        // kept. For black left black the ratio is 0 / 0, which fails both tests below and gives a
        // scale of 1.
        const Color clamped(larger(tinted.r, 0.0f), larger(tinted.g, 0.0f), larger(tinted.b, 0.0f));

        // A negative scale would turn every sign, and one that is not finite would spread to
        // every component: a sum that is negative or not finite is not kept.
        const float ratio = pixel.sum() / clamped.sum();
        const float scale = ratio >= 0.0f && ratio < kInfinity ? ratio : 1.0f;
        pixels[i].r = clamped.r * scale;
        pixels[i].g = clamped.g * scale;
        pixels[i].b = clamped.b * scale;
    }
}

} // namespace kelm
