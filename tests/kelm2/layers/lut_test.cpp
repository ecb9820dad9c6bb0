/*
 * Checks how colour tables are read from .cube, .3dl and .look files, how they change pixels, and
 * how a layer uses them. The format tests write a small file into a temporary folder, load it into
 * a LutTable and send pixels through map. Where a second opinion is wanted,
 * expectReadAsOpenColorIODoes has OpenColorIO read the same file and compares the results. The
 * entries come from twisted, whose shape exposes swapped axes, and listNodes puts them in the
 * order a format wants. The last two tests go through a layer instead and look at its problem
 * text, its log and its correctors.
 */
#include "kelm2/layers/color/lut/lut_table.h"
#include "tests/kelm2/layers/layer_fixture.h"
#include "tests/support/corpus.h"
#include "tests/support/error_assertions.h"
#include "tests/support/german_locale.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

#include <OpenColorIO/OpenColorIO.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <span>
#include <sstream>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

namespace kelm::test {
namespace {

using TUtils::Color;
using TUtils::formatString;

/// Treats each axis differently, and is not linear along any.
Color twisted(int r, int g, int b)
{
    // For indices 0 to 3, red runs from 0 to 1050, green from 0 to 2070 and blue from 1440 to 3000
    // before the division. Node (3, 0, 3) gives 900, 270 and 1440. Multiplying by 4096 gives these
    // integers back exactly, which the integer formats rely on.
    return Color(r * r * 100 + g * 50, g * g * 200 + b * r * 30, 3000 - b * b * 150 - r * 70) /
           4096;
}

/// The nodes of a cube of four, each written by `line`, with the first index varying fastest.
template <typename Line>
std::string listNodes(Line line)
{
    std::string text;
    // For i = 27 the callback receives 3, 2 and 1. What these mean is up to its parameter names: a
    // callback that takes (r, g, b) lists red fastest, as .cube wants it, and one that takes (b,
    // g, r) lists blue fastest, as .3dl wants it.
    for (int i = 0; i < 64; ++i)
        text += line(i % 4, i / 4 % 4, i / 16).ptr();
    return text;
}

std::string twistedCube()
{
    // Valid but awkward on purpose: digits in the title that must not pass for an entry, an
    // indented keyword in mixed case, CR LF line ends, a plus sign and an exponent. Tests that
    // need a good file use it too, so it has to stay loadable.
    return "TITLE \"1 2 3\"\r\n  Lut_3D_Size 4\r\n" + listNodes([](int r, int g, int b) {
               const Color c = twisted(r, g, b);
               return formatString("%.8f %+.8f %e\r\n", c.r, c.g, c.b);
           });
}

Color map(const LutTable& table, Color pixel, bool toLog = false, bool toSrgb = false)
{
    // The table writes in place, and pixel is a copy, so a caller can pass the same probe again.
    // With toLog or toSrgb the lookup happens in that encoding and the result is decoded again.
    table.apply(&pixel, 1, toLog, toSrgb);
    return pixel;
}

/// What the colour library reads and this reader refuses on purpose, judged from what the file
/// holds: the words that the refusal must give, or nothing for any other file.
std::string refusedOnPurpose(const std::string& path)
{
    std::istringstream lines(readFile(path));
    bool oneD = false;
    bool threeD = false;
    for (std::string line; std::getline(lines, line);) {
        std::string keyword;
        // Extraction skips leading blanks and leaves the keyword empty on a blank line, so
        // indented keywords count and blank lines match neither name.
        std::istringstream(line) >> keyword;
        std::ranges::transform(keyword, keyword.begin(), [](char c) { return std::toupper(c); });
        oneD |= keyword == "LUT_1D_SIZE";
        threeD |= keyword == "LUT_3D_SIZE";
    }

    // Tables of both kinds at once, as some grading tools write them.
    if (oneD && threeD)
        return "both a 1D and a 3D table";
    return {};
}

/// Compares the table with the colour library's own reading of the file: both read it and agree
/// within `tolerance` on a grid of inputs, or both refuse it, ours with a reason. A file that the
/// library reads and this reader refuses on purpose must be refused with that reason.
void expectReadAsOpenColorIODoes(const std::string& path, float tolerance = 1e-3f)
{
    std::vector<Color> probes;
    // Five steps of 0.25 per axis, shifted off the round values. Red covers 0.01 to 1.01, green
    // -0.02 to 0.98 and blue 0.03 to 1.03, so the probes fall between nodes as well as a little
    // outside 0 to 1 at both ends.
    for (int i = 0; i < 125; ++i)
        probes.push_back(Color(i % 5, i / 5 % 5, i / 25) * 0.25f + Color(0.01f, -0.02f, 0.03f));

    std::vector<Color> expected = probes;
    std::string refusal;
    try {
        const auto config = OCIO_NAMESPACE::Config::CreateRaw();
        const auto transform = OCIO_NAMESPACE::FileTransform::Create();
        transform->setSrc(path.c_str());
        // Both sides must interpolate alike, because another method would differ between the nodes
        // of a table that is not linear.
        transform->setInterpolation(OCIO_NAMESPACE::INTERP_LINEAR);
        // The probes are handed over as an image 125 pixels wide and one high, and are overwritten
        // with the result. This needs Color to be three floats with nothing between them.
        OCIO_NAMESPACE::PackedImageDesc pixels(expected.data(), std::ssize(expected), 1, 3);
        config->getProcessor(transform)->getDefaultCPUProcessor()->apply(pixels);
    } catch (const std::exception& exception) {
        refusal = exception.what();
    }

    LutTable table;
    const ErrorChain error = table.load(path);
    const std::string onPurpose = refusedOnPurpose(path);
    // One refusal is enough to get here, and then three things must hold: this reader refused and
    // gave a message, the refusal is backed by the library or by refusedOnPurpose, and the message
    // holds the words for a refusal on purpose. A file that only one side refuses without such a
    // backing fails.
    if (error || !refusal.empty() || !onPurpose.empty()) {
        EXPECT_TRUE(error && *error.message()) << path << " is read, and refused by: " << refusal;
        EXPECT_TRUE(!onPurpose.empty() || !refusal.empty())
            << path << " is refused: " << errorText(error);
        EXPECT_THAT(errorText(error), testing::HasSubstr(onPurpose)) << path;
        return;
    }

    for (std::size_t i = 0; i < probes.size(); ++i)
        EXPECT_TRUE(isNear(map(table, probes[i]), expected[i], tolerance))
            << path << " at " << probes[i].r << ", " << probes[i].g << ", " << probes[i].b;
    // Inputs far outside the table must still give numbers. Summing the channels lets one check
    // find a NaN in any of them.
    EXPECT_FALSE(std::isnan(map(table, {0.2f, 1e9f, -1}).sum())) << path;
}

TEST(LutTable, AllThreeFormatsAgreeWithOpenColorIO)
{
    const TempFolder folder;
    // Four input steps, 341 apart, put the nodes at even thirds of 1023, so the three files
    // describe the same cube.
    const std::string integers = "0 341 682 1023\n" + listNodes([](int b, int g, int r) {
                                     const Color c = twisted(r, g, b) * 4096;
                                     return formatString("%.0f %.0f %.0f\n", c.r, c.g, c.b);
                                 });
    const std::string hex = listNodes([](int r, int g, int b) {
        const auto word = [&](int c) {
            // The .look data holds the bytes of each float from the lowest up, so the bits are
            // swapped before they are printed as one hexadecimal word. 1.0f, which is 3F800000, is
            // written as 0000803F.
            return __builtin_bswap32(std::bit_cast<std::uint32_t>(twisted(r, g, b)[c]));
        };
        // Upper and lower case digits are mixed so that both have to be understood.
        return formatString("%08X%08x%08X\n", word(0), word(1), word(2));
    });
    const std::string look =
        "<look><LUT><size>\"4\"</size><data>\"" + hex + "\"</data></LUT></look>";

    for (const std::string& path :
         {folder.write("a.CUBE", twistedCube()), folder.write("a.3dl", integers),
          folder.write("a.look", look)}) {
        expectReadAsOpenColorIODoes(path, 1e-5f);

        LutTable table;
        ASSERT_TRUE(succeeded(table.load(path))) << path;
        // NaN takes the first entry, and inputs outside the range are clamped to its ends.
        EXPECT_TRUE(isNear(map(table, {NAN, -5, 7}), map(table, {0, 0, 1}))) << path;
    }
}

TEST(LutTable, CurvesHonourTheirDomainAndBothEncodingsInAnyLocale)
{
    // German writes a decimal comma. A parser that followed the locale would read the 2.5 below as
    // 2, and red would come out as 0.5 instead of 0.4.
    const GermanLocale german;
    const TempFolder folder;
    LutTable table;
    ASSERT_TRUE(succeeded(table.load(
        folder.write("a.cube", "LUT_1D_SIZE 2\nDOMAIN_MAX 2.5 2 1\n0 0 .0\n1 1 1e1\n"))));

    // Looked up at sRGB(0.5) = 0.735357 and log(1) = 0.669599, and decoded again.
    EXPECT_TRUE(isNear(map(table, Color(1)), {0.4f, 0.5f, 10}));
    // Green has a domain of 0 to 2, so 0.735357 is looked up at 0.367679. The green curve is a
    // straight line from 0 to 1 and returns that value, which decodes to 0.1113316.
    EXPECT_NEAR(map(table, Color(0.5f), false, true).g, 0.1113316f, 1e-6f);
    EXPECT_NEAR(map(table, Color(1), true).g, 0.0620382f, 1e-6f);
}

TEST(LutTable, CubeInputRangesAreTheDomainAsOpenColorIOReadsThem)
{
    const TempFolder folder;
    const std::string curve = "LUT_1D_SIZE 3\nLUT_1D_INPUT_RANGE 0 4\n0 0 0\n0.2 0.5 0.7\n1 1 1\n";
    const std::string cube =
        "LUT_3D_SIZE 4\nLUT_3D_INPUT_RANGE -0.5 4\n" + listNodes([](int r, int g, int b) {
            const Color c = twisted(r, g, b);
            return formatString("%.8f %.8f %.8f\n", c.r, c.g, c.b);
        });
    for (const std::string& path :
         {folder.write("curve.cube", curve), folder.write("cube.cube", cube)})
        expectReadAsOpenColorIODoes(path, 1e-5f);

    LutTable table;
    ASSERT_TRUE(succeeded(table.load(folder.path("curve.cube"))));
    // Three entries over a range of 0 to 4 sit at 0, 2 and 4. An input of 3 is halfway between the
    // last two, so red is the mean of 0.2 and 1.
    EXPECT_TRUE(isNear(map(table, Color(3)), {0.6f, 0.75f, 0.85f}));
}

TEST(LutTable, CubeTextIsReadWholeAndExactly)
{
    // Each text describes the same curve, from black to (0.5, 0.25, 1). Floats hold these values
    // exactly and the inputs 0 and 1 fall on entries, so the comparisons below can ask for
    // equality.
    const std::pair<const char*, std::string> cases[] = {
        {"a byte-order mark", "\xEF\xBB\xBFLUT_1D_SIZE 2\n0 0 0\n0.5 0.25 1\n"},
        {"a number of 600 characters",
         "LUT_1D_SIZE 2\n0 0 0\n0.5" + std::string(597, '0') + " 0.25 1\n"},
        {"an exponent too large for a zero", "LUT_1D_SIZE 2\n0e99 0 -0E999\n0.5 +.25 1e0\n"},
        {"comments, blank lines and no last line end",
         "# made by hand\n\n  LUT_1D_SIZE 2\r\n  # indented\r\n0 0 0\r\n\t\r\n5e-1 0.25 1"},
    };
    const TempFolder folder;
    for (const auto& [what, text] : cases) {
        LutTable table;
        const ErrorChain error = table.load(folder.write("a.cube", text));
        ASSERT_TRUE(succeeded(error)) << what << ": " << errorText(error);
        EXPECT_EQ(map(table, Color(0)), Color(0)) << what;
        EXPECT_EQ(map(table, Color(1)), Color(0.5f, 0.25f, 1)) << what;
    }
}

TEST(LutTable, ACubeLineThatFitsNoRuleIsRefusedByItsNumber)
{
    const std::string longLine = "LUT_1D_SIZE 2\n" + std::string(70000, ' ') + "0 0 0\n1 1 1\n";
    // The reason includes the line number, so blank or skipped lines must be counted too. The
    // value 3e36 would fit a float and is still refused, since the limit is 1e+30. The text with
    // the NUL is built with its length of 21, because a plain literal would end at the NUL.
    const std::tuple<const char*, std::string, const char*> cases[] = {
        {"unknown keyword", "LUT_3D_SIZE 2\nLUT_2D_SIZE 2\n", "Line 2 is neither a keyword"},
        {"two numbers", "LUT_1D_SIZE 2\n0 0 0\n1 1\n", "Line 3 holds 2 numbers"},
        {"four numbers", "LUT_1D_SIZE 2\n0 0 0 1\n", "Line 2 holds more than the three"},
        {"not a number", "LUT_1D_SIZE 2\n0 0 0\nnan 1 1\n",
         "Line 3 holds \"nan\", which is not a finite"},
        {"infinite", "LUT_1D_SIZE 2\n0 0 0\n1 -inf 1\n",
         "Line 3 holds \"-inf\", which is not a finite"},
        {"beyond a float", "LUT_1D_SIZE 2\n1e39 0 0\n1 1 1\n",
         "Line 2 holds \"1e39\", beyond 1e+30"},
        {"too large to interpolate", "LUT_1D_SIZE 2\n0 0 0\n1 1 3e36\n", "beyond 1e+30"},
        {"range of one number", "LUT_3D_INPUT_RANGE 0\n", "Line 1 gives no input range"},
        {"domain of two numbers", "DOMAIN_MIN 0 0\n", "Line 1 gives no domain limit"},
        {"domain without numbers", "LUT_1D_SIZE 2\nDOMAIN_MAX\n", "Line 2 gives no domain limit"},
        {"domain of four numbers", "DOMAIN_MAX 1 1 1 1\n", "Line 1 gives no domain limit"},
        {"infinite domain", "DOMAIN_MAX 1 inf 1\n", "Line 1 gives no domain limit"},
        {"longer than a line can be", longLine, "Line 2 is longer than 65536 characters"},
        {"NUL", std::string("LUT_1D_SIZE 2\n0 0\0 0\n", 21), "Line 2 holds a NUL"},
    };
    const TempFolder folder;
    for (const auto& [fault, text, reason] : cases) {
        LutTable table;
        EXPECT_THAT(errorText(table.load(folder.write("bad.cube", text))),
                    testing::HasSubstr(reason))
            << fault;
        // A table whose load failed passes pixels through unchanged.
        EXPECT_EQ(map(table, Color(0.3f)), Color(0.3f)) << fault;
    }
}

TEST(LutTable, AnIdentityTableIsTheIdentityWithEitherEncoding)
{
    const TempFolder folder;
    LutTable table;
    ASSERT_TRUE(succeeded(table.load(
        folder.write("identity.cube",
                     "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n"))));
    for (const bool toLog : {false, true}) {
        for (const bool toSrgb : {false, true}) {
            // Both pixels stay within 0 to 1, where nothing is clamped, so encoding and decoding
            // must cancel out. 0.002 lies on the straight part of the sRGB curve, which ends near
            // 0.0031, and the other values lie on its power part.
            for (const Color pixel : {Color(0.002f, 0.18f, 0.9f), Color(0.5f, 0.03f, 0.7f)})
                EXPECT_TRUE(isNear(map(table, pixel, toLog, toSrgb), pixel, 1e-5f))
                    << toLog << toSrgb;
        }
    }
}

TEST(LutTable, AnUnevenShaperMovesTheNodes)
{
    const TempFolder folder;
    LutTable table;
    ASSERT_TRUE(succeeded(table.load(
        folder.write("a.3dl", "0 100 200 1023\n" + listNodes([](int b, int g, int r) {
                                  return formatString("%i %i %i\n", r * 1365, g * 1365, b * 1365);
                              })))));
    EXPECT_TRUE(isNear(map(table, {150.0f / 1023, 2, -1}, false), {0.5f, 1, 0}));
    // The log of -1 is NaN, which takes the first entry: 0 in log, decoded.
    EXPECT_TRUE(isNear(map(table, Color(-1), true), Color((1 - 2.0733216f) / 189.94086f), 1e-7f));
}

TEST(LutTable, ARefusedFileLeavesPixelsAlone)
{
    // A size of 4194304 is 2 to the 22nd, and its cube, 2 to the 66th, is 0 in 64 bits, so a plain
    // product would ask for no entries at all. The last text is a well-formed .cube under an
    // ending that is not known, which shows that the name selects the format.
    const std::pair<const char*, const char*> cases[] = {
        {"empty.cube", ""},
        {"one entry.cube", "LUT_3D_SIZE 1\n0 0 0\n"},
        {"short.cube", "LUT_1D_SIZE 3\n0 0 0\n0 0 0\n"},
        {"cube that wraps.cube", "LUT_3D_SIZE 4194304\n"},
        {"no domain.cube", "LUT_1D_SIZE 2\nDOMAIN_MAX 0 0 0\n0 0 0\n0 0 0\n"},
        {"huge shaper.3dl", "0 1 99999999999\n"},
        {"no data.look", "<look><LUT><size>\"2\"</size></LUT></look>"},
        {"no xml.look", "<look"},
        {"unknown.lut", "LUT_1D_SIZE 2\n0 0 0\n0 0 0\n"},
    };
    const TempFolder folder;
    for (const auto& [name, text] : cases) {
        LutTable table;
        // A good table goes in first, so the test also shows that a failed load drops the earlier
        // one. The exact comparison below, with both encodings on, leaves no room for the rounding
        // of an encode and decode.
        ASSERT_TRUE(succeeded(table.load(folder.write("good.cube", twistedCube()))));
        const ErrorChain error = table.load(folder.write(name, text));
        EXPECT_TRUE(error && *error.message()) << name;
        EXPECT_EQ(map(table, Color(0.3f), true, true), Color(0.3f)) << name;
    }
}

TEST(LutTable, ThreeDlOutputsHaveTheDepthThatTheirLargestValueSuggests)
{
    const TempFolder folder;
    // Several of these are neighbours around a power of two: 511 fits nine bits and 512 needs ten.
    // The depth has to be guessed from the entries, so OpenColorIO's guess is the measure.
    for (const int largest : {300, 511, 512, 1023, 2047, 2048, 4095, 8191, 8192, 42060, 65535}) {
        const std::string path =
            folder.write(formatString("%i.3dl", largest).ptr(),
                         "0 341 682 1023\n" + listNodes([largest](int b, int g, int r) {
                             // The largest entry of twisted is 3000 / 4096, in blue at the node
                             // where all indices are 0, so this factor turns it into exactly the
                             // wanted value.
                             const Color c =
                                 twisted(r, g, b) * (4096.0f * static_cast<float>(largest) / 3000);
                             return formatString("%.0f %.0f %.0f\n", c.r, c.g, c.b);
                         }));
        expectReadAsOpenColorIODoes(path, 1e-5f);
    }
}

TEST(LutTable, SurvivesTheCorpus)
{
    SKIP_WITHOUT_CORPUS();

    // Damaged files go through the same check, as it accepts a refusal that both readers share.
    // Nothing here depends on what a single file holds.
    for (const char* kind : {"lut", "damaged/lut"}) {
        for (const std::string& path : corpusFiles(kind))
            expectReadAsOpenColorIODoes(path);
    }
}

TEST(LutTable, TablesTheReaderCannotFollowAreRefusedWithTheReason)
{
    std::string cubes = "LUT_1D_SIZE 2\n0 0 0\n1 1 1\nLUT_3D_SIZE 2\n";
    for (int i = 0; i < 8; ++i)
        cubes += formatString("%i %i %i\n", i % 2, i / 2 % 2, i / 4).ptr();
    const std::tuple<const char*, std::string, const char*> cases[] = {
        {"shaper.cube", cubes, "both a 1D and a 3D table"},
        {"steps down.3dl", "0 600 500 1023\n", "input steps go down"},
        {"short.3dl", "0 512 1023\n0 0 0\n", "holds 1 entries, and a 3D table of size 3 needs 27"},
        {"two steps.3dl", "0 1023\n0 0 0\n0 0 1023\n0 1023 0\n0 1023 1023\n1023 0 0\n",
         "line of input steps holds 2, and a table needs at least 3"},
        {"missing.cube", "", "cannot be opened: No such file"},
        {"pipe.cube", "", "cannot be opened: Not a regular file"},
        {"zeros.cube", "", "cannot be opened: Not a regular file"},
    };
    const TempFolder folder;
    // Opening a pipe that has no writer blocks, and /dev/zero never ends, so a reader that did not
    // look at the kind of file first would hang on these two.
    ASSERT_EQ(::mkfifo(folder.path("pipe.cube").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", folder.path("zeros.cube").c_str()), 0);
    for (const auto& [name, text, reason] : cases) {
        // An empty text means that nothing is written: the path is then missing, or is the pipe or
        // link made above.
        const std::string path = text.empty() ? folder.path(name) : folder.write(name, text);
        LutTable table;
        EXPECT_THAT(errorText(table.load(path)), testing::HasSubstr(reason)) << name;
        EXPECT_EQ(map(table, Color(0.3f)), Color(0.3f)) << name;
    }

    // The judge of the corpus knows it by what it holds, whatever its name.
    expectReadAsOpenColorIODoes(folder.path("shaper.cube"));
}

// Without input steps, the size has to follow from elsewhere and the nodes are spread evenly. The
// 64 entries form a cube of four with nodes at 0, 1/3, 2/3 and 1.
TEST(LutTable, AThreeDlWithoutALineOfInputStepsStepsEvenly)
{
    // As a mesh header precedes it, with more after the table.
    const std::string mesh = "3DMESH\nMesh 2 12\n\n# no input steps\n" +
                             listNodes([](int b, int g, int r) {
                                 const Color c = twisted(r, g, b) * 4096;
                                 return formatString("%.0f %.0f %.0f\n", c.r, c.g, c.b);
                             }) +
                             "\nLUT8\ngamma 1.0\n";
    const TempFolder folder;
    expectReadAsOpenColorIODoes(folder.write("mesh.3dl", mesh), 1e-5f);
}

TEST_F(LayerTest, ALutLayerSaysWhichFileItCannotUseAndWhy)
{
    const TempFolder folder;
    Layer& layer = add(display(), "lut", layer_class::kLut);
    // With no display profile, correct shows what the layer itself does.
    manager.setDisplayProfile(DisplayProfile::None);
    const auto& problem = *layer.findProperty<PropertyString>("lut_problem");
    // Returns what setting the file wrote to stderr. The file is read during setValue, so the log
    // and the problem text are complete when this returns.
    const auto choose = [&](const std::string& path) {
        testing::internal::CaptureStderr();
        layer.findProperty<PropertyString>("lut_file")->setValue(path);
        return testing::internal::GetCapturedStderr();
    };

    const std::string path = folder.write("short.cube", "LUT_3D_SIZE 2\n0 0 0\n");
    const std::string logged = choose(path);
    const std::string shown = problem.getValue().toStdString();
    EXPECT_FALSE(problem.hasFlag(PROPERTY_HIDDEN));
    EXPECT_NE(shown.find(path), std::string::npos) << shown;
    EXPECT_NE(shown.find("1 entries"), std::string::npos) << shown;
    EXPECT_NE(logged.find(shown), std::string::npos) << logged;
    EXPECT_EQ(correct(Color(0.3f)), Color(0.3f));

    choose(folder.write("good.cube", twistedCube()));
    EXPECT_TRUE(problem.hasFlag(PROPERTY_HIDDEN));
    EXPECT_NE(correct(Color(0.3f)), Color(0.3f));
    // An empty path means no table, which is not a problem and logs nothing.
    EXPECT_EQ(choose(""), "");
    EXPECT_TRUE(problem.hasFlag(PROPERTY_HIDDEN));
}

TEST_F(LayerTest, ALutReachesFilesOnlyWhenAskedAndAPassKeepsItsTable)
{
    const TempFolder folder;
    Layer& layer = add(display(), "lut", layer_class::kLut);
    const auto setTable = [&](const char* name, const char* rows) {
        const std::string path = folder.write(name, std::string("LUT_1D_SIZE 2\n") + rows);
        layer.findProperty<PropertyString>("lut_file")->setValue(path);
    };
    manager.setDisplayProfile(DisplayProfile::None);
    // The tables below are constant, so with the encoding off a result of exactly 2 or 3 tells
    // which table was used.
    layer.findProperty<PropertyBool>("linear2srgb")->setValue(false);
    setTable("a.cube", "2 2 2\n2 2 2\n");
    EXPECT_EQ(correct(Color(1), ColCor::kApplyWithoutDisplay), Color(2));
    EXPECT_EQ(correct(Color(1), ColCor::kApplyForOutput), Color(1));
    // Before this switch, output to a file leaves the pixel at 1 although a table is loaded.
    layer.findProperty<PropertyBool>("save_in_file")->setValue(true);
    EXPECT_EQ(correct(Color(1), ColCor::kApplyForOutput), Color(2));

    // The pass starts before the second table is set. Its corrector must go on giving 2, while a
    // corrector made afterwards gives 3.
    const auto corrector = layer.makeCorrector(image);
    corrector->begin(ColCor::kApplyForDisplay, 0);
    setTable("b.cube", "3 3 3\n3 3 3\n");
    Color pixel(1);
    corrector->apply(&pixel, nullptr, 1, 0, 0, ColCor::kApplyForDisplay);
    EXPECT_EQ(pixel, Color(2));
    EXPECT_EQ(correct(Color(1)), Color(3));
}

} // namespace
} // namespace kelm::test
