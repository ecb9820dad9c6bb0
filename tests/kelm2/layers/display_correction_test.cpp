/*
 * Drives the display layer from the outside: the tests set its properties, display profile or
 * environment variables, send a pixel through correct() and compare the resulting colour. They
 * also check the text of the OCIO lists, which properties are hidden, and the message in the
 * "problem" property. Most OCIO expectations rest on one small inline config with simple
 * arithmetic, which the fixture writes to a temporary folder for each test. Tests of persistence
 * save the layer tree to that folder and load it back, sometimes after rewriting the config or the
 * tree in between. Where a result is hard to work out by hand, Little CMS or oiiotool supplies the
 * expected colour.
 */
#include "kelm2/layers/display/ocio_transform.h"
#include "tests/kelm2/layers/layer_fixture.h"
#include "tests/support/error_assertions.h"
#include "tests/support/little_cms_judge.h"
#include "tests/support/run_program.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/stat.h>

namespace kelm::test {
namespace {

using TUtils::Color;

// Its curve is close to gamma 2.2, so grey 0.5 comes out near 0.7297, against about 0.7354 through
// kSrgbProfile. That gap is far wider than the 3e-4 tolerance used, so a test can tell which of
// the two profiles was applied.
constexpr char kGammaProfile[] = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

// Tests choose entries by position, so the order matters: colour spaces count linear 0, doubled 1,
// root 2, mixed 3, and displays Monitor 0, Cinema 1. From linear 0.25, doubled and root both give
// 0.5. Some tests find and replace literal pieces of this text or append a colour space to its
// end, so its spacing has to stay as it is and the colour spaces have to stay last.
constexpr char kOcioConfig[] = R"(ocio_profile_version: 2
roles: {default: linear, scene_linear: linear}
displays:
  Monitor:
    - !<View> {name: Raw, colorspace: linear}
    - !<View> {name: Root, colorspace: root}
  Cinema:
    - !<View> {name: Root, colorspace: root}
    - !<View> {name: Doubled, colorspace: doubled}
    - !<View> {name: Mixed, colorspace: mixed}
colorspaces:
  - !<ColorSpace> {name: linear}
  - !<ColorSpace>
    name: doubled
    from_scene_reference: !<MatrixTransform> {matrix: [2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1]}
  - !<ColorSpace>
    name: root
    from_scene_reference: !<ExponentTransform> {value: [0.5, 0.5, 0.5, 1]}
  - !<ColorSpace>
    name: mixed
    from_scene_reference: !<GroupTransform>
      children:
        - !<MatrixTransform> {matrix: [0.5,0.5,0,0, 0,0.7,0.1,0, 0.3,0,0.9,0, 0,0,0,1]}
        - !<ExponentTransform> {value: [0.4, 0.5, 0.6, 1]}
)";

// The environment members clear what the host machine may have set, so that its own OCIO or ICC
// setup does not decide a result. A test that needs a variable declares its own ScopedEnv, which
// as a local goes away before these do.
class DisplayCorrectionTest : public LayerTest {
public:
    // The type of the argument picks the overload and with it the property class: 1 is an int,
    // 1.0f a float, true a bool. A double such as 1.0 is ambiguous and does not compile, and a
    // std::string has to be passed with c_str().
    void set(const char* name, int value) { get<PropertyInt>(name).setValue(value); }
    void set(const char* name, float value) { get<PropertyFloat>(name).setValue(value); }
    void set(const char* name, bool value) { get<PropertyBool>(name).setValue(value); }
    void set(const char* name, const char* value) { get<PropertyString>(name).setValue(value); }

    template <class Class>
    Class& get(const char* name)
    {
        // The result is dereferenced at once, so the name must belong to a property of the display
        // layer and Class must be its type.
        return *display().findProperty<Class>(name);
    }

    /// The items of a list, with a star after the selected one.
    std::string list(const char* name)
    {
        // Gives "Raw Root*" when the second entry is selected. The star follows the item's value,
        // not its position, so a property whose value matches no item yields a list without a
        // star.
        std::string text;
        for (const PropertyEnumItem& item : get<PropertyInt>(name).getEnumItems()) {
            text += (text.empty() ? "" : " ") + item.label.toStdString();
            text += item.value == get<PropertyInt>(name).getValue() ? "*" : "";
        }
        return text;
    }

    // Joins colour spaces, displays and views in that order. Three empty lists leave just the
    // separators, " |  | ".
    std::string ocioLists()
    {
        return list("ocio_colorspace") + " | " + list("ocio_displaydevice") + " | " +
               list("ocio_viewtransform");
    }

    // Takes the first letter of each hidden property in the order the layer holds them: i for the
    // icc_ names, b for blkptconv, o for the ocio_ names, p for problem. Adding, renaming or
    // moving a property changes the expected strings.
    std::string hiddenProperties()
    {
        std::string initials;
        for (const Property* property : display().getProperties()) {
            if (property->hasFlag(PROPERTY_HIDDEN))
                initials += property->getName().ptr()[0];
        }
        return initials;
    }

    // The file keeps its name and stays in the folder, so a test can load or edit tree.kelml again
    // after this returns.
    void saveAndLoad()
    {
        ASSERT_OK(manager.saveLayersFile(folder.path("tree.kelml")));
        ASSERT_OK(manager.loadLayersFile(folder.path("tree.kelml"), false));
    }

    /// Chooses entries of the test config, then saves the tree and loads it again. Answers what
    /// `pixel` showed.
    Color chooseAndSave(const OcioSelection& chosen, Color pixel)
    {
        set("ocio_file", configPath.c_str());
        // The view is set after the display because its number counts within that display: view 2
        // is Mixed on Cinema, while Monitor lists just Raw and Root.
        display().setProfile(DisplayProfile::Ocio);
        set("ocio_colorspace", chosen.colorSpace);
        set("ocio_displaydevice", chosen.display);
        set("ocio_viewtransform", chosen.view);
        // Taken before the save, so the caller can compare the reloaded tree with what the
        // original choice showed.
        const Color shown = correct(pixel);
        saveAndLoad();
        return shown;
    }

    // Members are initialised in the order they are declared, and configPath writes through
    // folder, so folder has to stay above it.
    const ScopedEnv noOcio{"OCIO", std::nullopt};
    const ScopedEnv noIcc{"TOVAN_KELM_ICC_FILE", std::nullopt};
    const TempFolder folder;
    const std::string configPath = folder.write("config.ocio", kOcioConfig);
};

// The expected values also pin how each curve treats input outside 0 to 1.
TEST_F(DisplayCorrectionTest, AppliesTheExposureAndThenTheCurve)
{
    // The sRGB curve runs on past both ends: -0.1 follows the linear part, -0.1 * 12.92 = -1.292,
    // and 2.0 gives about 1.353 instead of being clipped to 1.
    EXPECT_TRUE(isNear(correct({0.5f, -0.1f, 2.0f}), {0.735357f, -1.292f, 1.353256f}));

    display().setProfile(DisplayProfile::Gamma22);
    set("exposure", 1.0f);
    // An exposure of 1 doubles the pixel before the curve. 0.25 becomes 0.5 and then 0.5^(1/2.2) =
    // 0.72974, 0.5 becomes 1, and the negative channel ends at 0, as a fractional power of it has
    // no real value.
    EXPECT_TRUE(isNear(correct({0.25f, -0.1f, 0.5f}), {0.72974f, 0, 1}));

    display().setProfile(DisplayProfile::None);
    set("exposure", 5e-7f);
    // A tiny exposure counts as none. 2^5e-7 is about 1.00000035, which a float can tell from 1,
    // so the exact equality shows that no multiplication took place. At 2e-6 the exposure does
    // apply.
    EXPECT_EQ(correct(Color(1)), Color(1));
    set("exposure", 2e-6f);
    EXPECT_GT(correct(Color(1)).r, 1);
}

// Compares each profile with Little CMS as an independent reference, once the image's setup value
// says that its pixels are ACEScg.
TEST_F(DisplayCorrectionTest, EveryProfileStartsFromTheImagesColourSpace)
{
    // Saturated ACEScg colours that linear sRGB holds.
    const Color colours[] = {
        {0.6f, 0.3f, 0.1f}, {0.3f, 0.5f, 0.2f}, {0.2f, 0.1f, 0.6f}, {0.8f, 0.8f, 0.2f}};
    const LittleCmsJudge judge;
    // One step of an 8-bit channel, about 0.0039, is the tolerance for the converted colours.
    const float aCode = 1.0f / 255;
    const Color red = {1, 0, 0};
    // Recorded before the setup value changes, as the reference for the unknown values at the end.
    const Color unconverted = correct(red);
    image.setSetupValue(2);
    for (const Color& colour : colours) {
        display().setProfile(DisplayProfile::Srgb);
        EXPECT_TRUE(isNear(correct(colour), judge.toSrgbProfile(colour), aCode)) << "sRGB";

        display().setProfile(DisplayProfile::Gamma22);
        // The colours above were chosen to stay non-negative in linear sRGB, as std::pow with a
        // fractional exponent gives NaN for a negative base.
        const Color linear = judge.toLinearSrgb(colour);
        const Color gamma = {std::pow(linear.r, 1 / 2.2f), std::pow(linear.g, 1 / 2.2f),
                             std::pow(linear.b, 1 / 2.2f)};
        EXPECT_TRUE(isNear(correct(colour), gamma, aCode)) << "gamma 2.2";

        display().setProfile(DisplayProfile::Icc);
        set("icc_file", kSrgbProfile);
        EXPECT_TRUE(isNear(correct(colour), judge.toSrgbProfile(colour), aCode)) << "ICC";

        // Without a profile the pixel has to come back exactly as it went in, with no conversion
        // from the image's colour space.
        display().setProfile(DisplayProfile::None);
        EXPECT_EQ(correct(colour), colour);
    }

    // The profile goes back to sRGB because `unconverted` was taken under it. Setup values that
    // name no known space, negative and very large ones included, have to give that same colour.
    display().setProfile(DisplayProfile::Srgb);
    for (const int unknown : {3, -1, 1 << 30}) {
        image.setSetupValue(unknown);
        EXPECT_EQ(correct(red), unconverted) << unknown;
    }
}

// Runs one grey through the different apply modes. With exposure 1, 0.125 becomes 0.25, and the
// Root view then makes it 0.5, so the result tells which of the steps took part.
TEST_F(DisplayCorrectionTest, OnlyOcioReachesSavedImages)
{
    const Color grey(0.125f);
    set("exposure", 1.0f);
    // Under the sRGB profile the output keeps the original value: neither the curve nor the
    // exposure reaches it.
    EXPECT_EQ(correct(grey, ColCor::kApplyForOutput), grey);
    EXPECT_EQ(correct(grey, ColCor::kApplyHostDefined), correct(grey));
    EXPECT_EQ(correct(grey, ColCor::kApplyWithoutDisplay), grey);

    display().setProfile(DisplayProfile::Ocio);
    set("ocio_file", configPath.c_str());
    set("ocio_viewtransform", 1);
    // With OCIO the exposure does reach the output, 0.125 * 2 = 0.25, but the Root view stays out
    // of it until ocio_saveinimage is on.
    EXPECT_EQ(correct(grey, ColCor::kApplyForOutput), Color(0.25f));

    set("ocio_saveinimage", true);
    // Now the view follows the exposure: the square root of 0.25 is 0.5. Applying without the
    // display still leaves the pixel alone.
    EXPECT_TRUE(isNear(correct(grey, ColCor::kApplyForOutput), Color(0.5f), 1e-4f));
    EXPECT_EQ(correct(grey, ColCor::kApplyWithoutDisplay), grey);
}

TEST_F(DisplayCorrectionTest, ShowsAndAnnouncesTheChosenProfile)
{
    // Starts before the first change of profile, so that both changes are recorded.
    LayerLog log(manager);
    // The names of the OCIO entries are never shown.
    EXPECT_EQ(hiddenProperties(), "iiboooooooop");
    manager.setDisplayProfile(DisplayProfile::Icc);
    // Choosing ICC reveals the i and b properties, and choosing OCIO hides them again and cuts the
    // eight o's to three.
    EXPECT_EQ(hiddenProperties(), "oooooooop");
    manager.setDisplayProfile(DisplayProfile::Ocio);
    EXPECT_EQ(hiddenProperties(), "iibooop");
    set("exposure", 1.0f);

    // One entry for each change of profile, in order, ICC as 3 and OCIO as 2. Setting the exposure
    // adds none.
    EXPECT_EQ(log.take(), "profile(3) profile(2)");
}

TEST_F(DisplayCorrectionTest, ConvertsThroughAnIccProfile)
{
    const Color grey(0.5f);
    display().setProfile(DisplayProfile::Icc);
    // With the ICC profile chosen but no file named, pixels pass unchanged.
    EXPECT_EQ(correct(grey), grey);

    set("icc_file", kSrgbProfile);
    EXPECT_TRUE(isNear(correct(grey), Color(0.7354f), 3e-4f));
    saveAndLoad();
    EXPECT_TRUE(isNear(correct(grey), Color(0.7354f), 3e-4f));

    set("icc_rendintent", 99);
    // ICC defines the rendering intents 0 to 3, so 99 names none and the pixel passes unchanged. A
    // valid intent is then set again, so that the next check depends on the file alone.
    EXPECT_EQ(correct(grey), grey);
    set("icc_rendintent", 1);
    set("icc_file", configPath.c_str());
    EXPECT_EQ(correct(grey), grey) << "no profile";
}

// Follows the order of choice for an ICC profile: the file the layer names comes first, and the
// environment's counts just when that name is empty.
TEST_F(DisplayCorrectionTest, TheEnvironmentServesALayerThatNamesNoIccProfile)
{
    const Color grey(0.5f);
    const Color inGamma(0.7297f);
    const auto named = [&] { return get<PropertyString>("icc_file").getValue().toStdString(); };
    const auto said = [&] { return get<PropertyString>("problem").getValue().toStdString(); };
    // Covers the fixture's cleared variable for the rest of the test.
    const ScopedEnv fallback("TOVAN_KELM_ICC_FILE", kGammaProfile);
    display().setProfile(DisplayProfile::Icc);
    set("blkptconv", true);
    EXPECT_TRUE(isNear(correct(grey), inGamma, 3e-4f));
    // The fallback is used without being written into the property, so a saved tree does not carry
    // the path of one machine's profile. The check after the reload confirms it.
    EXPECT_EQ(named(), "");
    saveAndLoad();
    EXPECT_TRUE(isNear(correct(grey), inGamma, 3e-4f));
    EXPECT_EQ(named(), "");

    // A named profile that does not open is said, and the environment's is not taken for it.
    for (const std::string& unusable : {configPath, folder.path("none.icc")}) {
        // The problem also goes to stderr, so it is captured and dropped to keep it out of the
        // test's output.
        testing::internal::CaptureStderr();
        set("icc_file", unusable.c_str());
        EXPECT_EQ(correct(grey), grey) << unusable;
        // The unusable name has to survive both the failure and a reload, so that the user still
        // sees which file was asked for.
        EXPECT_EQ(named(), unusable);
        EXPECT_NE(said().find(unusable), std::string::npos) << said();
        saveAndLoad();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(named(), unusable);
        EXPECT_EQ(correct(grey), grey) << unusable;
    }

    // So is an environment's profile that does not open.
    const ScopedEnv missing("TOVAN_KELM_ICC_FILE", folder.path("gone.icc"));
    // The variable is already changed when icc_file is emptied, so setting the property makes the
    // layer turn to the new path. The message then names the environment's file while the property
    // stays empty.
    testing::internal::CaptureStderr();
    set("icc_file", "");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(correct(grey), grey);
    EXPECT_EQ(named(), "");
    EXPECT_NE(said().find("gone.icc"), std::string::npos) << said();
}

TEST_F(DisplayCorrectionTest, ListsAndAppliesAnOcioConfiguration)
{
    const Color pixel = {0.2f, 0.5f, 0.9f};
    display().setProfile(DisplayProfile::Ocio);
    // With neither a file nor the OCIO variable there is still one entry in each list, and the
    // pixel passes unchanged.
    EXPECT_EQ(ocioLists(), "raw* | sRGB* | Raw*");
    EXPECT_EQ(correct(pixel), pixel);

    set("ocio_file", configPath.c_str());
    EXPECT_EQ(ocioLists(), "linear* doubled root mixed | Monitor* Cinema | Raw* Root");

    set("ocio_colorspace", 1);
    set("ocio_displaydevice", 1);
    set("ocio_viewtransform", 2);
    // Neither the reload nor choosing the profile again may move the three selections.
    saveAndLoad();
    manager.setDisplayProfile(DisplayProfile::Ocio);
    EXPECT_EQ(ocioLists(), "linear doubled* root mixed | Monitor Cinema* | Root Doubled Mixed*");

    // oiiotool works out the same conversion on its own. By hand: from doubled, (0.2, 0.5, 0.9)
    // halves to (0.1, 0.25, 0.45); the matrix of mixed makes that (0.175, 0.22, 0.435); the powers
    // 0.4, 0.5 and 0.6 give about (0.498, 0.469, 0.607).
    const ProgramResult judge = runProgram(
        {"oiiotool", "--colorconfig", configPath, "--pattern", "constant:color=0.2,0.5,0.9", "1x1",
         "3", "--ociodisplay:from=doubled", "Cinema", "Mixed", "--printstats"});
    // The line has to be found before it is used as an index below. If the program did not run or
    // failed, the test stops here and prints its result.
    const std::size_t line = judge.output.find("Stats Min:");
    ASSERT_NE(line, std::string::npos) << judge;
    // Starts at zero, so numbers that cannot be parsed make the comparison fail instead of reading
    // unset values.
    Color expected{};
    std::sscanf(&judge.output[line], "Stats Min: %f %f %f", &expected.r, &expected.g, &expected.b);
    EXPECT_TRUE(isNear(correct(pixel), expected, 1e-5f));

    // The other display lacks a third view, so its default one shows.
    set("ocio_displaydevice", 0);
    // View 2 does not exist on Monitor, so no entry carries a star. The default view Raw is
    // linear, which leaves just the step out of doubled, a multiplication by 0.5.
    EXPECT_EQ(list("ocio_viewtransform"), "Raw Root");
    EXPECT_TRUE(isNear(correct(pixel), pixel * 0.5f));
}

// OCIO points at a second config throughout, so the lists show at each step whether the layer
// follows the file it names or the environment.
TEST_F(DisplayCorrectionTest, ATreeKeepsTheConfigThatItNames)
{
    const std::string otherPath = folder.write("other.ocio", R"(ocio_profile_version: 2
roles: {default: linear}
displays:
  Other:
    - !<View> {name: Half, colorspace: half}
colorspaces:
  - !<ColorSpace> {name: linear}
  - !<ColorSpace>
    name: half
    from_scene_reference: !<MatrixTransform> {matrix: [0.5,0,0,0, 0,0.5,0,0, 0,0,0.5,0, 0,0,0,1]}
)");
    const std::string named = "linear* doubled root mixed | Monitor* Cinema | Raw* Root";
    const std::string environment = "linear* half | Other* | Half*";
    const ScopedEnv config("OCIO", otherPath);

    display().setProfile(DisplayProfile::Ocio);
    EXPECT_EQ(ocioLists(), environment);
    // The environment's single view, Half, multiplies by 0.5: 0.5 becomes 0.25. The property stays
    // empty, as with the ICC fallback.
    EXPECT_EQ(correct(Color(0.5f)), Color(0.25f));
    EXPECT_EQ(get<PropertyString>("ocio_file").getValue(), "");

    set("ocio_file", configPath.c_str());
    set("ocio_viewtransform", 1);
    for (const char* step : {"profile chosen again", "tree loaded"}) {
        // The first letter of the step tells the two rounds apart, 'p' for choosing the profile
        // again and 't' for loading the tree. The second round saves the state that the first one
        // leaves.
        if (step[0] == 'p') {
            display().setProfile(DisplayProfile::Srgb);
            display().setProfile(DisplayProfile::Ocio);
            set("ocio_viewtransform", 1);
        } else {
            saveAndLoad();
        }
        EXPECT_EQ(get<PropertyString>("ocio_file").getValue(), configPath) << step;
        EXPECT_EQ(list("ocio_viewtransform"), "Raw Root*") << step;
        EXPECT_TRUE(isNear(correct(Color(0.25f)), Color(0.5f), 1e-5f)) << step;
    }

    // Trees of earlier versions name the environment's configuration so.
    for (const char* none : {"", "OCIO environment variable"}) {
        set("ocio_file", none);
        // Both spellings lead to the environment's config without a problem, and the property
        // keeps the text it was given.
        EXPECT_EQ(ocioLists(), environment) << none;
        EXPECT_EQ(get<PropertyString>("ocio_file").getValue(), none);
        EXPECT_TRUE(get<PropertyString>("problem").hasFlag(PROPERTY_HIDDEN)) << none;
    }
    set("ocio_file", configPath.c_str());
    EXPECT_EQ(ocioLists(), named);
}

// Shows that a saved tree finds its entries by name first, and falls back on positions when the
// tree holds no names.
TEST_F(DisplayCorrectionTest, RestoresTheChosenEntriesByName)
{
    const Color pixel = {0.2f, 0.5f, 0.9f};
    // Position 2 is root, display 1 is Cinema, and view 2 of Cinema is Mixed.
    const Color shown = chooseAndSave({2, 1, 2}, pixel);

    // The same entries in another order, and listed with another one missing.
    std::string reordered = kOcioConfig;
    // Replaces the first occurrence. A text that is not found fails the test, but the assertion
    // leaves just this lambda, so the test body goes on.
    const auto swap = [&](const std::string& first, const std::string& second) {
        const std::size_t at = reordered.find(first);
        ASSERT_NE(at, std::string::npos) << first;
        reordered.replace(at, first.size(), second);
    };
    swap(R"(  Monitor:
    - !<View> {name: Raw, colorspace: linear}
    - !<View> {name: Root, colorspace: root}
  Cinema:
    - !<View> {name: Root, colorspace: root}
    - !<View> {name: Doubled, colorspace: doubled}
    - !<View> {name: Mixed, colorspace: mixed}
)",
         R"(  Cinema:
    - !<View> {name: Mixed, colorspace: mixed}
    - !<View> {name: Root, colorspace: root}
    - !<View> {name: Doubled, colorspace: doubled}
  Monitor:
    - !<View> {name: Raw, colorspace: linear}
    - !<View> {name: Root, colorspace: root}
)");
    // Moves linear to the end. Appending works because the colour spaces are the last section of
    // the config.
    swap("  - !<ColorSpace> {name: linear}\n", "");
    reordered += "  - !<ColorSpace> {name: linear}\n";
    // Takes root out of its place, and the next call puts it back as the first entry. The order
    // becomes root, doubled, mixed, linear.
    swap("  - !<ColorSpace>\n    name: root\n    from_scene_reference: !<ExponentTransform> "
         "{value: [0.5, 0.5, 0.5, 1]}\n",
         "");
    swap("colorspaces:\n",
         "colorspaces:\n  - !<ColorSpace>\n    name: root\n    "
         "from_scene_reference: !<ExponentTransform> {value: [0.5, 0.5, 0.5, 1]}\n");
    // Overwrites the file that the saved tree names, so the load below meets the new order under
    // the old path.
    folder.write("config.ocio", reordered);
    ASSERT_OK(manager.loadLayersFile(folder.path("tree.kelml"), false));
    // Positions would have picked mixed, Monitor and no view at all. Each star sits on the entry
    // that was chosen by name, and the colour shown is the same as before.
    EXPECT_EQ(ocioLists(), "root* doubled mixed linear | Cinema* Monitor | Mixed* Root Doubled");
    EXPECT_TRUE(isNear(correct(pixel), shown, 1e-6f));

    // Trees of earlier versions store the positions alone.
    std::ifstream stored(folder.path("tree.kelml"));
    std::string tree((std::istreambuf_iterator<char>(stored)), {});
    // Renames each key that ends in _name, so the loader no longer finds the stored names. The
    // replaced text does not contain the pattern, so the search runs out and the loop ends.
    for (std::size_t at = tree.find("_name\""); at != std::string::npos; at = tree.find("_name\""))
        tree.replace(at, 5, "_earlier");
    folder.write("earlier.kelml", tree);
    ASSERT_OK(manager.loadLayersFile(folder.path("earlier.kelml"), false));
    // With positions alone, colour space 2 is now mixed and display 1 is Monitor, whose two views
    // leave position 2 without a star.
    EXPECT_EQ(ocioLists(), "root doubled mixed* linear | Cinema Monitor* | Raw Root");

    // A studio's workstation that lists fewer displays.
    {
        // OCIO reads this variable to limit the displays it lists. Leaving the block restores it
        // before the last load.
        const ScopedEnv active("OCIO_ACTIVE_DISPLAYS", "Monitor");
        ASSERT_OK(manager.loadLayersFile(folder.path("tree.kelml"), false));
        EXPECT_EQ(list("ocio_displaydevice"), "Monitor*");
        const std::string said = get<PropertyString>("problem").getValue().toStdString();
        EXPECT_NE(said.find("display \"Cinema\""), std::string::npos) << said;
        EXPECT_NE(said.find(configPath), std::string::npos) << said;
        // The missing display keeps its stored name although Monitor is the one shown, so a save
        // on such a workstation would not lose the user's choice.
        EXPECT_EQ(get<PropertyString>("ocio_displaydevice_name").getValue(), "Cinema");
    }
    ASSERT_OK(manager.loadLayersFile(folder.path("tree.kelml"), false));
    EXPECT_EQ(list("ocio_displaydevice"), "Cinema* Monitor");
    EXPECT_TRUE(get<PropertyString>("problem").hasFlag(PROPERTY_HIDDEN));
}

// A hidden colour space that the tree or the environment names has to stay usable, not count as
// missing.
TEST_F(DisplayCorrectionTest, UsesAnInactiveColourSpaceThatItIsGivenByName)
{
    const Color pixel = {0.2f, 0.5f, 0.9f};
    const Color shown = chooseAndSave({2, 1, 0}, pixel);

    // A studio hides the space from its lists, through the environment or in the config.
    std::string hiding = kOcioConfig;
    // Goes in as a line of its own just before the top-level displays section.
    hiding.insert(hiding.find("displays:"), "inactive_colorspaces: [root]\n");
    for (const bool inConfig : {false, true}) {
        // Each round hides the space in one way: the first through the variable with the plain
        // config, the second through the config with the variable cleared.
        const ScopedEnv inactive("OCIO_INACTIVE_COLORSPACES",
                                 inConfig ? std::nullopt : std::optional<std::string>("root"));
        folder.write("config.ocio", inConfig ? hiding : kOcioConfig);
        ASSERT_OK(manager.loadLayersFile(folder.path("tree.kelml"), false));
        // The hidden space is added after the active ones, so root moves from position 2 to 3 and
        // is still the selected one.
        EXPECT_EQ(list("ocio_colorspace"), "linear doubled mixed root*") << inConfig;
        EXPECT_TRUE(get<PropertyString>("problem").hasFlag(PROPERTY_HIDDEN)) << inConfig;
        EXPECT_TRUE(isNear(correct(pixel), shown, 1e-6f)) << inConfig;

        // It stays chosen while another list changes.
        set("ocio_viewtransform", 1);
        set("ocio_viewtransform", 0);
        EXPECT_TRUE(isNear(correct(pixel), shown, 1e-6f)) << inConfig;

        // Now the environment names the hidden space and the layer names no file, which has to
        // lead to the same list. Both variables go away at the end of the round.
        const ScopedEnv environment("OCIO", configPath);
        const ScopedEnv colorSpace("TOVAN_KELM_OCIO_INPUT_COLORSPACE", "root");
        set("ocio_file", "");
        EXPECT_EQ(list("ocio_colorspace"), "linear doubled mixed root*") << inConfig;
        set("ocio_file", configPath.c_str());
    }
}

// Following a definition that leads back to itself would never end, so such a config has to be
// reported and left unapplied. The cases close the loop directly, through a role inside a group,
// through a second space, and through a look.
TEST_F(DisplayCorrectionTest, RefusesAConfigThatDefinesAnEntryThroughItself)
{
    // Stops within the colour spaces, so each case can go on with its own. The role looped and the
    // look of the Graded view refer to names that the cases define.
    const std::string head = R"(ocio_profile_version: 2
roles: {default: linear, scene_linear: linear, looped: loop}
displays:
  Monitor:
    - !<View> {name: Raw, colorspace: linear}
    - !<View> {name: Graded, colorspace: linear, looks: grade}
colorspaces:
  - !<ColorSpace> {name: linear}
)";
    const std::string look = "looks:\n  - !<Look> {name: grade, process_space: linear}\n";
    // `named` is the part of the message to look for. Where two spaces refer to each other the
    // cycle can be reported from either, so that case leaves the name open.
    const struct {
        const char* cycle;
        const char* named;
        std::string definitions;
    } cases[] = {
        {"a colour space through itself", "colour space \"loop\"", R"(  - !<ColorSpace>
    name: loop
    from_scene_reference: !<ColorSpaceTransform> {src: linear, dst: loop}
)" + look},
        {"through a role, in a group", "colour space \"loop\"", R"(  - !<ColorSpace>
    name: loop
    to_scene_reference: !<GroupTransform>
      children:
        - !<MatrixTransform> {}
        - !<ColorSpaceTransform> {src: looped, dst: linear}
)" + look},
        {"two spaces through each other", "\" is defined through itself", R"(  - !<ColorSpace>
    name: loop
    from_scene_reference: !<ColorSpaceTransform> {src: linear, dst: other}
  - !<ColorSpace>
    name: other
    from_scene_reference: !<ColorSpaceTransform> {src: linear, dst: loop}
)" + look},
        {"a look through itself", "look \"grade\"", R"(  - !<ColorSpace> {name: loop}
looks:
  - !<Look>
    name: grade
    process_space: linear
    transform: !<LookTransform> {src: linear, dst: linear, looks: "-other, +grade"}
  - !<Look> {name: other, process_space: linear}
)"},
    };
    for (const auto& [cycle, named, definitions] : cases) {
        // The description of the case doubles as the file name, which gives each case a path of
        // its own to look for in the message.
        const std::string path = folder.write(std::string(cycle) + ".ocio", head + definitions);
        display().setProfile(DisplayProfile::Ocio);
        testing::internal::CaptureStderr();
        set("ocio_file", path.c_str());
        set("ocio_colorspace", 1);
        set("ocio_viewtransform", 1);
        // The capture spans all three settings, because the colour space loop and the view Graded
        // are what lead into the cycle.
        const std::string logged = testing::internal::GetCapturedStderr();

        const std::string said = get<PropertyString>("problem").getValue().toStdString();
        EXPECT_NE(said.find(path), std::string::npos) << cycle << ": " << said;
        EXPECT_NE(said.find(named), std::string::npos) << cycle << ": " << said;
        EXPECT_NE(logged.find(said), std::string::npos) << cycle << ": " << logged;
        // A refused config leaves the pixel as it was.
        EXPECT_EQ(correct(Color(0.25f)), Color(0.25f)) << cycle;
        display().setProfile(DisplayProfile::Srgb);
    }

    // The same configuration without the cycle is used.
    folder.write("cycle.ocio", head + "  - !<ColorSpace> {name: loop}\n" + look);
    display().setProfile(DisplayProfile::Ocio);
    set("ocio_file", folder.path("cycle.ocio").c_str());
    EXPECT_TRUE(get<PropertyString>("problem").hasFlag(PROPERTY_HIDDEN));
}

TEST_F(DisplayCorrectionTest, TheEnvironmentSelectsByName)
{
    const ScopedEnv config("OCIO", configPath);
    // Differs from the config's "root" in its capital letter, and names are matched exactly, so
    // linear stays selected below.
    const ScopedEnv colorSpace("TOVAN_KELM_OCIO_INPUT_COLORSPACE", "Root");
    const ScopedEnv device("TOVAN_KELM_OCIO_DISPLAY_DEVICE", "Cinema");
    const ScopedEnv view("TOVAN_KELM_OCIO_VIEW_TRANSFORM", "Doubled");

    display().setProfile(DisplayProfile::Ocio);
    EXPECT_EQ(ocioLists(), "linear* doubled root mixed | Monitor Cinema* | Root Doubled* Mixed");
    EXPECT_EQ(get<PropertyString>("ocio_file").getValue(), "");
    // The pixel is taken as linear, and the view Doubled makes 0.25 into 0.5.
    EXPECT_EQ(correct(Color(0.25f)), Color(0.5f));

    // After a load, only what the environment names overrides the user's choice.
    set("ocio_colorspace", 3);
    set("ocio_viewtransform", 0);
    // The environment does not hold the list fixed: a choice made by hand stands until the next
    // load.
    EXPECT_EQ(list("ocio_viewtransform"), "Root* Doubled Mixed");
    saveAndLoad();
    // Doubled comes back because the environment names it. The hand-picked mixed stays, since
    // "Root" matches no colour space and so overrides nothing.
    EXPECT_EQ(ocioLists(), "linear doubled root mixed* | Monitor Cinema* | Root Doubled* Mixed");

    set("ocio_file", folder.write("broken.ocio", "[").c_str());
    // With a broken file the lists are those of the config that OCIO names, with its default
    // entries selected instead of the ones from the variables.
    EXPECT_EQ(ocioLists(), "linear* doubled root mixed | Monitor* Cinema | Raw* Root");

    const ScopedEnv missing("OCIO", folder.path("missing.ocio"));
    display().setProfile(DisplayProfile::Ocio);
    // Now neither the named file nor the environment's can be read, so the lists are empty and the
    // pixel passes unchanged.
    EXPECT_EQ(ocioLists(), " |  | ");
    EXPECT_EQ(correct(Color(0.25f)), Color(0.25f));
}

// An unknown name must not spoil the other selections, except where they depend on it. Without the
// display Projector the layer uses Monitor, which has no Doubled, so the view falls back to Raw as
// well.
TEST_F(DisplayCorrectionTest, SaysWhichNameOfTheEnvironmentTheConfigLacks)
{
    const ScopedEnv config("OCIO", configPath);
    const struct {
        const char* variable;
        const char* name;
        const char* kind;
        const char* lists;
    } cases[] = {
        {"TOVAN_KELM_OCIO_INPUT_COLORSPACE", "Root", "colour space",
         "linear* doubled root mixed | Monitor Cinema* | Root Doubled* Mixed"},
        {"TOVAN_KELM_OCIO_DISPLAY_DEVICE", "Projector", "display",
         "linear doubled root* mixed | Monitor* Cinema | Raw* Root"},
        {"TOVAN_KELM_OCIO_VIEW_TRANSFORM", "Tripled", "view",
         "linear doubled root* mixed | Monitor Cinema* | Root* Doubled Mixed"},
    };
    for (const auto& [variable, name, kind, lists] : cases) {
        const ScopedEnv colorSpace("TOVAN_KELM_OCIO_INPUT_COLORSPACE", "root");
        const ScopedEnv device("TOVAN_KELM_OCIO_DISPLAY_DEVICE", "Cinema");
        const ScopedEnv view("TOVAN_KELM_OCIO_VIEW_TRANSFORM", "Doubled");
        // Covers one of the three valid names above. Locals are destroyed in reverse order, so
        // this one is undone first and the others then restore the outer state.
        const ScopedEnv lacking(variable, name);
        // Leaving OCIO and coming back makes the layer read the variables of this round.
        display().setProfile(DisplayProfile::Srgb);
        testing::internal::CaptureStderr();
        display().setProfile(DisplayProfile::Ocio);
        const std::string logged = testing::internal::GetCapturedStderr();

        EXPECT_EQ(ocioLists(), lists) << variable;
        const std::string said = get<PropertyString>("problem").getValue().toStdString();
        // For the second case this is: display "Projector" (TOVAN_KELM_OCIO_DISPLAY_DEVICE).
        const std::string named = std::string(kind) + " \"" + name + "\" (" + variable + ")";
        EXPECT_NE(said.find(named), std::string::npos) << said;
        EXPECT_NE(said.find(configPath), std::string::npos) << said;
        EXPECT_NE(logged.find(said), std::string::npos) << logged;
    }
    // The variables of the loop are gone by now, so choosing the profile again has to clear the
    // last message.
    display().setProfile(DisplayProfile::Srgb);
    display().setProfile(DisplayProfile::Ocio);
    EXPECT_TRUE(get<PropertyString>("problem").hasFlag(PROPERTY_HIDDEN));
}

TEST_F(DisplayCorrectionTest, TakesARoleOrAnAliasForItsColourSpace)
{
    std::string config = kOcioConfig;
    // 21 is the length of the text searched for, closing brace included. The 18 below counts the
    // four leading spaces and the line break. Both have to change with their text.
    config.replace(config.find("scene_linear: linear}"), 21,
                   "scene_linear: linear, texture_paint: root}");
    config.replace(config.find("    name: doubled\n"), 18,
                   "    name: doubled\n    aliases: [twice]\n");
    const std::string path = folder.write("named.ocio", config);

    set("ocio_file", path.c_str());
    display().setProfile(DisplayProfile::Ocio);
    saveAndLoad();
    std::ifstream stored(folder.path("tree.kelml"));
    const std::string tree((std::istreambuf_iterator<char>(stored)), {});
    // The exact spelling in the saved file. The assertion makes sure that it is there, as the
    // replacement below uses its position unchecked.
    const std::string savedName = "\"ocio_colorspace_name\": \"linear\"";
    ASSERT_NE(tree.find(savedName), std::string::npos) << tree;

    struct Case {
        const char* name;
        const char* shown;
    };
    for (const auto& [name, shown] : {Case{"texture_paint", "linear doubled root* mixed"},
                                      Case{"twice", "linear doubled* root mixed"}}) {
        // As a tree made with an earlier version of the config names it.
        std::string named = tree;
        named.replace(named.find(savedName), savedName.size(),
                      "\"ocio_colorspace_name\": \"" + std::string(name) + "\"");
        ASSERT_OK(manager.loadLayersFile(folder.write("named.kelml", named), false));
        // The role texture_paint leads to root and the alias twice to doubled. The list shows the
        // space's own name, and no problem is reported.
        EXPECT_EQ(list("ocio_colorspace"), shown) << name;
        EXPECT_TRUE(get<PropertyString>("problem").hasFlag(PROPERTY_HIDDEN)) << name;

        // The same name now comes from the environment, with no file set on the layer, and has to
        // select the same entry.
        const ScopedEnv environment("OCIO", path);
        const ScopedEnv colorSpace("TOVAN_KELM_OCIO_INPUT_COLORSPACE", name);
        set("ocio_file", "");
        EXPECT_EQ(list("ocio_colorspace"), shown) << name;
        set("ocio_file", path.c_str());
    }
}

TEST_F(DisplayCorrectionTest, SaysAProblemOnceThoughTheTreeIsLoadedAgain)
{
    const std::string pipe = folder.path("pipe.ocio");
    // Opening a pipe for reading normally waits until someone writes to it, so a layer that simply
    // opened this path would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Chosen before the capture begins, so that the captured text starts with the setting of the
    // pipe.
    display().setProfile(DisplayProfile::Ocio);

    testing::internal::CaptureStderr();
    set("ocio_file", pipe.c_str());
    saveAndLoad();
    saveAndLoad();
    const std::string logged = testing::internal::GetCapturedStderr();
    const std::string said = get<PropertyString>("problem").getValue().toStdString();
    ASSERT_NE(said.find(pipe), std::string::npos) << said;
    // An exact match, so the setting and the two reloads together have to produce this line once.
    EXPECT_EQ(logged, "kelm: " + said + "\n");

    // Once the problem has gone, it is said again when it comes back.
    testing::internal::CaptureStderr();
    set("ocio_file", configPath.c_str());
    set("ocio_file", pipe.c_str());
    // The usable config in between clears the problem, which makes the same message new again.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kelm: " + said + "\n");
}

TEST_F(DisplayCorrectionTest, SaysWhichFileItCannotUseAndWhy)
{
    // Appends a fifth colour space to the shared config, at position 4, whose transform reads the
    // given LUT file.
    const auto gradedBy = [](const std::string& lut) {
        return std::string(kOcioConfig) + R"(  - !<ColorSpace>
    name: graded
    from_scene_reference: !<GroupTransform>
      children: [!<FileTransform> {src: )" +
               lut + "}]\n";
    };
    struct Case {
        DisplayProfile profile;
        const char* key;
        std::string path;
        std::string reason;
    };
    // Each library opens the file itself; a pipe must not keep it waiting for a writer.
    const std::string pipe = folder.path("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string subfolder = folder.path("folder.ocio");
    ASSERT_EQ(::mkdir(subfolder.c_str(), 0700), 0);
    // Each reason is a part of the expected message. /dev/zero opens at once but never ends, so
    // reading it as a LUT would not finish; it has to be turned down for its file type, as the
    // pipes are.
    const Case cases[] = {
        {DisplayProfile::Icc, "icc_file", pipe, "Not a regular file"},
        {DisplayProfile::Ocio, "ocio_file", pipe, "is not a regular file"},
        {DisplayProfile::Ocio, "ocio_file", subfolder, "is not a regular file"},
        {DisplayProfile::Icc, "icc_file", configPath, "is not an ICC profile"},
        {DisplayProfile::Icc, "icc_file", folder.write("empty.icc", ""), "is empty"},
        {DisplayProfile::Icc, "icc_file", folder.path("none.icc"), "No such file"},
        {DisplayProfile::Icc, "icc_file", "", "No ICC profile is chosen"},
        {DisplayProfile::Ocio, "ocio_file", folder.write("broken.ocio", "["), "broken.ocio"},
        {DisplayProfile::Ocio, "ocio_file", folder.write("graded.ocio", gradedBy("missing.cube")),
         "missing.cube"},
        {DisplayProfile::Ocio, "ocio_file", folder.write("piped.ocio", gradedBy(pipe)),
         "the LUT file \"" + pipe + "\" is not a regular file"},
        {DisplayProfile::Ocio, "ocio_file", folder.write("zeros.ocio", gradedBy("/dev/zero")),
         "the LUT file \"/dev/zero\" is not a regular file"},
    };
    // The case with an empty icc_file expects to hear that no profile is chosen, which holds just
    // while the environment names none either.
    const ScopedEnv noFallback("TOVAN_KELM_ICC_FILE", std::nullopt);
    const Color pixel = {0.2f, 0.5f, 0.9f};
    // A reference can be kept through the loop because this test does not load a tree. The tests
    // that do load one look the property up again.
    const PropertyString& problem = get<PropertyString>("problem");
    for (const Case& test : cases) {
        display().setProfile(test.profile);
        testing::internal::CaptureStderr();
        set(test.key, test.path.c_str());
        // OCIO reads a LUT when a transform that needs it is built, not when the config is parsed,
        // so the graded space has to be selected before its file can fail.
        if (test.profile == DisplayProfile::Ocio)
            set("ocio_colorspace", 4); // The graded space, where there is one.
        const std::string logged = testing::internal::GetCapturedStderr();

        const std::string shown = problem.getValue().toStdString();
        EXPECT_FALSE(problem.hasFlag(PROPERTY_HIDDEN)) << test.path;
        EXPECT_NE(shown.find(test.reason), std::string::npos) << shown;
        EXPECT_NE(logged.find(shown), std::string::npos) << logged;
        // For OCIO a bad LUT is named by its own path in the reason instead. The empty path is
        // found in any text, so the case without a file passes here.
        if (test.profile == DisplayProfile::Icc) {
            EXPECT_NE(shown.find(test.path), std::string::npos) << shown;
        }
        EXPECT_EQ(correct(pixel), pixel) << shown;

        // Leaving the profile hides its message and gives the next case a clean start.
        display().setProfile(DisplayProfile::Srgb);
        EXPECT_TRUE(problem.hasFlag(PROPERTY_HIDDEN)) << test.path;
    }

    display().setProfile(DisplayProfile::Icc);
    set("icc_file", kSrgbProfile);
    EXPECT_TRUE(problem.hasFlag(PROPERTY_HIDDEN));
    display().setProfile(DisplayProfile::Ocio);
    set("ocio_file", configPath.c_str());
    EXPECT_TRUE(problem.hasFlag(PROPERTY_HIDDEN));
}

// Changing a setting during a pass must not change the pixels of that pass, even with other
// threads at work in it.
TEST_F(DisplayCorrectionTest, ARunningPassKeepsItsTransform)
{
    // changeSettings takes 0 for the state in which the pass begins and 1 for another one. The two
    // have to show grey 0.5 differently, or the last checks could not tell them apart.
    const auto expectSteadyPass = [&](const std::function<void(int)>& changeSettings) {
        changeSettings(0);
        const Color before = correct(Color(0.5f));
        const auto corrector = manager.createTreeCorrector(image, CorrectorScope::DisplayOnly);
        // Opens and closes a pass of its own around one pixel. While the outer pass is open this
        // one is nested in it, and has to see the same transform.
        const auto applyInPass = [&] {
            Color pixel(0.5f);
            corrector->begin(0, true, 1);
            corrector->apply(&pixel, nullptr, 1, 0, 0, 0);
            corrector->end(0);
            return pixel;
        };

        // The outer pass stays open while the settings change, which is what holds the old
        // transform in place.
        corrector->begin(0, true, 1);
        {
            const auto work = [&](const std::stop_token& stop) {
                // Runs at least once, even if the stop comes before the thread gets going. A
                // failed assertion returns from this lambda and so ends just its own worker.
                do {
                    ASSERT_EQ(applyInPass(), before);
                } while (!stop.stop_requested());
            };
            // The end of the block destroys the threads, which asks them to stop and joins them.
            // No worker is left when the outer pass ends below.
            const std::jthread workers[] = {std::jthread(work), std::jthread(work)};
            // Ends on 1, so the settings differ from the starting state once the pass is over.
            for (const int setting : {1, 0, 1})
                changeSettings(setting);
        }
        // The settings have already changed, but the outer pass is still open and the old colour
        // has to hold.
        EXPECT_EQ(applyInPass(), before);
        corrector->end(0);

        // With the outer pass closed, the next one picks up the new settings and agrees with a
        // fresh correction.
        EXPECT_NE(applyInPass(), before);
        EXPECT_EQ(applyInPass(), correct(Color(0.5f)));
    };

    display().setProfile(DisplayProfile::Icc);
    expectSteadyPass([&](int setting) { set("icc_file", setting ? kGammaProfile : kSrgbProfile); });

    display().setProfile(DisplayProfile::Ocio);
    set("ocio_file", configPath.c_str());
    // Setting 0 selects the view Root, which shows 0.5 as about 0.707, and setting 1 selects Raw,
    // which leaves it at 0.5.
    expectSteadyPass([&](int setting) { set("ocio_viewtransform", 1 - setting); });
}

} // namespace
} // namespace kelm::test
