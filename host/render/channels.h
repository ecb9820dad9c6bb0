// The render channels that the host announces, and how a sample goes into them.
#pragma once

#include "host/render/scene.h"
#include "image/region_data.h"

#include <memory>
#include <vector>

namespace host {

constexpr int kAliasGlare = 105;

class Channels {
public:
    Channels();

    const TUtils::ChannelList& list() const { return callbacks; }

    /// Writes pixel (x, y) of an image or a bucket that has these channels. A `weight` below 1
    /// blends the colours with what is there.
    static void store(TUtils::TNRegionData& image, int x, int y, const Sample& sample,
                      float weight = 1);

private:
    std::vector<std::unique_ptr<TUtils::RegionChannelCallback>> owned;
    TUtils::ChannelList callbacks;
};

} // namespace host
