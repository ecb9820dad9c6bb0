// What a PSD file holds, apart from its pixels, and where those lie.
#pragma once

#include "imagelib/decoding/img_byte_source.h"
#include "imagelib/psd/psd_header.h"

#include <array>
#include <string>
#include <vector>

/// Code points. The file's UTF-16 units each count as one, so surrogates stay apart.
using PSDName = std::u32string;

/// 256 red values, then the green ones, then the blue ones.
using PSDPalette = std::array<std::uint8_t, 768>;

/// A value from the file may be none of these.
enum class PSDCompression { Raw = 0, PackBits = 1, Zip = 2, PredictedZip = 3 };

struct PSDChannel {
    // Colour channels count from 0.
    static constexpr int kTransparency = -1;
    static constexpr int kMask = -2;

    int id = 0;
    PSDCompression compression = PSDCompression::Raw;
    std::int64_t offset = 0;
    std::int64_t length = 0;

    /// Where the byte counts of PackBits rows lie. In a layer they are the start of the data.
    std::int64_t rowTableOffset = 0;
};

struct PSDLayerMask {
    TUtils::RegionRect rect;
    std::uint8_t defaultColour = 0; ///< Outside `rect`.
    bool disabled = false;
    bool invert = false;
};

enum class PSDSection { Layer, Group, GroupEnd };

struct PSDLayerRecord {
    std::vector<PSDChannel> channels;
    TUtils::RegionRect rect;
    std::uint32_t blendKey = 0;
    std::uint8_t opacity = 255; ///< With the fill opacity multiplied in.
    bool visible = true;
    bool clipping = false; ///< Shows only where the layer below does.
    PSDName name;
    int layerId = 0;
    PSDSection section = PSDSection::Layer;
    std::optional<PSDLayerMask> mask;
};

struct PSDFile {
    /// Reads the structure, and skips the layers unless they are wanted. Borrows `source`. Throws
    /// an `ImgErrorCode`.
    PSDFile(ImgByteSource& source, const PSDHeader& header, bool wantsLayers);

    ImgByteSource& source;
    PSDHeader header;
    std::optional<PSDPalette> palette;
    std::vector<PSDName> alphaNames;    ///< Of the merged channels that follow the colour.
    std::vector<PSDLayerRecord> layers; ///< From the bottom up; a group follows its members.
    std::vector<PSDChannel> merged;
};

constexpr std::uint32_t kPSDSignature = fourCC("8BIM");

/// Reads a 32-bit length and answers where that many bytes end. Throws `BadFormat` when that is
/// beyond the file.
std::int64_t readPSDBlockEnd(ImgByteSource& source);

/// Reads a 32-bit count and as many UTF-16 units. Throws `overrun` when they pass `end`.
PSDName readPSDName(ImgByteSource& source, std::int64_t end, TUtils::ImgErrorCode overrun);
