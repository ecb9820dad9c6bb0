// The bytes of a raw image file (".tnimg"): a header, then tags that each state their own length.
#pragma once

#include "image/channels/channel_types.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

class RIFileCallback;

static_assert(std::endian::native == std::endian::little,
              "The records are stored as they are held");

#pragma pack(push, 4)
/// The first 32 bytes of the file. Readers check the magic only.
struct RIFileHeader {
    static constexpr std::array<char, 4> kMagic{'P', 'M', 'T', 'N'};
    static constexpr std::int32_t kCompressed = 0x1; ///< Channel data are zlib streams.

    std::array<char, 4> magic = kMagic;
    std::int32_t majorVersion = 1;
    std::int32_t minorVersion = 3;
    std::int64_t infoTagsOffset = 0; ///< Where the index starts; 0 until the file is closed.
    std::int32_t flags = kCompressed;
    std::array<std::uint8_t, 8> reserved{};

    bool isCompressed() const { return (flags & kCompressed) != 0; }
};
#pragma pack(pop)
static_assert(sizeof(RIFileHeader) == 32 && offsetof(RIFileHeader, infoTagsOffset) == 12);

/// What a tag holds. Files may carry other values, which readers skip.
enum class RITag : std::int32_t {
    kResolution = 256, ///< p0 width, p1 height, p2 the bits of the pixel aspect (0 means 1.0).
    kTileInfo = 257,   ///< p0 tile width, p1 tile height, p2 whether bucket sizes vary.
    kChannel3Float = 258,
    kChannel2Float = 259,
    kChannelFloat = 260,
    kChannelInt = 261,
    kChannelList = 262, ///< p0 count, p1 entry size, p2 whether `kLongChannelNames` follows.
    kInfoTags = 263,    ///< The index; p0 entry count.
    kCamera = 264,
    kRenderRegion = 265,
    kPreview = 266,   ///< p0 width, p1 height; 8-bit RGB.
    kSceneInfo = 267, ///< p0 scene flags; the render time, then the scene name.
    kStamp = 268,     ///< p0 byte count, as for all the opaque streams.
    kNote = 269,
    kChannel4Float = 270,
    kStampText = 271,
    kOverlayTexts = 272,
    kTovanSettings = 273,
    kColorCorrections = 274,
    kTovanInfo = 275, ///< Pairs of zero-terminated texts.
    kTovanRTSettings = 276,
    kResumingData = 277, ///< p0 byte count, p1 always 1.
    kFrameNumber = 278,  ///< p0 frame number.
    kExtraAttributes = 279,
    kChannelUncorrected = 280, ///< The pixels as rendered, after a colour-corrected copy.
    kLongChannelNames = 281,   ///< p0 count; a length byte and the name for each channel.
    kColorCorrectionsKELM2 = 282,
};

/// Region-write flag: store the RGB colour channel corrected as well. In a channel tag it marks
/// the corrected copy.
inline constexpr std::int32_t kRIColorCorrected = 0x1;

/// The payload of a note tag: the text, then zeros. Its size is fixed so that it can be replaced
/// in place.
inline constexpr std::size_t kRINoteSize = 1024;
using RINoteField = std::array<char, kRINoteSize>;

/// The start of `text` that a note holds: at most `kRINoteSize` - 1 bytes, and never a part of a
/// UTF-8 character.
std::string_view cutToNote(std::string_view text);

/// Cuts `text` as `cutToNote` does.
RINoteField makeNoteField(std::string_view text);

/// The longest renderer-information key that a file holds.
inline constexpr std::size_t kRIMaxInfoKeyLength = 256;

/// The parameters of a channel-data tag: which block of which channel it holds.
struct RIChannelBlock {
    TUtils::DataType dataType{};
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t flags = 0;
    std::int32_t extra = 0;        ///< Passed from the writer's caller to the reader's visitor.
    std::int32_t channelIndex = 0; ///< The position in the file's channel list.
};

struct RITagHeader {
    using Parameters = std::array<std::int32_t, 8>;

    static constexpr std::uint32_t kSize = 40;

    RITag type{};
    std::uint32_t size = kSize; ///< Of this header and the payload together.
    Parameters p{};

    /// Readers refuse a tag whose size is below `kSize` before they ask this.
    std::uint32_t payloadSize() const { return size - kSize; }

    /// The bytes of one pixel of a channel-data tag; 0 for every other tag.
    int elementSize() const;

    bool isChannelData() const { return elementSize() != 0; }

    RIChannelBlock block() const { return std::bit_cast<RIChannelBlock>(p); }

    /// Chooses between the two copies of a colour-corrected channel: false for the one that
    /// `callback` does not want. A wanted uncorrected copy becomes an ordinary colour tag.
    bool selectColorCopy(RIFileCallback& callback);
};
static_assert(sizeof(RITagHeader) == RITagHeader::kSize);

/// Tags of one key hold the same thing, and every reader keeps the last of them: the blocks of
/// one channel, rectangle and kind, or the resuming data of one version.
using RITagKey = std::array<std::int32_t, 1 + std::tuple_size_v<RITagHeader::Parameters>>;

/// Empty for a tag that no later one replaces.
std::optional<RITagKey> findReplaceableKey(const RITagHeader& tag);

/// One entry of the index.
struct RIInfoTag {
    RITagHeader header;
    std::int64_t offset = 0; ///< Of the tag header in the file.
};
static_assert(sizeof(RIInfoTag) == 48);

/// One entry of the channel list.
struct RIChannelInfo {
    std::int32_t index = 0;
    TUtils::DataType dataType{};
    std::int32_t alias = 0;
    std::int32_t flags = 0;
    std::array<char, 64> name{};
};
static_assert(sizeof(RIChannelInfo) == 80);
