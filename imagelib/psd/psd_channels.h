// Decodes the channels of a PSD file to 8 bits.
#pragma once

#include "imagelib/decoding/scratch.h"
#include "imagelib/psd/psd_file.h"

/// One byte for each pixel of a rectangle, row after row.
using PSDPlane = Scratch<std::uint8_t>;

/// Throws `ReadFailed` for a large rectangle that the file is too short to fill.
void checkPSDArea(const PSDFile& psd, const TUtils::RegionRect& rect);

/// What cannot be decoded stays zero. 16-bit samples keep their high byte, floats are clamped, and
/// a set bit of a bitmap is black.
PSDPlane loadPSDChannelData(const PSDFile& psd, const PSDChannel& channel,
                            const TUtils::RegionRect& rect);
