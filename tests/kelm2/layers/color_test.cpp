/*
 * Checks the blend modes and the two transfer curves against values worked by hand or computed in
 * double precision. A blend is made on a whole run of equal pixels that have to agree, so each
 * expected value covers the wide loops and their remainders too. The tables of worked values feed
 * both the value tests and a test that no mode lacks a row. The curves are sampled over the range
 * of a float for their error and then given special values.
 */
#include "kelm2/layers/color/blend_mode.h"
#include "kelm2/layers/color/transfer_curves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace kelm::test {
namespace {

using Rgb = std::array<float, 3>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// Blends a run that is long enough for the widest loop and its tails, which must all agree.
Rgb blend(BlendMode mode, Rgb base, Rgb layer, float opacity = 1.0f)
{
    // A loop of 16 pixels leaves 13 of the 45, which are 8 + 4 + 1. The results are written over
    // the bases, and a NaN among them fails the count because it does not equal itself.
    std::vector<Rgb> bases(45, base);
    const std::vector<Rgb> layers(bases.size(), layer);
    blendLayerPixels(bases[0].data(), layers[0].data(), static_cast<int>(bases.size()), mode,
                     opacity);
    EXPECT_EQ(std::ranges::count(bases, bases[0]), std::ssize(bases))
        << "mode " << static_cast<int>(mode);
    return bases[0];
}

float blendGrey(BlendMode mode, float base, float layer, float opacity = 1.0f)
{
    return blend(mode, {base, base, base}, {layer, layer, layer}, opacity)[1];
}

/// Worked by hand for a base of 0.25 under a layer of 0.75 in every component.
constexpr struct {
    BlendMode mode;
    // The value at full opacity. Overlay chooses by the base, which is below 0.5, and gives 2 *
    // 0.25 * 0.75 = 0.375. HardLight chooses by the layer and gives 1 - 2 * 0.75 * 0.25 = 0.625.
    // HardMix gives 0 because the sum is 1 and not above it.
    float expected;
} kGreyValues[] = {
    {BlendMode::Normal, 0.75f},     {BlendMode::Average, 0.5f},
    {BlendMode::Add, 1.0f},         {BlendMode::Subtract, -0.5f},
    {BlendMode::Darken, 0.25f},     {BlendMode::Multiply, 0.1875f},
    {BlendMode::ColorBurn, 0.0f},   {BlendMode::LinearBurn, 0.0f},
    {BlendMode::Lighten, 0.75f},    {BlendMode::Screen, 0.8125f},
    {BlendMode::ColorDodge, 1.0f},  {BlendMode::LinearDodge, 1.0f},
    {BlendMode::Spotlight, 0.375f}, {BlendMode::SpotlightBlend, 0.4375f},
    {BlendMode::Overlay, 0.375f},   {BlendMode::SoftLight, 0.375f},
    {BlendMode::HardLight, 0.625f}, {BlendMode::PinLight, 0.75f},
    {BlendMode::HardMix, 0.0f},     {BlendMode::Difference, 0.5f},
    {BlendMode::Exclusion, 0.625f},
};

/// Worked by hand for the modes that exchange hue, saturation or value.
constexpr struct {
    BlendMode mode;
    // A grey base has no hue to replace and stays as it is. A base whose largest component is 0
    // counts as unsaturated, so {0, -1, 0} turns grey when it gets the value 0.5. Values above 1
    // are kept, as in {2, 0, 0}.
    Rgb base, layer, expected;
    float opacity = 1.0f;
} kHsvValues[] = {
    {BlendMode::Hue, {1, 0.5f, 0.5f}, {0, 1, 0}, {0.5f, 1, 0.5f}},
    {BlendMode::Hue, {1, 0.5f, 0.5f}, {0, 1, 0}, {0.75f, 0.75f, 0.5f}, 0.5f},
    {BlendMode::Hue, {0.3f, 0.3f, 0.3f}, {0, 1, 0}, {0.3f, 0.3f, 0.3f}},
    {BlendMode::Saturation, {2, 1, 1}, {0, 0, 1}, {2, 0, 0}},
    {BlendMode::Color, {1, 0, 0}, {0.4f, 0.4f, 0.4f}, {1, 1, 1}},
    {BlendMode::Value, {1, 0.5f, 0.5f}, {0.2f, 0.1f, 0}, {0.2f, 0.1f, 0.1f}},
    {BlendMode::Value, {0, -1, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}},
};

TEST(BlendModes, EachHasAWorkedValue)
{
    // The calls of at() below throw if a row has a mode outside this range.
    std::vector<bool> worked(kBlendModeCount);
    for (const auto& row : kGreyValues)
        worked.at(static_cast<std::size_t>(row.mode)) = true;
    for (const auto& row : kHsvValues)
        worked.at(static_cast<std::size_t>(row.mode)) = true;

    for (int mode = 0; mode < kBlendModeCount; ++mode) {
        EXPECT_TRUE(worked[static_cast<std::size_t>(mode)])
            << "BlendMode " << mode
            << " needs a row in kGreyValues or kHsvValues in tests/kelm2/layers/color_test.cpp";
    }
}

TEST(BlendModes, GiveTheWorkedValuesAndMixByOpacity)
{
    for (const auto& [mode, expected] : kGreyValues) {
        const int number = static_cast<int>(mode);
        EXPECT_EQ(blendGrey(mode, 0.25f, 0.75f), expected) << number;
        // The mix is a quarter of the result and three quarters of the base, 0.75 * 0.25 = 0.1875.
        // Multiply gives 0.1875 / 4 + 0.1875 = 0.234375, which a float holds exactly.
        EXPECT_EQ(blendGrey(mode, 0.25f, 0.75f, 0.25f), expected / 4 + 0.1875f) << number;
    }
}

TEST(BlendModes, HoldAtTheirEdges)
{
    const struct {
        const char* edge;
        BlendMode mode;
        // Burn and dodge are limited on one side: 1 - (1 - 3) / 0.5 = 5 and -3 / (1 - 0.5) = -6
        // both stand. Soft light takes the root of a negative base as 0, which leaves 2 * -1 * (1
        // - 1.25) = 0.5. An unknown mode returns the base.
        float base, layer, expected;
    } cases[] = {
        {"no such mode", BlendMode{kBlendModeCount}, 0.25f, 0.75f, 0.25f},
        {"negative mode", BlendMode{-1}, 0.25f, 0.75f, 0.25f},
        {"burn by zero", BlendMode::ColorBurn, 3.0f, 0.0f, 0.0f},
        {"burn by NaN", BlendMode::ColorBurn, 3.0f, kNaN, 0.0f},
        {"burn has no upper limit", BlendMode::ColorBurn, 3.0f, 0.5f, 5.0f},
        {"linear burn stops at 0", BlendMode::LinearBurn, 0.25f, 0.25f, 0.0f},
        {"dodge by one", BlendMode::ColorDodge, -3.0f, 1.0f, 1.0f},
        {"dodge by NaN", BlendMode::ColorDodge, -3.0f, kNaN, 1.0f},
        {"dodge has no lower limit", BlendMode::ColorDodge, -3.0f, 0.5f, -6.0f},
        {"linear dodge stops at 1", BlendMode::LinearDodge, 2.0f, 2.0f, 1.0f},
        {"spotlight stops at 1", BlendMode::Spotlight, 2.0f, 2.0f, 1.0f},
        {"spotlight blend stops at 1", BlendMode::SpotlightBlend, 2.0f, 2.0f, 1.0f},
        {"overlay on a bright base", BlendMode::Overlay, 0.75f, 0.25f, 0.625f},
        {"soft light on a negative base", BlendMode::SoftLight, -1.0f, 1.25f, 0.5f},
        {"dark soft light", BlendMode::SoftLight, 0.5f, 0.25f, 0.375f},
        {"dark hard light", BlendMode::HardLight, 0.75f, 0.25f, 0.375f},
        {"neutral pin light", BlendMode::PinLight, 0.9f, 0.5f, 0.9f},
        {"dark pin light", BlendMode::PinLight, 0.9f, 0.25f, 0.25f},
        {"hard mix above 1", BlendMode::HardMix, 0.5f, 0.75f, 1.0f},
    };
    for (const auto& [edge, mode, base, layer, expected] : cases)
        EXPECT_EQ(blendGrey(mode, base, layer), expected) << edge;

    // An opacity of 0.99999 counts as full, since a real mix would give 0.51. At 0.99998 the mix
    // is made: 0.5 + 0.00002 * 999.5 = 0.52.
    EXPECT_EQ(blendGrey(BlendMode::Normal, 1000.0f, 0.5f, 0.99999f), 0.5f);
    EXPECT_NEAR(blendGrey(BlendMode::Normal, 1000.0f, 0.5f, 0.99998f), 0.52f, 1e-3f);
}

TEST(BlendModes, ExchangeHueSaturationAndValue)
{
    for (const auto& [mode, base, layer, expected, opacity] : kHsvValues) {
        const Rgb result = blend(mode, base, layer, opacity);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(result[i], expected[i], 1e-6f)
                << static_cast<int>(mode) << ", component " << i;
        }
    }

    // Each order of the components lies in another sixth of the hue circle.
    Rgb color = {0.1f, 0.3f, 0.8f};
    do {
        const Rgb result = blend(BlendMode::Color, {0.8f, 0, 0}, color);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(result[i], color[i], 1e-6f) << testing::PrintToString(color);
    } while (std::ranges::next_permutation(color).found);
}

/// The largest error of `encode` over floats from `first` up, relative to the power involved.
double findLargestError(void (*encode)(float*, std::size_t), float first, double exponent,
                        double scale, double offset)
{
    std::vector<float> inputs;
    // Positive floats sort like their bit patterns, so this takes about 2046 samples from each
    // power of two and stops below 0x7F800000, which is infinity.
    for (auto bits = std::bit_cast<std::uint32_t>(first); bits < 0x7F800000u; bits += 4099)
        inputs.push_back(std::bit_cast<float>(bits));

    std::vector<float> outputs = inputs;
    encode(outputs.data(), outputs.size());

    double largest = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // The error is relative to the power before the offset. Near 0.0031 the sRGB power is
        // about 0.095 but the result about 0.040, so the subtraction alone would more than double
        // an error relative to the result.
        const double power = scale * std::pow(double{inputs[i]}, exponent);
        const double error = std::abs(outputs[i] - (power + offset)) / power;
        largest = error <= largest ? largest : error;
    }
    return largest;
}

TEST(TransferCurves, StayWithinAFewUnitsInTheLastPlace)
{
    constexpr double kLimit = 4 * std::numeric_limits<float>::epsilon();
    // Starts just above the straight part of the sRGB curve, where the power formula begins to
    // hold. The start for gamma is just above the smallest normal float.
    EXPECT_LT(findLargestError(encodeSRGB, 0.003131f, 1 / 2.4, 1.055, -0.055), kLimit);
    EXPECT_LT(findLargestError(encodeGamma22, 1.2e-38f, 1 / 2.2, 1, 0), kLimit);
}

TEST(TransferCurves, PassSpecialValuesAtEveryPlaceOfARun)
{
    const struct {
        float input, srgb, gamma;
    } cases[] = {
        {0.0f, 0.0f, 0.0f},
        {1.0f, 0.99999994f, 1.0f},
        {-0.1f, 12.92f * -0.1f, 0.0f},
        {kInfinity, kInfinity, kInfinity},
        {-kInfinity, -kInfinity, 0.0f},
        {kNaN, kNaN, kNaN},
    };
    for (const auto& [input, srgb, gamma] : cases) {
        for (auto [encode, expected] : {std::pair(&encodeSRGB, srgb), {&encodeGamma22, gamma}}) {
            // A run of 31 is 16 + 8 + 4 + 2 + 1, so the value also passes through the remainders
            // of wide loops.
            std::vector<float> run(31, input);
            encode(run.data(), run.size());
            for (const float value : run)
                EXPECT_TRUE(std::isnan(expected) ? std::isnan(value) : value == expected)
                    << input << " gave " << value;
        }
    }
}

} // namespace
} // namespace kelm::test
