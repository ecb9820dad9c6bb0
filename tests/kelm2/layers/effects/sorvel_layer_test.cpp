/*
 * Tests the layer that mixes a picture from the light channels of a render: the sum of channel ×
 * colour × multiplier over the lights that are on, scaled by the settings for all lights. The
 * tests set properties by key, "svElem_" with the light's name at the end or "svAll_", and read
 * the result from the last pixel with `shown()`. The settings belong to light names, not to
 * channel positions, and outlive images that lack the light; the tests of renders, scenes and
 * presets rest on this. The last tests hand the lights to a host scene and turn the mix into
 * composite layers.
 */
#include "kelm2/core/api/scene_transfer.h"
#include "tests/kelm2/layers/effects/effects_fixture.h"
#include "tests/support/error_assertions.h"
#include "tests/support/temp_folder.h"

#include "foundation/json/json.h"

#include <cstring>

namespace kelm::test {
namespace {

/// The Sorvel layer is the source, and no effect is active.
class Sorvel : public EffectsTest {
public:
    Sorvel()
    {
        // An empty record takes the place of the active denoiser before the first render.
        // Otherwise `shown()` would give half of the mix.
        hostDenoiser.set({});
        renderWithEffects();
        sourceFolder().setSourceType(SourceType::Sorvel);
    }

    /// "全" for all lights.
    float multiplier(const std::string& light)
    {
        // "全" leads to the group's key, so a light that really has this name must be read by its
        // full key.
        const std::string key = light == "全" ? "svAll_mult" : "svElem_mult_" + light;
        return property<PropertyFloat>(sorvel(), key.c_str()).getValue();
    }

    /// The tree as the host stores it with the scene, or as a layers file holds it.
    std::string saveTree()
    {
        JsonDocument document;
        layers.writeSceneSettings(document, document.GetAllocator());
        CharString text;
        EXPECT_OK(saveRapidJSONDocToCharString(text, document));
        return text.toStdString();
    }

    void loadTree(const std::string& text)
    {
        JsonDocument document;
        // A failed assertion leaves only this function; the calling test goes on with the tree it
        // had.
        ASSERT_OK(loadRapidJSONDocFromCharString(document, text.c_str()));
        layers.loadFromSceneSettings(document);
        settle();
    }

    /// Whether the two texts hold the same values, members in any order.
    static bool isSameJson(const std::string& a, const std::string& b)
    {
        JsonDocument first;
        JsonDocument second;
        // A text that cannot be parsed is equal to nothing, not even to itself.
        return !loadRapidJSONDocFromCharString(first, a.c_str()) &&
               !loadRapidJSONDocFromCharString(second, b.c_str()) && first == second;
    }

    /// The image of another render, of one pixel, with `lights` in that order.
    std::unique_ptr<TUtils::TNRegionData>
    otherRender(const std::vector<std::pair<std::string, Color>>& lights)
    {
        std::vector<ChannelSpec> specs = {rgbChannel(), {"Sorvel", TUtils::DataType::Color, 178}};
        for (const auto& light : lights)
            specs.push_back({light.first, TUtils::DataType::Color, 163});
        auto image = makeImage({0, 0, 1, 1}, specs);
        // The lights follow the RGB and Sorvel channels, so light `i` is in channel `i + 2`.
        for (std::size_t i = 0; i < lights.size(); ++i)
            test::fillChannel(*image, static_cast<int>(i) + 2, lights[i].second);
        return image;
    }

    /// One pixel of `image` through the Sorvel layer alone; black without a corrector.
    Color mixOf(const TUtils::TNRegionData& image)
    {
        // The tree stays locked until the corrector has been used, so no other thread can change
        // the layer in between.
        const auto tree = layers.lockTree();
        Color pixel(-1.0f);
        if (const auto corrector = sorvel().makeCorrector(image))
            corrector->apply(&pixel, nullptr, 1, 0, 0, ColCor::kApplyForDisplay);
        return pixel;
    }

    // These integer properties act as buttons: the trigger carries out the command.
    void command(const char* key) { property<PropertyInt>(sorvel(), key).trigger(); }

    void choosePath(const char* key, const std::string& path)
    {
        // Forced, so that choosing the same path again acts again. The preset test saves twice to
        // one path and expects the second state in the file.
        property<PropertyString>(sorvel(), key).forceValue(path);
    }
};

TEST_F(Sorvel, MixesTheLights)
{
    set(sorvel(), "svElem_mult_Key", 2.0f);
    set(sorvel(), "svElem_color_Key", Color(1, 0, 0));
    // Red is 0.5 × 2 from Key + 0.1 from Fill; Key's red colour takes it out of green and blue,
    // where Fill alone is left.
    EXPECT_TRUE(isNear(shown(), {1.1f, 0.2f, 0.3f}));

    set(sorvel(), "svElem_on_Fill", false);
    EXPECT_EQ(shown(), Color(1, 0, 0));

    set(sorvel(), "svAll_mult", 0.5f);
    EXPECT_EQ(shown(), Color(0.5f, 0, 0));
    // The multiplier for all lights scales the sum and leaves the lights' own values as they were.
    EXPECT_EQ(multiplier("Key"), 2.0f);

    set(sorvel(), "svAll_on", false);
    EXPECT_EQ(shown(), Color(0));

    command("reset_sorvel");
    // With neutral settings the lights add up to the render: 0.5 + 0.1 = 0.6 in red, and so on.
    EXPECT_TRUE(isNear(shown(), kRenderColor));
    EXPECT_TRUE(sorvel().isEnabled());
    EXPECT_EQ(sorvel().makeCorrector(*makeImage({0, 0, 2, 2})), nullptr);
}

TEST_F(Sorvel, FollowsTheLightsByNameAcrossImages)
{
    set(sorvel(), "svElem_mult_Key", 2.0f);
    renderWithEffects();
    EXPECT_TRUE(isNear(shown(), {1.1f, 1.2f, 1.3f}));

    beginRender(8, 8);
    paint(keyChannel, Color(1));
    // Only Key has been painted, so the pixel is 1 × 2 with nothing from Fill.
    EXPECT_EQ(shown(), Color(2)) << "another image with the same lights";

    // Key now lies where Fill did, and holds Fill's colour.
    std::swap(channel(keyChannel).channelName, channel(fillChannel).channelName);
    renderWithEffects();
    EXPECT_EQ(multiplier("Key"), 2.0f);
    // The 2 has moved with the name to the other channel: red is 0.1 × 2 + 0.5 = 0.7. Had it
    // stayed with the position, red would be 1.1.
    EXPECT_TRUE(isNear(shown(), kFillColor * 2.0f + kKeyColor)) << "lights at other positions";
    std::swap(channel(keyChannel).channelName, channel(fillChannel).channelName);

    addChannel("Rim", TUtils::DataType::Color, 163);
    renderWithEffects();
    // A light that is seen for the first time starts at 1, and its arrival does not disturb the
    // others.
    EXPECT_EQ(std::tuple(multiplier("Key"), multiplier("Rim")), std::tuple(2.0f, 1.0f));
    EXPECT_TRUE(sorvel().findProperty("disable_msg")->hasFlag(PROPERTY_HIDDEN));

    // Without the Sorvel alias the image counts as having no lights, although the light channels
    // are still there. The light properties go, the message appears and the source falls back to
    // RGB.
    channel(sorvelChannel).channelAlias = TUtils::kAliasUser;
    render(8, 8, Color(1));
    EXPECT_EQ(sorvel().findProperty("svElem_mult_Key"), nullptr);
    EXPECT_FALSE(sorvel().findProperty("disable_msg")->hasFlag(PROPERTY_HIDDEN));
    EXPECT_EQ(sourceFolder().getSourceType(), SourceType::Rgb);
    EXPECT_TRUE(errorText(sorvel().convertToComposite()).ends_with("No light select elements"));

    channel(sorvelChannel).channelAlias = TUtils::kAliasSorvel;
    renderWithEffects();
    EXPECT_EQ(sourceFolder().getSourceType(), SourceType::Sorvel) << "the source comes back";
    // Key's multiplier has survived the renders without lights: 0.5 × 2 + 0.1 = 1.1. Rim holds no
    // light yet and adds nothing.
    EXPECT_TRUE(isNear(shown(), {1.1f, 1.2f, 1.3f}));

    // A source chosen while there were no lights stays.
    channel(sorvelChannel).channelAlias = TUtils::kAliasUser;
    renderWithEffects();
    sourceFolder().setSourceType(SourceType::Composite);
    channel(sorvelChannel).channelAlias = TUtils::kAliasSorvel;
    renderWithEffects();
    // The earlier source is brought back only if the user has not chosen another one in the
    // meantime.
    EXPECT_EQ(sourceFolder().getSourceType(), SourceType::Composite);
}

TEST_F(Sorvel, EveryImageWithLightsShowsTheSameMix)
{
    set(sorvel(), "svElem_mult_Key", 2.0f);
    set(sorvel(), "svElem_color_Fill", Color(0, 1, 0));
    set(sorvel(), "svAll_mult", 0.5f);

    // Key 2 × 0.5 × (0.25, 0.5, 1) + Fill 0.5 × (0, 1, 0) × (1, 1, 1).
    EXPECT_TRUE(isNear(mixOf(*otherRender({{"Fill", Color(1)}, {"Key", {0.25f, 0.5f, 1}}})),
                       {0.25f, 1.0f, 1.0f}));
    // The unknown light has a multiplier of 1 of its own, but the one for all lights still
    // applies: 1 × 1 × 0.5.
    EXPECT_TRUE(isNear(mixOf(*otherRender({{"Bounce", Color(1)}})), Color(0.5f)))
        << "a light that the mix does not know is at 1";
    EXPECT_EQ(sorvel().makeCorrector(*makeImage({0, 0, 2, 2})), nullptr) << "no lights";
}

TEST_F(Sorvel, KeepsAMixLoadedBeforeItsLights)
{
    set(sorvel(), "svElem_mult_Key", 2.0f);
    set(sorvel(), "svElem_on_Fill", false);
    set(sorvel(), "svAll_mult", 0.5f);
    set(sorvel(), "svAll_color", Color(1, 0.5f, 0.25f));
    const std::string saved = saveTree();

    // A host that starts anew loads its scene before the first render.
    channel(sorvelChannel).channelAlias = TUtils::kAliasUser;
    renderWithEffects();
    loadTree(saved);
    EXPECT_EQ(sorvel().findProperty("svElem_mult_Key"), nullptr);
    // Settings for lights that the image lacks have no properties, yet they must be written out
    // again, or saving the scene before its first render would lose them.
    EXPECT_TRUE(isSameJson(saveTree(), saved)) << "saved again as it was loaded";

    channel(sorvelChannel).channelAlias = TUtils::kAliasSorvel;
    renderWithEffects();
    EXPECT_EQ(sourceFolder().getSourceType(), SourceType::Sorvel);
    EXPECT_EQ(std::tuple(multiplier("Key"), multiplier("全")), std::tuple(2.0f, 0.5f));
    // Key gives 0.5 × 2 = 1, which becomes (0.5, 0.25, 0.125) after × 0.5 × (1, 0.5, 0.25). Fill
    // is off.
    EXPECT_TRUE(isNear(shown(), {0.5f, 0.25f, 0.125f}));

    // A file of before the all-lights settings were kept, and the same tree loaded once more.
    std::string older = saved;
    for (const char* key : {"\"svAll_on\"", "\"svAll_mult\"", "\"svAll_color\""}) {
        const std::size_t at = older.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        // `key + 1` skips the opening quote, so "svAll_on" becomes "old_svAll_on", a member that
        // the loader does not look for.
        older.replace(at, std::strlen(key), std::string("\"old_") + (key + 1));
    }
    loadTree(older);
    // Missing settings for all lights go back to their defaults instead of keeping the 0.5 from
    // the tree before.
    EXPECT_EQ(multiplier("全"), 1.0f);
    EXPECT_TRUE(isNear(shown(), kKeyColor * 2.0f));
    loadTree(saved);
    EXPECT_TRUE(isNear(shown(), {0.5f, 0.25f, 0.125f}));
}

TEST_F(Sorvel, APresetSetsTheLightsThatBothSidesHave)
{
    const TempFolder folder;
    const std::string path = folder.path("look.sorvel");

    choosePath("save_path", path);
    set(sorvel(), "svElem_mult_Key", 2.0f);
    set(sorvel(), "svElem_mult_Fill", 3.0f);
    set(sorvel(), "svAll_mult", 4.0f);
    // Saves over the first file. The preset now holds Key 2, Fill 3 and 4 for all lights.
    choosePath("save_path", path);

    // From here on the image has Rim and Fill, so Fill is the one light that it shares with the
    // preset.
    channel(keyChannel).channelName = "Rim";
    renderWithEffects();
    set(sorvel(), "svElem_mult_Rim", 5.0f);
    set(sorvel(), "svElem_mult_Fill", 6.0f);
    set(sorvel(), "svAll_mult", 1.0f);

    LayerLog log(layers);
    choosePath("load_path", folder.write("damaged.sorvel", R"({"svElem_mult_Fill": 7, )"));
    EXPECT_EQ(multiplier("Fill"), 6.0f);
    EXPECT_NE(log.take().find("damaged.sorvel"), std::string::npos);
    // Readable JSON is not enough: an empty object, an array and a file of another class are
    // refused with the same message.
    for (const char* other : {"{}", "[]", R"({"class": "root", "Version": 1})"}) {
        const std::string otherPath = folder.write("other.sorvel", other);
        choosePath("load_path", otherPath);
        EXPECT_EQ(log.take(), "Sorvel preset import failed: The file (" + otherPath +
                                  ") holds no Sorvel preset")
            << other;
    }

    const std::string others = folder.write(
        "others.sorvel", R"({"version": 1, "svElem_on_Bounce": true, "svElem_mult_Bounce": 9,
                                           "svElem_on_Sky": true, "svElem_mult_Sky": 9})");
    // A preset that shares no light with the image is an error that names its lights; one that
    // shares some of them loads, and reports the rest through `missing`.
    EXPECT_EQ(errorText(sorvel().loadPreset(others)),
              "[kelm::LayerRef_Sorvel::loadPreset] -1: None of the lights of the preset \"" +
                  others + "\" is in the image: \"Bounce\", \"Sky\".");
    EXPECT_EQ(multiplier("Fill"), 6.0f) << "refused whole";

    std::vector<std::string> missing;
    EXPECT_OK(sorvel().loadPreset(path, &missing));
    EXPECT_EQ(missing, std::vector<std::string>{"Key"});
    // Fill and the multiplier for all lights come from the preset. Rim, which the preset does not
    // know, keeps its 5.
    EXPECT_EQ(std::tuple(multiplier("Fill"), multiplier("Rim"), multiplier("全")),
              std::tuple(3.0f, 5.0f, 4.0f));

    // Key, which this image lacks, came along with the preset.
    channel(keyChannel).channelName = "Key";
    renderWithEffects();
    EXPECT_EQ(multiplier("Key"), 2.0f);
}

TEST_F(Sorvel, ALightNamedLikeTheAllLightsGroupIsALight)
{
    const TempFolder folder;
    const std::string path = folder.path("look.sorvel");

    channel(keyChannel).channelName = "全";
    renderWithEffects();
    set(sorvel(), "svElem_mult_全", 0.0f);
    ASSERT_OK(sorvel().savePreset(path));
    set(sorvel(), "svElem_mult_全", 1.0f);

    ASSERT_OK(sorvel().loadPreset(path));
    // Were the two names mixed up, the 0 would land on the multiplier for all lights and the
    // picture would be black instead of showing Fill.
    EXPECT_EQ(std::tuple(multiplier("全"),
                         property<PropertyFloat>(sorvel(), "svElem_mult_全").getValue()),
              std::tuple(1.0f, 0.0f));
    EXPECT_TRUE(isNear(shown(), kFillColor));
}

/// Takes only the second light.
struct Scene : PluginBase, SceneTransferInterface {
    PluginInterface* getInterface(InterfaceID id) override
    {
        // Answers to a single interface id; null tells the core that any other is not offered.
        return id == 2019100201 ? this : nullptr;
    }
    PluginBase* getPlugin() override { return this; }

    ErrorChain transferToScene(const TUtils::TNRegionData&, const Table<SorvelElement>& lights,
                               Table<std::int32_t>& transferred) override
    {
        // Needs at least two lights. In the fixture's image the second one is Fill.
        received = lights[1];
        // Marked as taken even when the call then fails, so the test can see that an error
        // overrides the marks.
        transferred[1] = 1;
        return fails ? makeError("Scene", 1, "The scene is locked") : ErrorChain();
    }

    bool fails = true;
    SorvelElement received;
};

TEST_F(Sorvel, ATransferResetsWhatTheHostTook)
{
    Scene scene;
    core.setHostPlugin(&scene);
    set(sorvel(), "svElem_mult_Key", 2.0f);
    set(sorvel(), "svElem_mult_Fill", 3.0f);
    set(sorvel(), "svAll_mult", 4.0f);
    const auto state = [this] {
        return std::tuple(multiplier("Key"), multiplier("Fill"), multiplier("全"));
    };

    beginRender(kWidth, kHeight);
    // The property's value tells whether a transfer is possible: 0 during the render, 1 after it.
    EXPECT_EQ(property<PropertyInt>(sorvel(), "transfer_to_scene").getValue(), 0);
    core.renderFinished();
    EXPECT_EQ(property<PropertyInt>(sorvel(), "transfer_to_scene").getValue(), 1);
    // Still the initial value: neither the render nor its end has started a transfer.
    EXPECT_EQ(scene.received.channelIndex, -1);

    command("transfer_to_scene");
    EXPECT_EQ(scene.received.channelIndex, fillChannel);
    // The host gets 3 × 4: the multiplier for all lights is already worked into the light's own.
    EXPECT_EQ(scene.received.multiplier, 12.0f);
    // After a failed transfer the mix stays whole, so the user can try again without losing
    // anything.
    EXPECT_EQ(state(), std::tuple(2.0f, 3.0f, 4.0f));

    scene.fails = false;
    command("transfer_to_scene");
    // Fill, which the host took, and the multiplier for all lights are back at 1. Key was not
    // taken and keeps its 2.
    EXPECT_EQ(state(), std::tuple(2.0f, 1.0f, 1.0f));
    // `scene` is a local object and the core outlives it, so the core has to let go of it first.
    core.setHostPlugin(nullptr);
}

TEST_F(Sorvel, ConvertsToACompositeWithTheSamePixels)
{
    set(sorvel(), "svElem_color_Key", Color(1, 0, 0));
    set(sorvel(), "svElem_mult_Fill", 2.0f);
    set(sorvel(), "svAll_mult", 0.5f);

    // Each round works on the composite that the one before has left. Red in the first is 0.5 ×
    // 0.5 from Key + 0.1 × 2 × 0.5 from Fill = 0.35. A light that is off still gets its layer, as
    // the second outline shows.
    const struct {
        bool keyOn;
        Color mix;
        const char* outline;
    } rounds[] = {
        {true, {0.35f, 0.2f, 0.3f}, "folder[re re constant]"},
        {false, {0.1f, 0.2f, 0.3f}, "folder[re re constant] folder[re re constant]"},
        {true,
         {0.35f, 0.2f, 0.3f},
         "folder[folder[re re constant] folder[re re constant]] folder[re re constant]"},
    };
    for (const auto& [keyOn, mix, outline] : rounds) {
        // The conversion has switched the source to the composite, so the next round has to switch
        // it back.
        sourceFolder().setSourceType(SourceType::Sorvel);
        set(sorvel(), "svElem_on_Key", keyOn);
        EXPECT_TRUE(isNear(shown(), mix));

        command("convert_sorvel_to_comp");
        EXPECT_TRUE(sourceFolder().isCompositeSource());
        ASSERT_EQ(LayerTest::outline(composite()), outline);
        EXPECT_TRUE(isNear(shown(), mix)) << outline;
        // A new conversion turns off what was there before, or the old layers could add to the
        // picture. The first child is therefore on only when it is the sole one.
        EXPECT_EQ(composite().getChild(0)->isEnabled(), composite().getChildCount() == 1);
    }

    // The third conversion has gathered the two older folders into this one, so that the composite
    // still has two children.
    EXPECT_EQ(composite().getChild(0)->getName(), "Previous layers");
    EXPECT_EQ(composite().lastChild()->getName(), "Sorvel");
    EXPECT_EQ(composite().lastChild()->lastChild()->getName(), "Sorvel All Multiplier");
}

} // namespace
} // namespace kelm::test
