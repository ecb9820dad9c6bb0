// The data types, ids and flags of render channels. Their values reach files and the host.
#pragma once

#include <cstdint>

namespace TUtils {

/// What one pixel of a channel holds. A value from a file or the host may be none of these.
enum class DataType : std::int32_t {
    None = 0,
    Float = 1,
    Color = 2,
    Vector2 = 3,
    Int = 4, ///< A 32-bit object or render id.
    Vector = 5,
    Rgba = 6,
};

/// Bytes of one pixel; 0 for `None` and for unknown types.
constexpr int getDataTypeSize(DataType type)
{
    switch (type) {
    case DataType::Float:
    case DataType::Int:
        return 4;
    case DataType::Vector2:
        return 8;
    case DataType::Color:
    case DataType::Vector:
        return 12;
    case DataType::Rgba:
        return 16;
    default:
        return 0;
    }
}

/// Whether a pixel of this type can be read and written as a `Color`.
constexpr bool isThreeFloats(DataType type)
{
    return type == DataType::Color || type == DataType::Vector;
}

// A channel's alias is the host's id for it. These have a meaning in the frame buffer.
constexpr int kAliasNone = -1;
constexpr int kAliasAlphaLike = 2; ///< The host's; shown like the alpha channel.
constexpr int kAliasDenoiserElement = 101;
constexpr int kAliasAlpha = 125;    ///< A colour channel whose average is the coverage.
constexpr int kAliasRgb = 126;      ///< The main image.
constexpr int kAliasHostName = 134; ///< Stamped with the machine that rendered each bucket.
constexpr int kAliasDenoiserResult = 144;
constexpr int kAliasEffectsResult = 153; ///< Hidden while the post effects' result is stale.
constexpr int kAliasLight = 163;         ///< The light of one group, which the Sorvel layer mixes.
constexpr int kAliasSorvel = 178;        ///< Its presence switches the Sorvel layer on.
constexpr int kAliasUser = 1000;         ///< Any channel without an id of its own.

constexpr const char* kRgbChannelName = "RGB color";
constexpr const char* kAlphaChannelName = "Alpha";

// Channel flags. Bits that are not named here are the host's, and are carried unchanged.
constexpr int kChannelNoSampleSlot = 0x1; ///< Has no value in a fragment's data record.
constexpr int kChannelNoBuffer = 0x2;     ///< Keeps no pixels.
constexpr int kChannelColorMappingOff = 0x4;
constexpr int kChannelColorMappingOn = 0x8;
constexpr int kChannelNotColorCorrected = 0x10;
constexpr int kChannelBufferNotOwned = 0x80; ///< Is never allocated; a buffer is attached to it.
constexpr int kChannelHidden = 0x100;
constexpr int kChannelNotSaved = 0x200;         ///< Is not written to image files.
constexpr int kChannelCustomStorage = 0x8000;   ///< Stores through `ChannelStorageInterface`.
constexpr int kChannelOptionalBuffer = 0x10000; ///< See `kRegionSkipOptionalBuffers`.

} // namespace TUtils
