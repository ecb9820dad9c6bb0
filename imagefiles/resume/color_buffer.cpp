/*
 * Loads the sums of a progressive render and turns them into pixels one row at a time.
 * ProgressiveColorBuffer::load reads the list of carried channels, then the sums through
 * RTBufferColors, and checks that the two agree before a pixel is resolved. selectRow fixes the
 * current row and stores the reciprocals of its weights; resolveRow relies on both, so selectRow
 * has to run first. Float channels are divided by the weight, while integer channels yield an id
 * chosen by votes.
 */
#include "imagefiles/resume/color_buffer.h"

#include "imagefiles/resume/large_buffer.h"

#include <algorithm>

namespace TUtils {
namespace {

constexpr char kLoadBlock[] = "TUtils::RTBufferColors::load";
constexpr char kLoadBuffers[] = "TUtils::ProgressiveColorBuffer::load";

/// The renderer keeps the sides of a buffer in 16 bits.
constexpr std::int64_t kLongestSide = 0xFFFF;

// Bytes per entry in the array of records. The array is only skipped, but a wrong size here would
// shift all that is read after it.
constexpr std::int64_t kRecordSize = 36;

/// What an integer channel accumulates: the two ids that lead, with their votes.
struct VoteRecord {
    std::int32_t firstId;
    std::int32_t firstVotes;
    std::int32_t secondId;
    std::int32_t secondVotes;

    // On a tie the second id wins: 5 votes against 3 give firstId, 3 against 3 give secondId.
    std::int32_t winner() const { return firstVotes > secondVotes ? firstId : secondId; }
};

// Bytes that one entry of a channel takes in the file. An integer channel stores a whole
// VoteRecord, 16 bytes, and not just the 4 bytes of its pixel.
int storedElementSize(DataType type)
{
    return type == DataType::Int ? int{sizeof(VoteRecord)} : getDataTypeSize(type);
}

// Reads the array into a block that is freed on return. Seeking would not do for compressed
// arrays, whose length in the file is unknown until their blocks have been read.
ErrorChain skipArray(LargeBufferReader& arrays, std::int64_t size)
{
    platform::LargeBlock dropped;
    return arrays.read(size, dropped);
}

} // namespace

ErrorChain RTBufferColors::load(PStream& stream, std::int64_t width, std::int64_t height,
                                bool withRecords)
{
    if (width == 0 || height == 0)
        return makeError(kLoadBlock, -2, "Color buffer not initialized");

    // readChannel appends, so channels of an earlier load must go first.
    channels.clear();
    if (auto error = readBlock(stream, width, height, withRecords))
        return wrapError(std::move(error), kLoadBlock, -1, "Error loading color buffer");
    return {};
}

ErrorChain RTBufferColors::readBlock(PStream& stream, std::int64_t width, std::int64_t height,
                                     bool withRecords)
{
    ColorBlockHeader header;
    if (auto error = header.read(stream))
        return error;
    // The sides are tested before they are multiplied, which keeps the product small: 65535 x
    // 65535 is 4294836225 and fits easily in 64 bits. The later size calculations rely on this
    // bound for entryCount.
    if (width > kLongestSide || height > kLongestSide || header.entryCount != width * height)
        return makeError(kLoadBlock, -1, "Number of pixels doesn't match");
    if (header.channelCount < 1)
        return makeError(kLoadBlock, -1, "No channels found");

    // One reader serves all arrays of the block, since the flag holds for the block as a whole.
    LargeBufferReader arrays(stream, header.flags & ColorBlockHeader::kCompressed);
    if (auto error = readEntryArrays(arrays, header, withRecords))
        return error;
    for (int i = 0; i < header.channelCount; ++i) {
        if (auto error = readChannel(stream, arrays, header.entryCount))
            return error;
    }
    return {};
}

// The arrays follow each other without markers, so the order of these reads is the file's order:
// records, sample counts, pending bits, weights.
ErrorChain RTBufferColors::readEntryArrays(LargeBufferReader& arrays,
                                           const ColorBlockHeader& header, bool withRecords)
{
    const std::int64_t count = header.entryCount;
    if (withRecords && (header.flags & ColorBlockHeader::kHasRecords)) {
        if (auto error = skipArray(arrays, count * kRecordSize))
            return error;
    }
    if (auto error = arrays.read(count * std::int64_t{sizeof(std::int32_t)}, sampleCounts))
        return error;
    // One bit per entry, with a byte added even when the count divides evenly: 16 entries take 3
    // bytes, not 2.
    if (header.hasPendingBits()) {
        if (auto error = skipArray(arrays, count / 8 + 1))
            return error;
    }
    return arrays.read(count * std::int64_t{sizeof(float)}, weights);
}

ErrorChain RTBufferColors::readChannel(PStream& stream, LargeBufferReader& arrays,
                                       std::int64_t entryCount)
{
    ChannelSums& channel = channels.emplace_back();
    // The element size comes straight from the stream, even in a compressed block, where it stands
    // between the zlib blocks of two arrays.
    auto error = stream.ReadValue(channel.elementSize);
    if (error || channel.elementSize < 0)
        return wrapError(error, kLoadBlock, error ? error.code() : -1,
                         "Error reading channel element size");
    return arrays.read(entryCount * channel.elementSize, channel.sums);
}

// The exact match of sizes is what lets getChannel cast the raw bytes to VoteRecord or float
// afterwards.
bool RTBufferColors::hasChannel(int index, int elementSize) const
{
    return index >= 0 && index < std::ssize(channels) &&
           channels[static_cast<std::size_t>(index)].elementSize == elementSize;
}

ErrorChain ProgressiveColorBuffer::load(PStream& stream, const ColorBuffersPoolResumeHeader& pool)
{
    if (stream.getOpenCount() == 0)
        return makeError(kLoadBuffers, -1, "Stream not opened");

    auto error = loadBuffers(stream, pool);
    if (!error)
        error = checkCarriedChannels();
    if (error)
        return wrapError(std::move(error), kLoadBuffers, -1, "Error loading color buffers");

    // One reciprocal per pixel of a row. selectRow writes `width` floats through the plain
    // pointer, so the size must be set here.
    reciprocals.resize(static_cast<std::size_t>(width));
    return {};
}

ErrorChain ProgressiveColorBuffer::loadBuffers(PStream& stream,
                                               const ColorBuffersPoolResumeHeader& pool)
{
    if (pool.width < 0 || pool.height < 0 || pool.filterRadius < 0)
        return makeError(kLoadBuffers, -1, "Error allocating color buffer memory");
    if (auto error = carried.read(stream, pool))
        return error;

    width = pool.width;
    radius = pool.filterRadius;
    // Without a filter windowArea keeps its initial 1, and entry and pixel numbers coincide.
    if (radius == 0)
        return colors.load(stream, pool.width, pool.height, true);

    // Widened to 64 bits before doubling, so that a large radius cannot wrap. Radius 2 gives
    // padding 4 and side 5; an image of 100 x 50 pixels then needs 500 x 250 entries, 25 for each
    // pixel.
    const std::int64_t padding = 2 * std::int64_t{radius};
    const std::int64_t side = padding + 1;
    if (auto error = colors.load(stream, side * pool.width, side * pool.height, false))
        return error;
    windowArea = side * side;

    // The padded buffer adds to the pixels' sample counts only, which no pixel value depends on.
    return RTBufferColors().load(stream, pool.width + padding, pool.height + padding, true);
}

// Compares the list of carried channels with the arrays really loaded, so it can run only after
// loadBuffers. resolveRow does no checks of its own and depends on this one.
ErrorChain ProgressiveColorBuffer::checkCarriedChannels() const
{
    for (int position = 0; position < carried.count(); ++position) {
        const int index = carried.indices[position];
        const DataType type = carried.types[position];

        // A filtered image has exactly the carried channels.
        const bool inImage = radius == 0 || index < carried.count();
        // A size of 0 marks a type that has no pixels to resolve, and is refused below.
        const int elementSize = storedElementSize(type);
        if (!inImage || elementSize == 0 || !colors.hasChannel(index, elementSize))
            return makeError(kLoadBuffers, -1, "No data of type %d for channel %d",
                             static_cast<int>(type), index);
    }
    return {};
}

std::int64_t ProgressiveColorBuffer::centreEntry(int x) const
{
    // With radius 1 the window has 9 entries, so pixel 2 of the first row has its centre at 0 + 2
    // * 9 + 4 = 22. With radius 0 the last term is 0 and this is the pixel's own entry.
    return rowStart + x * windowArea + windowArea / 2;
}

/// A pixel without samples of its own stays empty, whatever its neighbours spread over it.
bool ProgressiveColorBuffer::isEmptyPixel(int x) const
{
    return radius > 0 && colors.getSampleCounts()[centreEntry(x)] <= 0;
}

// Writes width * components floats to `row`. Filtered sums are averaged per entry before they are
// added, and the weights go through the same steps, so that the quotient of the two is consistent.
void ProgressiveColorBuffer::gatherSums(const float* sums, int components, float* row) const
{
    const std::int64_t rowLength = std::int64_t{width} * components;
    if (radius == 0) {
        std::copy_n(sums + rowStart * components, rowLength, row);
        return;
    }

    const std::int32_t* const sampleCounts = colors.getSampleCounts();
    // Cleared first because the loop below adds to the row, and passes over empty pixels without
    // writing.
    std::fill_n(row, rowLength, 0.0f);
    for (int x = 0; x < width; ++x, row += components) {
        if (isEmptyPixel(x))
            continue;

        const std::int64_t first = rowStart + x * windowArea;
        for (std::int64_t entry = first; entry < first + windowArea; ++entry) {
            // Entries without samples add nothing, and would divide by zero.
            if (sampleCounts[entry] <= 0)
                continue;

            // An entry with sum 6 from 3 samples contributes 2.
            const float share = 1.0f / static_cast<float>(sampleCounts[entry]);
            for (int i = 0; i < components; ++i)
                row[i] += share * sums[entry * components + i];
        }
    }
}

void ProgressiveColorBuffer::selectRow(int y)
{
    rowStart = std::int64_t{y} * width * windowArea;
    // The vector first receives the weights themselves and is then inverted in place. A weight of
    // 4 becomes 0.25; a weight of 0 stays 0 as a mark for resolveFloats.
    gatherSums(colors.getWeights(), 1, reciprocals.data());
    for (float& weight : reciprocals)
        weight = weight != 0.0f ? 1.0f / weight : 0.0f;
}

void ProgressiveColorBuffer::resolveFloats(const float* sums, int components, float* row) const
{
    gatherSums(sums, components, row);
    // Walks pixels and row together, `components` floats per reciprocal. A gathered sum of 6 with
    // weight 4 becomes 6 * 0.25 = 1.5, and a pixel of weight 0 becomes 0 whatever its sum was.
    for (const float reciprocal : reciprocals) {
        for (int i = 0; i < components; ++i, ++row)
            *row = reciprocal != 0.0f ? *row * reciprocal : 0.0f;
    }
}

// Ids cannot be averaged, so neighbours and weights play no part: the centre entry alone decides,
// and an empty pixel gets id 0.
void ProgressiveColorBuffer::resolveIds(int index, std::int32_t* row) const
{
    const auto* const votes = colors.getChannel<VoteRecord>(index);
    for (int x = 0; x < width; ++x)
        row[x] = isEmptyPixel(x) ? 0 : votes[centreEntry(x)].winner();
}

void ProgressiveColorBuffer::resolveRow(int position, std::byte* pixels) const
{
    const int index = carried.indices[position];
    const DataType type = carried.types[position];
    // Types other than Int are handled as runs of floats, so a pixel of 12 bytes has 3 components.
    if (type == DataType::Int)
        resolveIds(index, reinterpret_cast<std::int32_t*>(pixels));
    else
        resolveFloats(colors.getChannel<float>(index), getDataTypeSize(type) / int{sizeof(float)},
                      reinterpret_cast<float*>(pixels));
}

} // namespace TUtils
