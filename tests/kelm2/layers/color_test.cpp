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
Rgb blend(int mode, Rgb base, Rgb layer, float opacity = 1.0f)
{
    std::vector<Rgb> bases(45, base);
    const std::vector<Rgb> layers(bases.size(), layer);
    blendLayerPixels(bases[0].data(), layers[0].data(), static_cast<int>(bases.size()),
                     static_cast<BlendMode>(mode), opacity);
    EXPECT_EQ(std::ranges::count(bases, bases[0]), std::ssize(bases)) << "mode " << mode;
    return bases[0];
}

float blendGrey(int mode, float base, float layer, float opacity = 1.0f)
{
    return blend(mode, {base, base, base}, {layer, layer, layer}, opacity)[1];
}

TEST(BlendModes, GiveTheWorkedValuesAndMixByOpacity)
{
    const float expected[] = {0.75f,  0.5f,   1.0f,    -0.5f, 0.25f, 0.1875f, 0.0f,
                              0.0f,   0.75f,  0.8125f, 1.0f,  1.0f,  0.375f,  0.4375f,
                              0.375f, 0.375f, 0.625f,  0.75f, 0.0f,  0.5f,    0.625f};
    for (int mode = 0; mode < std::ssize(expected); ++mode) {
        EXPECT_EQ(blendGrey(mode, 0.25f, 0.75f), expected[mode]) << mode;
        EXPECT_EQ(blendGrey(mode, 0.25f, 0.75f, 0.25f), expected[mode] / 4 + 0.1875f) << mode;
    }
}

TEST(BlendModes, HoldAtTheirEdges)
{
    const struct {
        const char* edge;
        int mode;
        float base, layer, expected;
    } cases[] = {
        {"no such mode", 25, 0.25f, 0.75f, 0.25f},
        {"negative mode", -1, 0.25f, 0.75f, 0.25f},
        {"burn by zero", 6, 3.0f, 0.0f, 0.0f},
        {"burn by NaN", 6, 3.0f, kNaN, 0.0f},
        {"burn has no upper limit", 6, 3.0f, 0.5f, 5.0f},
        {"linear burn stops at 0", 7, 0.25f, 0.25f, 0.0f},
        {"dodge by one", 10, -3.0f, 1.0f, 1.0f},
        {"dodge by NaN", 10, -3.0f, kNaN, 1.0f},
        {"dodge has no lower limit", 10, -3.0f, 0.5f, -6.0f},
        {"linear dodge stops at 1", 11, 2.0f, 2.0f, 1.0f},
        {"spotlight stops at 1", 12, 2.0f, 2.0f, 1.0f},
        {"spotlight blend stops at 1", 13, 2.0f, 2.0f, 1.0f},
        {"overlay on a bright base", 14, 0.75f, 0.25f, 0.625f},
        {"soft light on a negative base", 15, -1.0f, 1.25f, 0.5f},
        {"dark soft light", 15, 0.5f, 0.25f, 0.375f},
        {"dark hard light", 16, 0.75f, 0.25f, 0.375f},
        {"neutral pin light", 17, 0.9f, 0.5f, 0.9f},
        {"dark pin light", 17, 0.9f, 0.25f, 0.25f},
        {"hard mix above 1", 18, 0.5f, 0.75f, 1.0f},
    };
    for (const auto& [edge, mode, base, layer, expected] : cases)
        EXPECT_EQ(blendGrey(mode, base, layer), expected) << edge;

    EXPECT_EQ(blendGrey(0, 1000.0f, 0.5f, 0.99999f), 0.5f);
    EXPECT_NEAR(blendGrey(0, 1000.0f, 0.5f, 0.99998f), 0.52f, 1e-3f);
}

TEST(BlendModes, ExchangeHueSaturationAndValue)
{
    const struct {
        int mode;
        Rgb base, layer, expected;
        float opacity = 1.0f;
    } cases[] = {
        {21, {1, 0.5f, 0.5f}, {0, 1, 0}, {0.5f, 1, 0.5f}},
        {21, {1, 0.5f, 0.5f}, {0, 1, 0}, {0.75f, 0.75f, 0.5f}, 0.5f},
        {21, {0.3f, 0.3f, 0.3f}, {0, 1, 0}, {0.3f, 0.3f, 0.3f}},
        {22, {2, 1, 1}, {0, 0, 1}, {2, 0, 0}},
        {23, {1, 0, 0}, {0.4f, 0.4f, 0.4f}, {1, 1, 1}},
        {24, {1, 0.5f, 0.5f}, {0.2f, 0.1f, 0}, {0.2f, 0.1f, 0.1f}},
        {24, {0, -1, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}},
    };
    for (const auto& [mode, base, layer, expected, opacity] : cases) {
        const Rgb result = blend(mode, base, layer, opacity);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(result[i], expected[i], 1e-6f) << mode << ", component " << i;
    }

    // Each order of the components lies in another sixth of the hue circle.
    Rgb color = {0.1f, 0.3f, 0.8f};
    do {
        const Rgb result = blend(23, {0.8f, 0, 0}, color);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(result[i], color[i], 1e-6f) << testing::PrintToString(color);
    } while (std::ranges::next_permutation(color).found);
}

/// The largest error of `encode` over floats from `first` up, relative to the power involved.
double findLargestError(void (*encode)(float*, std::size_t), float first, double exponent,
                        double scale, double offset)
{
    std::vector<float> inputs;
    for (auto bits = std::bit_cast<std::uint32_t>(first); bits < 0x7F800000u; bits += 4099)
        inputs.push_back(std::bit_cast<float>(bits));

    std::vector<float> outputs = inputs;
    encode(outputs.data(), outputs.size());

    double largest = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const double power = scale * std::pow(double{inputs[i]}, exponent);
        const double error = std::abs(outputs[i] - (power + offset)) / power;
        largest = error <= largest ? largest : error;
    }
    return largest;
}

TEST(TransferCurves, StayWithinAFewUnitsInTheLastPlace)
{
    constexpr double kLimit = 4 * std::numeric_limits<float>::epsilon();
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
