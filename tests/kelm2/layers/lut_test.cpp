#include "kelm2/layers/color/lut/lut_table.h"
#include "tests/kelm2/layers/layer_fixture.h"
#include "tests/support/corpus.h"
#include "tests/support/german_locale.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

#include <bit>
#include <cmath>
#include <cstdio>

namespace kelm::test {
namespace {

using TUtils::Color;
using TUtils::formatString;

/// Treats each axis differently, and is not linear along any.
Color twisted(int r, int g, int b)
{
    return Color(r * r * 100 + g * 50, g * g * 200 + b * r * 30, 3000 - b * b * 150 - r * 70) /
           4096;
}

/// The nodes of a cube of four, each written by `line`, with the first index varying fastest.
template <typename Line>
std::string listNodes(Line line)
{
    std::string text;
    for (int i = 0; i < 64; ++i)
        text += line(i % 4, i / 4 % 4, i / 16).ptr();
    return text;
}

std::string twistedCube()
{
    return "TITLE \"1 2 3\"\r\n  Lut_3D_Size 4\r\n" + listNodes([](int r, int g, int b) {
               const Color c = twisted(r, g, b);
               return formatString("%.8f %+.8f %e\r\n", c.r, c.g, c.b);
           });
}

Color map(const LutTable& table, Color pixel, bool toLog = false, bool toSrgb = false)
{
    table.apply(&pixel, 1, toLog, toSrgb);
    return pixel;
}

TEST(LutTable, AllThreeFormatsAgreeWithOpenColorIO)
{
    const TempFolder folder;
    const std::string integers = "0 341 682 1023\n" + listNodes([](int b, int g, int r) {
                                     const Color c = twisted(r, g, b) * 4096;
                                     return formatString("%.0f %.0f %.0f\n", c.r, c.g, c.b);
                                 });
    const std::string hex = listNodes([](int r, int g, int b) {
        const auto word = [&](int c) {
            return __builtin_bswap32(std::bit_cast<std::uint32_t>(twisted(r, g, b)[c]));
        };
        return formatString("%08X%08x%08X\n", word(0), word(1), word(2));
    });
    const std::string look =
        "<look><LUT><size>\"4\"</size><data>\"" + hex + "\"</data></LUT></look>";

    const std::string judged = folder.write("judged.look", look);
    const std::string config = folder.write("config.ocio", R"(ocio_profile_version: 1
search_path: .
roles: {default: raw}
colorspaces:
  - !<ColorSpace> {name: raw}
  - !<ColorSpace> {name: look, from_reference: !<FileTransform> {src: judged.look, interpolation: linear}}
)");
    const auto judge =
        runProgram({"oiiotool", "--colorconfig", config, "--pattern", "constant:color=0.1,0.45,0.9",
                    "1x1", "3", "--colorconvert", "raw", "look", "--echo", "{TOP.MAXCOLOR}"});
    Color expected{};
    ASSERT_EQ(std::sscanf(judge.output.c_str(), "%f,%f,%f", &expected.r, &expected.g, &expected.b),
              3)
        << judge;

    for (const std::string& path :
         {folder.write("a.CUBE", twistedCube()), folder.write("a.3dl", integers), judged}) {
        LutTable table;
        ASSERT_TRUE(table.load(path)) << path;
        EXPECT_TRUE(isNear(map(table, {0.1f, 0.45f, 0.9f}), expected, 1e-5f)) << path;
        EXPECT_TRUE(isNear(map(table, {NAN, -5, 7}), twisted(0, 0, 3))) << path;
    }
}

TEST(LutTable, CurvesHonourTheirDomainAndBothEncodingsInAnyLocale)
{
    const GermanLocale german;
    const TempFolder folder;
    LutTable table;
    ASSERT_TRUE(table.load(
        folder.write("a.cube", "LUT_1D_SIZE 2\nDOMAIN_MAX 2.5 2\n0 0 .0\n1 2\n1 1 1e1\n")));

    EXPECT_TRUE(isNear(map(table, Color(1)), {0.4f, 0.5f, 10}));
    EXPECT_NEAR(map(table, Color(0.5f), false, true).g, 0.735357f / 2, 1e-6f);
    EXPECT_NEAR(map(table, Color(1), true).g, 0.669599f / 2, 1e-5f);
}

TEST(LutTable, AnUnevenShaperMovesTheNodes)
{
    const TempFolder folder;
    LutTable table;
    ASSERT_TRUE(table.load(
        folder.write("a.3dl", "0 100 200 1023\n" + listNodes([](int b, int g, int r) {
                                  return formatString("%i %i %i\n", r * 1024, g * 1024, b * 1024);
                              }))));
    EXPECT_TRUE(isNear(map(table, {150.0f / 1023, 2, -1}, false), {0.375f, 0.75f, 0}));
    EXPECT_EQ(map(table, Color(-1), true), Color(0)); // The log of this is NaN.
}

TEST(LutTable, ARefusedFileLeavesPixelsAlone)
{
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
        ASSERT_TRUE(table.load(folder.write("good.cube", twistedCube())));
        EXPECT_FALSE(table.load(folder.write(name, text))) << name;
        EXPECT_EQ(map(table, Color(0.3f), true, true), Color(0.3f)) << name;
    }
}

TEST(LutTable, SurvivesTheCorpus)
{
    SKIP_WITHOUT_CORPUS();
    for (const char* kind : {"lut", "damaged/lut"}) {
        for (const std::string& path : corpusFiles(kind)) {
            LutTable table;
            table.load(path);
            EXPECT_FALSE(std::isnan(map(table, {0.2f, 1e9f, -1}).sum())) << path;
        }
    }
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
    setTable("a.cube", "2 2 2\n2 2 2\n");
    EXPECT_EQ(correct(Color(1), ColCor::kApplyWithoutDisplay), Color(2));
    EXPECT_EQ(correct(Color(1), ColCor::kApplyForOutput), Color(1));
    layer.findProperty<PropertyBool>("save_in_file")->setValue(true);
    EXPECT_EQ(correct(Color(1), ColCor::kApplyForOutput), Color(2));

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
