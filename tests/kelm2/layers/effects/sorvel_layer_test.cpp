#include "kelm2/core/api/scene_transfer.h"
#include "tests/kelm2/layers/effects/effects_fixture.h"
#include "tests/support/error_assertions.h"
#include "tests/support/temp_folder.h"

namespace kelm::test {
namespace {

/// The Sorvel layer is the source, and no effect is active.
class Sorvel : public EffectsTest {
public:
    Sorvel()
    {
        hostDenoiser.set({});
        renderWithEffects();
        sourceFolder().setSourceType(SourceType::Sorvel);
    }

    float multiplier(const std::string& light)
    {
        return property<PropertyFloat>(sorvel(), ("svElem_mult_" + light).c_str()).getValue();
    }

    void command(const char* key) { property<PropertyInt>(sorvel(), key).trigger(); }

    void choosePath(const char* key, const std::string& path)
    {
        property<PropertyString>(sorvel(), key).forceValue(path);
    }
};

TEST_F(Sorvel, MixesTheLights)
{
    set(sorvel(), "svElem_mult_Key", 2.0f);
    set(sorvel(), "svElem_color_Key", Color(1, 0, 0));
    EXPECT_TRUE(isNear(shown(), {1.1f, 0.2f, 0.3f}));

    set(sorvel(), "svElem_on_Fill", false);
    EXPECT_EQ(shown(), Color(1, 0, 0));

    set(sorvel(), "svElem_mult_全", 0.5f);
    EXPECT_EQ(shown(), Color(0.5f, 0, 0));
    EXPECT_EQ(multiplier("Key"), 2.0f);

    set(sorvel(), "svElem_on_全", false);
    EXPECT_EQ(shown(), Color(0));

    command("reset_sorvel");
    EXPECT_TRUE(isNear(shown(), kRenderColor));
    EXPECT_TRUE(sorvel().isEnabled());
    EXPECT_EQ(sorvel().makeCorrector(*makeImage({0, 0, 2, 2})), nullptr);
}

TEST_F(Sorvel, KeepsItsSettingsWhileTheLightsStayTheSame)
{
    set(sorvel(), "svElem_mult_Key", 2.0f);
    renderWithEffects();
    EXPECT_TRUE(isNear(shown(), {1.1f, 1.2f, 1.3f}));

    beginRender(8, 8);
    paint(keyChannel, Color(1));
    EXPECT_EQ(shown(), Color(2)) << "another image with the same lights";

    addChannel("Rim", TUtils::DataType::Color, 163);
    renderWithEffects();
    EXPECT_EQ(multiplier("Key") + multiplier("Rim"), 2.0f);
    EXPECT_TRUE(sorvel().findProperty("disable_msg")->hasFlag(PROPERTY_HIDDEN));

    channels.removeAt(sorvelChannel);
    render(8, 8, Color(1));
    EXPECT_EQ(sorvel().findProperty("svElem_mult_Key"), nullptr);
    EXPECT_FALSE(sorvel().findProperty("disable_msg")->hasFlag(PROPERTY_HIDDEN));
    EXPECT_EQ(sourceFolder().getSourceType(), SourceType::Rgb);
    EXPECT_TRUE(errorText(sorvel().convertToComposite()).ends_with("No light select elements"));
}

TEST_F(Sorvel, APresetSetsTheLightsThatBothSidesHave)
{
    const TempFolder folder;
    const std::string path = folder.path("look.sorvel");

    choosePath("save_path", path);
    set(sorvel(), "svElem_mult_Key", 2.0f);
    set(sorvel(), "svElem_mult_Fill", 3.0f);
    set(sorvel(), "svElem_mult_全", 4.0f);
    choosePath("save_path", path);

    channel(keyChannel).channelName = "Rim";
    renderWithEffects();
    set(sorvel(), "svElem_mult_Rim", 5.0f);

    LayerLog log(layers);
    choosePath("load_path", folder.write("damaged.sorvel", R"({"svElem_mult_Fill": 7, )"));
    EXPECT_EQ(multiplier("Fill"), 1.0f);
    EXPECT_NE(log.take().find("damaged.sorvel"), std::string::npos);
    for (const char* other : {"{}", "[]", R"({"class": "root", "Version": 1})"}) {
        const std::string otherPath = folder.write("other.sorvel", other);
        choosePath("load_path", otherPath);
        EXPECT_EQ(log.take(), "Sorvel preset import failed: The file (" + otherPath +
                                  ") holds no Sorvel preset")
            << other;
    }

    choosePath("load_path", path);
    EXPECT_EQ(std::tuple(multiplier("Fill"), multiplier("Rim"), multiplier("全")),
              std::tuple(3.0f, 5.0f, 1.0f));
}

/// Takes only the second light.
struct Scene : PluginBase, SceneTransferInterface {
    PluginInterface* getInterface(InterfaceID id) override
    {
        return id == 2019100201 ? this : nullptr;
    }
    PluginBase* getPlugin() override { return this; }

    ErrorChain transferToScene(const TUtils::TNRegionData&, const Table<SorvelElement>& lights,
                               Table<std::int32_t>& transferred) override
    {
        received = lights[1];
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
    set(sorvel(), "svElem_mult_全", 4.0f);
    const auto state = [this] {
        return std::tuple(multiplier("Key"), multiplier("Fill"), multiplier("全"));
    };

    beginRender(kWidth, kHeight);
    EXPECT_EQ(property<PropertyInt>(sorvel(), "transfer_to_scene").getValue(), 0);
    core.renderFinished();
    EXPECT_EQ(property<PropertyInt>(sorvel(), "transfer_to_scene").getValue(), 1);
    EXPECT_EQ(scene.received.channelIndex, -1);

    command("transfer_to_scene");
    EXPECT_EQ(scene.received.channelIndex, fillChannel);
    EXPECT_EQ(scene.received.multiplier, 12.0f);
    EXPECT_EQ(state(), std::tuple(2.0f, 3.0f, 4.0f));

    scene.fails = false;
    command("transfer_to_scene");
    EXPECT_EQ(state(), std::tuple(2.0f, 1.0f, 1.0f));
    core.setHostPlugin(nullptr);
}

TEST_F(Sorvel, ConvertsToACompositeWithTheSamePixels)
{
    set(sorvel(), "svElem_color_Key", Color(1, 0, 0));
    set(sorvel(), "svElem_mult_Fill", 2.0f);
    set(sorvel(), "svElem_mult_全", 0.5f);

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
        sourceFolder().setSourceType(SourceType::Sorvel);
        set(sorvel(), "svElem_on_Key", keyOn);
        EXPECT_TRUE(isNear(shown(), mix));

        command("convert_sorvel_to_comp");
        EXPECT_TRUE(sourceFolder().isCompositeSource());
        ASSERT_EQ(LayerTest::outline(composite()), outline);
        EXPECT_TRUE(isNear(shown(), mix)) << outline;
        EXPECT_EQ(composite().getChild(0)->isEnabled(), composite().getChildCount() == 1);
    }

    EXPECT_EQ(composite().getChild(0)->getName(), "Previous layers");
    EXPECT_EQ(composite().lastChild()->getName(), "Sorvel");
    EXPECT_EQ(composite().lastChild()->lastChild()->getName(), "Sorvel All Multiplier");
}

} // namespace
} // namespace kelm::test
