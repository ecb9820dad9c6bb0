// How a layer's result is combined with the image below it.
#pragma once

namespace kelm {

/// The values of a layer's "blend_mode" property; they reach layer files.
enum class BlendMode : int {
    Normal = 0,
    Average = 1,
    Add = 2,
    Subtract = 3,
    Darken = 4,
    Multiply = 5,
    ColorBurn = 6,
    LinearBurn = 7,
    Lighten = 8,
    Screen = 9,
    ColorDodge = 10,
    LinearDodge = 11,
    Spotlight = 12,
    SpotlightBlend = 13,
    Overlay = 14,
    SoftLight = 15,
    HardLight = 16,
    PinLight = 17,
    HardMix = 18,
    Difference = 19,
    Exclusion = 20,
    Hue = 21,
    Saturation = 22,
    Color = 23,
    Value = 24,

    /// Not a mode: the number of them. A new mode goes just before it, and every table of modes
    /// grows a row.
    Count
};

inline constexpr int kBlendModeCount = static_cast<int>(BlendMode::Count);

/// From this opacity on, nothing of the base is mixed back in.
inline constexpr float kFullOpacity = 0.99999f;

/// Blends `count` RGB triples of `layer` onto `base`; the two must not overlap. Nothing is clamped
/// unless the mode itself does so, and a value that names no mode leaves `base` alone.
void blendLayerPixels(float* base, const float* layer, int count, BlendMode mode, float opacity);

} // namespace kelm
