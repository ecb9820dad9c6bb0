/*
 * Tests the two kinds of layer that bring in other pictures: one shows an image file, the other a
 * channel of the render. ExternalLayer replaces the image loader with a painted picture, so a test
 * chooses a name, pumps finishLoading and then asks the layer for a corrector. RenderElementLayer
 * feeds the core lists of channels and checks that a layer finds its channel again by name when
 * the order changes. Both read results through pixelThrough or through the names and problem texts
 * of the layers.
 */
#include "foundation/json/json.h"
#include "imagefiles/loading/image_file_data.h"
#include "kelm2/core/cache/img_cache_manager.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/layers/references/render_element_layer.h"
#include "tests/kelm2/layers/layer_fixture.h"
#include "tests/support/test_image.h"

#include <cerrno>
#include <thread>

namespace kelm::test {
namespace {

using TUtils::Color;
using TUtils::DataType;

Color pixelThrough(LayerColorCorrector& corrector, int x, int y, Color alpha = Color(0),
                   int mode = ColCor::kApplyForDisplay)
{
    // The pixel starts at 1000, far above the values in the pictures, so the result shows how much
    // of what was below has survived.
    Color pixel(1000);
    corrector.apply(&pixel, &alpha, 1, x, y, mode);
    return pixel;
}

/// Every file but "broken", which is missing, is 100 by 50, with its position as red and green and
/// an alpha of 3/4.
class ExternalLayer : public LayerTest {
public:
    // The layer member below is initialised before this body runs, so it exists before the loader
    // is replaced. That is harmless as long as no file has been chosen.
    ExternalLayer()
    {
        members.imgCache.setLoader([](ImageFileData& file, const char* name, auto*) -> ErrorChain {
            if (std::string_view(name) == "broken")
                return wrapError(TUtils::makeSystemError("open", ENOENT), nullptr, 1,
                                 "cannot open file");
            describeImage(file, {0, 0, 100, 50},
                          {{"RGB", DataType::Rgba, TUtils::kAliasRgb},
                           {"A", DataType::Float, TUtils::kAliasAlpha}});
            // The colour channel's own alpha is 0 and differs from the 0.75 of the separate alpha
            // channel, so the expected values show which of the two is used.
            paintChannel(file, 0, [](int x, int y) {
                return TUtils::ColorRgba{Color(x, y, 0), 0};
            });
            fillChannel(file, 1, 0.75f);
            return {};
        });
        // The region is twice as wide and four times as high as the picture, which makes scaling
        // and margins visible.
        image.setRegion({0, 0, 200, 200});
    }

    void choose(const char* file) { layer.findProperty<PropertyString>("image")->setValue(file); }
    void switchOn(const char* key) { layer.findProperty<PropertyBool>(key)->setValue(true); }

    // Loads finish in two steps: the cache has them pending, and finalizeLoading, called here,
    // completes them. A chosen file therefore has no effect on the layer before this has run.
    void finishLoading()
    {
        for (; members.imgCache.hasPendingLoads(); std::this_thread::yield())
            members.imgCache.finalizeLoading();
    }

    Layer& layer = add(display(), "plate", layer_class::kExternal);
};

TEST_F(ExternalLayer, KeepsTheOldImageUntilTheNewOneHasLoadedOrFailed)
{
    choose("good");
    EXPECT_EQ(layer.makeCorrector(image), nullptr);
    finishLoading();

    const auto& problem = *layer.findProperty<PropertyString>("image_problem");
    EXPECT_TRUE(problem.hasFlag(PROPERTY_HIDDEN));

    choose("broken");
    // Taken while the new file is still loading, so it must still show the old one. It is used
    // again after the failure, when the layer itself has no image left, and must keep its picture
    // alive until then.
    const auto old = layer.makeCorrector(image);
    testing::internal::CaptureStderr();
    finishLoading();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kelm: The image file \"broken\" could not be loaded: cannot open file: (2) No "
              "such file or directory\n");
    EXPECT_FALSE(problem.hasFlag(PROPERTY_HIDDEN));
    EXPECT_EQ(layer.makeCorrector(image), nullptr);
    ASSERT_NE(old, nullptr);
    // 199 of 200 maps to column 99 of 100 and row 49 of 50, rounded down.
    EXPECT_EQ(pixelThrough(*old, 199, 199), Color(99, 49, 0));

    choose("good");
    EXPECT_TRUE(problem.hasFlag(PROPERTY_HIDDEN));
}

TEST_F(ExternalLayer, GoesUnderOrOverTheRenderAndKeepsItsAspect)
{
    choose("good");
    finishLoading();
    const auto background = layer.makeCorrector(image);
    // Position (20, 40) reads the picture at (10, 10), which is (10, 10, 0). Red has no alpha and
    // shows just the picture's 10, green at 0.5 adds half of 10 to its 1000, and blue at 1 keeps
    // 1000.
    EXPECT_EQ(pixelThrough(*background, 20, 40, {0, 0.5f, 1}), Color(10, 1005, 1000));
    EXPECT_EQ(pixelThrough(*background, 20, 40, Color(0), ColCor::kApplyForOutput), Color(1000));

    switchOn("as_foreground");
    switchOn("keep_aspect");
    const auto foreground = layer.makeCorrector(image);
    // Keeping the aspect doubles the picture to 200 by 100 and centres it on rows 50 to 149. Over
    // the render, 1000 × (1 - 0.75) leaves 250, to which column 10 and the row of the picture are
    // added.
    const std::pair<int, Color> rows[] = {
        {49, Color(1000)}, {50, {260, 250, 250}}, {149, {260, 299, 250}}, {150, Color(1000)}};
    for (const auto& [y, expected] : rows)
        EXPECT_EQ(pixelThrough(*foreground, 20, y), expected) << y;

    // An odd margin leaves a column that must not show the start of the next row.
    image.setRegion({0, 0, 103, 50});
    std::vector<Color> row(103, Color(1000));
    layer.makeCorrector(image)->apply(row.data(), nullptr, 103, 0, 0, ColCor::kApplyForDisplay);
    // At scale 1 the spare 3 columns split into one on the left and two on the right. Column 100
    // therefore shows the picture's last column, 99 + 250, and column 101 stays untouched.
    EXPECT_EQ(row[100], Color(349, 250, 250));
    EXPECT_EQ(row[101], Color(1000));
}

class RenderElementLayer : public LayerTest {
public:
    LayerRef_RenderElement& create()
    {
        return static_cast<LayerRef_RenderElement&>(
            add(composite(), "", layer_class::kRenderElement));
    }

    void renderWith(const std::vector<ChannelSpec>& specs)
    {
        // The setup holds a pointer to this list, so the list has to live until the image has been
        // set up.
        const TestChannels list(specs);
        ImageSetup setup = makeSetup(4, 4);
        setup.channelList = &list.list;
        core.setupImage(setup);
        core.renderFinished();
    }
};

TEST_F(RenderElementLayer, ShowsEveryDataType)
{
    describeImage(image, {0, 0, 2, 2},
                  {{"f", DataType::Float},
                   {"c", DataType::Color},
                   {"2", DataType::Vector2},
                   {"i", DataType::Int},
                   {"v", DataType::Vector},
                   {"a", DataType::Rgba}});
    pixelAt<float>(image, 0, 1, 1) = 3;
    pixelAt(image, 1, 1, 1) = {1, 2, 3};
    pixelAt<TUtils::Vector2>(image, 2, 1, 1) = {1, 2};
    pixelAt<std::int32_t>(image, 3, 1, 1) = 8 + 2;
    pixelAt(image, 4, 1, 1) = {-1, 0, 1};
    pixelAt<TUtils::ColorRgba>(image, 5, 1, 1) = {{4, 5, 6}, 7};

    LayerRef_RenderElement& layer = create();
    layer.setMultiplier(2);
    // Multiplier and colour together scale by (2, 2, 1).
    layer.setColor({1, 1, 0.5f});
    // A float becomes grey, so 3 gives (6, 6, 3). A pair of numbers has no colour and gives black.
    // A vector is moved from -1..1 to 0..1, so (-1, 0, 1) is (0, 0.5, 1) before scaling. The alpha
    // of the last channel is ignored.
    const Color expected[] = {{6, 6, 3}, {2, 4, 3}, Color(0), {0.5f, 1, 0}, {0, 1, 1}, {8, 10, 6}};
    for (int channel = 0; channel < 6; ++channel) {
        layer.setElementIndex(channel);
        EXPECT_EQ(pixelThrough(*layer.makeCorrector(image), 1, 1), expected[channel]) << channel;
    }

    // Index 6 is one past the last channel. There is no corrector then, until the opacity is
    // lowered: at 0.5 the layer makes one that gives black.
    layer.setElementIndex(6);
    EXPECT_EQ(layer.makeCorrector(image), nullptr);
    layer.setOpacity(0.5f);
    EXPECT_EQ(pixelThrough(*layer.makeCorrector(image), 1, 1), Color(0));
}

TEST_F(RenderElementLayer, FollowsItsChannelFromRenderToRender)
{
    const ChannelSpec key{"Key", DataType::Color, 163};
    const ChannelSpec fill{"Fill", DataType::Color, 163};
    renderWith({rgbChannel(), alphaChannel(), key, fill});

    LayerRef_RenderElement& layer = create();
    EXPECT_EQ(layer.getName(), "RGB color");
    EXPECT_EQ(layer.getBlendMode(), BlendMode::Normal);
    // The first layer in the composite replaces what is below it, and further ones add to it.
    EXPECT_EQ(create().getBlendMode(), BlendMode::Add);
    layer.setElementIndex(2);

    // The renders run in order on the same layer, so it must remember Key while Key is missing.
    // Neither a channel with the same number 163 nor one that has moved to the old index may take
    // its place. The last render brings Key back and the layer finds it.
    const struct {
        std::vector<ChannelSpec> channels;
        int index;
        const char* caption;
    } renders[] = {
        {{rgbChannel(), alphaChannel(), {"Z", DataType::Float, 117}, key, fill}, 3, "Key"},
        {{rgbChannel(), alphaChannel()}, -1, "Missing render element Key"},
        {{rgbChannel(), alphaChannel(), fill, key}, 3, "Key"},
        {{rgbChannel(), alphaChannel(), {"Sun", DataType::Color, 163}},
         -1,
         "Missing render element Key"},
        {{rgbChannel(), alphaChannel(), {"RGB", DataType::Color, 126}},
         -1,
         "Missing render element Key"},
        {{rgbChannel(), alphaChannel(), key, {"Sun", DataType::Color, 163}}, 2, "Key"},
    };
    for (const auto& [specs, index, caption] : renders) {
        renderWith(specs);
        EXPECT_EQ(layer.findProperty<PropertyInt>("re_index")->getValue(), index) << caption;
        EXPECT_EQ(layer.getName(), caption);
    }
}

TEST_F(RenderElementLayer, FindsItsLightByNameInAnImageNeverShown)
{
    // Bounce × 2 and Sky × 0.5 in red, as a Sorvel mix converts.
    JsonDocument tree;
    tree.Parse(R"({"class": "root", "sub-layers": [
        {"class": "zenta.ref.re", "properties": {"re_index": 2, "re_internal_name": "Bounce",
            "re_internal_alias": 163, "multiplier": 2, "blend_mode": 0}},
        {"class": "zenta.ref.re", "properties": {"re_index": 3, "re_internal_name": "Sky",
            "re_internal_alias": 163, "multiplier": 0.5, "color": [1, 0, 0], "blend_mode": 2}}]})");
    // The saved indices are those of the image the tree was saved with, so nothing is held back.
    testing::internal::CaptureStderr();
    manager.loadFromSceneSettings(tree);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // What each layer makes of a pixel: a missing light gives nothing, even where it would replace
    // the image below.
    const auto weigh = [this](int index) {
        // A layer without a corrector is reported as -1, which keeps it apart from one that gives
        // black.
        Layer& layer = *manager.getRoot()->getChild(index);
        const auto corrector = layer.makeCorrector(image);
        return corrector ? pixelThrough(*corrector, 0, 0) : Color(-1);
    };
    const struct {
        std::vector<const char*> lights;
        Color bounce;
        Color sky;
        const char* captions;
    } images[] = {
        {{"Sky", "Bounce"}, Color(0.5f), {0.5f, 0, 0}, "Bounce, Sky"},
        {{"Key", "Fill", "Rim"},
         Color(0),
         Color(0),
         "Missing render element Bounce, Missing render element Sky"},
    };
    for (const auto& [lights, bounce, sky, captions] : images) {
        std::vector<ChannelSpec> specs = {rgbChannel(), alphaChannel()};
        for (const char* light : lights)
            specs.push_back({light, DataType::Color, 163});
        describeImage(image, {0, 0, 1, 1}, specs);
        // In the first image the lights are in the opposite order to the saved indices. Bounce is
        // in channel 3 and gives 0.25 × 2 = 0.5, while Sky is in channel 2 and gives 1 × 0.5 in
        // red. Going by index would swap them.
        pixelAt(image, 2, 0, 0) = Color(1);
        pixelAt(image, 3, 0, 0) = {0.25f, 0.25f, 0.25f};

        // Weighed before renderWith, while the manager has not yet been shown these channels, so
        // the layers must look them up in the image itself. The names are checked after it, as
        // they follow the shown render.
        EXPECT_EQ(std::tuple(weigh(0), weigh(1)), std::tuple(bounce, sky)) << captions;
        renderWith(specs);
        EXPECT_EQ(manager.getRoot()->getChild(0)->getName().toStdString() + ", " +
                      manager.getRoot()->getChild(1)->getName().toStdString(),
                  captions);
    }
}

TEST_F(RenderElementLayer, LeavesTheSourceAloneWhileTheSameImageIsShown)
{
    renderWith({rgbChannel(), alphaChannel()});
    create();
    // Creating the layer may have marked the source as changed, so the mark is cleared before the
    // refresh is judged.
    sourceFolder().takeSourceChanged();

    members.renderView.refreshChannels();
    EXPECT_FALSE(sourceFolder().isSourceChanged());
}

TEST_F(RenderElementLayer, AddsWhenALoadedTreeGivesItNoBlendMode)
{
    JsonDocument tree;
    tree.Parse(R"({"class": "root", "sub-layers": [
        {"class": "zenta.ref.re"}, {"class": "zenta.ref.re", "properties": {"blend_mode": 0}}]})");
    manager.loadFromSceneSettings(tree);

    const auto modeOf = [this](int index) {
        return static_cast<LayerWithBlendBase*>(manager.getRoot()->getChild(index))->getBlendMode();
    };
    // Even the first layer adds here, unlike one that is created by hand, which starts as Normal.
    // A saved value of 0 is respected.
    EXPECT_EQ(modeOf(0), BlendMode::Add);
    EXPECT_EQ(modeOf(1), BlendMode::Normal);
}

} // namespace
} // namespace kelm::test
