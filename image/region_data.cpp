// The life of an image and of its buffers.
#include "image/region_data.h"

#include "image/samples/sample_store.h"
#include "image/transfer/host_name.h"

#include <cstring>
#include <utility>

namespace TUtils {

namespace {

void zeroElements(std::byte* pixels, int count, int size)
{
    std::memset(pixels, 0, static_cast<std::size_t>(count) * size);
}

// Leaves a channel alone when its buffer is missing or its elements differ in size from its type.
// The count is cut to the buffer's size, since a buffer may be smaller than the rectangle. A
// callback decides what cleared means; without one it is zero.
void clearPixels(Channel& channel, std::int64_t count)
{
    const int size = getDataTypeSize(channel.type);
    if (!channel.buffer || channel.buffer->getElementSize() != size)
        return;

    channel.buffer->forEachPiece(0, std::min(count, channel.buffer->size()),
                                 [&](std::byte* pixels, int length) {
                                     if (channel.callback)
                                         channel.callback->clearRun(pixels, length);
                                     else
                                         zeroElements(pixels, length, size);
                                 });
}

} // namespace

TNRegionData::TNRegionData() : hostName(getComputerName()), samples(std::make_unique<SampleStore>())
{}

TNRegionData::~TNRegionData() = default;

PluginInterface* TNRegionData::getInterface(InterfaceID id)
{
    return id == kPixelBufferInterfaceID ? this : nullptr;
}

void TNRegionData::setRegion(const RegionRect& rect)
{
    // Rebuilt from the four edges, so the width and height that `rect` carries are ignored.
    // Buffers are not touched: one that no longer fits is reported as null until `allocateChannel`
    // replaces it.
    region = RegionRect(rect.x0, rect.y0, rect.x1, rect.y1);
}

const ChunkedBuffer* TNRegionData::getChannelBuffer(int index) const
{
    const Channel* channel = getChannel(index);
    if (!channel || !channel->buffer)
        return nullptr;

    const ChunkedBuffer& buffer = *channel->buffer;
    const bool fits = buffer.getElementSize() == getDataTypeSize(channel->type) &&
                      buffer.holdsRows(region.width, region.height);
    return fits ? &buffer : nullptr;
}

ChunkedBuffer* TNRegionData::getChannelBuffer(int index)
{
    // `as_const` selects the const overload, which makes the checks; without it this function
    // would call itself for ever. Its success also proves the index valid.
    return std::as_const(*this).getChannelBuffer(index) ? channels[index].buffer.get() : nullptr;
}

const ChunkedBuffer* TNRegionData::getColorBuffer(int index) const
{
    const ChunkedBuffer* buffer = getChannelBuffer(index);
    return buffer && isThreeFloats(channels[index].type) ? buffer : nullptr;
}

ChunkedBuffer* TNRegionData::getColorBuffer(int index)
{
    return std::as_const(*this).getColorBuffer(index) ? channels[index].buffer.get() : nullptr;
}

bool TNRegionData::allocatesBufferFor(const Channel& channel) const
{
    // An optional channel goes without a buffer only when the region flag asks for that as well.
    const bool skipped =
        channel.hasFlag(kChannelOptionalBuffer) && (regionFlags & kRegionSkipOptionalBuffers) != 0;
    return !skipped && !channel.hasFlag(kChannelBufferNotOwned | kChannelNoBuffer) &&
           getDataTypeSize(channel.type) > 0 && region.isValid();
}

void TNRegionData::allocateChannel(int index)
{
    Channel* channel = getChannel(index);
    if (!channel)
        return;

    // Nothing is written when nothing changes, since threads that deliver pixels all come here.
    const bool unwanted =
        channel->hasFlag(kChannelNoBuffer) && !channel->hasFlag(kChannelBufferNotOwned);
    // `getChannelBuffer` is the test of fit, so a second call with an unchanged rectangle and type
    // keeps the pixels and returns below.
    if (channel->buffer && (unwanted || !getChannelBuffer(index)))
        channel->buffer.reset();
    if (channel->buffer || !allocatesBufferFor(*channel))
        return;

    auto buffer = std::make_unique<ChunkedBuffer>();
    // On failure the `unique_ptr` frees the new buffer and the channel stays without one. The
    // channel takes ownership only once the resize has succeeded.
    if (!buffer->resize(region.pixelCount(), getDataTypeSize(channel->type),
                        ChunkedBuffer::kChunkLimit, region.width))
        return;
    channel->buffer = ChannelBuffer(buffer.release(), {.owned = true});

    // New chunks are zero already, and cost nothing for as long as they stay untouched.
    if (channel->callback)
        clearPixels(*channel, region.pixelCount());
}

void TNRegionData::allocateBuffers()
{
    for (int index = getChannelCount() - 1; index >= 0; --index)
        allocateChannel(index);

    buildAliasIndex();
    resetFragments();
}

bool TNRegionData::buffersFitInMemory() const
{
    // A double, so that the product cannot overflow. The same predicate as in `allocateChannel`
    // picks the channels: one of 12 and one of 4 bytes at 1920 × 1080 need 16 * 2073600 = 33177600
    // bytes. Buffers that exist already are counted too.
    double pixelBytes = 0;
    for (const Channel& channel : channels) {
        if (allocatesBufferFor(channel))
            pixelBytes += getDataTypeSize(channel.type);
    }
    return fitsInMemory(pixelBytes * static_cast<double>(region.pixelCount()));
}

void TNRegionData::clearBuffers()
{
    for (int index = getChannelCount() - 1; index >= 0; --index)
        clearPixels(channels[index], region.pixelCount());

    resetFragments();
}

void TNRegionData::freeBuffers()
{
    for (Channel& channel : channels)
        channel.buffer.reset();

    // The index goes together with the buffers; `allocateBuffers` builds it again.
    samples->clearAliasIndex();
}

void TNRegionData::resetAll()
{
    freeBuffers();
    *samples = SampleStore();

    regionFlags = 0;
    hostName = getComputerName();
    region = {};
    setupValue = 0;
    coverageSource = nullptr;
}

void TNRegionData::reset()
{
    resetAll();
    channels.clear();
}

std::unique_ptr<TNRegionData> recreateRegionData(int width, int height, int setupValue,
                                                 std::unique_ptr<TNRegionData> old, bool create,
                                                 const ChannelList* list)
{
    old.reset();
    if (!create)
        return nullptr;

    auto image = std::make_unique<TNRegionData>();
    image->setRegion({0, 0, width, height});
    image->setSetupValue(setupValue);
    if (list)
        image->resetChannels(*list);
    // Comes last because it reads both the rectangle and the channel table. A channel whose memory
    // runs out is left without a buffer, and the image is returned all the same.
    image->allocateBuffers();
    return image;
}

} // namespace TUtils
