/*
 * Scans the alpha channel row by row from the top and grows one rectangle around what is visible;
 * a row that cannot be read ends the search with the whole image.
 */
#include "imagefiles/exr/writing/alpha_bounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

using TUtils::RegionRect;

RegionRect findAlphaBounds(const TUtils::PixelBufferInterface& image, int width, int height)
{
    const auto isVisible = [](float alpha) { return std::abs(alpha) > 1e-12f; };
    const RegionRect whole(0, 0, width, height);

    TUtils::PixelQuery query{.channel = image.findChannelByAlias(TUtils::kAliasAlpha),
                             .format = TUtils::PixelFormat::MonoFloat};
    if (query.channel < 0)
        return whole;

    // Starts inside out, so that the first visible row sets every edge; if no row does, it stays
    // empty.
    RegionRect bounds(width, height, 0, 0);
    std::vector<float> row(width);
    for (int y = 0; y < height; ++y) {
        query.rect = {0, y, width, y + 1};
        if (!image.getChannelPixelsToBuffer(query, std::as_writable_bytes(std::span(row))))
            return whole;

        const auto first = std::find_if(row.begin(), row.end(), isVisible);
        if (first == row.end())
            continue;

        // With pixels 3 to 6 visible, `first` is at 3 and `end` at 7, one past the last.
        const auto end = std::find_if(row.rbegin(), row.rend(), isVisible).base();
        bounds = {std::min(bounds.x0, static_cast<int>(first - row.begin())),
                  std::min(bounds.y0, y), std::max(bounds.x1, static_cast<int>(end - row.begin())),
                  y + 1};
    }
    return bounds.isEmpty() ? whole : bounds;
}
