// The camera, render-region and scene records that travel with an image.
#pragma once

#include "foundation/text/char_string.h"
#include "image/color_spaces.h"

#include <array>
#include <cstdint>
#include <optional>

/// The camera that rendered an image. Raw image files hold it exactly as it lies in memory.
struct RICameraInfo {
    std::array<float, 16> transform{}; ///< A 4 x 4 matrix, row by row.
    std::int32_t projection = 0;
    float aperture = 0.0f;
    float fov = 0.0f;
    float targetDistance = 0.0f;
    float nearRange = 0.0f;
    float farRange = 0.0f;
    float nearClip = 0.0f;
    float farClip = 0.0f;
    float focalLength = 0.0f;
    float fNumber = 0.0f;

    bool operator==(const RICameraInfo&) const = default;
};
static_assert(sizeof(RICameraInfo) == 104);

/// The rendered part of an image, in pixels. Raw image files hold it exactly as it lies in memory.
struct RIRenderRegion {
    static constexpr std::int32_t kWholeImage = -1; ///< No region; the rectangle means nothing.
    static constexpr std::int32_t kRegion = 0;

    std::int32_t mode = kWholeImage;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const RIRenderRegion&) const = default;
};
static_assert(sizeof(RIRenderRegion) == 20);

/// Where an image came from and how long it took.
struct RISceneInfo {
    /// Bits 1 and 2 of `flags` hold the image's colour-space index (0 to 2).
    static constexpr std::int32_t kHasColorSpace = 0x1;

    std::int32_t renderTime = 0; ///< Milliseconds.
    std::int32_t flags = 0;
    TUtils::CharString name; ///< The scene file; null when there is none.

    /// The `flags` that carry a colour-space index.
    static constexpr std::int32_t flagsForColorSpace(int index)
    {
        return kHasColorSpace | (index << 1);
    }

    /// The colour-space index that `flags` carry: none without `kHasColorSpace`, and 0 where the
    /// index is not known.
    constexpr std::optional<int> getColorSpace() const
    {
        constexpr int kLastColorSpace = 2;
        if (!(flags & kHasColorSpace))
            return std::nullopt;
        return flags >= 0 && flags <= flagsForColorSpace(kLastColorSpace) ? flags >> 1 : 0;
    }

    /// This record with the flags of the colour space of that index, which a file's pixels are in,
    /// so that they show as they did when it is read back. For raw and an index that is not known
    /// it is as it stands, with whatever the host put in its flags.
    RISceneInfo withColorSpace(int index) const
    {
        RISceneInfo described = *this;
        if (index > TUtils::kColorSpaceRaw && index < TUtils::kColorSpaceCount)
            described.flags = flagsForColorSpace(index);
        return described;
    }
};
