/*
 * Blends one source pixel with one backdrop pixel, using a function looked up by a four-character
 * key. Most modes mix each component by itself with a small scalar function that `separable`
 * wraps; two pick the colour of one whole pixel by its luma, and the last four swap parts of the
 * colour in hue, saturation and lightness. All end in `compose`, which works out the resulting
 * alpha and divides it out of the colour again. Nothing here keeps state.
 */
#include "imagelib/psd/psd_blend_modes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Throughout, `b` is the backdrop and `s` the source.

float normal(float, float s)
{
    return s;
}

float darken(float b, float s)
{
    return std::min(s, b);
}

float multiply(float b, float s)
{
    return s * b;
}

// The test for 0 avoids the division. With b = 0.75 and s = 0.5 the result is 1 - 0.25 / 0.5 =
// 0.5.
float burnBy(float b, float s)
{
    return s == 0 ? 0 : std::max(0.0f, 1 - (1 - b) / s);
}

// A white backdrop stays white even under a black source, where `burnBy` alone would give 0.
float colorBurn(float b, float s)
{
    return s == 0 && b == 1 ? 1 : burnBy(b, s);
}

float linearBurn(float b, float s)
{
    return std::max(0.0f, s + b - 1);
}

float lighten(float b, float s)
{
    return std::max(s, b);
}

float screen(float b, float s)
{
    return 1 - (1 - s) * (1 - b);
}

float colorDodge(float b, float s)
{
    // This test comes first, so a black backdrop stays black even when s is 1.
    if (b == 0)
        return 0;
    return s == 1 ? 1 : std::min(1.0f, b / (1 - s));
}

float linearDodge(float b, float s)
{
    return std::min(1.0f, s + b);
}

// The halves meet: at s = 0.5 both formulas give b.
float hardLight(float b, float s)
{
    return s >= 0.5f ? 1 - 2 * (1 - s) * (1 - b) : 2 * s * b;
}

float overlay(float b, float s)
{
    return hardLight(s, b);
}

// Returning double makes `composeSeparable` do its sums for this mode in double as well.
double softLight(double b, double s)
{
    return s >= 0.5 ? std::sqrt(b) * (2 * s - 1) + 2 * b * (1 - s)
                    : b * b * (1 - 2 * s) + 2 * s * b;
}

float vividLight(float b, float s)
{
    // Each half of the source is stretched to 0 to 1: 0.75 dodges by 0.5, and 0.25 burns by 0.5.
    return s >= 0.5f ? colorDodge(b, 2 * s - 1) : burnBy(b, 2 * s);
}

float linearLight(float b, float s)
{
    return std::clamp(b + 2 * s - 1, 0.0f, 1.0f);
}

float pinLight(float b, float s)
{
    return s >= 0.5f ? std::max(2 * s - 1, b) : std::min(2 * s, b);
}

/// Unlike in `vividLight`, it is the backdrop that picks the half.
float hardMix(float b, float s)
{
    // As b picks the half, 2 * s - 1 may be negative and 2 * s may exceed 1. Without the test for
    // b == 0, s = 1 would give 1 - 1 / 2 = 0.5 and turn black into 1.
    const float vivid = b >= 0.5f ? colorDodge(b, 2 * s - 1) : b == 0 ? 0 : burnBy(b, 2 * s);
    return vivid >= 0.5f ? 1 : 0;
}

float difference(float b, float s)
{
    return std::abs(b - s);
}

float exclusion(float b, float s)
{
    // For components in 0 to 1 the exact value is never negative, so the maximum only catches
    // rounding.
    return std::max(0.0f, s + b - 2 * b * s);
}

/// Composes the source over the backdrop. `weigh(i, sourceAlpha, backdropAlpha)` gives component
/// `i` with the resulting alpha multiplied in.
ImgPixel compose(const ImgPixel& b, const ImgPixel& s, auto weigh)
{
    const float backdropAlpha = b.rgba[3];
    const float sourceAlpha = s.rgba[3];
    // Two alphas of 0.5 give 0.75. If both are 0, `scale` is 0 too, and the colour comes out black
    // instead of dividing by zero.
    const float alpha = sourceAlpha + backdropAlpha - sourceAlpha * backdropAlpha;
    const float scale = alpha != 0 ? 1 / alpha : 0;

    ImgPixel result{0, 0, 0, alpha};
    for (std::size_t i = 0; i < 3; ++i)
        result.rgba[i] = static_cast<float>(weigh(i, sourceAlpha, backdropAlpha) * scale);
    return result;
}

/// `mixed(i)` is component `i` where both pixels are opaque. Its type sets the precision.
ImgPixel composeSeparable(const ImgPixel& b, const ImgPixel& s, auto mixed)
{
    using Real = decltype(mixed(0));
    return compose(b, s, [&](std::size_t i, Real as, Real ab) {
        const Real cs = s.rgba[i];
        const Real cb = b.rgba[i];
        // The same as as * (1 - ab) * cs + ab * (1 - as) * cb + as * ab * mixed(i): each pixel
        // shows alone where the other is absent, and the mix where they overlap.
        return cs * as + cb * ab - as * ab * (cs + cb - mixed(i));
    });
}

template <auto mix>
ImgPixel separable(const ImgPixel& b, const ImgPixel& s)
{
    return composeSeparable(b, s, [&](std::size_t i) { return mix(b.rgba[i], s.rgba[i]); });
}

float luma(const ImgPixel& pixel)
{
    return 0.299f * pixel.rgba[0] + 0.587f * pixel.rgba[1] + 0.114f * pixel.rgba[2];
}

ImgPixel darkerColor(const ImgPixel& b, const ImgPixel& s)
{
    // On equal luma the source wins, here and in `lighterColor`. Alpha plays no part in the
    // choice.
    const ImgPixel& chosen = luma(s) <= luma(b) ? s : b;
    return composeSeparable(b, s, [&](std::size_t i) { return chosen.rgba[i]; });
}

ImgPixel lighterColor(const ImgPixel& b, const ImgPixel& s)
{
    const ImgPixel& chosen = luma(b) <= luma(s) ? s : b;
    return composeSeparable(b, s, [&](std::size_t i) { return chosen.rgba[i]; });
}

struct HSL {
    float hue;
    float saturation;
    float lightness;
};

// Mends one turn at most, which is enough: callers stray from 0 to 1 by no more than about a
// third.
float wrapHue(float hue)
{
    return hue < 0 ? hue + 1 : hue > 1 ? hue - 1 : hue;
}

HSL rgbToHSL(const ImgPixel& pixel)
{
    const auto [red, green, blue, alpha] = pixel.rgba;
    const auto [least, most] = std::minmax({red, green, blue});
    const float lightness = (most + least) / 2;
    const float range = most - least;
    // A grey has no hue, and the divisions by `range` below would fail.
    if (range == 0)
        return {0, 0, lightness};

    const auto distance = [=, most = most](float component) {
        return ((most - component) * 0.16666667f + range / 2) / range;
    };
    // Magenta (1, 0, 1) takes the red branch: 0.5 - 0.6667 = -0.1667, which wraps to 0.8333.
    const float hue = red == most     ? distance(blue) - distance(green)
                      : green == most ? 0.3333333f + distance(red) - distance(blue)
                                      : 0.666666f + distance(green) - distance(red);
    return {wrapHue(hue), range / (lightness >= 0.5f ? 2 - most - least : most + least), lightness};
}

// Rises from p to q over the first sixth of the circle, holds q up to the half, falls back by two
// thirds and then stays at p.
float hueToChannel(float p, float q, float unwrappedHue)
{
    const float hue = wrapHue(unwrappedHue);
    if (hue < 0.166667f)
        return p + (q - p) * 6 * hue;
    if (hue < 0.5f)
        return q;
    return hue < 0.666666f ? p + (q - p) * (0.666666f - hue) * 6 : p;
}

std::array<float, 3> hslToRGB(const HSL& colour)
{
    const auto [hue, saturation, lightness] = colour;
    if (saturation == 0)
        return {lightness, lightness, lightness};

    // q is the largest channel and p the smallest: lightness 0.5 with saturation 1 gives 1 and 0.
    const float q = lightness >= 0.5f ? saturation + lightness - saturation * lightness
                                      : lightness * (1 + saturation);
    const float p = 2 * lightness - q;
    return {hueToChannel(p, q, hue + 0.333333f), hueToChannel(p, q, hue),
            hueToChannel(p, q, hue - 0.333333f)};
}

/// The backdrop with the named parts of the source's colour.
template <float HSL::*... parts>
ImgPixel replacing(const ImgPixel& b, const ImgPixel& s)
{
    const HSL source = rgbToHSL(s);
    HSL colour = rgbToHSL(b);
    ((colour.*parts = source.*parts), ...);

    const std::array<float, 3> mixed = hslToRGB(colour);
    // The mix needs all three components at once, so this goes to `compose` directly. With as =
    // 0.5 over an opaque backdrop the result lies halfway between the backdrop and `mixed`.
    return compose(b, s, [&](std::size_t i, float as, float ab) {
        return as * mixed[i] + ab * b.rgba[i] - as * ab * b.rgba[i];
    });
}

// The normal mode must stay in the first row, which `findPSDBlendFunction` falls back on. Short
// keys are padded with spaces to four characters.
constexpr struct {
    PSDBlendFunction function;
    std::uint32_t key;
} psdBlendModeTable[] = {
    {separable<normal>, kPSDNormalKey},
    {separable<darken>, fourCC("dark")},
    {separable<multiply>, fourCC("mul ")},
    {separable<colorBurn>, fourCC("idiv")},
    {separable<linearBurn>, fourCC("lbrn")},
    {darkerColor, fourCC("dkCl")},
    {separable<lighten>, fourCC("lite")},
    {separable<screen>, fourCC("scrn")},
    {separable<colorDodge>, fourCC("div ")},
    {separable<linearDodge>, fourCC("lddg")},
    {lighterColor, fourCC("lgCl")},
    {separable<overlay>, fourCC("over")},
    {separable<softLight>, fourCC("sLit")},
    {separable<hardLight>, fourCC("hLit")},
    {separable<vividLight>, fourCC("vLit")},
    {separable<linearLight>, fourCC("lLit")},
    {separable<pinLight>, fourCC("pLit")},
    {separable<hardMix>, fourCC("hMix")},
    {separable<difference>, fourCC("diff")},
    {separable<exclusion>, fourCC("smud")},
    {replacing<&HSL::hue>, fourCC("hue ")},
    {replacing<&HSL::saturation>, fourCC("sat ")},
    {replacing<&HSL::hue, &HSL::saturation>, fourCC("colr")},
    {replacing<&HSL::lightness>, fourCC("lum ")},
};

} // namespace

PSDBlendFunction findPSDBlendFunction(std::uint32_t key)
{
    for (const auto& mode : psdBlendModeTable) {
        if (mode.key == key)
            return mode.function;
    }
    // `kPSDDissolveKey` and `kPSDPassThroughKey` have no row and end up here, so the result is
    // never null.
    return psdBlendModeTable[0].function;
}
