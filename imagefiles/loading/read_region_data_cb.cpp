/*
 * Fills region data from the parts of an image that a parser hands over, and keeps the rest in
 * members or in the caller's records. The resolution and the channels fix the layout; a channel
 * normally gets its buffer when its first block arrives. Blocks may come in parallel: a channel's
 * lock covers its allocation and storing, and `allocationLock`, taken inside it, covers the shared
 * memory check. The layout calls can replace the channel locks, so they must not overlap with
 * `setImageData`.
 */
#include "imagefiles/loading/read_region_data_cb.h"

#include "foundation/streams/stream_copy.h"
#include "image/region_data.h"
#include "imagefiles/file_channels.h"

using TUtils::DataType;

ReadRegionDataCb::ReadRegionDataCb(TUtils::TNRegionData& regionData, RICameraInfo* camera,
                                   RIRenderRegion* renderRegion, RISceneInfo* sceneInfo,
                                   bool useUncorrectedRGB)
    : regionData(regionData),
      camera(camera),
      renderRegion(renderRegion),
      sceneInfo(sceneInfo),
      useUncorrectedRGB(useUncorrectedRGB)
{
    regionData.reset();
}

bool ReadRegionDataCb::setResolution(int width, int height, float aspect)
{
    const TUtils::RegionRect rect(0, 0, width, height);
    if (!rect.isValid())
        return false;

    // Buffers of another size go before the region changes; a repeat of the same size frees
    // nothing here.
    if (width != regionData.getWidth() || height != regionData.getHeight())
        regionData.freeBuffers();
    regionData.setRegion(rect);
    forgetMemoryCheck();
    pixelAspect = aspect;
    return true;
}

bool ReadRegionDataCb::setNumChannels(int count)
{
    if (count < 0)
        return false;

    regionData.setNumChannels(count);
    forgetMemoryCheck();
    // A mutex can be neither copied nor moved, so the vector is replaced as a whole, and only when
    // the count differs. No thread may hold one of the old locks then.
    if (std::ssize(channelLocks) != count)
        channelLocks = std::vector<std::mutex>(static_cast<std::size_t>(count));
    return true;
}

bool ReadRegionDataCb::setChannel(int index, DataType type, int alias, const char* name, int flags)
{
    if (type < DataType::None || type > DataType::Rgba)
        return false;

    // Whatever the file states, the buffer does not count as borrowed, since the region data
    // allocates it.
    regionData.setChannel(index, type, alias, name, flags & ~TUtils::kChannelBufferNotOwned);
    forgetMemoryCheck();

    // No block will come for such a channel, yet the image is to have it.
    if ((flags & TUtils::kChannelNotSaved) && (flags & kChannelAlwaysListed))
        regionData.allocateChannel(index);
    return true;
}

bool ReadRegionDataCb::setImageData(const TUtils::ChunkedBuffer& pixels, int, int channelIndex,
                                    int x, int y, int width, int height, int, int)
{
    // Once for each channel, since a damaged list of channels would otherwise name every bucket.
    const auto skip = [&] {
        const std::scoped_lock guard(warningLock);
        if (skippedChannels.insert(channelIndex).second)
            warnings.emplace_back(TUtils::formatString(
                "Pixels of channel %d that have no place in the image are skipped, the first a "
                "%d x %d block at %d, %d.",
                channelIndex, width, height, x, y));
        return true;
    };
    // The index comes from the file, so it is checked before it selects a lock.
    if (channelIndex < 0 || channelIndex >= std::ssize(channelLocks))
        return skip();

    const std::scoped_lock channelGuard(channelLocks[static_cast<std::size_t>(channelIndex)]);
    // Tested under the channel's lock, so two first blocks of one channel cannot both allocate.
    if (!regionData.getChannelBuffer(channelIndex)) {
        const std::scoped_lock allocationGuard(allocationLock);
        if (!buffersFitInMemory())
            return false;
        regionData.allocateChannel(channelIndex);
    }
    // Still no buffer: that is success for a channel that is to have none, such as one of type
    // `None`, and a failure for one that `expectsBuffer`.
    if (!regionData.getChannelBuffer(channelIndex))
        return !expectsBuffer(channelIndex);

    if (!regionData.setChannelData(pixels, pixels.size(), channelIndex, x, y, width, height))
        return skip();
    storedPixels.store(true, std::memory_order_relaxed);
    return true;
}

void ReadRegionDataCb::addWarning(const char* text)
{
    const std::scoped_lock guard(warningLock);
    warnings.emplace_back(text);
}

bool ReadRegionDataCb::buffersFitInMemory()
{
    // Asked once for a layout, whatever the answer; `forgetMemoryCheck` clears it when the size or
    // the channels change.
    if (!buffersFit)
        buffersFit = regionData.buffersFitInMemory();
    return *buffersFit;
}

void ReadRegionDataCb::forgetMemoryCheck()
{
    const std::scoped_lock allocationGuard(allocationLock);
    buffersFit.reset();
}

bool ReadRegionDataCb::expectsBuffer(int channelIndex) const
{
    const TUtils::Channel* channel = regionData.getChannel(channelIndex);
    return channel && channel->type != DataType::None &&
           !channel->hasFlag(TUtils::kChannelNoBuffer) && !regionData.getRegion().isEmpty();
}

bool ReadRegionDataCb::setCameraInfo(const RICameraInfo& record)
{
    if (camera) {
        *camera = record;
        hasCameraInfo = true;
    }
    return true;
}

bool ReadRegionDataCb::setTovanInfo(const TUtils::StringMap& record)
{
    // The caller may have filled `rendererInfo` itself and pass it back, which needs no copy.
    if (&record != &rendererInfo)
        rendererInfo = record;
    hasRendererInfo = true;
    return true;
}

bool ReadRegionDataCb::setRenderRegion(const RIRenderRegion& record)
{
    if (renderRegion)
        *renderRegion = record;
    return true;
}

bool ReadRegionDataCb::setSceneInfo(const RISceneInfo& record)
{
    if (sceneInfo)
        *sceneInfo = record;
    // The colour space goes to the region data even when the caller gave no scene record.
    if (const std::optional<int> colorSpace = record.getColorSpace())
        regionData.setSetupValue(*colorSpace);
    return true;
}

bool ReadRegionDataCb::setStampData(PStream& stream)
{
    return !TUtils::copyStreamToBuffer(stream, stampData);
}

bool ReadRegionDataCb::setOverlayTextData(PStream& stream)
{
    return !TUtils::copyStreamToBuffer(stream, overlayTexts);
}

bool ReadRegionDataCb::setEXRExtraAttr(const TUtils::CharString& text)
{
    extraAttributes = text;
    hasExtraAttributes = true;
    return true;
}
