/*
 * Makes reproducible test pictures, either whole, in buckets, or painted into a host's own image.
 * A pixel's colour depends only on the picture's size, the channel and the position in the whole
 * picture, so buckets painted on different threads fit together and equal the whole image. A host
 * needs its channels before any of these images is made, since they take their channels from it.
 */
#include "bench/pictures.h"

#include "bench/measure.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace kelm::bench {
namespace {

using TUtils::Color;

constexpr float kNoise = 0.05f;

/// From 0 to 1.
float noiseOf(std::uint32_t seed)
{
    seed = (seed ^ (seed >> 16)) * 0x7FEB352Du;
    seed = (seed ^ (seed >> 15)) * 0x846CA68Bu;
    // 24 bits remain after the shift, as many as a float holds exactly, so the result stays just
    // below 1.
    return static_cast<float>(seed >> 8) * 0x1p-24f;
}

Color colorAt(Size size, int channel, int x, int y)
{
    const float u = static_cast<float>(x) / static_cast<float>(size.width);
    const float v = static_cast<float>(y) / static_cast<float>(size.height);
    // Red rises to the right and green downwards. Blue is a hill that reaches 16 * 0.25 * 0.25 = 1
    // in the centre and falls to 0 at the edges.
    const Color smooth(u, v, 16 * u * (1 - u) * v * (1 - v));

    // Three seeds for each pixel: the first takes 0, 1 and 2, the next 3, 4 and 5, so neighbours
    // and components do not share their noise.
    const auto seed = 3u * static_cast<std::uint32_t>((channel * size.height + y) * size.width + x);
    const Color noise(noiseOf(seed), noiseOf(seed + 1), noiseOf(seed + 2));
    return smooth * (1 - kNoise) + noise * kNoise;
}

} // namespace

void prepareHost(test::TestCore& host, int count, int alias)
{
    host.core.setListener(nullptr);
    // `count` is a total that includes the channels already there. The growing number also keeps
    // the new names apart.
    while (host.channels.count() < count) {
        const std::string name = "Element " + std::to_string(host.channels.count());
        host.addChannel(name.c_str(), TUtils::DataType::Color, alias);
    }
}

void paintPicture(TUtils::TNRegionData& image, Size size)
{
    for (int channel = 0; image.getChannel(channel); ++channel) {
        if (channel == test::TestCore::kAlphaChannel)
            test::fillChannel(image, channel, Color(1));
        else
            test::paintChannel(image, channel,
                               [=](int x, int y) { return colorAt(size, channel, x, y); });
    }
}

Image makePicture(const test::TestCore& host, Size size)
{
    Image image = test::makeImage({0, 0, size.width, size.height}, host.channels);
    paintPicture(*image, size);
    return image;
}

std::vector<Image> makeBuckets(const test::TestCore& host, Size size, int side)
{
    std::vector<Image> buckets;
    for (int y = 0; y < size.height; y += side) {
        for (int x = 0; x < size.width; x += side) {
            // Buckets at the right and bottom edges are cut to the picture. With 64 pixels at 4K,
            // the last row starts at 2112 and is only 48 high.
            buckets.push_back(test::makeImage(
                {x, y, std::min(x + side, size.width), std::min(y + side, size.height)},
                host.channels));
        }
    }
    // The vector is complete before the threads start, and each index paints its own bucket, so no
    // lock is needed.
    forEachInParallel(host.pool, static_cast<int>(buckets.size()),
                      [&](int index) { paintPicture(*buckets[index], size); });
    return buckets;
}

void renderPicture(test::TestCore& host, Size size)
{
    host.beginRender(size.width, size.height);
    // Paints straight into the host's image while it is locked. The update is reported only after
    // the lock is released.
    paintPicture(*host.core.lockImage(), size);
    host.core.unlockImage();
    host.core.updateRect({Rect{0, 0, size.width, size.height}});
    host.core.renderFinished();
}

std::vector<Color> copyColors(const TUtils::TNRegionData& image, int channel)
{
    const TUtils::RegionRect rect = image.getRegion();

    std::vector<Color> colors;
    colors.reserve(countPixels({image.getWidth(), image.getHeight()}));
    for (int y = rect.y0; y < rect.y1; ++y) {
        // Copies row by row, since only the pixels within a row are taken to be adjacent.
        const Color* const row = &test::pixelAt(image, channel, rect.x0, y);
        colors.insert(colors.end(), row, row + image.getWidth());
    }
    return colors;
}

} // namespace kelm::bench
