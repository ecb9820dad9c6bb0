// A few spheres on a floor under three coloured lights, and the ray tracer that looks at them.
#pragma once

#include "image/color.h"

#include <array>
#include <cstdint>

namespace host {

using TUtils::Color;
using TUtils::Vector;

constexpr int kLightCount = 3;
constexpr std::array<const char*, kLightCount> kLightNames = {"Key", "Fill", "Rim"};

/// The modes of the frame buffer's debug shading, in its numbering.
enum class Shading { Beauty = -1, Isolate, Lighting, Occlusion, Wireframe, Normals, Uvs };

/// What the camera sees in one pixel.
struct Sample {
    std::array<Color, kLightCount> lights{}; ///< They sum to the image.
    Color diffuse{};
    float alpha = 0;

    // Of one ray through the pixel, since a mean of these would describe no surface.
    float depth = 0;
    std::int32_t objectId = 0; ///< 0 where there is nothing.
    Vector normal{};
    TUtils::Vector2 uv{};

    Color color() const { return lights[0] + lights[1] + lights[2]; }
};

/// A value: a render takes its own copy. Equal scenes give equal pixels.
struct Scene {
    int width = 0;
    int height = 0;

    /// Counts the renders. It moves the camera and a sphere, so that there is something to compare.
    int take = 0;

    std::array<Color, kLightCount> lightMultipliers{Color(1), Color(1), Color(1)};
    Shading shading = Shading::Beauty;
    int selectedObject = 2;

    /// The mean of `count` rays through a pixel. Another `pass` gives other rays.
    Sample trace(int x, int y, int pass, int count) const;
};

} // namespace host
