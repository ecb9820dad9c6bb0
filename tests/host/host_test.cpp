// Runs the stand-in host as a user would, and has other programs judge what it leaves behind.
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include <sys/stat.h>

namespace kelm::test {
namespace {

using testing::HasSubstr;

// Starts the host with its state and data in a folder of the test's own. GoogleTest makes a new
// fixture for each test, so tests do not see each other's settings, while several runs within one
// test share them. The tests on damaged settings depend on that: a first run repairs, and a second
// shows that the repair holds.
class Host : public testing::Test {
public:
    /// The last words of `launcher` are followed by the host and its options.
    ProgramResult run(const std::vector<std::string>& options,
                      std::vector<std::string> launcher = {"env"})
    {
        // The first word added is a variable assignment, so the launcher has to end in `env` or in
        // something that hands its arguments to `env`. By default this gives: env
        // XDG_DATA_HOME=... host --state ... --size 120x80, followed by the test's options.
        launcher.insert(launcher.end(), {"XDG_DATA_HOME=" + folder.path(), KELM_HOST, "--state",
                                         folder.path("state"), "--size", "120x80"});
        // The test's options come last, so a case can give --size a second time with a bad value.
        launcher.insert(launcher.end(), options.begin(), options.end());
        return runProgram(launcher);
    }

    TempFolder folder;
};

TEST_F(Host, RefusesWhatItCannotDoInOneLine)
{
    // Each case pairs the options with words that the message must contain. The last has no
    // options at all: it asks for a window, which the environment below cannot give.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--colour"}, "unknown option --colour"},
        {{"--size", "12"}, "--size needs"},
        {{"--output"}, "--output needs a value"},
        {{"--no-window", "--output", "/nowhere/a.tnimg"}, "/nowhere/a.tnimg"},
        {{"--no-window", "--output", "/nowhere/a.exr"}, "/nowhere/a.exr"},
        {{"--no-window", "--layers", "/nowhere/a.kelml"}, "/nowhere/a.kelml"},
        {{}, "xvfb-run"},
    };
    for (const auto& [options, reason] : cases) {
        // Both variables are removed, so that the outcome does not depend on the desktop or the
        // settings of whoever runs the tests.
        const ProgramResult result =
            run(options, {"env", "-u", "DISPLAY", "-u", "QT_QPA_PLATFORM"});
        EXPECT_GT(result.exitCode, 0) << reason;
        EXPECT_THAT(result.errors, HasSubstr(reason));
        // One line break means one line: neither a usage text nor a second message may follow.
        EXPECT_EQ(std::ranges::count(result.errors, '\n'), 1) << result;
    }
}

TEST_F(Host, EveryOutputRouteHoldsTheSamePixels)
{
    // The first route is the reference and must stay first, since the others are compared with its
    // a.exr. Each starts with --output and a path, which the loop takes from place 1.
    const std::vector<std::string> routes[] = {
        {"--output", folder.path("a.exr")},
        {"--output", folder.path("b.exr"), "--exr", "tiled"},
        {"--output", folder.path("c.exr"), "--exr", "multipart"},
        {"--output", folder.path("d.exr"), "--resumable"},
        {"--output", folder.path("e.tnimg")},
        {"--output", folder.path("f.tnimg"), "--whole-image"},
    };
    for (std::vector<std::string> options : routes) {
        std::string file = options[1];
        options.emplace_back("--no-window");
        const ProgramResult rendered = run(options);
        ASSERT_TRUE(rendered.succeeded()) << file << rendered;

        // The raw format is first converted, so that oiiotool gets an OpenEXR file; for these
        // routes the comparison therefore covers the converter too.
        if (file.ends_with(".tnimg")) {
            ASSERT_TRUE(runProgram({KELM_CONVERT, file, file + ".exr"}).succeeded()) << file;
            file += ".exr";
        }
        // Picks the same three channels from both files, as the routes may differ in which others
        // they hold and in what order. oiiotool reports a difference through its exit code.
        const ProgramResult compared = runProgram(
            {"oiiotool", file, "--ch", "R,G,B", folder.path("a.exr"), "--ch", "R,G,B", "--diff"});
        EXPECT_TRUE(compared.succeeded()) << file << compared;
    }
}

TEST_F(Host, AConversionThatCannotBeWrittenKeepsTheFileItWouldReplace)
{
    // Noise does not compress: the large file needs far more than the 64 KiB allowed.
    const std::string small = folder.path("small.exr");
    // 256 * 256 pixels of three 4-byte floats make 786432 bytes, twelve times the limit of 65536.
    const std::string large = folder.path("large.exr");
    ASSERT_TRUE(runProgram({"oiiotool", "--pattern", "constant:color=0.5,0.25,1", "4x4", "3", "-d",
                            "float", "-o", small})
                    .succeeded());
    ASSERT_TRUE(runProgram({"oiiotool", "--pattern", "noise:type=uniform", "256x256", "3", "-d",
                            "float", "-o", large})
                    .succeeded());

    for (const char* name : {"keep.exr", "keep.tnimg"}) {
        const std::string target = folder.path(name);
        // Puts a sound file in place first, under no limit, so that the failing conversion has
        // something to lose.
        ASSERT_TRUE(runProgram({KELM_CONVERT, small, target}).succeeded()) << name;
        const std::string before = folder.read(name);

        // Bash counts `ulimit -f` in units of 1024 bytes. Going past the limit raises XFSZ, which
        // would end the program; ignored, and that carries over `exec`, it makes the write fail
        // with an error the converter can report. The second "bash" only fills $0, so that "$@"
        // begins with the converter.
        const ProgramResult failed =
            runProgram({"bash", "-c", R"(trap '' XFSZ; ulimit -f 64; exec "$@")", "bash",
                        KELM_CONVERT, large, target});
        EXPECT_EQ(failed.exitCode, 1) << name << failed;
        EXPECT_THAT(failed.errors, HasSubstr(target)) << name;
        // Compared inside EXPECT_TRUE, so that a failure does not print two binary files.
        EXPECT_TRUE(folder.read(name) == before) << name << " was changed";
    }
}

TEST_F(Host, AHistoryImageThatCannotBeSavedIsSaidBeforeTheHostLeaves)
{
    // The settings fit in 64 KiB; the render's history image does not.
    const ProgramResult result = run(
        {"--no-window"}, {"bash", "-c", R"(trap '' XFSZ; ulimit -f 64; exec env "$@")", "bash"});
    // The lost history image is reported, yet the run still counts as a success.
    EXPECT_TRUE(result.succeeded()) << result;
    EXPECT_THAT(result.errors, HasSubstr("The image could not be saved to the history folder \"" +
                                         folder.path("state/history") + "\""));
}

TEST_F(Host, AHistoryFolderThatCannotBeMadeIsNamed)
{
    // A plain file stands where the folder belongs, which stops its creation whatever rights the
    // user has.
    folder.write("state/history", "");
    const ProgramResult result = run({"--no-window"});
    EXPECT_GT(result.exitCode, 0) << result;
    EXPECT_THAT(result.errors, HasSubstr("cannot make the folder " + folder.path("state/history")));
}

TEST_F(Host, ConvertingACutFileWritesWhatIsWholeAndSaysSo)
{
    const std::string raw = folder.path("a.tnimg");
    ASSERT_TRUE(run({"--output", raw, "--no-window"}).succeeded());
    // The conversion of the uncut file is the yardstick for the cut one.
    const ProgramResult whole = runProgram({KELM_CONVERT, raw, folder.path("whole.exr")});
    ASSERT_TRUE(whole.succeeded()) << whole;
    ASSERT_TRUE(runProgram({"oiiotool", "--pattern", "fill:top=1,0,0:bottom=0,0,1", "64x64", "3",
                            "--compression", "zip", "-d", "half", "-o", folder.path("b.exr")})
                    .succeeded());

    // The raw file loses the end of the tag before its index, where every block lies before.
    const std::string bytes = folder.read("a.tnimg");
    const std::string exr = folder.read("b.exr");
    constexpr std::size_t kIndexOffsetPlace = 12; ///< In the raw file's header.
    std::int64_t index = 0;
    // Copied bytewise, because place 12 in a character buffer need not be aligned for an
    // eight-byte number.
    std::memcpy(&index, bytes.data() + kIndexOffsetPlace, sizeof index);
    // Ten bytes are taken off below. With a smaller index the difference would turn negative,
    // become a huge length in the cast, and leave the file uncut.
    ASSERT_GT(index, 10);
    const struct {
        std::string cut;
        std::string wholePart; ///< Empty when the part lacks a row.
    } cases[] = {
        {folder.write("cut.tnimg", bytes.substr(0, static_cast<std::size_t>(index) - 10)),
         folder.path("whole.exr")},
        {folder.write("cut.exr", exr.substr(0, 1500)), ""},
    };
    for (const auto& [cut, wholePart] : cases) {
        const std::string out = cut + ".exr";
        const ProgramResult converted = runProgram({KELM_CONVERT, cut, out});
        // Three outcomes are told apart by the exit code: 0 for a whole conversion, 2 for a
        // partial one and 1 for none.
        EXPECT_EQ(converted.exitCode, 2) << converted;
        EXPECT_THAT(converted.errors, HasSubstr("Only part of \"" + cut + "\" could be loaded"));
        // Without a counterpart to compare with, it is enough that oiiotool can open the result.
        const ProgramResult judged = wholePart.empty()
                                         ? runProgram({"oiiotool", "--info", out})
                                         : runProgram({"oiiotool", out, wholePart, "--diff"});
        EXPECT_TRUE(judged.succeeded()) << cut << judged;
    }

    // Nothing is written where nothing could be read.
    const std::string empty = folder.write("empty.tnimg", bytes.substr(0, 100));
    // A hundred bytes hold the start of the file but no image, so this must count as a failure and
    // not as a partial success.
    EXPECT_EQ(runProgram({KELM_CONVERT, empty, empty + ".exr"}).exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(empty + ".exr"));
}

TEST_F(Host, AConversionKeepsTheChromaticitiesOfTheFile)
{
    // What exrheader prints of the chromaticities: from their name to the white point.
    const auto chromaticitiesOf = [](const std::string& path) {
        const std::string printed = runProgram({"exrheader", path}).output;
        const std::size_t start = printed.find("chromaticities (");
        if (start == std::string::npos)
            return std::string();
        const std::size_t white = printed.find("white", start);
        return printed.substr(start, printed.find('\n', white) - start);
    };

    // The eight numbers are the x and y of red, green, blue and white, in that order.
    const std::pair<const char*, const char*> cases[] = {
        {"ap0", "0.7347,0.2653,0,1,0.0001,-0.077,0.32168,0.33767"},
        {"ap1", "0.713,0.293,0.165,0.830,0.128,0.044,0.32168,0.33767"},
        {"p3", "0.68,0.32,0.265,0.69,0.15,0.06,0.3127,0.329"},
        {"rec709", "0.64,0.33,0.3,0.6,0.15,0.06,0.3127,0.329"},
    };
    for (const auto& [name, chromaticities] : cases) {
        const std::string source = folder.path(std::string(name) + ".exr");
        ASSERT_TRUE(runProgram({"oiiotool", "--pattern", "constant:color=0.5,0.25,1", "2x2", "3",
                                "-d", "half", "--attrib:type=float[8]", "chromaticities",
                                chromaticities, "-o", source})
                        .succeeded());
        const std::string expected = chromaticitiesOf(source);
        // Guards the comparisons below: were the source without chromaticities, an output that had
        // lost them would match it, empty against empty.
        ASSERT_THAT(expected, HasSubstr("white")) << name;

        // Straight to OpenEXR, and by way of a raw file.
        const std::string direct = source + ".exr";
        const std::string raw = source + ".tnimg";
        ASSERT_TRUE(runProgram({KELM_CONVERT, source, direct}).succeeded()) << name;
        ASSERT_TRUE(runProgram({KELM_CONVERT, source, raw}).succeeded()) << name;
        ASSERT_TRUE(runProgram({KELM_CONVERT, raw, raw + ".exr"}).succeeded()) << name;
        EXPECT_EQ(chromaticitiesOf(direct), expected) << name;
        EXPECT_EQ(chromaticitiesOf(raw + ".exr"), expected) << name;
    }
}

TEST_F(Host, AKilledRenderResumesToTheSamePixels)
{
    // The script does both the killing and the comparing, so its exit code is the whole verdict.
    const ProgramResult result = runProgram(
        {"python3", KELM_KILL_AND_RESUME, KELM_HOST, KELM_CONVERT, folder.path(), "4", "150x100"});
    EXPECT_TRUE(result.succeeded()) << result;
}

TEST_F(Host, ADamagedSettingsFileCostsOnlyItsOwnSettings)
{
    // The comma missing between 1 and 2 is noticed at the 2, the 24th character, which is the
    // column expected below.
    const std::string scene = R"({"Version": 1, "x": [1 2]})";
    // The frame is eight bytes, zero but for a 1 at place 0 and the text's length, here 26, at
    // place 4. The length goes into a single byte, so a longer text must stay below 256 bytes or
    // fill more of the frame.
    std::string framed(8, '\0');
    framed[0] = 1;
    framed[4] = static_cast<char>(scene.size());
    framed += scene;

    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"preferences.json", R"({"a": 1,})", "line 1, column 9: Missing a name for object member."},
        {"spheres.scene", framed, "line 1, column 24: Missing a comma or ']' after an array"},
        {"preferences.json", std::string(100'000, '['),
         "line 1, column 514: Arrays and objects are nested more than 512 deep."},
    };
    for (const auto& [name, bytes, reason] : cases) {
        const std::string path = folder.write(std::string("state/") + name, bytes);
        const ProgramResult result = run({"--no-window", "--output", folder.path("a.exr")});
        EXPECT_TRUE(result.succeeded()) << result;
        EXPECT_THAT(result.errors, HasSubstr(path + " cannot be read (" + reason)) << result;

        // The damaged file is kept aside as it was, and a sound one takes its place.
        const std::string::size_type aside = result.errors.find(path + ".damaged-");
        ASSERT_NE(aside, std::string::npos) << result;
        const std::string asidePath =
            result.errors.substr(aside, result.errors.find('\n', aside) - aside);
        EXPECT_EQ(readFile(asidePath), bytes) << asidePath;
        // The host has saved its settings in place of the damaged ones by the time it leaves.
        EXPECT_NE(readFile(path), bytes);
        // A second run without any message shows that the new file can be read. It also leaves
        // sound settings for the next case.
        EXPECT_EQ(run({"--no-window", "--output", folder.path("a.exr")}).errors, "");
    }
}

TEST_F(Host, ASettingsFileThatCannotBeOpenedIsNamedAndNeverWrittenOver)
{
    namespace fs = std::filesystem;
    const struct {
        const char* kind;
        std::function<void(const std::string&)> make;
        const char* reason;
    } cases[] = {
        {"folder", [](auto& path) { fs::create_directory(path); }, "(21) Is a directory"},
        {"pipe", [](auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "Not a regular file"},
        {"device", [](auto& path) { fs::create_symlink("/dev/zero", path); }, "Not a regular file"},
        {"loop", [](auto& path) { fs::create_symlink(fs::path(path).filename(), path); },
         "(40) Too many levels of symbolic links"},
    };
    // The loop makes its entries directly in this folder, before the host has had a chance to
    // create it.
    fs::create_directory(folder.path("state"));
    for (const char* name : {"preferences.json", "spheres.scene"}) {
        for (const auto& [kind, make, reason] : cases) {
            SCOPED_TRACE(std::string(name) + " is a " + kind);
            const std::string path = folder.path(std::string("state/") + name);
            // An earlier run may have saved ordinary settings under this name, and none of the
            // makers replaces what is already there.
            fs::remove_all(path);
            make(path);
            // Looks at the link itself and not at its target, so a link replaced by an ordinary
            // file is noticed below; following the loop would fail.
            const fs::file_type made = fs::symlink_status(path).type();

            const ProgramResult result = run({"--no-window", "--output", folder.path("a.exr")});
            EXPECT_TRUE(result.succeeded()) << result;
            EXPECT_THAT(result.errors,
                        HasSubstr(path + " cannot be read (" + reason +
                                  "), so its settings start from their defaults; it is left as "
                                  "it is, and the settings are not saved over it"));
            // The other settings file must not be complained about, and a failure to save must not
            // add a line of its own.
            EXPECT_EQ(std::ranges::count(result.errors, '\n'), 1) << result;
            EXPECT_EQ(fs::symlink_status(path).type(), made);
            fs::remove_all(path);
        }
    }
}

TEST_F(Host, AnEmptyOrHugeSettingsFileIsSaidAndNothingIsLost)
{
    const std::string path = folder.write("state/preferences.json", "");
    ProgramResult result = run({"--no-window", "--output", folder.path("a.exr")});
    EXPECT_TRUE(result.succeeded()) << result;
    // Compared as a whole: an empty file has nothing worth keeping, so no copy is mentioned.
    EXPECT_EQ(result.errors,
              "kelm_host: " + path + " is empty, so its settings start from their defaults\n");

    // Sparse, so that it costs no room on the disk.
    constexpr std::uintmax_t kHuge = std::uintmax_t(1) << 31;
    std::filesystem::resize_file(path, kHuge);
    result = run({"--no-window", "--output", folder.path("a.exr")});
    EXPECT_TRUE(result.succeeded()) << result;
    EXPECT_THAT(result.errors, HasSubstr(path +
                                         " cannot be read (it is 2147483648 bytes long, "
                                         "too long for a settings file), so its settings "
                                         "start from their defaults; it is kept as " +
                                         path + ".damaged-"));
    const std::vector<std::string> names = folder.list("state");
    const auto aside = std::ranges::find_if(names, [](const std::string& name) {
        return name.starts_with("preferences.json.damaged-");
    });
    ASSERT_NE(aside, names.end()) << result;
    // The size alone shows that the file was kept whole, without reading two gigabytes.
    EXPECT_EQ(std::filesystem::file_size(folder.path("state/" + *aside)), kHuge);
    // The path now holds newly saved settings, far smaller than what was moved away.
    EXPECT_LT(std::filesystem::file_size(path), 100'000u);
}

TEST_F(Host, AColourConfigurationInTheEnvironmentThatIsNoFileIsRefused)
{
    // The library reads the environment's configuration itself where the layer's is refused.
    const std::string pipe = folder.path("config.ocio");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The tree has a display correction layer, so that loading it brings the colour configuration
    // into play.
    const std::string tree =
        folder.write("ocio.kelml", R"({"Version": 1, "class": "root", "properties": {"version": 1},
            "sub-layers": [{"class": "zenta.displayCorrection",
                            "properties": {"version": 1, "profile": 2}}]})");

    // The assignment follows `env` and precedes the one that run() adds, so both reach the host.
    const ProgramResult result = run({"--no-window", "--layers", tree}, {"env", "OCIO=" + pipe});
    EXPECT_TRUE(result.succeeded()) << result;
    EXPECT_THAT(result.errors, HasSubstr('"' + pipe + "\" is not a regular file")) << result;
}

TEST_F(Host, ANewcomersTourWorksWithRealPointerAndKeyEvents)
{
#ifdef KELM_SANITIZED
    GTEST_SKIP() << "The tour judges by the screen whether the window has answered.";
#endif
    // The option -a lets xvfb-run look for a free display number, so a display already in use does
    // no harm. Screen size and resolution are fixed, so that the tour finds the same layout on
    // each machine.
    const ProgramResult tour = runProgram({"xvfb-run", "-a", "-s", "-screen 0 1600x1000x24 -dpi 96",
                                           "python3", KELM_TOUR, KELM_HOST, folder.path()});
    EXPECT_TRUE(tour.succeeded()) << tour;
}

} // namespace
} // namespace kelm::test
