#include "tests/kelm2/layers/layer_fixture.h"
#include "tests/support/error_assertions.h"
#include "tests/support/run_program.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <cstdio>
#include <thread>

#include <sys/stat.h>

namespace kelm::test {
namespace {

using TUtils::Color;

constexpr char kSrgbProfile[] = "/usr/share/color/icc/sRGB.icc";
constexpr char kGammaProfile[] = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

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

class DisplayCorrectionTest : public LayerTest {
public:
    void set(const char* name, int value) { get<PropertyInt>(name).setValue(value); }
    void set(const char* name, float value) { get<PropertyFloat>(name).setValue(value); }
    void set(const char* name, bool value) { get<PropertyBool>(name).setValue(value); }
    void set(const char* name, const char* value) { get<PropertyString>(name).setValue(value); }

    template <class Class>
    Class& get(const char* name)
    {
        return *display().findProperty<Class>(name);
    }

    /// The items of a list, with a star after the selected one.
    std::string list(const char* name)
    {
        std::string text;
        for (const PropertyEnumItem& item : get<PropertyInt>(name).getEnumItems()) {
            text += (text.empty() ? "" : " ") + item.label.toStdString();
            text += item.value == get<PropertyInt>(name).getValue() ? "*" : "";
        }
        return text;
    }

    std::string ocioLists()
    {
        return list("ocio_colorspace") + " | " + list("ocio_displaydevice") + " | " +
               list("ocio_viewtransform");
    }

    std::string hiddenProperties()
    {
        std::string initials;
        for (const Property* property : display().getProperties()) {
            if (property->hasFlag(PROPERTY_HIDDEN))
                initials += property->getName().ptr()[0];
        }
        return initials;
    }

    void saveAndLoad()
    {
        ASSERT_OK(manager.saveLayersFile(folder.path("tree.kelml")));
        ASSERT_OK(manager.loadLayersFile(folder.path("tree.kelml"), false));
    }

    const ScopedEnv noOcio{"OCIO", std::nullopt};
    const ScopedEnv noIcc{"TOVAN_KELM_ICC_FILE", std::nullopt};
    const TempFolder folder;
    const std::string configPath = folder.write("config.ocio", kOcioConfig);
};

TEST_F(DisplayCorrectionTest, AppliesTheExposureAndThenTheCurve)
{
    EXPECT_TRUE(isNear(correct({0.5f, -0.1f, 2.0f}), {0.735357f, -1.292f, 1.353256f}));

    display().setProfile(DisplayProfile::Gamma22);
    set("exposure", 1.0f);
    EXPECT_TRUE(isNear(correct({0.25f, -0.1f, 0.5f}), {0.72974f, 0, 1}));

    display().setProfile(DisplayProfile::None);
    set("exposure", 5e-7f);
    EXPECT_EQ(correct(Color(1)), Color(1));
    set("exposure", 2e-6f);
    EXPECT_GT(correct(Color(1)).r, 1);
}

TEST_F(DisplayCorrectionTest, OnlySrgbConvertsTheColourSpace)
{
    const Color red = {1, 0, 0};
    const Color converted = correct({1.70491f, -0.13026f, -0.02401f});
    const Color unconverted = correct(red);

    image.setSetupValue(2);
    EXPECT_TRUE(isNear(correct(red), converted, 1e-4f));

    display().setProfile(DisplayProfile::Gamma22);
    EXPECT_EQ(correct(red), red);

    display().setProfile(DisplayProfile::Srgb);
    for (const int unknown : {3, -1, 1 << 30}) {
        image.setSetupValue(unknown);
        EXPECT_EQ(correct(red), unconverted);
    }
}

TEST_F(DisplayCorrectionTest, OnlyOcioReachesSavedImages)
{
    const Color grey(0.125f);
    set("exposure", 1.0f);
    EXPECT_EQ(correct(grey, ColCor::kApplyForOutput), grey);
    EXPECT_EQ(correct(grey, ColCor::kApplyHostDefined), correct(grey));
    EXPECT_EQ(correct(grey, ColCor::kApplyWithoutDisplay), grey);

    display().setProfile(DisplayProfile::Ocio);
    set("ocio_file", configPath.c_str());
    set("ocio_viewtransform", 1);
    EXPECT_EQ(correct(grey, ColCor::kApplyForOutput), Color(0.25f));

    set("ocio_saveinimage", true);
    EXPECT_TRUE(isNear(correct(grey, ColCor::kApplyForOutput), Color(0.5f), 1e-4f));
    EXPECT_EQ(correct(grey, ColCor::kApplyWithoutDisplay), grey);
}

TEST_F(DisplayCorrectionTest, ShowsAndAnnouncesTheChosenProfile)
{
    LayerLog log(manager);
    EXPECT_EQ(hiddenProperties(), "iibooooop");
    manager.setDisplayProfile(DisplayProfile::Icc);
    EXPECT_EQ(hiddenProperties(), "ooooop");
    manager.setDisplayProfile(DisplayProfile::Ocio);
    EXPECT_EQ(hiddenProperties(), "iibp");
    set("exposure", 1.0f);

    EXPECT_EQ(log.take(), "profile(3) profile(2)");
}

TEST_F(DisplayCorrectionTest, ConvertsThroughAnIccProfile)
{
    const Color grey(0.5f);
    display().setProfile(DisplayProfile::Icc);
    EXPECT_EQ(correct(grey), grey);

    set("icc_file", kSrgbProfile);
    EXPECT_TRUE(isNear(correct(grey), Color(0.7354f), 3e-4f));
    saveAndLoad();
    EXPECT_TRUE(isNear(correct(grey), Color(0.7354f), 3e-4f));

    set("icc_rendintent", 99);
    EXPECT_EQ(correct(grey), grey);
    set("icc_rendintent", 1);
    set("icc_file", configPath.c_str());
    EXPECT_EQ(correct(grey), grey) << "no profile";

    const ScopedEnv fallback("TOVAN_KELM_ICC_FILE", kGammaProfile);
    set("blkptconv", true);
    EXPECT_TRUE(isNear(correct(grey), Color(0.7297f), 3e-4f));
    EXPECT_EQ(get<PropertyString>("icc_file").getValue(), kGammaProfile);
}

TEST_F(DisplayCorrectionTest, ListsAndAppliesAnOcioConfiguration)
{
    const Color pixel = {0.2f, 0.5f, 0.9f};
    display().setProfile(DisplayProfile::Ocio);
    EXPECT_EQ(ocioLists(), "raw* | sRGB* | Raw*");
    EXPECT_EQ(correct(pixel), pixel);

    set("ocio_file", configPath.c_str());
    EXPECT_EQ(ocioLists(), "linear* doubled root mixed | Monitor* Cinema | Raw* Root");

    set("ocio_colorspace", 1);
    set("ocio_displaydevice", 1);
    set("ocio_viewtransform", 2);
    saveAndLoad();
    manager.setDisplayProfile(DisplayProfile::Ocio);
    EXPECT_EQ(ocioLists(), "linear doubled* root mixed | Monitor Cinema* | Root Doubled Mixed*");

    const ProgramResult judge = runProgram(
        {"oiiotool", "--colorconfig", configPath, "--pattern", "constant:color=0.2,0.5,0.9", "1x1",
         "3", "--ociodisplay:from=doubled", "Cinema", "Mixed", "--printstats"});
    const std::size_t line = judge.output.find("Stats Min:");
    ASSERT_NE(line, std::string::npos) << judge;
    Color expected{};
    std::sscanf(&judge.output[line], "Stats Min: %f %f %f", &expected.r, &expected.g, &expected.b);
    EXPECT_TRUE(isNear(correct(pixel), expected, 1e-5f));

    // The other display lacks a third view, so its default one shows.
    set("ocio_displaydevice", 0);
    EXPECT_EQ(list("ocio_viewtransform"), "Raw Root");
    EXPECT_TRUE(isNear(correct(pixel), pixel * 0.5f));
}

TEST_F(DisplayCorrectionTest, TheEnvironmentSelectsByName)
{
    const ScopedEnv config("OCIO", configPath);
    const ScopedEnv colorSpace("TOVAN_KELM_OCIO_INPUT_COLORSPACE", "Root");
    const ScopedEnv device("TOVAN_KELM_OCIO_DISPLAY_DEVICE", "Cinema");
    const ScopedEnv view("TOVAN_KELM_OCIO_VIEW_TRANSFORM", "Doubled");

    display().setProfile(DisplayProfile::Ocio);
    EXPECT_EQ(ocioLists(), "linear* doubled root mixed | Monitor Cinema* | Root Doubled* Mixed");
    EXPECT_EQ(get<PropertyString>("ocio_file").getValue(), "OCIO environment variable");
    EXPECT_EQ(correct(Color(0.25f)), Color(0.5f));

    // After a load, only what the environment names overrides the user's choice.
    set("ocio_colorspace", 3);
    set("ocio_viewtransform", 0);
    EXPECT_EQ(list("ocio_viewtransform"), "Root* Doubled Mixed");
    saveAndLoad();
    EXPECT_EQ(ocioLists(), "linear doubled root mixed* | Monitor Cinema* | Root Doubled* Mixed");

    set("ocio_file", folder.write("broken.ocio", "[").c_str());
    EXPECT_EQ(ocioLists(), "linear* doubled root mixed | Monitor* Cinema | Raw* Root");

    const ScopedEnv missing("OCIO", folder.path("missing.ocio"));
    display().setProfile(DisplayProfile::Ocio);
    EXPECT_EQ(ocioLists(), " |  | ");
    EXPECT_EQ(correct(Color(0.25f)), Color(0.25f));
}

TEST_F(DisplayCorrectionTest, SaysWhichFileItCannotUseAndWhy)
{
    const std::string missingCube = std::string(kOcioConfig) + R"(  - !<ColorSpace>
    name: graded
    from_scene_reference: !<FileTransform> {src: missing.cube}
)";
    struct Case {
        DisplayProfile profile;
        const char* key;
        std::string path;
        const char* reason;
    };
    // Each library opens the file itself; a pipe must not keep it waiting for a writer.
    const std::string pipe = folder.path("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const Case cases[] = {
        {DisplayProfile::Icc, "icc_file", pipe, "Not a regular file"},
        {DisplayProfile::Ocio, "ocio_file", pipe, "is not a regular file"},
        {DisplayProfile::Icc, "icc_file", configPath, "is not an ICC profile"},
        {DisplayProfile::Icc, "icc_file", folder.write("empty.icc", ""), "is empty"},
        {DisplayProfile::Icc, "icc_file", folder.path("none.icc"), "No such file"},
        {DisplayProfile::Ocio, "ocio_file", folder.write("broken.ocio", "["), "broken.ocio"},
        {DisplayProfile::Ocio, "ocio_file", folder.write("graded.ocio", missingCube),
         "missing.cube"},
    };
    const Color pixel = {0.2f, 0.5f, 0.9f};
    const PropertyString& problem = get<PropertyString>("problem");
    for (const Case& test : cases) {
        display().setProfile(test.profile);
        testing::internal::CaptureStderr();
        set(test.key, test.path.c_str());
        if (test.profile == DisplayProfile::Ocio)
            set("ocio_colorspace", 4); // The graded space, where there is one.
        const std::string logged = testing::internal::GetCapturedStderr();

        const std::string shown = problem.getValue().toStdString();
        EXPECT_FALSE(problem.hasFlag(PROPERTY_HIDDEN)) << test.path;
        EXPECT_NE(shown.find(test.reason), std::string::npos) << shown;
        EXPECT_NE(logged.find(shown), std::string::npos) << logged;
        if (test.profile == DisplayProfile::Icc) {
            EXPECT_NE(shown.find(test.path), std::string::npos) << shown;
        }
        EXPECT_EQ(correct(pixel), pixel) << shown;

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

TEST_F(DisplayCorrectionTest, ARunningPassKeepsItsTransform)
{
    const auto expectSteadyPass = [&](const std::function<void(int)>& changeSettings) {
        changeSettings(0);
        const Color before = correct(Color(0.5f));
        const auto corrector = manager.createTreeCorrector(image, CorrectorScope::DisplayOnly);
        const auto applyInPass = [&] {
            Color pixel(0.5f);
            corrector->begin(0, true, 1);
            corrector->apply(&pixel, nullptr, 1, 0, 0, 0);
            corrector->end(0);
            return pixel;
        };

        corrector->begin(0, true, 1);
        {
            const auto work = [&](const std::stop_token& stop) {
                do {
                    ASSERT_EQ(applyInPass(), before);
                } while (!stop.stop_requested());
            };
            const std::jthread workers[] = {std::jthread(work), std::jthread(work)};
            for (const int setting : {1, 0, 1})
                changeSettings(setting);
        }
        EXPECT_EQ(applyInPass(), before);
        corrector->end(0);

        EXPECT_NE(applyInPass(), before);
        EXPECT_EQ(applyInPass(), correct(Color(0.5f)));
    };

    display().setProfile(DisplayProfile::Icc);
    expectSteadyPass([&](int setting) { set("icc_file", setting ? kGammaProfile : kSrgbProfile); });

    display().setProfile(DisplayProfile::Ocio);
    set("ocio_file", configPath.c_str());
    expectSteadyPass([&](int setting) { set("ocio_viewtransform", 1 - setting); });
}

} // namespace
} // namespace kelm::test
