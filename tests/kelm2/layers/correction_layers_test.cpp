/*
 * Checks the correction layers with single colours and with long runs of pixels. The fixture turns
 * the display profile off and puts a layer below the display layer, so the result of correct comes
 * from the layer under test; worked values are checked again after the tree has gone through JSON.
 * Curves as sampled for the screen are held against their exact evaluation. Histograms are checked
 * first on a few pixels given directly and then through an analysis of a render.
 */
#include "foundation/json/json.h"
#include "kelm2/core/analysis/image_analysis_manager.h"
#include "kelm2/layers/color/grading.h"
#include "kelm2/layers/color/transfer_curves.h"
#include "kelm2/layers/corrections/curves/curve_corrector.h"
#include "kelm2/layers/corrections/curves/histogram_accumulator.h"
#include "kelm2/properties/curves/multi_curve_bezier.h"
#include "tests/kelm2/layers/layer_fixture.h"

#include <gmock/gmock.h>

#include <cfloat>
#include <cmath>

namespace kelm::test {
namespace {

using TUtils::Color;
using namespace layer_class;
using Settings = std::vector<std::pair<const char*, float>>;

class CorrectionLayers : public LayerTest {
public:
    CorrectionLayers() { manager.setDisplayProfile(DisplayProfile::None); }

    Layer& create(const char* classId, const Settings& settings = {})
    {
        // The fixed id lets a test find the layer again after saveAndLoad. The keys have to name
        // float properties of the class, since the pointer found is used directly.
        Layer& layer = display().appendChild(manager.createLayerInstance(classId, "it"));
        for (const auto& [key, value] : settings)
            layer.findProperty<PropertyFloat>(key)->setValue(value);
        return layer;
    }

    // Takes the tree to JSON and back in the same manager, so a setting lost on the way shows in
    // the next call of correct.
    void saveAndLoad()
    {
        JsonDocument tree;
        manager.treeToJson(tree, tree.GetAllocator());
        manager.loadFromSceneSettings(tree);
    }
};

// Turns an sRGB-coded value into linear light, so the contrast case can be written in coded
// values. There 0.25 goes to 0.125 and 0.75 to 0.875, on a line of slope 1.5 through 0.5. Above 1
// that line is left: 1.5 goes to 1.167 and not to 2.
float decode(double y)
{
    return static_cast<float>(y < 0.04045 ? y / 12.92 : std::pow((y + 0.055) / 1.055, 2.4));
}

TEST_F(CorrectionLayers, GiveTheWorkedValuesAlsoAfterSavingAndLoading)
{
    const struct {
        const char* what;
        const char* classId;
        Settings settings;
        Color in;
        // With hilight_burn at 0 the result is x / (1 + x), so 3 becomes 0.75, while -1, where
        // this would divide by zero, passes unchanged. Without saturation the grey is the mean of
        // the largest and smallest component, (0.8 + 0.2) / 2. Colour balance on grey keeps the
        // sum: 0.710526 + 2 * 0.394737 = 1.5.
        Color out;
    } cases[] = {
        {"default exposure", kExposure, {}, {-3, 0.5f, 9}, {-3, 0.5f, 9}},
        {"one stop", kExposure, {{"exposure", 1}}, {-1, 0.5f, 3}, {-2, 1, 6}},
        {"burn, and its pole", kExposure, {{"hilight_burn", 0}}, {1, 3, -1}, {0.5f, 0.75f, -1}},
        {"contrast",
         kExposure,
         {{"contrast", 0.5f}},
         {decode(0.25), decode(0.75), decode(1.5)},
         {decode(0.125), decode(0.875), decode(1.1666667)}},
        {"warm light",
         kWhiteBalance,
         {{"temp", 3200}},
         {1.748624f, 0.918924f, 0.332452f},
         Color(1)},
        {"hue forwards", kHueSaturation, {{"hue", 120}}, {1, 0, 0}, {0, 1, 0}},
        {"hue backwards", kHueSaturation, {{"hue", -120}}, {1, 0.5f, 0}, {0.5f, 0, 1}},
        {"neutral above 1", kHueSaturation, {}, {2, 1, 0}, {2, 1, 0}},
        {"no saturation", kHueSaturation, {{"sat", -1}}, {0.8f, 0.2f, 0.4f}, Color(0.5f)},
        {"lighter grey", kHueSaturation, {{"lightness", 0.25f}}, Color(0.5f), Color(0.75f)},
        {"redder", kColorBalance, {{"all_red", 1}}, Color(0.5f), {0.710526f, 0.394737f, 0.394737f}},
        {"shadows spare white", kColorBalance, {{"shadows_blue", 1}}, Color(1), Color(1)},
        {"black stays", kColorBalance, {{"all_green", 1}}, Color(0), Color(0)},
        {"a negative sum turns no sign",
         kColorBalance,
         {{"all_red", 1}},
         {-0.6f, 0.2f, 0.2f},
         {0, 0.2f, 0.2f}},
        {"NaN stays in its channel",
         kColorBalance,
         {{"all_red", 1}},
         {NAN, 0.3f, 0.6f},
         {0, 0.3f, 0.6f}},
        {"constant", kConstant, {{"multiplier", 2}}, Color(7), Color(2)},
    };
    for (const auto& [what, classId, settings, in, out] : cases) {
        create(classId, settings);
        EXPECT_TRUE(isNear(correct(in), out, 2e-5f)) << what;
        saveAndLoad();
        EXPECT_TRUE(isNear(correct(in), out, 2e-5f)) << what;
        // Otherwise the next case would be corrected by this layer too, and two layers would have
        // the same id.
        manager.deleteLayer(find("it"), false);
    }
}

TEST_F(CorrectionLayers, WhiteBalanceFollowsOnlyAKnownColourSpace)
{
    create(kWhiteBalance, {{"temp", 3200}});
    const Color inSrgb = correct(Color(1));
    image.setSetupValue(2);
    EXPECT_FALSE(isNear(correct(Color(1)), inSrgb, 0.01f));
    // An index that stands for no known colour space has to give exactly the result of sRGB.
    image.setSetupValue(77);
    EXPECT_EQ(correct(Color(1)), inSrgb);
}

TEST_F(CorrectionLayers, ColorBalanceShowsOneGroupOfSliders)
{
    Layer& layer = create(kColorBalance);
    layer.findProperty<PropertyInt>("show_group")->setValue(2);

    std::vector<std::string> shown;
    for (const Property* property : layer.getProperties()) {
        if (property->as<PropertyFloat>() && !property->hasFlag(PROPERTY_HIDDEN))
            shown.push_back(property->getName().toStdString());
    }
    EXPECT_THAT(shown, testing::ElementsAre("opacity", "mid_red", "mid_green", "mid_blue"));
}

TEST(Grading, ContrastOfZeroReturnsItsInputOverTheWholeRange)
{
    std::vector<float> values;
    // About 3000 values in equal ratios, so each decade gets the same share; equal steps would put
    // nearly all of them at the bright end.
    for (float value = 1e-5f; value < 1e12f; value *= 1.013f)
        values.push_back(value);
    const std::vector<float> before = values;
    // Added after the copy was taken, so the loop over before.size() leaves them out; a ratio of
    // two infinities would be NaN and fail it.
    values.insert(values.end(), {INFINITY, NAN, -1});

    adjustContrast(values.data(), values.size(), 0);
    for (std::size_t i = 0; i < before.size(); ++i)
        ASSERT_NEAR(values[i] / before[i], 1, 1e-4f * (before[i] < 0.01f) + 3e-6f) << before[i];
    EXPECT_THAT(std::span(values).last(3), testing::ElementsAre(INFINITY, 0, 0));
}

TEST(Grading, ALowerContrastNeverRaisesAHighlight)
{
    // A value above 1 may move down towards 1 but not past it. The factor 1 + 1e-5 leaves room for
    // rounding.
    for (const float contrast : {-0.5f, -1.0f}) {
        std::vector<float> values = {1.001f, 2, 5.3f, 100, 1e6f};
        const std::vector<float> before = values;
        adjustContrast(values.data(), values.size(), contrast);
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_GE(values[i], 1) << contrast << " on " << before[i];
            EXPECT_LE(values[i], before[i] * (1 + 1e-5f)) << contrast << " on " << before[i];
        }
    }
}

/// The straight line from (0, 0) to (1, `end`).
void setSlope(Layer& layer, int channel, float end)
{
    // Fetches the curves, replaces one and hands them back through setValue. The other channels
    // keep their curves, so calls for several channels add up.
    PropertyCurve& graph = *layer.findProperty<PropertyCurve>("curve_graph");
    MultiCurveBezier curves = graph.getValue();
    *curves.getCurve(channel) = TUtils::Bezier::BezierFunction(0, 1, 0, end);
    graph.setValue(curves);
}

TEST_F(CorrectionLayers, CurvesApplyAChannelThenTheMaster)
{
    Layer& layer = create(kCurves);
    // With no curve changed there is nothing to apply and the layer returns null, which a caller
    // has to test for.
    EXPECT_EQ(layer.makeCorrector(image), nullptr);

    setSlope(layer, MultiCurveBezier::kRed, 0.5f);
    for (const int mode : {+ColCor::kApplyForDisplay, +ColCor::kApplyForOutput})
        EXPECT_TRUE(isNear(correct(Color(0.8004f), mode), {0.4002f, 0.8004f, 0.8004f}, 5e-6f))
            << mode;

    // Red now passes two curves, 0.8 * 0.5 * 0.25 = 0.1, while green and blue pass the master
    // alone, 0.8 * 0.25 = 0.2.
    setSlope(layer, MultiCurveBezier::kMaster, 0.25f);
    EXPECT_TRUE(isNear(correct(Color(0.8f)), {0.1f, 0.2f, 0.2f}, 5e-6f));
    saveAndLoad();
    EXPECT_TRUE(isNear(correct(Color(0.8f)), {0.1f, 0.2f, 0.2f}, 5e-6f));
}

TEST_F(CorrectionLayers, CurvesOnScreenAreWithinAnEightBitStepOfTheFile)
{
    using namespace TUtils::Bezier;
    const auto corner = [](float x, float y) { return BezierPoint{.centre = {x, y}}; };
    const auto smooth = [](float x, float y, Vector2d left, Vector2d right) {
        return BezierPoint{
            .centre = {x, y}, .left = left, .right = right, .type = PointType::Smooth};
    };
    // Steep in the shadows, where the sRGB curve is steepest too; bent within a sample's width.
    const std::vector<BezierPoint> steeper = {
        corner(0, 0), smooth(0.01f, 0.35f, {-0.01f, -0.05f}, {0.01f, 0.05f}), corner(1, 1)};
    const BezierFunction linear(0, 1, 0.1f, 0.9f);

    // Level beyond its ends, where it takes the values beyond its samples into the shadows of the
    // master curve.
    const BezierFunction levelBeyond({corner(0, 0.0053f), corner(1, 0.0317f)}, {{0, 0}, {1, 1}});
    const struct {
        const char* what;
        BezierFunction own;
        BezierFunction master;
        // Blue is the component that gets inputs outside 0 to 1 below, so the case about values
        // beyond the samples has to name it.
        int channel = MultiCurveBezier::kRed;
    } cases[] = {
        {"steep shadows",
         {{corner(0, 0), smooth(0.02f, 0.3f, {-0.01f, -0.12f}, {0.1f, 0.1f}), corner(1, 1)},
          {{0, 0}, {1, 1}}},
         linear},
        {"steeper shadows", {steeper, {{0, 0}, {1, 1}}}, linear},
        {"steeper shadows in the master curve", {0, 1, 0, 0.5f}, {steeper, {{0, 0}, {1, 1}}}},
        {"a corner between samples",
         {{corner(0, 0), corner(0.0015f, 0.5f), corner(1, 1)}, {{0, 0}, {1, 1}}},
         linear},
        {"a step",
         {{corner(0, 0), corner(0.5f, 0.1f), corner(0.5003f, 0.9f), corner(1, 1)},
          {{0, 0}, {1, 1}}},
         linear},
        {"steeper shadows in the master curve, beyond the blue samples",
         levelBeyond,
         {steeper, {{0, 0}, {1, 1}}},
         MultiCurveBezier::kBlue},
    };
    for (const auto& [what, own, master, channel] : cases) {
        Layer& layer = create(kCurves);
        PropertyCurve& graph = *layer.findProperty<PropertyCurve>("curve_graph");
        MultiCurveBezier curves = graph.getValue();
        *curves.getCurve(channel) = own;
        *curves.getCurve(MultiCurveBezier::kMaster) = master;
        graph.setValue(curves);

        std::vector<Color> shown;
        // Red climbs from 0 to 1, green falls from 1 to 0 and blue runs from -0.1 to 1.1. Steps of
        // 1e-5 put about 30 pixels into the jump between 0.5 and 0.5003, which coarser steps could
        // miss.
        for (int i = 0; i <= 100000; ++i)
            shown.emplace_back(i * 1e-5f, 1 - i * 1e-5f, i * 1.2e-5f - 0.1f);
        std::vector<Color> saved = shown;
        // Made from this layer directly, so the layers of earlier cases, which stay in the tree,
        // have no part in the result.
        const auto corrector = layer.makeCorrector(image);
        corrector->apply(shown.data(), nullptr, std::ssize(shown), 0, 0, ColCor::kApplyForDisplay);
        corrector->apply(saved.data(), nullptr, std::ssize(saved), 0, 0, ColCor::kApplyForOutput);

        float largest = 0;
        for (std::size_t i = 0; i < 3 * shown.size(); ++i) {
            const auto code = [&](const std::vector<Color>& pixels) {
                // Differences count as eight-bit sRGB codes, which weigh the shadows more: near 0
                // the curve has a slope of 12.92, so a linear 0.0001 is already 255 * 12.92 *
                // 0.0001 = 0.33 of a code.
                return 255 * encodeSRGBValue(pixels[i / 3][static_cast<int>(i % 3)]);
            };
            largest = std::max(largest, std::abs(code(shown) - code(saved)));
        }
        EXPECT_LT(largest, 0.5f) << what;
    }
}

TEST_F(CorrectionLayers, CurvesThroughTheLimitsOfAFloatShowNoNaN)
{
    using namespace TUtils::Bezier;
    Layer& layer = create(kCurves);
    PropertyCurve& graph = *layer.findProperty<PropertyCurve>("curve_graph");
    // Between 0.5 and 0.501 the curve falls by 6e38, more than a float can hold. The difference of
    // two such samples is infinite, and interpolating with it can give NaN. Pixel 1001 below, at
    // 0.5005, lies in the middle of this fall.
    MultiCurveBezier curves = graph.getValue();
    *curves.getCurve(MultiCurveBezier::kMaster) = BezierFunction({{.centre = {0, 0}},
                                                                  {.centre = {0.5f, 3e38f}},
                                                                  {.centre = {0.501f, -3e38f}},
                                                                  {.centre = {1, 1}}},
                                                                 {{0, -FLT_MAX}, {1, FLT_MAX}});
    graph.setValue(curves);

    std::vector<Color> pixels;
    for (int i = 0; i <= 2000; ++i)
        pixels.push_back(Color(i / 2000.0f));
    const auto corrector = layer.makeCorrector(image);
    corrector->apply(pixels.data(), nullptr, std::ssize(pixels), 0, 0, ColCor::kApplyForDisplay);
    for (const Color& pixel : pixels)
        ASSERT_FALSE(std::isnan(pixel.sum())) << pixel.r;
}

TEST_F(CorrectionLayers, CurvesGiveARunTheExactValuesAndPassWhatTheyCannotMap)
{
    std::vector<Color> before;
    for (int i = 0; i < 700; ++i)
        before.emplace_back(i / 699.0f, i / 500.0f - 0.2f, 1 - i / 699.0f);
    before[300] = {NAN, INFINITY, -INFINITY};

    Layer& layer = create(kCurves);
    // The second round keeps the green curve of the first and adds the master, so green then
    // passes both.
    for (const int edited : {MultiCurveBezier::kRed + 1, +MultiCurveBezier::kMaster}) {
        setSlope(layer, edited, 0.7f);
        const SampledCurves curves(layer.findProperty<PropertyCurve>("curve_graph")->getValue());
        std::vector<Color> after = before;
        curves.applySampled(after.data(), static_cast<int>(after.size()));

        for (std::size_t i = 0; i < 3 * before.size(); ++i) {
            const int component = static_cast<int>(i % 3);
            float expected = before[i / 3][component];
            // The component's own curve comes before the master. For an unedited curve get returns
            // null, and the value passes as it is.
            for (const auto* curve : {curves.get(MultiCurveBezier::kRed + component),
                                      curves.get(MultiCurveBezier::kMaster)})
                expected = curve ? curve->evaluate(expected) : expected;
            ASSERT_THAT(after[i / 3][component], testing::NanSensitiveFloatNear(expected, 1e-5f))
                << i;
        }
    }
}

TEST(HistogramAccumulator, BucketsEveryFiniteSample)
{
    // A bucket is the value times 256, rounded down and held within an int: -0.001 falls into -1
    // and not 0, 20 into 5120, and 3e38 into the last one. NaN and infinity are not counted.
    const Color pixels[] = {{0.5f, -0.001f, 1}, {NAN, 3e38f, -3e38f}, {0.5f, 20, INFINITY}};
    HistogramAccumulator accumulator;
    accumulator.add(pixels);

    CurveHistograms histograms;
    accumulator.mergeInto(histograms);
    using Buckets = TUtils::IntHashMap;
    // Index 0 counts the mean of the components. For the first pixel it is (0.5 - 0.001 + 1) / 3 =
    // 0.49967, and times 256 this is 127.9, hence 127. The other two pixels have no finite mean.
    EXPECT_EQ(*histograms[0].buckets, (Buckets{{127, 1}}));
    EXPECT_EQ(*histograms[1].buckets, (Buckets{{128, 2}}));
    EXPECT_EQ(*histograms[2].buckets, (Buckets{{-1, 1}, {5120, 1}, {INT32_MAX, 1}}));
    EXPECT_EQ(*histograms[3].buckets, (Buckets{{256, 1}, {INT32_MIN, 1}}));
    EXPECT_EQ(histograms[1].peak, 2);
    EXPECT_EQ(histograms[2].min, -0.001f);
}

TEST_F(CoreTest, AnAnalysisGivesTheCurvesLayerTheHistogramsOfItsInput)
{
    render(300, 200, Color(0.125f, 0.25f, 0.375f));

    ErrorChain error;
    members.layerManager.createLayer(kExposure, {}, error)
        ->findProperty<PropertyFloat>("exposure")
        ->setValue(1);
    // Created after the exposure layer, whose result is therefore its input.
    const Layer* layer = members.layerManager.createLayer(kCurves, {}, error);

    core.enableUpdateThreads(true);
    members.imageAnalysis.requestAnalysis();
    members.imageAnalysis.waitUntilIdle();

    const MultiCurveBezier& curves = layer->findProperty<PropertyCurve>("curve_graph")->getValue();
    const auto guard = curves.lockCurves();
    // The exposure doubles the render to 0.25, 0.5 and 0.75, which are the buckets 64, 128 and
    // 192; their mean of 0.5 gives the first entry, 128. Each bucket holds the 300 * 200 = 60000
    // pixels.
    const int buckets[] = {128, 64, 128, 192};
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_EQ(*curves.getHistogram(channel).buckets,
                  (TUtils::IntHashMap{{buckets[channel], 60000}}));
}

} // namespace
} // namespace kelm::test
