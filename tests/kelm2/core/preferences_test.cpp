/*
 * Checks how user preferences are written to JSON, read back and kept apart from the history
 * settings that the host stores. Two helpers turn a property and a JSON value into the same kind
 * of text, so a whole section can be compared as a list of strings. Round trips load the text into
 * a second core, which starts from defaults and so shows what the text really carries. Other tests
 * cover refused and out-of-range input, the requests to the host, and the values and visibility
 * that follow from other settings.
 */
#include "kelm2/core/preferences/user_preferences.h"

#include "foundation/files/file_system.h"
#include "foundation/json/json.h"
#include "tests/kelm2/properties/other_value.h"
#include "tests/support/core/test_core.h"
#include "tests/support/error_assertions.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kelm::test {
namespace {

class Preferences : public CoreTest {
protected:
    UserPreferences& preferences = members.userPreferences;
    HistoryProperties& history = preferences.history;
};

/// The history settings that the host keeps in a record of its own.
bool isKeptByTheHost(const Property& property)
{
    const std::string_view kept[] = {"history_enabled",
                                     "path",
                                     "max_size",
                                     "auto_save",
                                     "auto_save_completed",
                                     "auto_load_layers",
                                     "use_project_path",
                                     "resize_on_load"};
    // The owner's type is compared as well, so a property of the same name in another group is
    // still expected in the text.
    return property.getOwner()->getTypeName() == std::string_view("History Properties") &&
           std::ranges::find(kept, property.getName().view()) != std::end(kept);
}

/// What a preference that the text holds looks like there.
std::string expectedText(const Property& property)
{
    if (const auto* flag = property.as<PropertyBool>())
        return flag->getValue() ? "true" : "false";
    if (const auto* integer = property.as<PropertyInt>())
        return std::to_string(integer->getValue());
    if (const auto* number = property.as<PropertyFloat>())
        return std::to_string(number->getValue());
    if (const auto* text = property.as<PropertyString>())
        return '"' + text->getValue().toStdString() + '"';
    // Differs from the fallback of foundText, so a type that neither helper handles fails the
    // comparison instead of matching.
    return "unexpected type";
}

std::string foundText(const JsonValue& value)
{
    if (value.IsBool())
        return value.GetBool() ? "true" : "false";
    // RapidJSON counts an integer as a number too, so this test must come before IsNumber;
    // otherwise 5 would turn into "5.000000".
    if (value.IsInt())
        return std::to_string(value.GetInt());
    // Narrowed to float first, because the expected text is made from a float and a double could
    // differ in its digits.
    if (value.IsNumber())
        return std::to_string(static_cast<float>(value.GetDouble()));
    if (value.IsString())
        return '"' + std::string(value.GetString()) + '"';
    return "unexpected value";
}

/// Compares the text's sections with every preference that has a value the user sets and the
/// host does not keep, in the order of their groups.
void expectTextHoldsPreferences(const CharString& text, UserPreferences& preferences)
{
    JsonDocument document;
    // A failed ASSERT leaves only this helper, not the calling test; it keeps the lookups below
    // from running on something that is no object.
    ASSERT_OK(loadRapidJSONDocFromCharString(document, text));
    ASSERT_TRUE(document.IsObject());
    EXPECT_EQ(foundText(document["Version"]), "\"1\"");

    const std::pair<const char*, const PropertyOwner&> groups[] = {
        {"RenderRegionProps", preferences.renderRegion},
        {"RenderViewProps", preferences.renderView},
        {"HistoryProps", preferences.history},
        {"LayerManagerProps", preferences.layerManager},
        {"UIPosAndSizes", preferences.uiPosAndSizes},
    };
    for (const auto& [key, group] : groups) {
        SCOPED_TRACE(key);
        // Each section opens with a member "version" that is the number 1, while the "Version" of
        // the whole text is the string "1".
        std::vector<std::string> expected{"version 1"};
        for (const Property* property : group.getProperties()) {
            if (property->getTypeId() != PT_ROLLOUT && !property->hasFlag(PROPERTY_NOT_SAVED) &&
                !isKeptByTheHost(*property))
                expected.push_back(property->getName().toStdString() + ' ' +
                                   expectedText(*property));
        }

        std::vector<std::string> found;
        ASSERT_TRUE(document.HasMember(key) && document[key].IsObject());
        for (const auto& member : document[key].GetObject())
            found.push_back(std::string(member.name.GetString()) + ' ' + foundText(member.value));
        // Comparing the lists in order also catches a member that is missing, extra, repeated or
        // misplaced.
        EXPECT_EQ(found, expected);
    }
}

TEST_F(Preferences, TextHoldsEverySavedPreferenceInOrder)
{
    expectTextHoldsPreferences(core.saveUserPreferences(), preferences);
}

TEST_F(Preferences, EveryPreferenceSurvivesASaveAndALoad)
{
    // The casts give the braced list one element type; pointers to different classes would not
    // deduce one.
    for (PropertyOwner* group : {static_cast<PropertyOwner*>(&preferences.renderRegion),
                                 static_cast<PropertyOwner*>(&preferences.renderView),
                                 static_cast<PropertyOwner*>(&history),
                                 static_cast<PropertyOwner*>(&preferences.layerManager),
                                 static_cast<PropertyOwner*>(&preferences.uiPosAndSizes)}) {
        for (Property* property : group->getProperties())
            setOtherValue(*property);
    }
    // Quotes and characters beyond ASCII have to survive the escaping in JSON. Both helpers work
    // on the unescaped string, so they still agree.
    preferences.layerManager.path->setValue("/预设/\"mine\"");
    const CharString text = core.saveUserPreferences();
    expectTextHoldsPreferences(text, preferences);

    TestCore next;
    ASSERT_OK(next.core.loadUserPreferences(text));
    // The text comes from the first core and the values from the second, so this fails if loading
    // drops or alters a value.
    expectTextHoldsPreferences(text, next.members.userPreferences);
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
    // Saving what was loaded must give the same text, character for character.
    EXPECT_EQ(next.core.saveUserPreferences(), text);

    const UserPreferences& loaded = next.members.userPreferences;
    EXPECT_EQ(loaded.layerManager.path->getValue(), "/预设/\"mine\"");
    // The 123 set above is not in the text, so the new core keeps its default.
    EXPECT_EQ(loaded.history.maxSize->getValue(), 10000) << "the host stores that one itself";
    // Loading has to update what depends on a value too: with the old keyboard pan on, the pixel
    // step is shown and the display fraction hidden.
    EXPECT_FALSE(loaded.renderView.keyboardPanImgPixels->hasFlag(PROPERTY_HIDDEN));
    EXPECT_TRUE(loaded.renderView.keyboardPanDisplayFraction->hasFlag(PROPERTY_HIDDEN));
}

TEST_F(Preferences, BadTextChangesNothing)
{
    const CharString before = core.saveUserPreferences();

    // The last of these holds a usable window_x, which must not be applied when the version is
    // missing.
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
    // The closing brace of the document is missing. The text is refused as a whole, although
    // window_x could be read before the end is reached.
    EXPECT_TRUE(core.loadUserPreferences(R"({"Version": "1", "UIPosAndSizes": {"window_x": 5})"));
    // A Version of an odd type still counts as present, and a section that is no object is skipped
    // without an error.
    EXPECT_OK(core.loadUserPreferences(R"({"Version": [7], "HistoryProps": 3})"));

    EXPECT_EQ(core.saveUserPreferences(), before);
}

TEST_F(Preferences, StoredSizesOfTheWindowAndItsPanesAreHeldToWhatCanBeShown)
{
    const UIPosAndSizes& sizes = preferences.uiPosAndSizes;
    // The notice about a value out of range goes to stderr, so the capture has to start before the
    // load.
    testing::internal::CaptureStderr();
    ASSERT_OK(core.loadUserPreferences(R"({"Version": "1", "UIPosAndSizes": {
        "layer_tree_height": -2000000000, "right_panel_width": 0, "history_width": 99999,
        "window_width": 2147483647, "window_height": 480}})"));
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr("\"layer_tree_height\": -2e+09 is out of range, 16 is kept"));

    // Sizes are held to 16 through 32768: -2000000000 and 0 become 16, 99999 and 2147483647 become
    // 32768, and 480 stays.
    EXPECT_EQ(sizes.layerTreeHeight->getValue(), 16);
    EXPECT_EQ(sizes.rightPanelWidth->getValue(), 16);
    EXPECT_EQ(sizes.historyWidth->getValue(), 32768);
    EXPECT_EQ(sizes.windowWidth->getValue(), 32768);
    EXPECT_EQ(sizes.windowHeight->getValue(), 480);
}

TEST_F(Preferences, AreOfferedForSavingOnceTheWindowHasMoved)
{
    // A marker that shows whether the call wrote to the text at all.
    CharString text = "untouched";
    // Neither a changed thumbnail width nor a loaded window place counts as a change to offer.
    history.thumbWidth->setValue(200);
    ASSERT_OK(core.loadUserPreferences(R"({"Version": "1", "UIPosAndSizes": {"window_x": 5}})"));
    ASSERT_OK(core.saveUserPreferencesIfChanged(text));
    EXPECT_EQ(text, "untouched");

    preferences.uiPosAndSizes.windowY->setValue(9);
    // Asked twice because a save does not use up the change; the text is cleared in between so
    // that the second answer is seen on its own.
    for (int i = 0; i < 2; ++i) {
        text.clear();
        ASSERT_OK(core.saveUserPreferencesIfChanged(text));
        EXPECT_EQ(text, core.saveUserPreferences());
    }
}

TEST_F(Preferences, ProjectPathIsAskedForAndItsFolderMade)
{
    const TempFolder project;
    int asked = 0;
    listener.handle(HostCommand::ProjectPathWanted, [&](const HostCall&) {
        ++asked;
        // The host answers from inside the request, so the path is set before the setter that
        // caused the request returns.
        core.setProjectPath(project.path("shot/010"));
        return 0;
    });

    HistorySettings reported{};
    listener.handle(HostCommand::HistorySettingsChanged, [&](const HostCall& call) {
        // Copied during the call, so that the record can be looked at afterwards.
        reported = *reinterpret_cast<const HistorySettings*>(call.a);
        return 0;
    });

    history.thumbWidth->setValue(64);
    EXPECT_EQ(asked, 0) << "while the history keeps to its own folder";

    history.useProjectPath->setValue(true);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(reported.useProjectPath, 1) << "the host stores the switch";
    EXPECT_EQ(history.getHistoryFolder(), project.path("shot/010/kelm_history"));
    EXPECT_TRUE(TUtils::fileExists(history.getHistoryFolder()));

    // An empty project path does not replace the one in use, so the history folder stays.
    core.setProjectPath("");
    EXPECT_EQ(history.getHistoryFolder(), project.path("shot/010/kelm_history"));
}

TEST_F(Preferences, AStoredWindowPlaceIsHeldToWhatAScreenCanReach)
{
    const UIPosAndSizes& ui = preferences.uiPosAndSizes;
    testing::internal::CaptureStderr();
    ASSERT_OK(core.loadUserPreferences(R"({"Version": 1, "UIPosAndSizes": {
        "window_x": 2147483647, "window_y": -2147483648}})"));
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr("\"window_x\": 2.14748365e+09 is out of range, 32768 is kept"));
    // Too large an x is held to 32768, whereas the smallest int for y ends as unset and not as a
    // lower bound.
    EXPECT_EQ(ui.windowX->getValue(), 32768);
    EXPECT_EQ(ui.windowY->getValue(), UIPosAndSizes::kUnset) << "unset";

    ASSERT_OK(core.loadUserPreferences(R"({"Version": 1, "UIPosAndSizes": {"window_x": -40}})"));
    // Unlike a size, a position may be negative.
    EXPECT_EQ(ui.windowX->getValue(), -40) << "left of the first screen";
}

TEST_F(Preferences, HistorySettingsComeBackAndAreNotEchoed)
{
    // Of autoSaveBits, bit 0 is autoSave and bit 1 is autoSaveCompleted, so 2 turns on only the
    // latter. An enabled of 7 counts as on and is read back as 1.
    HistorySettings given{
        .enabled = 7, .maxSize = 250, .autoSaveBits = 2, .autoLoadLayers = 0, .resizeOnLoad = 1};
    std::memset(given.path, 'p', sizeof given.path); // Without a terminator.
    core.setHistorySettings(given);
    // Settings that come from the host must not be reported back to it.
    EXPECT_EQ(listener.take(), HostCalls());
    EXPECT_FALSE(history.autoSave->getValue());
    EXPECT_TRUE(history.autoSaveCompleted->getValue());

    given.enabled = 1;
    // The path has room for 511 characters and a terminator, so the unterminated 512 come back one
    // shorter.
    given.path[511] = '\0';
    HistorySettings read;
    EXPECT_TRUE(core.getHistorySettings(read));
    EXPECT_EQ(std::memcmp(&read, &given, sizeof read), 0);

    // The same limit holds on the way out: 600 characters are cut to 511.
    history.path->setValue(std::string(600, 'q'));
    core.getHistorySettings(read);
    EXPECT_EQ(read.path, std::string(511, 'q'));
}

TEST_F(Preferences, HistoryPageShowsOnlyWhatApplies)
{
    // Lists the names in the order of the properties, each followed by a space.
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
    // At position 0 the width sets the thumbnail size, so the height is hidden. The completed-only
    // switch waits for auto_save.
    EXPECT_EQ(list(true), "auto_save_completed proj_path thumb_height ");

    history.useProjectPath->setValue(true);
    history.autoSave->setValue(true);
    history.historyUiPosition->setValue(1);
    // Each switch swaps what is shown: the project path replaces "path", and position 1 shows the
    // height instead of the width. proj_path itself stays hidden.
    EXPECT_EQ(list(true), "path proj_path thumb_width ");
}

TEST_F(Preferences, ThumbnailSizeFollowsAspectAndPosition)
{
    // The base is the width at position 0 and the height at position 1. Aspect 5 is 16:9, so 128
    // gives 72, and 147 gives 82.69, cut to 82. Aspect 7 is 7:3, so a height of 100 gives a width
    // of 233. Aspects -1 and 8 give a square.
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
