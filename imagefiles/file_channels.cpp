/*
 * Turns the channels of an image in memory into a list of descriptions.
 */
#include "imagefiles/file_channels.h"

#include "image/region_data.h"

RIFileRegionChannelCallback::RIFileRegionChannelCallback(const TUtils::Channel& channel)
    : type(channel.type),
      channelAlias(channel.alias),
      channelName(channel.name),
      channelFlags(channel.flags)
{}

RegionChannelList::RegionChannelList(const TUtils::TNRegionData& region)
{
    // The list is given addresses, which stay valid because a deque does not move its elements as
    // it grows.
    for (const TUtils::Channel& channel : region.getChannels())
        list.append(&callbacks.emplace_back(channel));
}
