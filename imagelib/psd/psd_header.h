// The fixed header of a PSD file.
#pragma once

#include "image/region_rect.h"

#include <cstdint>
#include <optional>
#include <span>

enum class PSDColorMode {
    Bitmap = 0,
    Grayscale = 1,
    Indexed = 2,
    RGB = 3,
    CMYK = 4,
    Multichannel = 7,
    Duotone = 8,
    Lab = 9,
};

struct PSDHeader {
    static constexpr int kSize = 26;

    int channels;
    int height;
    int width;
    int depth;
    PSDColorMode mode;

    TUtils::RegionRect rect() const { return {0, 0, width, height}; }

    /// How many channels make a colour. They come before any others.
    int baseChannels() const;
};

/// Nothing unless `bytes` begin with a valid header of version 1.
std::optional<PSDHeader> parsePSDHeader(std::span<const std::uint8_t> bytes);
