/*
 * Combines runs of RGB triples in place, with one compiled loop for each blend formula. A formula
 * works either on single components or on whole pixels turned to HSV, and is a template argument
 * of the matching loop. Each loop exists in an opaque and a mixing form, and the table pairs the
 * two under the mode's number. The mode and opacity are thus examined once per call, before the
 * first pixel.
 */
#include "kelm2/layers/color/blend_mode.h"

#include "platform/simd.h"

#include <cmath>
#include <cstddef>
#include <iterator>

namespace kelm {
namespace {

// In the per-channel formulas `d` is a component of the base and `s` the same one of the layer.
// They are written as selections, so that they vectorise and treat NaN alike at every width.

float atLeastZero(float value)
{
    // NaN fails the comparison and passes through, here and in the upper limit below.
    return value < 0.0f ? 0.0f : value;
}

float atMostOne(float value)
{
    return value > 1.0f ? 1.0f : value;
}

/// True for NaN as well.
bool equalsOrUnordered(float a, float b)
{
    return !(a < b) & !(a > b);
}

// The caller picks the half: overlay by the base, hard light by the layer. The halves meet at 0.5,
// so there is no jump. For overlay with s = 0.5, d = 0.25 gives 2 * 0.5 * 0.25 = 0.25, and d =
// 0.75 gives 1 - 2 * 0.5 * 0.25 = 0.75.
float multiplyOrScreen(float d, float s, bool screen)
{
    const float result = screen ? 1.0f - 2.0f * (1.0f - s) * (1.0f - d) : 2.0f * s * d;
    return atMostOne(atLeastZero(result));
}

constexpr auto normal = [](float, float s) { return s; };
constexpr auto average = [](float d, float s) { return (d + s) * 0.5f; };
constexpr auto add = [](float d, float s) { return d + s; };
constexpr auto subtract = [](float d, float s) { return d - s; };
constexpr auto darken = [](float d, float s) { return s < d ? s : d; };
constexpr auto multiply = [](float d, float s) { return d * s; };
constexpr auto linearBurn = [](float d, float s) { return atLeastZero(d + s - 1.0f); };
constexpr auto lighten = [](float d, float s) { return s > d ? s : d; };
constexpr auto screen = [](float d, float s) { return d + s - d * s; };
constexpr auto linearDodge = [](float d, float s) { return atMostOne(d + s); };
constexpr auto spotlight = [](float d, float s) { return atMostOne(2.0f * s * d); };
constexpr auto spotlightBlend = [](float d, float s) { return atMostOne((s + 1.0f) * d); };
constexpr auto overlay = [](float d, float s) { return multiplyOrScreen(d, s, d > 0.5f); };
constexpr auto hardLight = [](float d, float s) { return multiplyOrScreen(d, s, s > 0.5f); };
// A sum of exactly 1 gives 0, and so does NaN.
constexpr auto hardMix = [](float d, float s) { return d + s > 1.0f ? 1.0f : 0.0f; };
constexpr auto difference = [](float d, float s) { return std::fabs(s - d); };
constexpr auto exclusion = [](float d, float s) { return d + s - 2.0f * s * d; };

// The quotient is computed even for s = 0, and the selection then discards the infinity or NaN.
// With d = 0.75 and s = 0.5 the result is 1 - 0.25 / 0.5 = 0.5.
constexpr auto colorBurn = [](float d, float s) {
    const float burnt = atLeastZero(1.0f - (1.0f - d) / s);
    return equalsOrUnordered(s, 0.0f) ? 0.0f : burnt;
};

// Mirrors the burn: here s = 1 is the divisor's zero and is replaced by 1. With d = 0.25 and s =
// 0.5 the result is 0.25 / 0.5 = 0.5.
constexpr auto colorDodge = [](float d, float s) {
    const float dodged = atMostOne(d / (1.0f - s));
    return equalsOrUnordered(s, 1.0f) ? 1.0f : dodged;
};

// Both halves give d itself at s = 0.5. A base of 0.25 rises to its root, 0.5, at s = 1 and falls
// to its square, 0.0625, at s = 0. The root's operand is raised to zero first, since a negative
// base would give NaN.
constexpr auto softLight = [](float d, float s) {
    const float lighter = (std::sqrt(atLeastZero(d)) - d) * (s + s - 1.0f) + d;
    const float darker = ((1.0f - d) * (s + s) + d) * d;
    return atMostOne(atLeastZero(s > 0.5f ? lighter : darker));
};

// A light layer can only raise the base and a dark one only lower it: over d = 0.5, s = 0.75 and s
// = 0.25 both win, while over d = 0.9, s = 0.75 loses. At s = 0.5 the base stays.
constexpr auto pinLight = [](float d, float s) {
    const bool layerWins = ((s > 0.5f) & (s > d)) | ((s < 0.5f) & (s < d));
    return layerWins ? s : d;
};

struct Rgb {
    float r, g, b;
};

struct Hsv {
    float hue; ///< In degrees.
    float saturation;
    float value;
};

// The largest component chooses the sector of the hue circle, and the difference of the other two
// places the hue within it. For (0.2, 0.4, 0.1) green leads: (-0.1 / 0.3 + 2) * 60 gives a hue of
// 100, with saturation 0.3 / 0.4 = 0.75 and value 0.4.
inline Hsv toHsv(const float* pixel)
{
    const float r = pixel[0];
    const float g = pixel[1];
    const float b = pixel[2];
    const float value = lighten(lighten(r, g), b);
    const float range = value - darken(darken(r, g), b);

    // On a tie red goes before green and green before blue; both selections must test in the same
    // order.
    const float opposed = r == value ? g - b : g == value ? b - r : r - g;
    const float sector = r == value ? 0.0f : g == value ? 2.0f : 4.0f;
    const float angle = (opposed / range + sector) * 60.0f;
    const float hue = angle >= 0.0f ? angle : angle + 360.0f;

    // A grey pixel has made the angle 0 / 0, so its hue is set to 0. The value is tested too
    // because a pixel with negative components can have a range while its largest component is 0.
    const bool hasColor = range > 0.0f;
    return {hasColor ? hue : 0.0f, (hasColor & (value != 0.0f)) ? range / value : 0.0f, value};
}

// Undoes toHsv. Hue 100, saturation 0.75 and value 0.4 fall in sector 1 with fraction 2/3, so p =
// 0.1, q = 0.2 and t = 0.3, and the sector's choice (q, v, p) is (0.2, 0.4, 0.1) again.
inline Rgb toRgb(Hsv hsv)
{
    const float position = hsv.hue * 0.016666668f;
    const float sector = std::floor(position);
    const float fraction = position - sector;

    const float v = hsv.value;
    const float p = (1.0f - hsv.saturation) * v;
    const float q = (1.0f - fraction * hsv.saturation) * v;
    const float t = (1.0f - (1.0f - fraction) * hsv.saturation) * v;

    // Sectors other than 1 to 5 take `in0`. That suits a hue rounded up to 360, whose sector 6 has
    // to look like sector 0.
    const auto bySector = [&](float in0, float in1, float in2, float in3, float in4, float in5) {
        float chosen = in0;
        chosen = sector == 1.0f ? in1 : chosen;
        chosen = sector == 2.0f ? in2 : chosen;
        chosen = sector == 3.0f ? in3 : chosen;
        chosen = sector == 4.0f ? in4 : chosen;
        chosen = sector == 5.0f ? in5 : chosen;
        return hsv.saturation == 0.0f ? v : chosen;
    };
    return {bySector(v, q, p, p, t, v), bySector(t, v, v, q, p, p), bySector(p, p, t, v, v, q)};
}

// A grey layer arrives with hue 0, so this mode turns a coloured base red, while `color` also
// takes the layer's zero saturation and makes the base grey.
constexpr auto hue = [](Hsv d, Hsv s) { return Hsv{s.hue, d.saturation, d.value}; };
constexpr auto saturation = [](Hsv d, Hsv s) { return Hsv{d.hue, s.saturation, d.value}; };
constexpr auto color = [](Hsv d, Hsv s) { return Hsv{s.hue, s.saturation, d.value}; };
constexpr auto value = [](Hsv d, Hsv s) { return Hsv{d.hue, d.saturation, s.value}; };

// The unmixed form leaves the base out altogether, because an infinite base times a zero weight
// would give NaN.
template <bool kMix>
float withOpacity(float blended, float base, float opacity)
{
    return kMix ? blended * opacity + base * (1.0f - opacity) : blended;
}

template <const auto& kFormula, bool kMix>
KELM_WIDE_KERNEL void blendComponents(float* __restrict base, const float* __restrict layer,
                                      std::size_t count, float opacity)
{
    for (std::size_t i = 0; i < 3 * count; ++i)
        base[i] = withOpacity<kMix>(kFormula(base[i], layer[i]), base[i], opacity);
}

// The blended pixel is complete before the first component is written, as each result depends on
// all three components of the base.
template <const auto& kFormula, bool kMix>
KELM_WIDE_KERNEL void blendInHsv(float* __restrict base, const float* __restrict layer,
                                 std::size_t count, float opacity)
{
    for (std::size_t i = 0; i < 3 * count; i += 3) {
        const Rgb blended = toRgb(kFormula(toHsv(base + i), toHsv(layer + i)));
        base[i] = withOpacity<kMix>(blended.r, base[i], opacity);
        base[i + 1] = withOpacity<kMix>(blended.g, base[i + 1], opacity);
        base[i + 2] = withOpacity<kMix>(blended.b, base[i + 2], opacity);
    }
}

// Both loops share one signature, so the caller can choose freely; the opaque one ignores its
// opacity.
struct BlendLoops {
    using Loop = void (*)(float* base, const float* layer, std::size_t count, float opacity);

    Loop opaque;
    Loop mixing;
};

template <const auto& kFormula>
constexpr BlendLoops kPerChannel{blendComponents<kFormula, false>, blendComponents<kFormula, true>};

template <const auto& kFormula>
constexpr BlendLoops kInHsv{blendInHsv<kFormula, false>, blendInHsv<kFormula, true>};

/// Indexed by `BlendMode`.
constexpr BlendLoops kLoops[] = {
    kPerChannel<normal>,     kPerChannel<average>,
    kPerChannel<add>,        kPerChannel<subtract>,
    kPerChannel<darken>,     kPerChannel<multiply>,
    kPerChannel<colorBurn>,  kPerChannel<linearBurn>,
    kPerChannel<lighten>,    kPerChannel<screen>,
    kPerChannel<colorDodge>, kPerChannel<linearDodge>,
    kPerChannel<spotlight>,  kPerChannel<spotlightBlend>,
    kPerChannel<overlay>,    kPerChannel<softLight>,
    kPerChannel<hardLight>,  kPerChannel<pinLight>,
    kPerChannel<hardMix>,    kPerChannel<difference>,
    kPerChannel<exclusion>,  kInHsv<hue>,
    kInHsv<saturation>,      kInHsv<color>,
    kInHsv<value>,
};
// This checks the number of rows but not their order, which has to follow the enumerators by hand.
static_assert(std::size(kLoops) == kBlendModeCount, "kLoops needs one row for each BlendMode");

} // namespace

void blendLayerPixels(float* base, const float* layer, int count, BlendMode mode, float opacity)
{
    // A negative mode becomes a huge index, so the one upper bound rejects it too.
    const auto index = static_cast<std::size_t>(mode);
    if (count <= 0 || index >= std::size(kLoops))
        return;

    const auto loop = opacity >= kFullOpacity ? kLoops[index].opaque : kLoops[index].mixing;
    loop(base, layer, static_cast<std::size_t>(count), opacity);
}

} // namespace kelm
