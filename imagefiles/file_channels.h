// Which channels of an image an image file lists and stores, and how they are described to it.
#pragma once

#include "image/channels/channel.h"
#include "image/channels/channel_callback.h"

#include <deque>

namespace TUtils {
class TNRegionData;
}

/// Channel flag: a file names the channel even when it stores no pixels for it.
inline constexpr int kChannelAlwaysListed = 0x20000;

/// Channel flag: the description was taken from an image in memory and not from the host.
inline constexpr int kChannelFromRegionData = 0x4000;

constexpr bool hasPixelsInFile(int channelFlags)
{
    return (channelFlags & (TUtils::kChannelNoBuffer | TUtils::kChannelNotSaved)) == 0;
}

constexpr bool isListedInFile(int channelFlags)
{
    return hasPixelsInFile(channelFlags) || (channelFlags & kChannelAlwaysListed) != 0;
}

/// Describes one channel of an image in memory, and does nothing else.
class RIFileRegionChannelCallback final : public TUtils::RegionChannelCallback {
public:
    explicit RIFileRegionChannelCallback(const TUtils::Channel& channel);

    TUtils::DataType dataType() const override { return type; }
    int alias() const override { return channelAlias; }
    const char* name() const override { return channelName.ptr(); }
    int flags() const override { return channelFlags | kChannelFromRegionData; }

    void clearRun(void*, int) override {}
    void defaultSample(void*, int) override {}
    void add(void*, const void*) override {}
    void multiplyAdd(void*, const void*, const TUtils::Color&) override {}
    void multiply(void*, const TUtils::Color&) override {}
    void mapColour(TUtils::Color&, TUtils::ColorMapper*, double, double) override {}
    void store(int, int, void*, TUtils::Fragment*, TUtils::Fragment*, float, int) override {}

private:
    TUtils::DataType type;
    int channelAlias;
    TUtils::CharString channelName;
    int channelFlags;
};

/// A description of every channel of an image, in order.
class RegionChannelList {
public:
    explicit RegionChannelList(const TUtils::TNRegionData& region);
    RegionChannelList(const RegionChannelList&) = delete;
    RegionChannelList& operator=(const RegionChannelList&) = delete;

    const TUtils::ChannelList* get() const { return &list; }

private:
    std::deque<RIFileRegionChannelCallback> callbacks;
    TUtils::ChannelList list;
};
