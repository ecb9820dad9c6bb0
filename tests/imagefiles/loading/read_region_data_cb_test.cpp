/*
 * Drives ReadRegionDataCb by hand in the way a file reader would: resolution first, then the
 * number of channels, each channel's description and finally blocks of pixels. The tests then look
 * at the image that the callback fills. They cover which blocks are stored, which are passed over
 * without an error, and when a picture is refused for its total size.
 */
#include "imagefiles/loading/read_region_data_cb.h"

#include "platform/memory.h"
#include "tests/support/test_image.h"

#include <gtest/gtest.h>

namespace kelm::test {
namespace {

TEST(ReadRegionDataCb, SceneFlagsChooseTheColourSpace)
{
    TUtils::TNRegionData image;
    ReadRegionDataCb callback(image, nullptr, nullptr, nullptr, false);

    for (const auto& [flags, colorSpace] : {std::pair{3, 1}, {5, 2}, {7, 0}, {-1, 0}, {2, 9}}) {
        // The 9 marks an untouched value. Flags of 2, the one case with the lowest bit clear, must
        // leave it in place, while the others replace it.
        image.setSetupValue(9);
        callback.setSceneInfo({0, flags, {}});
        EXPECT_EQ(image.getSetupValue(), colorSpace) << flags;
    }
}

TEST(ReadRegionDataCb, StartsEmptyAndOwnsWhatItLoads)
{
    auto image = makeImage({0, 0, 4, 4});
    const auto block = makeImage({0, 0, 2, 2}, {{"z", TUtils::DataType::Float}});
    ReadRegionDataCb callback(*image, nullptr, nullptr, nullptr, false);
    // The image was made with a channel of its own, which the constructor has to remove.
    EXPECT_EQ(image->getChannelCount(), 0);

    callback.setResolution(2, 2, 1.0f);
    callback.setNumChannels(2);
    callback.setChannel(0, TUtils::DataType::Float, 1, "lent", TUtils::kChannelBufferNotOwned);
    callback.setChannel(1, TUtils::DataType::None, 2, "nothing", 0);
    // Channel 1 has no data type, and 2 and -1 lie outside the two declared. Such blocks are
    // ignored and still reported as success.
    for (const int channel : {0, 1, 2, -1})
        EXPECT_TRUE(
            callback.setImageData(*block->getChannelBuffer(0), 0, channel, 0, 0, 2, 2, 0, 0));

    EXPECT_TRUE(image->getChannelBuffer(0));
    EXPECT_FALSE(image->getChannelBuffer(1));
}

TEST(ReadRegionDataCb, CountsOnlyBlocksThatReachTheImage)
{
    TUtils::TNRegionData image;
    ReadRegionDataCb callback(image, nullptr, nullptr, nullptr, false);
    callback.setResolution(2, 2, 1.0f);
    callback.setNumChannels(1);
    callback.setChannel(0, TUtils::DataType::Float, 1, "z", 0);
    const auto block = makeImage({0, 0, 2, 2}, {{"z", TUtils::DataType::Float}});

    // Above, below, left and right of the image.
    for (const auto& [x, y] : {std::pair{0, -2}, {0, 2}, {-2, 0}, {2, 0}}) {
        EXPECT_TRUE(callback.setImageData(*block->getChannelBuffer(0), 4, 0, x, y, 2, 2, 0, 0));
        EXPECT_FALSE(callback.hasStoredPixels()) << x << ", " << y;
    }
    // Covers columns 1 to 2 and rows -1 to 0, so just the pixel (1, 0) lies inside. It comes last
    // because one callback serves all the blocks.
    EXPECT_TRUE(callback.setImageData(*block->getChannelBuffer(0), 4, 0, 1, -1, 2, 2, 0, 0));
    EXPECT_TRUE(callback.hasStoredPixels());
}

TEST(ReadRegionDataCb, RefusesChannelsThatOnlyTogetherExceedMemory)
{
    constexpr int kSide = 8192;
    constexpr std::uint64_t kChannelBytes = std::uint64_t{kSide} * kSide * sizeof(TUtils::Color);
    // One channel more than fits into physical memory, although each would fit alone.
    const int count = static_cast<int>(platform::physicalMemorySize() / kChannelBytes) + 1;

    TUtils::TNRegionData image;
    ReadRegionDataCb callback(image, nullptr, nullptr, nullptr, false);
    ASSERT_TRUE(callback.setResolution(kSide, kSide, 1.0f));
    ASSERT_TRUE(callback.setNumChannels(count));
    for (int index = 0; index < count; ++index)
        ASSERT_TRUE(callback.setChannel(index, TUtils::DataType::Color, 1000, "light", 0));

    // A file of one pixel a channel claims them all.
    const auto block = makeImage({0, 0, 1, 1}, {{"light", TUtils::DataType::Color}});
    // Describing the channels succeeded; the refusal comes with the first block, and no buffer is
    // left behind.
    EXPECT_FALSE(callback.setImageData(*block->getChannelBuffer(0), 1, 0, 0, 0, 1, 1, 0, 0));
    EXPECT_FALSE(image.getChannelBuffer(0));

    // One channel fewer at half the width needs at most half of the memory, so the same callback
    // accepts the block after its refusal.
    ASSERT_TRUE(callback.setNumChannels(count - 1));
    ASSERT_TRUE(callback.setResolution(kSide / 2, kSide, 1.0f));
    ASSERT_TRUE(callback.setChannel(0, TUtils::DataType::Color, 1000, "light", 0));
    EXPECT_TRUE(callback.setImageData(*block->getChannelBuffer(0), 1, 0, 0, 0, 1, 1, 0, 0));
}

} // namespace
} // namespace kelm::test
