#include "kelm2/core/actions/action_properties.h"

#include "foundation/json/json.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/layers/layer_manager.h"
#include "tests/support/core/test_core.h"
#include "tests/support/error_assertions.h"
#include "tests/support/scoped_env.h"

#include <string>
#include <vector>

namespace kelm::test {
namespace {

class Actions : public CoreTest {
protected:
    const ActionEntry& entry(const char* name) { return *actions.getActionByName(name); }
    PropertyInt& number(const char* name) { return *entry(name).value->as<PropertyInt>(); }

    /// The names of the entries in which `state` is `wanted`, in the table's order.
    std::string list(PropertyBool* ActionEntry::*state, bool wanted)
    {
        std::string names;
        for (int i = 0; i < actions.getActionCount(); ++i) {
            const ActionEntry& action = *actions.getAction(i);
            if ((action.*state)->getValue() == wanted)
                names += (names.empty() ? "" : " ") + action.caption->getName().toStdString();
        }
        return names;
    }

    std::string disabled() { return list(&ActionEntry::enabled, false); }
    std::string hidden() { return list(&ActionEntry::visible, false); }

    ActionProperties& actions = members.actions;
};

TEST_F(Actions, StartAsTheWindowExpects)
{
    EXPECT_EQ(actions.getActionCount(), 27);
    EXPECT_EQ(actions.getAction(27), nullptr);
    EXPECT_EQ(actions.getAction(-1), nullptr);
    EXPECT_EQ(actions.getActionByName("saveToSingle"), nullptr);
    EXPECT_EQ(getActionName(Action{29}), nullptr);

    EXPECT_EQ(hidden(), "switchRGBEffects openUpdate linkToGravik refreshIPR pauseIPR stereoMode");
    EXPECT_EQ(disabled(),
              "linkToGravik abortRender refreshIPR pauseIPR usePixelAspect debugShading");

    EXPECT_EQ(entry("viewMono").value, members.renderView.viewMono);
    EXPECT_EQ(entry("followMouseLock").caption->getLabel(), "跟随鼠标(锁定)");
    EXPECT_EQ(entry("showLog").value->getName(), "showLog_exec");
    EXPECT_EQ(number("showLog").getValue(), 27);
}

TEST_F(Actions, SaveOnlyTheirChoices)
{
    JsonDocument document;
    actions.toJSON(document, document.GetAllocator());

    CharString text;
    ASSERT_OK(saveRapidJSONDocToCharString(text, document));
    EXPECT_EQ(text, R"({"version":1,"usePixelAspect_checked":false,"testRes_radio":51,)"
                    R"("testRes_checked":false,"debugShading_radio":56,)"
                    R"("debugShading_checked":false,"stereoMode_radio":78,)"
                    R"("stereoMode_checked":false})");
}

TEST_F(Actions, CommandsReachTheHost)
{
    render(4, 4, TUtils::Color{1, 1, 1});
    listener.take();

    const struct {
        const char* action;
        HostCalls sent;
    } cases[] = {
        {"saveCurrent", {{1, 206, 0}}},
        {"saveSeparate", {{1, 206, 1}}},
        {"duplicateToHost", {{1, 210}}},
        {"showLog", {{1, 399}}},
        {"refreshIPR", {{1, 597}}},
        {"pauseIPR", {{1, 598}}},
        {"startIPR", {{1, 599}}},
        {"renderLast", {{1, 601}}},
        {"openUpdate", {{1, 900}}},
        {"abortRender", {{2, 2}}},
        {"linkToGravik", {}},
    };
    for (const auto& [action, sent] : cases) {
        number(action).trigger();
        EXPECT_EQ(listener.take(), sent) << action;
    }

    core.setListener(nullptr);
    for (const auto& [action, sent] : cases)
        number(action).trigger();
    EXPECT_EQ(listener.take(), HostCalls());
}

TEST_F(Actions, ClearAsksTheHostFirst)
{
    const TUtils::Color white{1, 1, 1};
    render(4, 4, white);
    listener.take();

    listener.answer(HostCommand::ConfirmClear, 0);
    number("clearImg").trigger();
    EXPECT_EQ(listener.take(), (HostCalls{{1, 209}}));
    EXPECT_EQ(readPixel(kRgbChannel, 0, 0), white);

    listener.handle(HostCommand::ConfirmClear, [](const HostCall&) -> int { throw 1; });
    number("clearImg").trigger();
    EXPECT_EQ(readPixel(kRgbChannel, 0, 0), white) << "a host that throws has not agreed";

    listener.answer(HostCommand::ConfirmClear, 1);
    number("clearImg").trigger();
    EXPECT_EQ(readPixel(kRgbChannel, 0, 0), (TUtils::Color{0, 0, 0}));
}

TEST_F(Actions, TestResolutionTellsTheHostOnceAndScales)
{
    number("testRes").setValue(52);
    EXPECT_EQ(listener.take(), (HostCalls{{1, 214, 0, 3}, {2, 8, 2}, {2, 13}}));

    core.setTestResolution(53, true);
    EXPECT_EQ(listener.take(), (HostCalls{{1, 214, 1, 4}, {2, 8, 2}, {2, 13}}));

    int choice = 0;
    bool isOn = false;
    core.getTestResolution(choice, isOn);
    EXPECT_EQ(choice, 4);
    EXPECT_TRUE(isOn);

    const struct {
        int value;
        bool on;
        Size scaled;
    } cases[] = {
        {49, true, {100, 33}},          {53, true, {1100, 366}}, {55, true, {1500, 499}},
        {53, false, {1000, 333}},       {56, true, {1000, 333}}, {0, true, {1000, 333}},
        {INT32_MIN, true, {1000, 333}},
    };
    for (const auto& [value, on, scaled] : cases) {
        core.setTestResolution(value, on);
        Size size;
        core.applyTestResolution(1000, 333, size.width, size.height);
        EXPECT_EQ(size, scaled) << value;
    }
}

TEST_F(Actions, DebugShadingMapsChoicesToModes)
{
    number("debugShading").setValue(57);
    EXPECT_EQ(listener.take(), (HostCalls{{1, 215, 0, 0}, {2, 8, 0}, {2, 17, 1}}));

    const struct {
        int mode;
        bool locked;
        int choice;
    } cases[] = {{0, false, 56}, {0, true, 57}, {1, false, 58}, {5, false, 62}};
    for (const auto& [mode, locked, choice] : cases) {
        core.setDebugShading(mode, true, locked);
        EXPECT_EQ(number("debugShading").getValue(), choice);
        EXPECT_EQ(listener.take(), (HostCalls{{1, 215, mode, 1}, {2, 8, 0}, {2, 17, locked}}));

        ActionProperties::DebugShading read;
        core.getDebugShading(read.mode, read.on, read.locked);
        EXPECT_EQ(std::tuple(read.mode, read.on, read.locked), std::tuple(mode, true, locked));
    }
}

TEST_F(Actions, ColorSpaceAndDisplayProfileFollowEachOther)
{
    struct Profiles : LayerObserver {
        void displayProfileChanged(DisplayProfile profile) override { seen.push_back(profile); }
        std::vector<DisplayProfile> seen;
    } profiles;
    profiles.attach(members.layerManager);

    for (const int choice : {73, 74, 71, 72, 5})
        number("displayColorSpace").setValue(choice);
    members.layerManager.setDisplayProfile(DisplayProfile::Ocio);

    using enum DisplayProfile;
    EXPECT_EQ(profiles.seen, (std::vector{Gamma22, Icc, None, Srgb, None, Ocio}));
    EXPECT_EQ(number("displayColorSpace").getValue(), 75);
}

TEST_F(Actions, FollowTheRenderAndTheShownChannel)
{
    const int depth = addChannel("Depth", TUtils::DataType::Float);

    beginRender(4, 4);
    EXPECT_EQ(disabled(), "clearImg linkToGravik startIPR renderLast usePixelAspect debugShading");

    beginRender(4, 4, true);
    EXPECT_EQ(disabled(), "clearImg linkToGravik startIPR renderLast usePixelAspect");

    core.renderFinished();
    core.enableTestResolution(false);
    members.renderView.setShownChannel(depth);
    EXPECT_EQ(disabled(), "viewRed viewGreen viewBlue linkToGravik abortRender refreshIPR pauseIPR "
                          "usePixelAspect testRes debugShading");
}

TEST_F(Actions, InteractiveOnesShowByTheHostsOptions)
{
    const auto shown = [this] {
        std::string letters;
        for (const char* name : {"startIPR", "refreshIPR", "pauseIPR"})
            letters += entry(name).visible->getValue() ? *name : '-';
        return letters;
    };

    const struct {
        std::uint32_t options;
        bool interactive;
        const char* during;
        const char* after;
    } cases[] = {
        {1 << 20, true, "s--", "s--"},
        {1 << 20 | 1 << 21, true, "-r-", "s--"},
        {1 << 20 | 1 << 21 | 1 << 25, true, "-rp", "s--"},
        {1 << 25, true, "--p", "---"},
        {1 << 20 | 1 << 21, false, "s--", "s--"},
    };
    for (const auto& [options, interactive, during, after] : cases) {
        core.setOptions({options});
        beginRender(4, 4, interactive);
        EXPECT_EQ(shown(), during) << options;
        core.renderFinished();
        EXPECT_EQ(shown(), after) << options;
    }
}

TEST_F(Actions, OptionsShowActionsAndSwitchThePixelAspect)
{
    const std::pair<int, const char*> bits[] = {{0, "duplicateToHost"},
                                                {8, "renderLast"},
                                                {19, "showLog"},
                                                {26, "testRes"},
                                                {29, "debugShading"}};
    for (const auto& [set, unused] : bits) {
        core.setOptions({1u << set});
        for (const auto& [bit, name] : bits)
            EXPECT_EQ(entry(name).visible->getValue(), bit == set) << name << " with bit " << set;
    }

    const std::pair<std::uint32_t, bool> switches[] = {{1, true},  {0, true}, {2, false},
                                                       {0, false}, {1, true}, {3, false}};
    for (const auto& [value, checked] : switches) {
        core.setOptions({value << 6});
        EXPECT_EQ(entry("usePixelAspect").value->as<PropertyBool>()->getValue(), checked) << value;
    }

    core.setOpenUpdateVisible(true);
    EXPECT_TRUE(entry("openUpdate").visible->getValue());
}

TEST(FreshOptions, ComeFromTheEnvironment)
{
    EXPECT_EQ(TestCore().members.actions.getOptions().bits, 0x1400006u);

    const ScopedEnv variables[] = {
        {"TOVAN_KELM_LUT", "1"},   {"TOVAN_KELM_PIXEL_ASPECT", "3"}, {"TOVAN_KELM_SRGB", "2x"},
        {"TOVAN_KELM_OCIO", "x1"}, {"TOVAN_KELM_ALWAYS_ON_TOP", ""}, {"TOVAN_KELM_GAMMA22", "1"},
        {"TOVAN_KELM_ICC", "2"},
    };
    EXPECT_EQ(TestCore().members.actions.getOptions().bits,
              0x1400006u | 1 << 4 | 2 << 10 | 1 << 17 | 2 << 27);
}

} // namespace
} // namespace kelm::test
