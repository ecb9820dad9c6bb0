// An image as one flat buffer, in which a bucket travels between machines.
//
// A `Header` is followed, for each channel, by its data type as an int32 and then by its pixels
// row after row if it has any. Nothing marks which: both sides must have the same channels.
#include "image/region_data.h"

#include "foundation/debug_print.h"
#include "image/transfer/host_name.h"

#include <bit>
#include <cstring>
#include <limits>

namespace TUtils {

namespace {

constexpr std::int32_t kMagic = 0x0F000002;

struct Header {
    std::int32_t magic;
    HostName hostName;
    std::int32_t x0;
    std::int32_t y0;
    std::int32_t x1;
    std::int32_t y1;
    std::int32_t channelCount;
};

static_assert(sizeof(Header) == 56 && std::endian::native == std::endian::little);

/// Hosts expect this figure, which is somewhat more than is written. 0 when it exceeds an int.
int neededSize(const RegionRect& region, std::span<const Channel> channels)
{
    if (!region.isValid())
        return 0;

    std::int64_t size = sizeof(Header) + sizeof(std::int32_t);
    for (const Channel& channel : channels) {
        size +=
            std::int64_t{sizeof(DataType)} + region.pixelCount() * getDataTypeSize(channel.type);
        if (size > std::numeric_limits<int>::max())
            return 0;
    }
    return static_cast<int>(size);
}

template <typename T>
void put(std::byte*& out, const T& value)
{
    std::memcpy(out, &value, sizeof value);
    out += sizeof value;
}

template <typename T>
bool take(std::span<const std::byte>& in, T& value)
{
    if (in.size() < sizeof value)
        return false;

    std::memcpy(&value, in.data(), sizeof value);
    in = in.subspan(sizeof value);
    return true;
}

} // namespace

int TNRegionData::getBuffer(void* buffer, int bufferSize) const
{
    const int needed = neededSize(region, channels);
    if (!buffer)
        return needed;

    if (needed == 0 || bufferSize < needed) {
        debugPrint("[TNRegionData::getBuffer] buffer not large enough\n");
        return 0;
    }

    auto* out = static_cast<std::byte*>(buffer);
    put(out,
        Header{kMagic, hostName, region.x0, region.y0, region.x1, region.y1, getChannelCount()});
    for (int index = 0; index < getChannelCount(); ++index) {
        put(out, channels[index].type);
        if (const ChunkedBuffer* pixels = getChannelBuffer(index)) {
            pixels->copyAllTo(out, region.pixelCount());
            out += region.pixelCount() * pixels->getElementSize();
        }
    }
    return 1;
}

void TNRegionData::setBuffer(const void* buffer, int bufferSize)
{
    if (!buffer || bufferSize < 0)
        return;

    std::span bytes(static_cast<const std::byte*>(buffer), static_cast<std::size_t>(bufferSize));
    Header header{};
    if (!take(bytes, header) || header.magic != kMagic)
        return;

    const RegionRect rect(header.x0, header.y0, header.x1, header.y1);
    if (!rect.isValid())
        return;

    setRegion(rect);
    for (int index = 0; index < getChannelCount(); ++index) {
        if (!getChannelBuffer(index))
            channels[index].buffer.reset();
    }

    int stampChannel = -1;
    const bool complete = readChannelEntries(bytes, header.channelCount, stampChannel);

    // The channels that were not sent get memory only if the buffer bears the rectangle out.
    const bool plausible =
        static_cast<std::size_t>(rect.pixelCount()) <= bytes.size() / sizeof(float);
    if (complete && plausible)
        allocateBuffers();

    header.hostName.back() = '\0';
    stampHostName(*this, stampChannel, header.hostName.data());
}

bool TNRegionData::readChannelEntries(std::span<const std::byte> entries, int entryCount,
                                      int& stampChannel)
{
    for (int index = 0; index < std::min(entryCount, getChannelCount()); ++index) {
        const Channel& channel = channels[index];
        if (channel.alias == kAliasHostName)
            stampChannel = index;

        DataType type{};
        if (!take(entries, type))
            return false;
        if (type != channel.type)
            break;

        const auto size = static_cast<std::size_t>(region.pixelCount() * getDataTypeSize(type));
        if (size <= entries.size() || !allocatesBufferFor(channel))
            allocateChannel(index);

        ChunkedBuffer* pixels = getChannelBuffer(index);
        if (!pixels && !allocatesBufferFor(channel))
            continue;
        if (!pixels || size > entries.size())
            return false;

        pixels->writeRun(entries.data(), 0, region.pixelCount());
        entries = entries.subspan(size);
    }
    return true;
}

} // namespace TUtils
