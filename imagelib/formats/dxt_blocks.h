// Decodes the 4 × 4 pixel blocks of the DXT formats.
#pragma once

#include "imagelib/img_buffer.h"

#include <array>

constexpr int kDXTBlockSide = 4;

/// Row after row.
using DXTBlock = std::array<ImgPixel, kDXTBlockSide * kDXTBlockSide>;

enum class DXTAlpha {
    OneBit,       ///< DXT1
    Explicit,     ///< DXT2 and DXT3
    Interpolated, ///< DXT4 and DXT5
};

struct DXTFormat {
    DXTAlpha alpha;
    bool premultiplied;

    int blockBytes() const { return alpha == DXTAlpha::OneBit ? 8 : 16; }
};

/// The colours come back without alpha multiplied in.
DXTBlock decodeDXTBlock(const std::uint8_t* bytes, DXTFormat format);
