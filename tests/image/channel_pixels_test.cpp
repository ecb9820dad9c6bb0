/*
 * Reads rectangles of channels with getChannelPixels() and compares the bytes with worked-out
 * values. The helpers turn typed pixels into bytes and back, and ConversionRow puts one test pixel
 * at two places of a long row, so that a single table covers the source types, the mappings and
 * the output formats. Further tests check which queries are refused, when and in what runs colour
 * correction is applied, and that a read on the thread pool gives the same bytes as one without.
 * Buffers start out filled with kUntouched, which shows whether a read wrote anything.
 */
#include "image/region_data.h"

#include "foundation/threads/thread_pool.h"
#include "tests/support/error_assertions.h"
#include "tests/support/recording_col_cor.h"
#include "tests/support/test_image.h"

#include <gmock/gmock.h>

#include <climits>
#include <cmath>
#include <cstring>

namespace kelm::test {
namespace {

using namespace TUtils;
using testing::ElementsAre;
using Bytes = std::vector<std::byte>;
using Numbers = std::vector<double>;
using Begin = RecordingColCor::Begin;
using ApplyCall = RecordingColCor::Run;

// A fill value other than zero, so that bytes nobody wrote differ from black pixels.
constexpr std::byte kUntouched{0xCD};

template <typename... Component>
Bytes bytesOf(Component... values)
{
    // The array deduces its element type, so all values of one call must have the same type.
    const std::array array{values...};
    const auto bytes = std::as_bytes(std::span(array));
    return {bytes.begin(), bytes.end()};
}

template <typename Component>
Numbers numbersOf(const Bytes& bytes)
{
    // The bytes must make up a whole number of components, because the copy below moves all of
    // them.
    std::vector<Component> values(bytes.size() / sizeof(Component));
    // Copied rather than cast, as a byte vector holds no objects of the component type.
    std::memcpy(values.data(), bytes.data(), bytes.size());
    return {values.begin(), values.end()};
}

Bytes readPixels(const TNRegionData& image, const PixelQuery& query,
                 ThreadManager* threads = nullptr)
{
    // One byte into the block, since a reader's buffer need not be aligned.
    Bytes block(query.rect.pixelCount() * getPixelFormatSize(query.format) + 1, kUntouched);
    EXPECT_OK(image.getChannelPixels(query, std::span(block).subspan(1), threads));
    // Drops the extra leading byte, so the caller gets just the pixels.
    return {block.begin() + 1, block.end()};
}

/// One value in every component type: 8 bits, 16 bits and float.
struct Expected {
    // A component is multiplied by 256 and held to the range 0 to 255: 0.75 gives 192, while 1.0
    // and 3.0 both give 255 and -2.0 gives 0.
    Numbers in8;
    // The factor is 65536 here, with 65535 as the upper limit: 0.75 gives 49152 and 0.999 gives
    // 65470.
    Numbers in16;
    // Floats are not limited, so 3, -2, infinity and NaN come through as they are.
    Numbers inFloat;
};

struct Conversion {
    const char* what;
    DataType type;
    MappingMode mode;
    Bytes pixel;
    // The average of the colour components, taken before any limit applies: 3, 0.5 and -2 average
    // to 0.5. The alpha of an Rgba pixel is left out. An id is not scaled but cut to its low bits,
    // so 0x1800206 becomes 6 in 8 bits and 0x206 in 16.
    Expected mono;
    Expected rgb;
};

/// A row long enough for the wide loops, their remainders and more than one stage, which is black
/// but for its last pixel and one in the middle. Its alpha channel averages 0.25 there.
class ConversionRow {
public:
    explicit ConversionRow(const Conversion& c)
        : image(makeImage({0, 0, kWidth, 2}, {{"source", c.type}, alphaChannel()})), mode(c.mode)
    {
        for (const int x : {kMiddle, kWidth - 1}) {
            // Elements are counted through the whole image, so adding kWidth addresses the second
            // row.
            image->getChannelBuffer(0)->writeRun(c.pixel.data(), kWidth + x, 1);
            pixelAt(*image, 1, x, 1) = Color(0.0f, 0.25f, 0.5f);
        }
    }

    Bytes read(int format, ComponentOrder order = ComponentOrder::RedFirst, int alpha = -1) const
    {
        // The rectangle begins at column 1 and row 1, so a read that ignores its origin would miss
        // the test pixels.
        const Bytes row =
            readPixels(*image, {0, alpha, {1, 1, kWidth, 2}, PixelFormat{format}, order, {}, mode});
        const int size = getPixelFormatSize(PixelFormat{format});
        const Bytes last(row.end() - size, row.end());
        // The middle pixel must equal the last one byte for byte, which ties the loop over the
        // bulk of the row to the one for its remainder. Its index is one less than its column
        // because the read begins at column 1.
        EXPECT_TRUE(std::equal(last.begin(), last.end(), row.begin() + (kMiddle - 1) * size));
        return last;
    }

private:
    // The read covers 703 pixels, an odd number.
    static constexpr int kWidth = 704;
    static constexpr int kMiddle = 530;

    std::unique_ptr<TNRegionData> image;
    MappingMode mode;
};

void expectFormats(const ConversionRow& row, int format8, ComponentOrder order, int alpha,
                   const Expected& expected)
{
    SCOPED_TRACE(testing::Message()
                 << "format " << format8 << ", order " << int(order) << ", alpha " << alpha);
    // The float format is 104 for one component but 203 and 303 for the others, because the mono
    // formats have an extra one at 102.
    const int floatFormat = format8 + (format8 == 100 ? 4 : 3);
    EXPECT_EQ(numbersOf<std::uint8_t>(row.read(format8, order, alpha)), expected.in8);
    EXPECT_EQ(numbersOf<std::uint16_t>(row.read(format8 + 1, order, alpha)), expected.in16);
    EXPECT_THAT(numbersOf<float>(row.read(floatFormat, order, alpha)),
                testing::Pointwise(testing::NanSensitiveDoubleNear(1e-6), expected.inFloat));
}

Expected withAlpha(Expected rgb, bool opaque)
{
    // 0.25 times 256 is 64, and times 65536 it is 16384. An opaque pixel gets the largest value of
    // each type.
    rgb.in8.push_back(opaque ? 255 : 64);
    rgb.in16.push_back(opaque ? 65535 : 16384);
    rgb.inFloat.push_back(opaque ? 1.0 : 0.25);
    return rgb;
}

TEST(ChannelPixels, ConvertsEveryTypeIntoEveryFormat)
{
    // Display maps vector components from the range -1 to 1 onto 0 to 1, so 1, 0 and 0.5 become 1,
    // 0.5 and 0.75. RawVectors leaves them alone. A vector of two components has no third: under
    // Display the integer formats give 0 for it and the float format gives 0.5.
    constexpr MappingMode kShown = MappingMode::Display;
    constexpr MappingMode kRaw = MappingMode::RawVectors;
    // clang-format off
    const Conversion cases[] = {
        {"float", DataType::Float, kShown, bytesOf(0.999f), {{255}, {65470}, {0.999}},
         {{255, 255, 255}, {65470, 65470, 65470}, {0.999, 0.999, 0.999}}},
        {"red", DataType::Color, kShown, bytesOf(1.0f, 0.0f, 0.0f), {{85}, {21845}, {1 / 3.0}},
         {{255, 0, 0}, {65535, 0, 0}, {1, 0, 0}}},
        {"out of range", DataType::Color, kRaw, bytesOf(3.0f, 0.5f, -2.0f), {{128}, {32768}, {0.5}},
         {{255, 128, 0}, {65535, 32768, 0}, {3, 0.5, -2}}},
        {"not finite", DataType::Color, kShown, bytesOf(INFINITY, NAN, -INFINITY), {{0}, {0}, {NAN}},
         {{255, 0, 0}, {65535, 0, 0}, {INFINITY, NAN, -INFINITY}}},
        {"id 8", DataType::Int, kShown, bytesOf(8), {{8}, {8}, {8}},
         {{64, 0, 0}, {16384, 0, 0}, {0.25, 0, 0}}},
        {"high id", DataType::Int, kShown, bytesOf(0x1800206), {{6}, {0x206}, {25166342}},
         {{16, 128, 129}, {4096, 32768, 33024}, {0.0625, 0.5, 0.50390625}}},
        {"two shown", DataType::Vector2, kShown, bytesOf(0.5f, -1.0f), {{96}, {24576}, {0.375}},
         {{192, 0, 0}, {49152, 0, 0}, {0.75, 0, 0.5}}},
        {"two raw", DataType::Vector2, kRaw, bytesOf(0.5f, 0.25f), {{96}, {24576}, {0.375}},
         {{128, 64, 0}, {32768, 16384, 0}, {0.5, 0.25, 0}}},
        {"three shown", DataType::Vector, kShown, bytesOf(1.0f, 0.0f, 0.5f), {{192}, {49152}, {0.75}},
         {{255, 128, 192}, {65535, 32768, 49152}, {1, 0.5, 0.75}}},
        {"three raw", DataType::Vector, kRaw, bytesOf(1.0f, 0.0f, 0.5f), {{128}, {32768}, {0.5}},
         {{255, 0, 128}, {65535, 0, 32768}, {1, 0, 0.5}}},
        {"rgba", DataType::Rgba, kShown, bytesOf(1.0f, 0.5f, 0.0f, 0.25f), {{128}, {32768}, {0.5}},
         {{255, 128, 0}, {65535, 32768, 0}, {1, 0.5, 0}}},
    };
    // clang-format on

    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.what);
        const ConversionRow row(c);
        for (const ComponentOrder order : {ComponentOrder::RedFirst, ComponentOrder::BlueFirst}) {
            // Blue first reverses the 8 and 16 bit components only, so inFloat keeps red in front.
            // Alpha is appended after the reversal because it stays last in both orders.
            Expected rgb = c.rgb;
            if (order == ComponentOrder::BlueFirst) {
                std::ranges::reverse(rgb.in8);
                std::ranges::reverse(rgb.in16);
            }
            expectFormats(row, 100, order, 1, c.mono);
            expectFormats(row, 200, order, 1, rgb);
            expectFormats(row, 300, order, 1, withAlpha(rgb, false));
            // Without an alpha channel the pixel is opaque, except that an Rgba source supplies
            // its own alpha, which is 0.25 as well.
            expectFormats(row, 300, order, -1, withAlpha(rgb, c.type != DataType::Rgba));
        }

        // Format 102 hands out the four bytes of an id unchanged, and for other source types it
        // writes nothing.
        EXPECT_EQ(row.read(102), c.type == DataType::Int ? c.pixel : Bytes(4, kUntouched));
        // The half formats report success here but leave the buffer as it was.
        for (const int halfFormat : {103, 202, 302})
            EXPECT_THAT(row.read(halfFormat), testing::Each(kUntouched));
    }
}

TEST(ChannelPixels, TakesNoAlphaFromAChannelOfSmallerPixels)
{
    auto image = makeImage({0, 0, 64, 1}, {rgbChannel(), {"alpha", DataType::Float, kAliasAlpha}});
    // A Float pixel is smaller than a Color pixel, so the channel is passed over and alpha comes
    // out opaque.
    EXPECT_EQ(readPixels(*image, {0, 1, {0, 0, 64, 1}, PixelFormat::Rgba8}).back(), std::byte{255});
}

TEST(ChannelPixels, RefusesBadQueriesAndLeavesTheBufferAlone)
{
    // The region starts at 10, 10 and is 4 by 2 pixels. Queries count from its corner, so {0, 0,
    // 4, 2} is the whole image.
    auto image = makeImage(
        {10, 10, 14, 12},
        {rgbChannel(), {"none", DataType::Color, 50, kChannelNoBuffer}, {"odd", DataType{9}}});
    // With a buffer attached, the odd channel gets past the storage check and fails on its type
    // instead.
    image->getChannel(2)->attachBuffer(*image->getChannelBuffer(0));
    // Sets the size directly, since a right or bottom edge of 1 + INT_MAX would not fit into an
    // int.
    const auto sized = [](int width, int height) {
        RegionRect rect(1, 1, 2, 2);
        rect.width = width;
        rect.height = height;
        return rect;
    };

    const std::string outside = "-1: Region is outside of the image size";
    const auto missing = [](const std::string& index) {
        return "-3: The specified color channel with index " + index +
               " does not exist or has no storage";
    };
    const struct {
        int channel;
        RegionRect rect;
        std::string error;
    } cases[] = {
        {0, {0, 0, 5, 1}, outside},
        {0, {0, -1, 1, 1}, outside},
        {0, {2, 0, 1, 1}, outside},
        {0, sized(4, 1), outside},
        {0, sized(1, INT_MAX), outside},
        {0, {0, 0, 4, 2}, "-2: Buffer size is not large enough to hold the result"},
        {1, {0, 0, 1, 1}, missing("1")},
        {3, {0, 0, 1, 1}, missing("3")},
        {-1, {0, 0, 1, 1}, missing("-1")},
        {2, {0, 0, 1, 1}, "-4: Input channel type 9 is not supported"},
    };
    for (const auto& [channel, rect, error] : cases) {
        // One byte short of the 24 that the whole image needs in Rgb8. A row of 5 pixels would
        // fit, so its error can only come from the bounds.
        Bytes buffer(4 * 2 * 3 - 1, kUntouched);
        const PixelQuery query{channel, -1, rect, PixelFormat::Rgb8};
        EXPECT_EQ(errorText(image->getChannelPixels(query, buffer)),
                  "[TUtils::TNRegionData::getChannelPixels] " + error);
        EXPECT_FALSE(image->getChannelPixelsToBuffer(query, buffer));
        EXPECT_THAT(buffer, testing::Each(kUntouched)) << error;
    }
}

TEST(ChannelPixels, CorrectsCopiesOfLongRowsInRuns)
{
    auto image =
        makeImage({0, 0, 5010, 3}, {rgbChannel(), alphaChannel(), {"rgba", DataType::Rgba}});
    image->setSetupValue(2);
    paintChannel(*image, 0, [](int x, int) { return Color(x); });
    paintChannel(*image, 1, [](int x, int) { return Color(x); });
    paintChannel(*image, 2, [](int x, int) { return ColorRgba{Color(x), float(x)}; });

    for (const int channel : {0, 2}) {
        // Each pair holds a mapping mode and the code that the corrector is handed for it. Modes 1
        // and 3 share code 1.
        for (const auto& [mode, code] : {std::pair{0, 0}, {4, 2}, {5, 3}, {1, 1}, {3, 1}}) {
            SCOPED_TRACE(testing::Message() << "channel " << channel << ", mode " << mode);
            RecordingColCor corrector;
            // An empty entry in the list is skipped, and the corrector after it still runs.
            ColCor* const list[] = {nullptr, &corrector};
            const Numbers values = numbersOf<float>(readPixels(*image, {channel,
                                                                        1,
                                                                        {10, 2, 5010, 3},
                                                                        PixelFormat::RgbFloat,
                                                                        {},
                                                                        list,
                                                                        MappingMode{mode}}));

            EXPECT_THAT(corrector.begins, ElementsAre(Begin{code, false, 2}));
            // 5000 pixels are split into 4096 and 904, so the second run begins at column 10 +
            // 4096 = 4106.
            EXPECT_THAT(corrector.runs, ElementsAre(ApplyCall{4096, 10, 2, code, 10},
                                                    ApplyCall{904, 4106, 2, code, 4106}));
            EXPECT_THAT(corrector.ends, ElementsAre(code));
            // The corrector doubles the values: column 10 gives 20, and column 5009, the last one,
            // gives 10018.
            EXPECT_EQ(values.front(), 20);
            EXPECT_EQ(values.back(), 10018);
        }
    }
    // The stored pixel still holds 10, so the doubling touched only the copy.
    EXPECT_EQ(pixelAt(*image, 0, 10, 2), Color(10.0f));
}

TEST(ChannelPixels, CorrectsOnlyColourThatAllowsIt)
{
    // Alpha, a colour channel flagged against correction and a vector channel must each leave the
    // corrector alone.
    auto image = makeImage({0, 0, 2, 2}, {alphaChannel(),
                                          {"data", DataType::Color, 50, kChannelNotColorCorrected},
                                          {"v", DataType::Vector}});
    RecordingColCor corrector;
    ColCor* const list[] = {&corrector};
    for (int channel = 0; channel < 3; ++channel)
        readPixels(*image, {.channel = channel, .rect = {0, 0, 2, 2}, .callbacks = list});

    // Not even begin() or end() may be called when there is nothing to correct.
    EXPECT_EQ(corrector.begins.size() + corrector.runs.size() + corrector.ends.size(), 0u);
}

TEST(ChannelPixels, LargeReadsRunOnThePoolWithTheSameResult)
{
    const auto pool = newWinThreadManager();
    auto image = makeImage({0, 0, 300, 260});
    paintPattern(*image);

    // The rectangle is 256 pixels wide and starts at row 1. A bottom of 256 makes 65280 pixels,
    // which stay on the calling thread, and 257 makes 65536, which go to the pool.
    for (const auto& [bottom, onPool] : {std::pair{256, false}, {257, true}, {260, true}}) {
        RecordingColCor alone(1.5f);
        RecordingColCor pooled(1.5f);
        ColCor* list[] = {&alone};
        const PixelQuery query{0, 1, {3, 1, 259, bottom}, PixelFormat::Rgba16, {}, list};

        const Bytes expected = readPixels(*image, query);
        // The query views `list`, so swapping the entry gives the second read its own recorder
        // without a new query.
        list[0] = &pooled;
        EXPECT_TRUE(readPixels(*image, query, pool.get()) == expected);
        EXPECT_THAT(pooled.begins, ElementsAre(Begin{0, onPool, 0}));
        // Sharing the work out must not change the number of runs.
        EXPECT_EQ(pooled.runs.size(), alone.runs.size());
        EXPECT_EQ(pooled.threads.size(), onPool ? std::min(getNumThreads(), 256) : 1);
    }
}

} // namespace
} // namespace kelm::test
