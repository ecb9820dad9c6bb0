/*
 * Runs DisplayImageRequest on small images and compares the display bytes that come out, for
 * sample types, flags, channel masks, alpha channels and zoom. Most cases go through shown(),
 * which fills a row with one sample and returns the resulting pixel. Where colour correction
 * matters, a recording corrector is passed in, and its log of runs shows what reached it.
 */
#include "kelm2/core/display/display_image_builder.h"

#include "tests/kelm2/core/view/view_fixture.h"
#include "tests/support/recording_col_cor.h"

#include <cmath>
#include <limits>

namespace kelm::test {
namespace {

using TUtils::Color;
using TUtils::DataType;
using Request = DisplayImageRequest;

// Expected where there is nothing to draw: for a data type without a display form and for an empty
// source rectangle.
constexpr Bytes kMagenta{255, 0, 255};

/// Wide enough for the vector loops and their tails.
constexpr int kWidth = 70;

template <class Sample>
Bytes shown(DataType type, Sample sample, std::uint32_t flags,
            TUtils::RGB24 mask = Request::kFullMask, int alias = TUtils::kAliasUser,
            ColCor* corrector = nullptr)
{
    const auto image = makeImage({0, 0, kWidth, 1}, {{"channel", type, alias}});
    fillChannel(*image, 0, sample);

    RGB24Image output;
    output.resize(kWidth, 1);
    Request request;
    request.output = &output;
    request.mask = mask;
    request.flags = flags;
    request.corrector = corrector;
    request.setSource(*image, 0);
    request.execute();

    // The sample is the same in the whole row, so the first and the last pixel must agree,
    // whichever loop wrote them.
    EXPECT_EQ(output.getRow(0)[0], output.getRow(0)[kWidth - 1]);
    return bytesOf(output.getRow(0)[0]);
}

TEST(DisplayBuilder, QuantisesFloats)
{
    // The values fit a scale of 256, rounded down: 1.25 gives 320, which is clamped to 255 or
    // wraps to 320 - 256 = 64, and -0.001 gives -1, which is clamped to 0 or wraps to 255. NaN
    // gives 0 either way.
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        int clamped;
        int wrapped;
    } cases[] = {{0.5f, 128, 128}, {1.0f, 255, 0},      {1.25f, 255, 64},   {-0.001f, 0, 255},
                 {1e30f, 255, 0},  {kInfinity, 255, 0}, {-kInfinity, 0, 0}, {std::nanf(""), 0, 0}};
    for (const auto& [value, clamped, wrapped] : cases) {
        EXPECT_EQ(shown(DataType::Float, value, Request::kClamp)[1], clamped) << value;
        EXPECT_EQ(shown(DataType::Float, value, 0)[1], wrapped) << value;
    }
}

TEST(DisplayBuilder, ShowsEveryDataType)
{
    EXPECT_EQ(shown(DataType::Int, 1, 0), (Bytes{127, 0, 0}));
    EXPECT_EQ(shown(DataType::Int, -1, 0), (Bytes{254, 254, 254}));
    // Vectors are moved from -1..1 to 0..1 first: 0 becomes 0.5 and gives 128, and 1 stays 1 and
    // is clamped to 255.
    EXPECT_EQ(shown(DataType::Vector, Color(0, 0, 1), Request::kClamp), (Bytes{128, 128, 255}));
    EXPECT_EQ(shown(DataType::Rgba, TUtils::ColorRgba{{0.25f, 0.5f, 2}, 0}, Request::kClamp),
              (Bytes{64, 128, 255}));
    EXPECT_EQ(shown(DataType::Vector2, TUtils::Vector2{}, 0), kMagenta);
}

TEST(DisplayBuilder, AppliesTheViewSwitches)
{
    // With kShowClamped a component below 0 wins over one above 1, exactly 1 already counts as
    // clamped, and the rest is grey 127 before the mask. Mono averages only the components in the
    // mask: red and blue give (0.25 + 0.5) / 2 = 0.375, or 96, so the NaN in green does no harm.
    // An empty mask gives black.
    const struct {
        Color color;
        std::uint32_t flags;
        TUtils::RGB24 mask;
        Bytes expected;
    } cases[] = {
        {{-0.1f, 2.0f, 0.5f}, Request::kShowClamped, Request::kFullMask, {0, 0, 0}},
        {{0.2f, 1.0f, 0.3f}, Request::kShowClamped, Request::kFullMask, {255, 255, 255}},
        {{0.2f, 0.5f, 0.3f}, Request::kShowClamped, {0xFF, 0, 0}, {127, 0, 0}},
        {{0.25f, 0.5f, 0.75f}, Request::kMono, Request::kFullMask, {128, 128, 128}},
        {{0.25f, std::nanf(""), 0.5f}, Request::kMono, {0xFF, 0, 0xFF}, {96, 96, 96}},
        {{0.25f, 0.5f, 0.75f}, Request::kMono, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& [color, flags, mask, expected] : cases)
        EXPECT_EQ(shown(DataType::Color, color, flags, mask), expected);
}

TEST(DisplayBuilder, AlphaIsClampedAndNeverCorrected)
{
    RecordingColCor corrector;
    // Without kClamp a colour of 1 would wrap to 0, and mono would average the three components.
    // For these two aliases neither happens: 1 gives 255, and the components stay apart.
    for (const int alias : {125, 2}) {
        EXPECT_EQ(shown(DataType::Color, Color(0.25f, 1, 0), Request::kMono, Request::kFullMask,
                        alias, &corrector),
                  (Bytes{64, 255, 0}));
    }
    EXPECT_TRUE(corrector.begins.empty());
}

TEST(DisplayBuilder, OnlyMonoHandsOnTheFourthFloat)
{
    RecordingColCor corrector;
    const TUtils::ColorRgba sample{Color(0.25f), 0.75f};
    // The corrector doubles 0.25 to 0.5, hence 128 in both rounds. The rounds differ in the alpha
    // that it receives: 0.75 with mono, and -1, which stands for none, without.
    for (const std::uint32_t flags : {Request::kMono, Request::kClamp})
        EXPECT_EQ(shown(DataType::Rgba, sample, flags, Request::kFullMask, 126, &corrector)[0],
                  128);

    ASSERT_EQ(corrector.runs.size(), 2u);
    EXPECT_EQ(corrector.runs[0].firstAlpha, 0.75f);
    EXPECT_EQ(corrector.runs[1].firstAlpha, -1.0f);
}

TEST(DisplayBuilder, ZoomedInCorrectsEachSourceRowOnce)
{
    const auto image = makeImage({0, 0, 8, 8}, {rgbChannel(), {"Alpha", DataType::Float, 125}});
    paintChannel(*image, 0, [](int x, int y) { return Color(x, y, 0) / 256.0f; });

    RecordingColCor corrector(1.0f);
    RGB24Image output;
    output.resize(16, 8);
    Request request;
    request.output = &output;
    // Of 8 by 8 pixels this takes columns 2 to 5 and rows 4 and 5. On an output of 16 by 8 each
    // source pixel covers 4 by 4, so eight output rows need only two corrector runs of 4 pixels,
    // one for row 4 and one for row 5.
    request.sourceRect = {0.25, 0.5, 0.75, 0.75};
    request.corrector = &corrector;
    request.setSource(*image, 0);
    request.execute();

    // An alpha channel of single floats is no alpha.
    EXPECT_EQ(corrector.runs,
              (std::vector<RecordingColCor::Run>{{4, 2, 4, 0, -1.0f}, {4, 2, 5, 0, -1.0f}}));
    // Colours hold their own position, so output column 3 of row 3 still shows source pixel (2,
    // 4), and the last output pixel shows (5, 5).
    EXPECT_EQ(bytesOf(output.getRow(3)[3]), (Bytes{2, 4, 0}));
    EXPECT_EQ(bytesOf(output.getRow(7)[15]), (Bytes{5, 5, 0}));

    request.sourceRect.x1 = request.sourceRect.x0;
    request.execute();
    EXPECT_EQ(bytesOf(output.getRow(7)[15]), kMagenta);
}

} // namespace
} // namespace kelm::test
