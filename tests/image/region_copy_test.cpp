/*
 * Writes into images from buckets, from rectangles of one colour and from flat blocks of values,
 * and checks which pixels change. A source is painted, the call under test clips it to the image,
 * and firstFloats reads the result back row by row. Regions exclude their right and bottom edges.
 * Buckets and blocks are placed in the same coordinates as the image, while putRectPixels counts
 * from the image's own first pixel.
 */
#include "image/region_data.h"

#include "tests/support/test_image.h"

#include <gmock/gmock.h>

#include <climits>
#include <thread>

namespace kelm::test {
namespace {

using namespace TUtils;
using testing::ElementsAre;

/// Covers every column but 2.
struct Coverage : CoverageSource {
    explicit Coverage(CoverageMode coverageMode) : mode(coverageMode) {}

    CoverageMode getMode() const override { return mode; }
    // Column 2 is tiny rather than exactly 0: the mask case expects it to count as uncovered,
    // which a comparison with plain zero would miss.
    float getCoverage(int x, int) const override { return x == 2 ? 1e-7f : 0.5f; }

    CoverageMode mode;
};

/// The first float of every pixel of a channel.
std::vector<float> firstFloats(const TNRegionData& image, int channel)
{
    std::vector<float> values;
    // The index counts whole pixels, so for a Color this reads the first component. The channel
    // must have a buffer.
    for (std::int64_t i = 0; i < image.getRegion().pixelCount(); ++i)
        values.push_back(*image.getChannelBuffer(channel)->element<float>(i));
    return values;
}

/// Delivers the pattern in buckets that overhang every edge and straddle rows 681 and 682.
void deliverPatternFromThreads(TNRegionData& image)
{
    constexpr int kThreads = 4;
    constexpr int kSide = 250;

    std::vector<std::jthread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&image, thread] {
            const auto bucket = makeImage({0, 0, kSide, kSide}, {rgbChannel()});
            // Each thread takes every fourth band of 250 rows, so no two threads write the same
            // pixel. The bands start at -7, and the one from 493 to 742 crosses the chunk
            // boundary.
            for (int y = thread * kSide - 7; y < image.getHeight(); y += kThreads * kSide) {
                for (int x = -7; x < image.getWidth(); x += kSide) {
                    bucket->setRegion({x, y, x + kSide, y + kSide});
                    paintPattern(*bucket);
                    image.copyRegionFrom(*bucket);
                }
            }
        });
    }
}

TEST(CopyRegion, FillsAChannelOfSeveralChunksBeforeAndAfterANewWidth)
{
    auto image = makeImage({0, 0, 4096, 800}, {rgbChannel()});
    ASSERT_EQ(image->getChannelBuffer(0)->getElementsPerChunk(), 682 * 4096);
    deliverPatternFromThreads(*image);
    EXPECT_EQ(findPatternMismatch(*image), "");

    image->setRegion({0, 0, 4000, 750});
    image->allocateBuffers();
    // A chunk has to hold whole rows. The former 682 * 4096 = 2793472 elements leave 1472 over
    // when divided by 4000, so keeping that layout would split a row between two chunks.
    ASSERT_EQ(image->getChannelBuffer(0)->getElementsPerChunk() % 4000, 0);
    deliverPatternFromThreads(*image);
    EXPECT_EQ(findPatternMismatch(*image), "");
}

TEST(CopyRegion, PairsChannelsByIndexAndSize)
{
    auto image = makeImage(
        {0, 0, 3, 1}, {{"a", DataType::Color}, {"b", DataType::Float}, {"c", DataType::Float}});
    // Names and types do not count here: Vector b lands in Color a because both have index 0 and
    // equal size. At index 1 a Color meets a smaller Float, so its 2 never arrives.
    auto bucket = makeImage({1, -1, 9, 9}, {{"b", DataType::Vector}, {"a", DataType::Color}});
    fillChannel(*bucket, 0, Color(1.0f));
    fillChannel(*bucket, 1, Color(2.0f));

    image->copyRegionFrom(*bucket);
    image->copyRegionFrom(*makeImage({3, 0, 5, 1}));
    EXPECT_THAT(firstFloats(*image, 0), ElementsAre(0, 1, 1));
    EXPECT_THAT(firstFloats(*image, 1), ElementsAre(0, 0, 0));
}

TEST(CopyRegion, PairsAnotherImagesChannelsByNameAndType)
{
    auto image = makeImage(
        {0, 0, 3, 1}, {{"a", DataType::Color}, {"b", DataType::Float}, {"c", DataType::Color}});
    fillChannel(*image, 0, Color(9.0f));
    fillChannel(*image, 1, 9.0f);
    fillChannel(*image, 2, Color(9.0f));
    auto held = makeImage({1, -1, 9, 9}, {{"x", DataType::Color},
                                          {"c", DataType::Color},
                                          {"a", DataType::Color},
                                          {"b", DataType::Vector}});
    for (int channel = 0; channel < 4; ++channel)
        fillChannel(*held, channel, Color(channel + 1.0f));

    // Channels a and c take 3 and 2 wherever these stand in the other list. Channel b finds only a
    // Vector, and its overlap turns to 0 instead of keeping 9. Column 0 lies outside the overlap.
    image->copyRegionFrom(*held, TNRegionData::ChannelPairing::ByNameAndType);
    EXPECT_THAT(firstFloats(*image, 0), ElementsAre(9, 3, 3));
    EXPECT_THAT(firstFloats(*image, 1), ElementsAre(9, 0, 0)) << "another type is no match";
    EXPECT_THAT(firstFloats(*image, 2), ElementsAre(9, 2, 2));
}

TEST(CopyRegion, HonoursTheCoverageSource)
{
    using Row = std::vector<float>;
    const ChannelSpec other{"other", DataType::Color, 50};
    const ChannelSpec floatRgb{"rgb", DataType::Float, kAliasRgb};
    const ChannelSpec floatAlpha{"alpha", DataType::Float, kAliasAlpha};
    // Merging at a bucket alpha of .5 gives .25 + (1 - .5) * 1 = .75 in rgb and .5 + (1 - .5) * 1
    // = 1 in alpha. Alpha 0 leaves the old pixel and alpha 2 replaces it. The third channel is
    // copied, not blended, where alpha is above 0. Coverage plays no part in merging, so column 2
    // comes out like column 1.
    const struct {
        const char* what;
        CoverageMode mode;
        std::vector<ChannelSpec> channels;
        Row rgb, alpha, third;
    } cases[] = {
        {"mask",
         CoverageMode::Mask,
         {rgbChannel(), alphaChannel(), other},
         {1, .25, 1, .25, .25},
         {1, .5, 1, 0, 2},
         {1, .25, 1, .25, .25}},
        {"merge",
         CoverageMode::Merge,
         {rgbChannel(), alphaChannel(), other},
         {1, .75, .75, 1, .25},
         {1, 1, 1, 1, 2},
         {1, .25, .25, 1, .25}},
        {"too small to merge",
         CoverageMode::Merge,
         {floatRgb, alphaChannel(), other},
         {1, .25, .25, 1, .25},
         {1, 1, 1, 1, 2},
         {1, .25, .25, 1, .25}},
        {"no usable alpha",
         CoverageMode::Merge,
         {rgbChannel(), floatAlpha, other},
         {1, .25, .25, .25, .25},
         {1, .5, .5, 0, 2},
         {1, .25, .25, .25, .25}},
        {"unknown mode",
         CoverageMode{0},
         {rgbChannel(), alphaChannel(), other},
         Row(5, 1),
         Row(5, 1),
         Row(5, 1)},
    };
    const auto paint = [](TNRegionData& image, int channel, const Row& values) {
        if (image.getColorBuffer(channel))
            paintChannel(image, channel, [&](int x, int) { return Color(values[x]); });
        else
            paintChannel(image, channel, [&](int x, int) { return values[x]; });
    };

    for (const auto& [what, mode, channels, rgb, alpha, third] : cases) {
        SCOPED_TRACE(what);
        auto image = makeImage({0, 7, 5, 8}, channels);
        auto bucket = makeImage({1, 6, 5, 8}, channels);
        for (int channel = 0; channel < 3; ++channel) {
            paint(*image, channel, Row(5, 1));
            // The rows are indexed by image column and the bucket starts at column 1, so the
            // leading 0 is never used.
            paint(*bucket, channel, channel == 1 ? Row{0, .5, .5, 0, 2} : Row(5, .25));
        }
        const Coverage coverage(mode);
        bucket->setCoverageSource(&coverage);

        image->copyRegionFrom(*bucket);
        EXPECT_EQ(firstFloats(*image, 0), rgb);
        EXPECT_EQ(firstFloats(*image, 1), alpha);
        EXPECT_EQ(firstFloats(*image, 2), third);
    }
}

TEST(PutRectPixels, FillsAClippedRectangleCountedFromTheFirstPixel)
{
    auto image = makeImage({10, 10, 13, 12},
                           {rgbChannel(), {"v", DataType::Vector}, {"f", DataType::Float}});
    // Clipping leaves columns 0 and 1 of row 1, and has to cope with the extreme limits without
    // overflow.
    image->putRectPixels(INT_MIN, 1, 2, INT_MAX, Color(1.0f), Color(2.0f), 0, 1);
    image->putRectPixels(0, 0, 3, 2, Color(3.0f), Color(3.0f), 2, 9);

    EXPECT_THAT(firstFloats(*image, 0), ElementsAre(0, 0, 0, 1, 1, 0));
    EXPECT_THAT(firstFloats(*image, 1), ElementsAre(0, 0, 0, 2, 2, 0));
    EXPECT_THAT(firstFloats(*image, 2), testing::Each(0));
}

TEST(SetChannelData, ClipsBlocksAndDistrustsTheirGeometry)
{
    const std::vector<float> untouched(4, 0.0f);
    // Placed at (8, 9), a 3x2 block meets the image only at (10, 10), with its last value, 6. Some
    // refused blocks would pass a simple area check: 65536 * 65536 is 2^32, which is 0 in 32 bits,
    // and -2 * -2 is a plausible 4.
    const struct {
        const char* what;
        int count, x, y, width, height;
        std::vector<float> expected;
    } cases[] = {
        {"over the top left", 6, 8, 9, 3, 2, {6, 0, 0, 0}},
        {"over the right", 6, 11, 10, 3, 2, {0, 1, 0, 4}},
        {"count too small", 5, 10, 10, 3, 2, untouched},
        {"source shorter than its count", 9, 10, 10, 3, 3, untouched},
        {"area wraps to 0", 6, 10, 10, 65536, 65536, untouched},
        {"two negative sides", 6, 12, 12, -2, -2, untouched},
        {"edge wraps", 6, INT_MAX, 10, 3, 2, untouched},
    };
    const float values[] = {1, 2, 3, 4, 5, 6};
    ChunkedBuffer block;
    ASSERT_TRUE(block.resize(6, 4, 1024, 3));
    block.writeRun(values, 0, 6);

    for (const auto& c : cases) {
        // The image grows after its buffer was made, as with a file that states its size twice.
        auto image = makeImage({0, 0, 1, 1}, {{"f", DataType::Float}});
        image->setRegion({10, 10, 12, 12});
        // No allocateBuffers call follows the growth, yet firstFloats reads four pixels even after
        // a refused block, so this call has to see to a buffer of the new size itself.
        image->setChannelData(block, c.count, 0, c.x, c.y, c.width, c.height);
        EXPECT_EQ(firstFloats(*image, 0), c.expected) << c.what;
    }
}

} // namespace
} // namespace kelm::test
