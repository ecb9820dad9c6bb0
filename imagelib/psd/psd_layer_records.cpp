/*
 * Reads the layer records and finds the data of their channels, without decoding it. In a layer
 * block all the records come first and the channel data follows in the same order, so a second
 * pass over the records works out the offsets. Layers come from the block at the start of the
 * section or from a tagged block behind it, and a later block that is not empty replaces the
 * earlier result. Nested blocks are left by seeking to their computed ends, which lets unknown
 * keys pass.
 */
#include "imagelib/psd/psd_layer_records.h"

#include "imagelib/decoding/loader_support.h"

#include <algorithm>
#include <cstdlib>

using TUtils::ImgErrorCode;

namespace {

/// A signature, a key and a length.
constexpr int kBlockHeaderSize = 12;

// The fixed fields of a record without channels: rectangle 16, channel count 2, signature and
// blend key 8, four single bytes, and the length of the extra data 4.
constexpr int kLeastRecordSize = 34;
constexpr int kChannelEntrySize = 6;

constexpr int kLayerHidden = 0x2;
constexpr int kMaskDisabled = 0x2;
constexpr int kMaskInverted = 0x4;

/// Where a block that started at the current position ends with its padding.
std::int64_t paddedEnd(const ImgByteSource& source, std::int64_t end, int multiple)
{
    // Padding is counted from the block's start, not from the file's: 13 bytes with a multiple of
    // 4 end after 16.
    return source.tell() + divideRoundingUp(end - source.tell(), multiple) * multiple;
}

// Called before a vector is sized by a count from the file, so that the count is backed by real
// bytes.
void requireCount(const ImgByteSource& source, int count, int bytesEach)
{
    if (count * bytesEach > source.remaining())
        throw ImgErrorCode::BadFormat;
}

TUtils::RegionRect readRect(ImgByteSource& source)
{
    const std::uint8_t* bytes = source.take(16);
    const auto edge = [&](int index) { return loadBigEndian<std::int32_t>(bytes + 4 * index); };

    // The file stores top, left, bottom, right, while the rectangle takes the left edge first.
    const TUtils::RegionRect rect(edge(1), edge(0), edge(3), edge(2));
    if (!rect.isValid())
        throw ImgErrorCode::BadFormat;
    return rect;
}

std::uint32_t readBlendKey(ImgByteSource& source)
{
    if (source.readBigEndian<std::uint32_t>() != kPSDSignature)
        throw ImgErrorCode::BadFormat;
    return source.readBigEndian<std::uint32_t>();
}

std::optional<PSDLayerMask> readMask(ImgByteSource& source)
{
    const std::int64_t end = readPSDBlockEnd(source);
    const std::int64_t size = end - source.tell();

    std::optional<PSDLayerMask> mask;
    // Any other size, 0 among them, means no mask.
    if (size == 20 || size == 36) {
        // The braces evaluate in order, so the rectangle is read before the colour byte that
        // follows it.
        mask = {.rect = readRect(source), .defaultColour = source.readByte()};
        if (mask->defaultColour == 0 || mask->defaultColour == 255) {
            const int flags = source.readByte();
            mask->disabled = (flags & kMaskDisabled) != 0;
            mask->invert = (flags & kMaskInverted) != 0;
        }
    }
    source.seek(end);
    return mask;
}

// Other types, such as 0, leave the record an ordinary layer.
void readSectionDivider(ImgByteSource& source, std::int64_t end, PSDLayerRecord& layer)
{
    enum { OpenFolder = 1, ClosedFolder = 2, EndMarker = 3 };

    const auto type = source.readBigEndian<std::uint32_t>();
    if (type == OpenFolder || type == ClosedFolder)
        layer.section = PSDSection::Group;
    else if (type == EndMarker)
        layer.section = PSDSection::GroupEnd;

    // A block of 12 bytes has a signature and a key behind its type. That key replaces the one
    // from the record, so it must be read later than the record's own.
    if (end - source.tell() >= 8)
        layer.blendKey = readBlendKey(source);
}

/// The key of the next tagged block before `end`; nothing when the list is over.
std::optional<std::uint32_t> readBlockKey(ImgByteSource& source, std::int64_t end)
{
    // On success the source stands at the block's length, which the caller must read next. A
    // foreign signature ends the list with 4 bytes consumed, so callers seek to a known end
    // afterwards.
    if (end - source.tell() <= kBlockHeaderSize ||
        source.readBigEndian<std::uint32_t>() != kPSDSignature)
        return std::nullopt;
    return source.readBigEndian<std::uint32_t>();
}

void readAdditionalInfo(ImgByteSource& source, std::int64_t extraEnd, PSDLayerRecord& layer)
{
    while (const auto key = readBlockKey(source, extraEnd)) {
        const std::int64_t end = readPSDBlockEnd(source);
        switch (*key) {
        case fourCC("luni"):
            layer.name = readPSDName(source, source.size(), ImgErrorCode::BadFormat);
            break;
        case fourCC("lyid"):
            layer.layerId = source.readBigEndian<std::uint16_t>();
            break;
        case fourCC("iOpa"):
            // The opacity from the record has to be in place by now. 128 with a fill of 128 gives
            // 16384 / 255 = 64.
            layer.opacity = static_cast<std::uint8_t>(layer.opacity * source.readByte() / 255);
            break;
        case fourCC("lsct"):
            readSectionDivider(source, end, layer);
            break;
        default:
            break;
        }
        source.seek(end);
    }
}

/// The lengths of its channels still count their compression words.
PSDLayerRecord readLayerRecord(ImgByteSource& source)
{
    PSDLayerRecord layer;
    layer.rect = readRect(source);

    const auto channelCount = source.readBigEndian<std::uint16_t>();
    requireCount(source, channelCount, kChannelEntrySize);
    layer.channels.resize(channelCount);
    for (PSDChannel& channel : layer.channels) {
        channel.id = source.readBigEndian<std::int16_t>();
        channel.length = source.readBigEndian<std::uint32_t>();
    }

    layer.blendKey = readBlendKey(source);
    const std::uint8_t* fields = source.take(4);
    layer.opacity = fields[0];
    layer.clipping = fields[1] != 0;
    layer.visible = (fields[2] & kLayerHidden) == 0;

    const std::int64_t extraEnd = readPSDBlockEnd(source);
    layer.mask = readMask(source);
    source.seek(readPSDBlockEnd(source)); // The blending ranges.
    // A name of 5 bytes skips 7, or 8 with its length byte. It is not kept, so a layer without a
    // "luni" block has an empty name.
    source.skip(source.readByte() | 3);   // The name in bytes, padded to 4 with its length byte.
    readAdditionalInfo(source, extraEnd, layer);
    // The list of tagged blocks can stop short of the end, and the next record starts here.
    source.seek(extraEnd);
    return layer;
}

void locateChannelData(ImgByteSource& source, PSDChannel& channel)
{
    if (channel.length > source.remaining())
        throw ImgErrorCode::BadFormat;

    const std::int64_t end = source.tell() + channel.length;
    // A channel too short for a compression word stays `Raw`. Otherwise the word is taken off: 102
    // bytes at 1000 become 100 bytes at 1002.
    if (channel.length >= 2)
        channel.compression = PSDCompression{source.readBigEndian<std::uint16_t>()};
    channel.offset = source.tell();
    channel.rowTableOffset = channel.offset;
    channel.length = end - channel.offset;
    source.seek(end);
}

/// Replaces `layers`, unless the block is empty.
void readPSDLayerInfo(ImgByteSource& source, std::vector<PSDLayerRecord>& layers)
{
    const std::int64_t end = readPSDBlockEnd(source);
    if (end == source.tell())
        return;
    // Must be worked out before the count is read, as it measures from the current position.
    const std::int64_t next = paddedEnd(source, end, 4);

    // The count can be negative, and only its size matters here.
    const int count = std::abs(source.readBigEndian<std::int16_t>());
    requireCount(source, count, kLeastRecordSize);
    layers.resize(static_cast<std::size_t>(count));
    for (PSDLayerRecord& layer : layers)
        layer = readLayerRecord(source);

    // Cannot be merged with the loop above, because the first channel's data lies behind the last
    // record.
    for (PSDLayerRecord& layer : layers) {
        for (PSDChannel& channel : layer.channels)
            locateChannelData(source, channel);
    }
    // Channel data may run past the block's stated end, and the position is then not moved back
    // into it.
    source.seek(std::max(next, source.tell()));
}

// Blocks not listed here are padded to an even length.
int paddingOf(std::uint32_t key)
{
    constexpr std::uint32_t kPaddedToFour[] = {fourCC("LMsk"), fourCC("Layr"), fourCC("Mt16"),
                                               fourCC("Mtrn"), fourCC("Alph")};
    return std::ranges::count(kPaddedToFour, key) > 0 ? 4 : 2;
}

} // namespace

std::vector<PSDLayerRecord> readPSDLayerAndMaskInfo(ImgByteSource& source, std::int64_t sectionEnd)
{
    std::vector<PSDLayerRecord> layers;
    if (source.tell() < sectionEnd)
        readPSDLayerInfo(source, layers);
    if (sectionEnd - source.tell() >= 4)
        source.skip(source.readBigEndian<std::uint32_t>()); // The global mask.

    while (const auto key = readBlockKey(source, sectionEnd)) {
        if (key == fourCC("Lr16") || key == fourCC("Lr32")) {
            // The source stands at the block's length, which `readPSDLayerInfo` reads itself,
            // along with stepping over the padding to 4.
            readPSDLayerInfo(source, layers);
        } else {
            const std::int64_t end = readPSDBlockEnd(source);
            source.seek(paddedEnd(source, end, paddingOf(*key)));
        }
    }
    return layers;
}
