#include "kelm2/core/preferences/user_preferences.h"

#include "foundation/files/file_system.h"
#include "tests/support/core/test_core.h"
#include "tests/support/error_assertions.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

#include <cstring>
#include <string>

namespace kelm::test {
namespace {

class Preferences : public CoreTest {
protected:
    UserPreferences& preferences = members.userPreferences;
    HistoryProperties& history = preferences.history;
};

TEST_F(Preferences, TextHoldsEverySavedDefaultInOrder)
{
    const std::string script = R"(
import json, sys
found = json.load(sys.stdin, parse_float=lambda text: round(float(text), 6))
unset = -2**31
expected = dict(
    Version="1",
    RenderRegionProps=dict(
        version=1, handle_thickness=4, handle_opacity=120, handle_distance=4,
        handle_hit_tolerance=12, handle_corner_ratio=0.1, handle_middle_ratio=0.2,
        handle_move_ratio=0.2, controls_draw_on_hover_only=True, region_center_move=True,
        handle_fill_rects=True, handle_draw_outlines=True, handle_draw_hit_rects=False,
        show_rect_texts=True),
    RenderViewProps=dict(
        version=1, zoom_multiplier=2.0, outside_margin=0.25, compare_fit_mode=0,
        split_hit_tolerance=20, zoom_on_split=True, use_old_kelm_keyboard_pan=False,
        keyboard_pan_img_pixels=8, keyboard_pan_display_fraction=0.05,
        keyboard_pan_shift_multiplier=4, bucket_outline_draw_mode=0, draw_update_rect=False,
        update_all_on_render_region=False, show_last_paint_time=False),
    HistoryProps=dict(
        version=1, history_ui_position=0, thumb_width=128, thumb_height=72, thumb_aspect=5,
        thumb_fit=1, history_ui_show_scrollbar=False, cell_margin_left=1, cell_margin_top=1,
        cell_margin_right=1, cell_margin_bottom=1, font_size_res=10, font_size_note=10,
        font_size_shortcut=10, bg_opacity_res=100, bg_opacity_note=100,
        bg_opacity_compare_letter=100, show_info_res=1, show_info_note=1, show_shortcut_key=1,
        draw_update_rect=False, show_last_paint_time=False),
    LayerManagerProps=dict(version=1, path=""),
    UIPosAndSizes=dict(
        version=1, window_width=1200, window_height=650, window_x=unset, window_y=unset,
        history_width=220, history_height=200, history_collapsed=False, right_panel_width=300,
        right_panel_collapsed=False, layer_tree_height=270, layer_tree_collapsed=False))

def differences(found, expected, path):
    if not (isinstance(found, dict) and isinstance(expected, dict)):
        return [] if repr(found) == repr(expected) else [f"{path}: {found!r}, not {expected!r}"]
    lines = [f"{path}.{key}: missing" for key in expected if key not in found]
    lines += [f"{path}.{key}: not expected" for key in found if key not in expected]
    kept = [key for key in found if key in expected]
    wanted = [key for key in expected if key in found]
    moved = [(have, want) for have, want in zip(kept, wanted) if have != want]
    if moved:
        lines.append(f"{path}: {moved[0][0]} stands where {moved[0][1]} belongs")
    for key in kept:
        lines += differences(found[key], expected[key], f"{path}.{key}")
    return lines

print("\n".join(differences(found, expected, "text")) or "same", end="")
)";
    EXPECT_EQ(runPython(script, {}, core.saveUserPreferences().view()), "same")
        << "a preference meant to be saved goes into the expected text of this test, in order";
}

TEST_F(Preferences, ChangesSurviveIntoANewCore)
{
    preferences.renderRegion.handleDistance->setValue(-3);
    preferences.renderView.useOldKeyboardPan->setValue(true);
    history.thumbWidth->setValue(200);
    history.maxSize->setValue(123);
    preferences.layerManager.path->setValue("/预设/\"mine\"");
    preferences.uiPosAndSizes.windowX->setValue(-40);
    const CharString text = core.saveUserPreferences();

    TestCore next;
    ASSERT_OK(next.core.loadUserPreferences(text));
    EXPECT_EQ(next.core.saveUserPreferences(), text);

    const UserPreferences& loaded = next.members.userPreferences;
    EXPECT_EQ(loaded.layerManager.path->getValue(), "/预设/\"mine\"");
    EXPECT_EQ(loaded.history.maxSize->getValue(), 10000) << "the host stores that one itself";
    EXPECT_FALSE(loaded.renderView.keyboardPanImgPixels->hasFlag(PROPERTY_HIDDEN));
    EXPECT_TRUE(loaded.renderView.keyboardPanDisplayFraction->hasFlag(PROPERTY_HIDDEN));
}

TEST_F(Preferences, BadTextChangesNothing)
{
    const CharString before = core.saveUserPreferences();

    const std::pair<const char*, const char*> refused[] = {
        {nullptr, "Empty JSON data"},
        {"", "Empty JSON data"},
        {"[1]", "JSON data does not contain an object"},
        {R"({"UIPosAndSizes": {"window_x": 5}})", "JSON data does not contain version"},
    };
    for (const auto& [text, message] : refused) {
        EXPECT_EQ(errorText(core.loadUserPreferences(text, 0)),
                  std::string("[kelm::UserPreferences::loadPersistentSettings] 1: ") + message);
    }
    EXPECT_TRUE(core.loadUserPreferences(R"({"Version": "1", "UIPosAndSizes": {"window_x": 5})"));
    EXPECT_OK(core.loadUserPreferences(R"({"Version": [7], "HistoryProps": 3})"));

    EXPECT_EQ(core.saveUserPreferences(), before);
}

TEST_F(Preferences, AreOfferedForSavingOnceTheWindowHasMoved)
{
    CharString text = "untouched";
    history.thumbWidth->setValue(200);
    ASSERT_OK(core.loadUserPreferences(R"({"Version": "1", "UIPosAndSizes": {"window_x": 5}})"));
    ASSERT_OK(core.saveUserPreferencesIfChanged(text));
    EXPECT_EQ(text, "untouched");

    preferences.uiPosAndSizes.windowY->setValue(9);
    for (int i = 0; i < 2; ++i) {
        text.clear();
        ASSERT_OK(core.saveUserPreferencesIfChanged(text));
        EXPECT_EQ(text, core.saveUserPreferences());
    }
}

TEST_F(Preferences, ProjectPathIsAskedForAndItsFolderMade)
{
    const TempFolder project;
    HistorySettings reported;
    listener.handle(HostCommand::ProjectPathWanted, [&](const HostCall&) {
        core.setProjectPath(project.path("shot/010"));
        return 0;
    });
    listener.handle(HostCommand::HistorySettingsChanged, [&](const HostCall& call) {
        reported = *reinterpret_cast<const HistorySettings*>(call.a);
        return 0;
    });

    history.useProjectPath->setValue(true);

    const HostCalls calls = listener.take();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls, (HostCalls{{2, 12}, {2, 18, calls[1].a}}));
    EXPECT_EQ(reported.useProjectPath, 1);

    core.setProjectPath("");
    EXPECT_EQ(history.getHistoryFolder(), project.path("shot/010/kelm_history"));
    EXPECT_TRUE(TUtils::fileExists(history.getHistoryFolder()));

    history.thumbWidth->setValue(64);
    EXPECT_EQ(listener.take(), HostCalls());
}

TEST_F(Preferences, HistorySettingsComeBackAndAreNotEchoed)
{
    HistorySettings given{
        .enabled = 7, .maxSize = 250, .autoSaveBits = 2, .autoLoadLayers = 0, .resizeOnLoad = 1};
    std::memset(given.path, 'p', sizeof given.path); // Without a terminator.
    core.setHistorySettings(given);
    EXPECT_EQ(listener.take(), HostCalls());
    EXPECT_FALSE(history.autoSave->getValue());
    EXPECT_TRUE(history.autoSaveCompleted->getValue());

    given.enabled = 1;
    given.path[511] = '\0';
    HistorySettings read;
    EXPECT_TRUE(core.getHistorySettings(read));
    EXPECT_EQ(std::memcmp(&read, &given, sizeof read), 0);

    history.path->setValue(std::string(600, 'q'));
    core.getHistorySettings(read);
    EXPECT_EQ(read.path, std::string(511, 'q'));
}

TEST_F(Preferences, HistoryPageShowsOnlyWhatApplies)
{
    const auto list = [this](bool hidden) {
        std::string names;
        for (const Property* property : history.getProperties()) {
            if (property->hasFlag(PROPERTY_HIDDEN) == hidden)
                names += property->getName().toStdString() + ' ';
        }
        return names;
    };
    EXPECT_EQ(list(false), "history_enabled ");

    history.historyEnabled->setValue(true);
    EXPECT_EQ(list(true), "auto_save_completed proj_path thumb_height ");

    history.useProjectPath->setValue(true);
    history.autoSave->setValue(true);
    history.historyUiPosition->setValue(1);
    EXPECT_EQ(list(true), "path proj_path thumb_width ");
}

TEST_F(Preferences, ThumbnailSizeFollowsAspectAndPosition)
{
    const struct {
        int position;
        int aspect;
        int base;
        Size size;
    } cases[] = {
        {0, 5, 128, {128, 72}},  {0, 5, 147, {147, 82}},  {1, 5, 72, {128, 72}},
        {0, 1, 128, {128, 160}}, {1, 7, 100, {233, 100}}, {1, 8, 50, {50, 50}},
        {0, -1, 50, {50, 50}},
    };
    for (const auto& [position, aspect, base, size] : cases) {
        history.historyUiPosition->setValue(position);
        history.thumbAspect->setValue(aspect);
        EXPECT_EQ(history.getThumbnailSize(base), size) << position << ", " << aspect;
    }
}

} // namespace
} // namespace kelm::test
