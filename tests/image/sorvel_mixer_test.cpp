/*
 * Adds one row of an image's light channels onto a run of colours that already holds values and
 * reaches two pixels past the image on both sides.
 */
#include "image/sorvel_mixer.h"

#include "tests/support/test_image.h"

#include <gtest/gtest.h>

namespace kelm::test {
namespace {

using namespace TUtils;

TEST(SorvelMixer, AddsOnlyLightChannelsThatAreOn)
{
    const ChannelSpec light{"light", DataType::Color, kAliasLight};
    auto image =
        makeImage({0, 0, 50, 2}, {light,
                                  light,
                                  rgbChannel(),
                                  {"vector", DataType::Vector, kAliasLight},
                                  {"empty", DataType::Color, kAliasLight, kChannelNoBuffer}});
    for (int channel = 0; channel < 4; ++channel)
        paintChannel(*image, channel, [&](int x, int y) { return Color(x, y, channel); });

    // Channel 0 adds 2 * (x, 0.5y, 0) and channel 1 adds (x, y, 1), which makes (3x, 2, 1) in row
    // 1. The other entries add nothing: switched off, wrong alias, wrong type, no buffer, or an
    // index out of range.
    const SorvelElement lights[] = {
        {0, true, 2.0f, {1, 0.5f, 1}}, {1}, {1, false}, {2}, {3}, {4}, {5}, {-1}};
    const SorvelMixer mixer{*image, lights};
    std::vector run(54, Color(100.0f));
    mixer.addChannels(run.data(), 54, -2, 1);
    // Row 2 lies below the image, so this call must leave the run unchanged.
    mixer.addChannels(run.data(), 54, -2, 2);

    for (int x = -2; x < 52; ++x)
        EXPECT_EQ(run[x + 2], x >= 0 && x < 50 ? Color(100 + 3 * x, 102, 101) : Color(100.0f)) << x;
}

} // namespace
} // namespace kelm::test
