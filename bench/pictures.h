// The pixels that the benchmarks work on: smooth colour with noise, like an unfinished render.
#pragma once

#include "kelm2/core/api/geometry.h"
#include "tests/support/core/test_core.h"
#include "tests/support/test_image.h"

#include <memory>
#include <vector>

namespace kelm::bench {

inline constexpr Size kFullHd{1920, 1080};
inline constexpr Size k4K{3840, 2160};
inline constexpr Size k8K{7680, 4320};

using Image = std::unique_ptr<TUtils::TNRegionData>;

inline std::size_t countPixels(Size size)
{
    return static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
}

/// Gives the host colour channels until it has `count`, and takes its recording listener away.
void prepareHost(test::TestCore& host, int count, int alias = TUtils::kAliasUser);

/// Fills every channel of an image of that size, or of a bucket of it. Values lie from 0 to 1.
void paintPicture(TUtils::TNRegionData& image, Size size);

/// The picture with the host's channels.
Image makePicture(const test::TestCore& host, Size size);

/// The same in square buckets, row after row.
std::vector<Image> makeBuckets(const test::TestCore& host, Size size, int side);

/// Has the host render the picture.
void renderPicture(test::TestCore& host, Size size);

/// One channel's pixels in one piece, for a yardstick.
std::vector<TUtils::Color> copyColors(const TUtils::TNRegionData& image, int channel);

} // namespace kelm::bench
