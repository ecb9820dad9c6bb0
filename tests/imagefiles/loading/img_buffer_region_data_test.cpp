/*
 * Fills a TNRegionData through the ImgBuffer sinks, pixel by pixel and in runs, and checks the
 * colour and alpha channels that result. The size is set first, then initChannels() creates the
 * channels, and only after that are pixels written. Bytes and encoded values are decoded from sRGB
 * to linear on the way in, while float values are taken as linear.
 */
#include "imagefiles/loading/img_buffer_region_data.h"
#include "tests/support/test_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace kelm::test {
namespace {

using TUtils::Color;

TEST(ImgBufferRegionData, ReplacesTheChannelsAndKeepsTheColourSpace)
{
    const auto image = makeImage({5, 5, 9, 9}, channelsOfEveryType());
    image->setSetupValue(2);

    ImgBufferRegionData sink(*image);
    sink.setSize(3, 2);
    ASSERT_TRUE(sink.initChannels());
    // The bytes are alpha, red, green and blue from the top: 0x80 is alpha 128 and 0xFF is blue.
    // Blue stays 1 at half alpha, as no alpha kind has been set.
    sink.setPixel8(2, 1, 0x800000FF);

    EXPECT_EQ(image->getRegion(), TUtils::RegionRect(0, 0, 3, 2));
    EXPECT_EQ(image->getSetupValue(), 2);
    ASSERT_EQ(image->getChannelCount(), 2);
    EXPECT_EQ(image->findChannelByName("RGB color"), 0);
    EXPECT_EQ(image->findChannelByName("Alpha"), 1);
    EXPECT_EQ(image->findChannelByAlias(126), 0);
    EXPECT_EQ(image->findChannelByAlias(125), 1);
    EXPECT_EQ(image->getChannel(1)->type, TUtils::DataType::Color);
    EXPECT_EQ(pixelAt(*image, 0, 2, 1), Color(0, 0, 1));
    EXPECT_EQ(pixelAt(*image, 1, 2, 1), Color(128 / 255.0f));
}

TEST(ImgBufferRegionData, BytesFollowTheSRGBCurveSinglyAndInRuns)
{
    TUtils::TNRegionData image;
    ImgBufferRegionRuns sink(image);
    sink.setSize(257, 2);
    ASSERT_TRUE(sink.initChannels());

    std::vector<std::uint32_t> ramp;
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        // Red and alpha rise while green falls and blue rises at half the pace, so swapped
        // components would show.
        ramp.push_back(byte << 24 | byte << 16 | (255 - byte) << 8 | byte / 2);
        sink.setPixel8(static_cast<int>(byte), 0, ramp.back());
    }
    // Starts at x = 1, which is why the image is 257 wide; each pixel of the run must equal its
    // left neighbour in the row above.
    sink.setRun8(1, 1, ramp);

    for (int byte = 0; byte < 256; ++byte) {
        const double c = byte / 255.0;
        EXPECT_NEAR(pixelAt(image, 0, byte, 0).r,
                    c < 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4), 1e-6);
        EXPECT_EQ(pixelAt(image, 0, byte + 1, 1), pixelAt(image, 0, byte, 0));
        EXPECT_EQ(pixelAt(image, 1, byte + 1, 1), pixelAt(image, 1, byte, 0));
    }
    EXPECT_EQ(pixelAt(image, 0, 255, 0).r, 1.0f);
}

TEST(ImgBufferRegionData, StraightAlphaIsMultipliedIntoTheLinearColourOnEveryPath)
{
    // Half transparent: red 1, green encoded 0.5, which decodes to 0.2140411; and transparent
    // white.
    constexpr std::uint32_t kPacked[] = {0x80FF8000, 0x00FFFFFF};
    // Green 128 / 255 decodes to 0.2158605, the value in `linear`. Multiplying by alpha before
    // decoding would give another result than the expected 0.2158605 * 128 / 255, about 0.10835.
    const ImgPixel encoded[] = {{1, 128 / 255.0f, 0, 128 / 255.0f}, {1, 1, 1, 0}};
    const ImgPixel linear[] = {{1, 0.2158605f, 0, 128 / 255.0f}, {1, 1, 1, 0}};
    const std::function<void(ImgBuffer&, int)> paths[] = {
        [&](ImgBuffer& sink, int y) { sink.setRun8(0, y, kPacked); },
        [&](ImgBuffer& sink, int y) { sink.setRunEncoded(0, y, encoded); },
        [&](ImgBuffer& sink, int y) { sink.setRunFloat(0, y, linear); },
        [&](ImgBuffer& sink, int y) {
            for (int x = 0; x < 2; ++x)
                sink.setPixel8(x, y, kPacked[x]);
        },
        [&](ImgBuffer& sink, int y) {
            for (int x = 0; x < 2; ++x)
                sink.setPixelEncoded(x, y, encoded[x].rgba);
        },
        [&](ImgBuffer& sink, int y) {
            for (int x = 0; x < 2; ++x)
                sink.setPixelFloat(x, y, linear[x].rgba);
        },
    };

    TUtils::TNRegionData image;
    ImgBufferRegionRuns sink(image);
    sink.setSize(2, std::ssize(paths));
    ASSERT_TRUE(sink.initChannels());
    sink.setAlphaKind(ImgAlpha::Straight);
    // Each path writes a row of its own, so the row number in a failure names the path.
    for (int y = 0; y < std::ssize(paths); ++y) {
        paths[y](sink, y);
        const float alpha = 128 / 255.0f;
        EXPECT_NEAR(pixelAt(image, 0, 0, y).r, alpha, 1e-6f) << y;
        EXPECT_NEAR(pixelAt(image, 0, 0, y).g, 0.2158605f * alpha, 1e-6f) << y;
        EXPECT_EQ(pixelAt(image, 0, 0, y).b, 0) << y;
        EXPECT_EQ(pixelAt(image, 1, 0, y), Color(alpha)) << y;
        EXPECT_EQ(pixelAt(image, 0, 1, y), Color(0)) << y;
        EXPECT_EQ(pixelAt(image, 1, 1, y), Color(0)) << y;
    }
}

TEST(ImgBufferRegionData, RowsAreRightOnBothSidesOfAChunkBorder)
{
    constexpr int kWidth = 1000;
    TUtils::TNRegionData image;
    ImgBufferRegionRuns sink(image);
    sink.setSize(kWidth, 3000);
    ASSERT_TRUE(sink.initChannels());

    // The number of whole rows in a chunk: row border - 1 is the last to fit in the first chunk,
    // and row border is the first that does not.
    const int border = image.getChannelBuffer(0)->getElementsPerChunk() / kWidth;
    ASSERT_LT(border, 3000);
    for (const int y : {border - 1, border})
        sink.setRunFloat(0, y, std::vector(kWidth, ImgPixel{float(y), -2, 3, 4}));

    EXPECT_EQ(pixelAt(image, 0, kWidth - 1, border - 1), Color(float(border - 1), -2, 3));
    EXPECT_EQ(pixelAt(image, 0, 0, border), Color(float(border), -2, 3));
    EXPECT_EQ(pixelAt(image, 1, 0, border), Color(4));
}

TEST(ImgBufferRegionData, RefusesAnImageLargerThanMemory)
{
    constexpr int kSide = 46000;
    // Two colour channels of 12 bytes make 24 bytes a pixel, about 50.8 GB here. The 2,116,000,000
    // pixels still fit in an int, so the refusal has to come from the memory size, not from an
    // overflowing count.
    if (platform::physicalMemorySize() / 24 >= std::uint64_t{kSide} * kSide)
        GTEST_SKIP() << "every image fits this machine";

    TUtils::TNRegionData image;
    ImgBufferRegionData sink(image);
    sink.setSize(kSide, kSide);
    EXPECT_FALSE(sink.initChannels());
}

} // namespace
} // namespace kelm::test
