// Uses an image that a reader has loaded.
#pragma once

#include "image/region_data.h"

#include <algorithm>

namespace kelm::test {

/// Converts the first and the last pixels of every channel for display.
inline void showImage(const TUtils::TNRegionData& image)
{
    constexpr int kSide = 16;
    const int width = image.getWidth();
    const int height = image.getHeight();
    const TUtils::RegionRect corners[] = {
        {0, 0, std::min(width, kSide), std::min(height, kSide)},
        {std::max(width, kSide) - kSide, std::max(height, kSide) - kSide, width, height}};

    std::array<std::byte, kSide * kSide * 4> pixels;
    TUtils::PixelQuery query{.alphaChannel = image.findChannelByAlias(TUtils::kAliasAlpha),
                             .format = TUtils::PixelFormat::Rgba8};
    for (; query.channel < image.getChannelCount(); ++query.channel) {
        for (const TUtils::RegionRect& corner : corners) {
            query.rect = corner;
            image.getChannelPixels(query, pixels).ignore();
        }
    }
}

} // namespace kelm::test
