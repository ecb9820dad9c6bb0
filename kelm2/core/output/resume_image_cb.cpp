/*
 * Reads a partial raw file back in two ways, both driven by the file reader's calls.
 * `ResumeImageCb` compares the file's head with the current render and notes which channels each
 * rectangle has blocks for; its questions about buckets and channels are answered from those
 * notes, so they come after the parse. `LoadResumedImageCb` copies the pixels into the render
 * image, and first gives it the file's channels if the two lists differ. In both, a method refuses
 * what it was given by returning false.
 */
#include "kelm2/core/output/resume_image_cb.h"

#include "foundation/streams/stream_copy.h"
#include "image/region_data.h"
#include "imagefiles/file_channels.h"

#include <algorithm>
#include <limits>

namespace kelm {

using TUtils::DataType;

namespace {

constexpr int kResumingDataVersion = 1;

// Whether `start + length` fits an int, asked without computing the sum. A start of 2147483600
// with length 100 fails, as the limit is then 2147483547; with length 40 the limit is 2147483607
// and it passes. Testing the length first keeps the subtraction itself from overflowing.
bool isPossibleSide(int start, int length)
{
    return length > 0 && start <= std::numeric_limits<int>::max() - length;
}

} // namespace

RIFileCallback::TagAction ResumeImageCb::parseTag(const RITagHeader& tag)
{
    // Blocks are decoded, and dropped, so that a damaged one is found before the file is taken.
    if (tag.isChannelData()) {
        addBlock(tag.block());
        return TagAction::kRead;
    }
    // The three values are in the tag's header, so its body need not be read.
    if (tag.type == RITag::kTileInfo) {
        tileInfo = {tag.p[0], tag.p[1], tag.p[2]};
        return TagAction::kSkip;
    }
    if (tag.type == RITag::kResumingData && tag.p[1] != kResumingDataVersion)
        return TagAction::kSkip;
    return TagAction::kRead;
}

// A rectangle that is empty or runs past the int range is passed over without an error. This keeps
// the sums in `getCompleteBuckets` from overflowing.
void ResumeImageCb::addBlock(const RIChannelBlock& block)
{
    if (!isPossibleSide(block.x, block.width) || !isPossibleSide(block.y, block.height))
        return;

    // A bucket that was interrupted and rendered again has some of its channels twice.
    std::vector<int>& channels = buckets[{block.x, block.y, block.width, block.height}];
    // With {0, 2} stored, a block of channel 1 lands before the 2, and a second one changes
    // nothing. A repeated index would otherwise count as another channel and make a bucket look
    // complete.
    const auto place = std::ranges::lower_bound(channels, block.channelIndex);
    if (place == channels.end() || *place != block.channelIndex)
        channels.insert(place, block.channelIndex);
}

bool ResumeImageCb::setResolution(int fileWidth, int fileHeight, float fileAspect)
{
    // Set even when the sizes differ: `hasHead` tells how far the file got, `error` whether it
    // fits.
    hasResolution = true;
    if (fileWidth == width && fileHeight == height && fileAspect == pixelAspect)
        return true;

    error =
        makeError("ResumeImageCb::setResolution", -1,
                  "The resolution of the output file (%dx%d) doesn't match the current one (%dx%d)",
                  fileWidth, fileHeight, width, height);
    return false;
}

bool ResumeImageCb::setRenderRegion(const RIRenderRegion& fileRegion)
{
    if (fileRegion == region)
        return true;

    error = makeError("ResumeImageCb::setRenderRegion", -1,
                      "The render region of the output file doesn't match the current one");
    return false;
}

// A new list replaces an earlier one entirely. A negative count is refused and leaves `hasHead`
// false.
bool ResumeImageCb::setNumChannels(int count)
{
    channelCount = count;
    channelNames.clear();
    channelTypes.clear();
    channelsWithoutBlocks.clear();
    return count >= 0;
}

// Names and types grow together, in order of arrival, so one position serves for both.
bool ResumeImageCb::setChannel(int index, DataType type, int, const char* name, int flags)
{
    channelNames.emplace_back(name);
    channelTypes.push_back(type);
    // No block will come for such a channel, so no bucket may wait for it. The range check keeps
    // the size of this set usable for subtracting from `channelCount`.
    if (isListedInFile(flags) && !hasPixelsInFile(flags) && index >= 0 && index < channelCount)
        channelsWithoutBlocks.insert(index);
    return true;
}

// Only its presence counts. `RawImageManager::finishStepFile` writes this information to a
// resumable file only once the render is complete.
bool ResumeImageCb::setTovanInfo(const StringMap&)
{
    hasRendererInfo = true;
    return true;
}

bool ResumeImageCb::setResumingData(PStream& stream)
{
    error = TUtils::copyStreamToBuffer(stream, resumingData);
    return !error;
}

// Needs the channel list: before it, `channelCount` is -1 and the test below would let every
// rectangle pass. With 5 channels of which channel 3 has no blocks, 4 are needed: {0, 1, 2, 4} is
// complete, while {0, 1, 2, 3} counts as 3 and is left out.
Table<ResumedBucket> ResumeImageCb::getCompleteBuckets() const
{
    const auto needsBlock = [&](int index) {
        return index >= 0 && index < channelCount && !channelsWithoutBlocks.contains(index);
    };
    const auto needed = channelCount - std::ssize(channelsWithoutBlocks);

    Table<ResumedBucket> complete;
    for (const auto& [rect, channels] : buckets) {
        if (std::ranges::count_if(channels, needsBlock) < needed)
            continue;

        const auto [x, y, bucketWidth, bucketHeight] = rect;
        // `blockCount` is the number of distinct channel indices, so a block stored twice counts
        // once.
        complete.append({.x0 = x,
                         .y0 = y,
                         .x1 = x + bucketWidth,
                         .y1 = y + bucketHeight,
                         .width = bucketWidth,
                         .height = bucketHeight,
                         .blockCount = static_cast<std::int32_t>(channels.size())});
    }
    return complete;
}

// The order of the channels plays no part here; `wouldMisfile` looks at that.
ErrorChain ResumeImageCb::findChannelMismatch(const TUtils::ChannelList& channels) const
{
    constexpr const char* kWhere = "ResumeImageCb::findChannelMismatch";

    std::vector<bool> matched(channelNames.size());
    for (const TUtils::RegionChannelCallback* channel : channels) {
        if (!channel || !isListedInFile(channel->flags()))
            continue;

        const CharString name = channel->name();
        std::size_t place = 0;
        // Entries already matched are passed over, so two channels of one name need two entries in
        // the file.
        while (place < channelNames.size() && (matched[place] || channelNames[place] != name))
            ++place;
        if (place == channelNames.size())
            return makeError(kWhere, -1, "The channel \"%s\" is not in the output file",
                             name.ptr());
        if (channelTypes[place] != channel->dataType())
            return makeError(kWhere, -1, "The channel \"%s\" is of another type in the output file",
                             name.ptr());
        matched[place] = true;
    }

    const auto unmatched = std::ranges::find(matched, false);
    if (unmatched == matched.end())
        return {};
    return makeError(kWhere, -1, "The channel \"%s\" of the output file is not rendered",
                     channelNames[static_cast<std::size_t>(unmatched - matched.begin())].ptr());
}

// Compares by position. If the file lists A, B, C and the buckets bring A, C, then C stands where
// B is and the answer is true. A name that the file lacks altogether does not count here;
// `findChannelMismatch` reports it.
bool ResumeImageCb::wouldMisfile(const TUtils::ChannelList& channels) const
{
    std::size_t place = 0;
    for (const TUtils::RegionChannelCallback* channel : channels) {
        if (!channel || !isListedInFile(channel->flags()))
            continue;

        const CharString name = channel->name();
        const bool inPlace = place < channelNames.size() && channelNames[place] == name;
        if (!inPlace && std::ranges::count(channelNames, name) > 0)
            return true;
        ++place;
    }
    return false;
}

RIFileCallback::TagAction LoadResumedImageCb::parseTag(const RITagHeader& tag)
{
    const bool wanted = tag.isChannelData() || tag.type == RITag::kChannelList ||
                        tag.type == RITag::kLongChannelNames;
    return wanted ? TagAction::kRead : TagAction::kSkip;
}

bool LoadResumedImageCb::setNumChannels(int count)
{
    // Refused before the cast, which would turn a negative count into a huge size.
    if (count < 0)
        return false;

    fileChannels.assign(static_cast<std::size_t>(count), {});
    mismatch = count != image.getChannelCount();
    return true;
}

bool LoadResumedImageCb::setChannel(int index, DataType type, int alias, const char* name,
                                    int flags)
{
    if (type < DataType::None || type > DataType::Rgba)
        return false;
    if (index < 0 || index >= std::ssize(fileChannels))
        return true;

    // The flag dropped here concerns a buffer in memory, and `rebuildChannels` has the image
    // allocate its own.
    fileChannels[static_cast<std::size_t>(index)] = {{type, name, alias},
                                                     flags & ~TUtils::kChannelBufferNotOwned};

    const TUtils::Channel* own = image.getChannel(index);
    if (!own || own->type != type || own->alias != alias)
        mismatch = true;

    // Channels of one kind that have changed places differ in nothing but their names.
    const int place = image.findChannelByName(name);
    // If the image has "left" and "right" and the file has them the other way round, "right"
    // arrives at 0 but is found at 1. A name that the image does not know is no mismatch by
    // itself.
    if (own && own->name != name && place >= 0 && place != index)
        mismatch = true;
    return true;
}

bool LoadResumedImageCb::setImageData(const TUtils::ChunkedBuffer& pixels, int, int channelIndex,
                                      int x, int y, int width, int height, int, int)
{
    // Put off until the first block, when the channel list has been gathered; a file without
    // blocks leaves the image's channels alone.
    if (mismatch)
        rebuildChannels();

    image.setChannelData(pixels, pixels.size(), channelIndex, x, y, width, height);
    return true;
}

void LoadResumedImageCb::rebuildChannels()
{
    // Cleared first so that later blocks do not set the channels up again over pixels already
    // copied.
    mismatch = false;
    image.setNumChannels(static_cast<int>(fileChannels.size()));

    // Also those of which no block will come: the buckets still to be rendered need a place.
    int index = 0;
    for (const auto& [info, flags] : fileChannels) {
        image.setChannel(index, info.type, info.alias, info.name, flags);
        image.allocateChannel(index++);
    }
}

} // namespace kelm
