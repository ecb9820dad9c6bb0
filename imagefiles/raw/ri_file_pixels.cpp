// Turns the channels of an image into the tags of a raw image file.
#include "imagefiles/raw/ri_file.h"

#include "foundation/progress_callback.h"
#include "foundation/streams/buf_stream.h"
#include "foundation/streams/variable_buf_stream.h"
#include "foundation/streams/zmem_stream.h"
#include "foundation/threads/pumping.h"
#include "image/region_data.h"
#include "imagefiles/file_channels.h"
#include "imagefiles/stream_io.h"

#include <limits>
#include <optional>

using TUtils::Color;
using TUtils::DataType;
using TUtils::ErrorChain;
using TUtils::makeError;
using TUtils::wrapError;

namespace {

constexpr char kWTChan[] = "RIFile::WTChan";
constexpr char kWTRegion[] = "RIFile::WTRegion";
constexpr char kWriteChannelBuffer[] = "RIFile::writeChannelBuffer";

/// Up to this size a corrected block is finished before any of it is compressed.
constexpr std::int64_t kLargestStagedBlock = 4 << 20;

// Color and Vector share a tag type. A type without one gives nullopt, which planChannelTags turns
// into an error before any of the channel is written.
std::optional<RITag> tagFor(DataType type)
{
    switch (type) {
    case DataType::Float:
        return RITag::kChannelFloat;
    case DataType::Color:
    case DataType::Vector:
        return RITag::kChannel3Float;
    case DataType::Vector2:
        return RITag::kChannel2Float;
    case DataType::Int:
        return RITag::kChannelInt;
    case DataType::Rgba:
        return RITag::kChannel4Float;
    default:
        return std::nullopt;
    }
}

// Widened before multiplying: 50000 by 50000 pixels make 2500000000, too many for a 32-bit int.
std::int64_t pixelCount(const RIChannelBlock& block)
{
    return std::int64_t{block.width} * block.height;
}

// The precondition for reading a block: elements of the expected size, and a run from 0 that
// covers every pixel. Each side is tested for its sign because two negative ones would multiply to
// a plausible count, as -2 by -3 gives 6.
bool holdsBlock(const TUtils::ChunkedBuffer* buffer, const RIChannelBlock& block, DataType type)
{
    return buffer && block.width >= 0 && block.height >= 0 &&
           buffer->getElementSize() == getDataTypeSize(type) &&
           buffer->holdsRun(0, pixelCount(block));
}

} // namespace

// Holds what encodeRegion made until appendRegion copies it into the file. The index is only valid
// with the bytes its offsets point into, so both are emptied together.
struct RIEncodedRegion::Buffers {
    ZMemStreamImpl compressor;
    PVariableBufStream bytes{64 << 10, 2.0f};
    TUtils::Table<RIInfoTag> index; ///< With offsets into `bytes`.

    void clear()
    {
        bytes.Seek(0).ignore();
        index.clear();
    }
};

// Defined here, like the destructor, because unique_ptr needs the complete Buffers type to destroy
// it.
RIEncodedRegion::RIEncodedRegion() : buffers(std::make_unique<Buffers>()) {}
RIEncodedRegion::~RIEncodedRegion() = default;

// Drops the earlier correctors first, so a disabled call, a null pointer or a count of 0 or less
// turns correction off.
ErrorChain RIFile::setColorCorrections(bool enabled, int count, ColCor* const* correctors)
{
    corrections.correctors = {};
    if (enabled && count > 0 && correctors)
        corrections.correctors = {correctors, static_cast<std::size_t>(count)};
    return {};
}

// Asked twice for a channel: planChannelTags decides by it how many tags to write, and
// writeChannelBuffer which pixels to produce. The flags in the block carry the decision from one
// to the other.
bool RIFile::needsColorCorrection(int flags, int alias, DataType type) const
{
    return type == DataType::Color && !corrections.correctors.empty() &&
           (flags & kRIColorCorrected) &&
           (alias == TUtils::kAliasRgb || alias == TUtils::kAliasEffectsResult);
}

// A listed channel marked as not saved still gets a source, with null pixels, so that the numbers
// of the channels after it do not shift. A negative channelCount counts as 0.
std::vector<RIChannelSource> RIFile::listChannels(const TUtils::TNRegionData& region, int flags,
                                                  int extra, int channelCount)
{
    const TUtils::RegionRect rect = region.getRegion();
    const TUtils::Channel* alpha =
        region.getChannel(region.findChannelByAlias(TUtils::kAliasAlpha));

    std::vector<RIChannelSource> sources;
    const auto channels = region.getChannels();
    for (const TUtils::Channel& channel :
         channels.first(std::min<std::size_t>(channels.size(), std::max(channelCount, 0)))) {
        if (!isListedInFile(channel.flags))
            continue;

        // Numbers only listed channels, as writeChannelEntries does. If the second of three
        // channels is not listed, the third gets 1; if it is listed but not saved, the third gets
        // 2.
        const auto index = static_cast<std::int32_t>(sources.size());
        sources.push_back({
            .pixels = channel.hasFlag(TUtils::kChannelNotSaved) ? nullptr : channel.buffer.get(),
            .block = {channel.type, rect.x0, rect.y0, rect.width, rect.height, flags, extra, index},
            .alias = channel.alias,
            .colorSpace = region.getSetupValue(),
            .alpha = alpha ? alpha->buffer.get() : nullptr,
        });
    }
    return sources;
}

ErrorChain RIFile::WTRegion(const TUtils::TNRegionData* region, int /*channel*/, int flags,
                            int extra, TUtils::ProgressCallback* progress)
{
    if (!region)
        return makeError(kWTRegion, -1, "No region data specified");

    const std::vector<RIChannelSource> sources = listChannels(*region, flags, extra);
    if (progress) {
        progress->setProgressTotal(region->getChannelCount());
        progress->setProgress(0);
    }

    // Progress counts the channels that the file does not list as well.
    auto source = sources.begin();
    for (int position = 0; position < region->getChannelCount(); ++position) {
        if (!isListedInFile(region->getChannel(position)->flags))
            continue;

        // Moves on for a channel without pixels too, because listChannels made a source for it;
        // otherwise later channels would be paired with the wrong source.
        const RIChannelSource& channel = *source++;
        if (!channel.pixels)
            continue;
        // However long one channel takes, the host goes on pumping.
        if (auto error = TUtils::runPumping(progress, [&] { return WTChan(channel); }))
            return abandonRegion(kWTRegion, std::move(error));

        if (progress) {
            progress->setProgress(position + 1);
            progress->pumpMessages();
        }
    }
    return {};
}

ErrorChain RIFile::abandonRegion(const char* where, ErrorChain cause)
{
    Close().ignore();
    return wrapError(std::move(cause), where, -1, "Error writing channel buffer.");
}

// Produces the tags without touching the file, so appendRegion only has to copy bytes. A failure
// leaves the file open, unlike one in WTRegion, and clears what was encoded so far.
ErrorChain RIFile::encodeRegion(const TUtils::TNRegionData& region, int flags, int extra,
                                RIEncodedRegion& encoded, int channelCount) const
{
    RIEncodedRegion::Buffers& buffers = *encoded.buffers;
    buffers.clear();

    for (const RIChannelSource& source : listChannels(region, flags, extra, channelCount)) {
        if (!source.pixels)
            continue;
        if (auto error = writeChannel(source, buffers.compressor, {buffers.bytes, buffers.index})) {
            buffers.clear();
            return wrapError(std::move(error), kWTRegion, -1, "Error writing channel buffer.");
        }
    }
    return {};
}

// The index entries are added only after all bytes are written, so a failed write adds none.
ErrorChain RIFile::appendRegion(const RIEncodedRegion& encoded)
{
    if (!stream)
        return abandonRegion(kWTRegion, makeError(kWTChan, -1, "No file stream"));

    const std::int64_t start = stream->Tell();
    const auto bytes = encoded.buffers->bytes.bytes();
    if (auto error = writeBytes(*stream, bytes.data(), std::ssize(bytes))) {
        // An index behind a torn tag would keep the earlier regions from being resumed.
        cutAt(start).ignore();
        return abandonRegion(
            kWTRegion, wrapError(std::move(error), kWTChan, -1, "Error writing data buffer."));
    }

    // Offsets become file positions: for a region that starts at 5000, a tag at 200 is indexed at
    // 5200.
    for (const RIInfoTag& entry : encoded.buffers->index) {
        if (!infoTags.append({entry.header, start + entry.offset}))
            return abandonRegion(kWTRegion, makeError(kWTChan, -1, "Out of memory"));
    }
    return {};
}

ErrorChain RIFile::WTChan(const RIChannelSource& source)
{
    if (!source.pixels)
        return makeError(kWTChan, -1, "No channel buffer.");
    if (!stream)
        return makeError(kWTChan, -1, "No file stream");

    if (!compressor)
        compressor = std::make_unique<ZMemStreamImpl>();
    return writeChannel(source, *compressor, {*stream, infoTags});
}

// Checks the source and plans its tags before any output. A channel to correct gives two: the
// corrected pixels under the usual type, then the originals as kChannelUncorrected.
ErrorChain RIFile::planChannelTags(const char* where, const char* noBuffer,
                                   const RIChannelSource& source,
                                   std::vector<ChannelTag>& tags) const
{
    const DataType type = source.block.dataType;
    const std::optional<RITag> tagType = tagFor(type);
    if (!tagType)
        return makeError(where, -1, "Unknown channel type: Id: %d", static_cast<int>(type));
    if (!holdsBlock(source.pixels, source.block, type))
        return makeError(where, -1, "%s", noBuffer);

    // byteCount is the size before compression: 64 by 32 Float pixels of 4 bytes give 8192.
    ChannelTag tag{*tagType, source, pixelCount(source.block) * getDataTypeSize(type)};
    if (needsColorCorrection(source.block.flags, source.alias, type)) {
        tags.push_back(tag);
        tag.type = RITag::kChannelUncorrected;
    }
    // Marks the original pixels as uncorrected, also when correction was asked for but does not
    // apply. With the flag left set, writeChannelBuffer would correct the second tag as well.
    tag.source.block.flags &= ~kRIColorCorrected;
    tags.push_back(tag);
    return {};
}

// Each tag is compressed and written before the next, because the deflater holds one payload at a
// time. The state that changes is passed in, so WTChan can write to the file and encodeRegion to
// memory.
ErrorChain RIFile::writeChannel(const RIChannelSource& source, ZMemStreamImpl& deflater,
                                const TagSink& sink) const
{
    std::vector<ChannelTag> tags;
    if (auto error = planChannelTags(kWTChan, "No channel buffer.", source, tags))
        return error;

    for (const ChannelTag& tag : tags) {
        if (header.isCompressed()) {
            if (auto error = compressChannelTag(tag, deflater))
                return error;
        }
        if (auto error = writeChannelTag(tag, deflater, sink))
            return error;
    }
    return {};
}

ErrorChain RIFile::compressChannelTag(const ChannelTag& tag, ZMemStreamImpl& deflater) const
{
    PStream& zStream = deflater.getZStream();
    std::int64_t written = 0;

    auto error = zStream.Open();
    if (!error)
        error = writeBlockForCompression(tag, zStream, written);
    if (error || written != tag.byteCount)
        return wrapError(std::move(error), kWTChan, -1,
                         "Error writing data into memory stream for tag %i", tag.number());

    // Closing completes the zlib stream. Only then is the compressed size final, which
    // writeChannelTag needs for the header that precedes the payload.
    error = zStream.Close();
    if (!error)
        error = deflater.getMemoryStream().Open();
    if (error)
        return wrapError(std::move(error), kWTChan, -1, "Error compressing data buffer for tag %i.",
                         tag.number());
    return {};
}

/// In a compressed file, `deflater` holds the payload.
ErrorChain RIFile::writeChannelTag(const ChannelTag& tag, ZMemStreamImpl& deflater,
                                   const TagSink& sink) const
{
    const bool compressed = header.isCompressed();
    const std::int64_t size = compressed ? deflater.getMemoryStream().GetSize() : tag.byteCount;
    if (auto error = sink.writeHeader(tag.type, size, tag.parameters()))
        return wrapError(std::move(error), kWTChan, -1, "Error writing tag header for tag %i.",
                         tag.number());

    std::int64_t written = 0;
    auto error = compressed ? deflater.copyToStream(sink.stream, size, written)
                            : writeChannelBuffer(tag.source, sink.stream, written);
    // The header already states the size, so a short payload is a failure even without an error: a
    // reader would look for the next tag in the wrong place.
    if (error || written != size)
        return wrapError(std::move(error), kWTChan, -1, "Error writing data buffer.");
    return {};
}

ErrorChain RIFile::writeBlockForCompression(const ChannelTag& tag, PStream& target,
                                            std::int64_t& written) const
{
    // A compressor that was never written to produces no zlib stream at all.
    if (tag.byteCount == 0)
        return target.WriteBuffer("", 0);

    const bool corrected = tag.source.block.flags & kRIColorCorrected;
    // After planChannelTags the flag remains only on a tag that is to be corrected. A block of
    // exactly 4194304 bytes is still staged; a larger one goes to the compressor row by row, with
    // the corrector lock held meanwhile.
    if (!corrected || tag.byteCount > kLargestStagedBlock)
        return writeChannelBuffer(tag.source, target, written);

    // The correctors take one thread at a time, so buckets leave them before the slow part.
    PBufStream staged;
    if (auto error = staged.allocate(tag.byteCount))
        return error;
    if (auto error = writeChannelBuffer(tag.source, staged, written))
        return error;
    return writeBytes(target, staged.getBuffer(), written);
}

// Even after an error, written holds the bytes that went out, and callers compare it with the size
// they expect.
ErrorChain RIFile::writeChannelBuffer(const RIChannelSource& source, PStream& target,
                                      std::int64_t& written) const
{
    const RIChannelBlock& block = source.block;
    written = 0;
    if (!holdsBlock(source.pixels, block, block.dataType))
        return makeError(kWriteChannelBuffer, -1, "No channel buffer.");
    if (needsColorCorrection(block.flags, source.alias, block.dataType))
        return writeCorrectedRows(source, target, written);

    std::int64_t elements = 0;
    auto error = source.pixels->write(target, 0, pixelCount(block), elements);
    written = elements * source.pixels->getElementSize();
    return error;
}

// Corrects a copy of each row, so the source keeps its original pixels for the kChannelUncorrected
// tag that follows.
ErrorChain RIFile::writeCorrectedRows(const RIChannelSource& source, PStream& target,
                                      std::int64_t& written) const
{
    constexpr int kMode = ColCor::kApplyForOutput;
    constexpr int kWidestRow = std::numeric_limits<int>::max() / sizeof(Color);

    const RIChannelBlock& block = source.block;
    // An alpha buffer that has elements of another size or does not cover the block is ignored,
    // and the correctors get null instead.
    const bool hasAlpha = holdsBlock(source.alpha, block, DataType::Color);
    TUtils::Table<Color> row;
    TUtils::Table<Color> alphaRow; // Stays null without alpha.
    // The width limit keeps rowBytes within int.
    if (block.width > kWidestRow || !row.reserve(block.width, true) ||
        (hasAlpha && !alphaRow.reserve(block.width, true)))
        return makeError(kWriteChannelBuffer, -1, "Out of memory");
    const int rowBytes = block.width * int{sizeof(Color)};

    // Taken before series is made and, by the reverse order of destruction, released after it is
    // gone. It also covers the writes to target, so a slow target delays other threads that
    // correct.
    const std::scoped_lock guard(corrections.seriesLock);
    const TUtils::ColCorSeries series(corrections.correctors, kMode, false, source.colorSpace);
    for (int y = 0; y < block.height; ++y) {
        const std::int64_t first = std::int64_t{y} * block.width;
        source.pixels->readRun(row.data(), first, block.width);
        if (hasAlpha)
            source.alpha->readRun(alphaRow.data(), first, block.width);
        // Rows are given by their position in the image: row 3 of a block at y 64 is 67.
        TUtils::applyCorrectors(corrections.correctors, row.data(), alphaRow.data(), block.width,
                                block.x, block.y + y, kMode);

        int count = 0;
        auto error = target.Write(row.data(), rowBytes, count);
        written += count;
        if (error)
            return error;
        if (count != rowBytes)
            return makeError(kWriteChannelBuffer, -1, "Could not write %i bytes (only %i written)",
                             rowBytes, count);
    }
    return {};
}
