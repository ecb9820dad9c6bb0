/*
 * Builds small images in memory, writes them through ExrFile as scan-line, tiled or multi-part
 * files, and checks what was stored. A test sets the fixture's `region` first, then either calls
 * save() or drives an ExrFile itself: settings, begin(), and then finish() or WTRegion() with
 * Close(). The results come back as header text, as a list of parts and channels, as pixel values
 * that holds() compares with the source image, or through ParsedExr, which reads the file at
 * `path` into channels again. One test needs no file and gives floats straight to convertToHalf().
 */
#include "foundation/progress_callback.h"
#include "imagefiles/exr/writing/exr_pixel_block.h"
#include "tests/imagefiles/exr/exr_fixture.h"
#include "tests/support/recording_col_cor.h"

#include <bit>

namespace kelm::test {
namespace {

using testing::DoubleNear;
using testing::Each;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using TUtils::Color;
using TUtils::DataType;
using TUtils::RegionRect;
using TUtils::TNRegionData;
using Kind = ExrFile::Kind;

/// oiiotool prints nine decimals.
constexpr double kPrinted = 1e-9;

/// Whether `judged` is what `rect` of a channel holds.
testing::AssertionResult holds(const std::vector<double>& judged, const TNRegionData& image,
                               int channel, const RegionRect& rect)
{
    const DataType type = image.getChannel(channel)->type;
    // Counts floats, not pixels: a Color is three floats, so a rect 37 wide has 111 values a row
    // and, with 21 rows, needs 2331 judged values.
    const int rowValues = rect.width * getDataTypeSize(type) / int{sizeof(float)};
    // The count is settled before the walk, because `next` is advanced without a check against the
    // end of `judged`.
    if (std::ssize(judged) != rowValues * rect.height)
        return testing::AssertionFailure() << judged.size() << " values";

    auto next = judged.begin();
    for (int y = rect.y0; y < rect.y1; ++y) {
        // The pointer is fetched anew for each row, since the rows of a rect narrower than the
        // image do not follow one another in memory.
        const float* row = &pixelAt<float>(image, channel, rect.x0, y);
        for (int i = 0; i < rowValues; ++i, ++next) {
            // Int pixels are read through a float pointer as well, so their bits are turned back
            // into an int here. A double holds either type exactly, which leaves the tolerance to
            // cover the printing alone.
            const double expected =
                type == DataType::Int ? std::bit_cast<int>(row[i]) : double{row[i]};
            if (std::abs(*next - expected) > kPrinted)
                return testing::AssertionFailure() << *next << " in row " << y << " at " << i;
        }
    }
    return testing::AssertionSuccess();
}

// Keeps the reported row counts in the order they arrive. isAborted() answers 0 throughout, so a
// write that asks it is never told to stop.
struct RecordingProgress : TUtils::ProgressCallback {
    void setProgress(int value) override { steps.push_back(value); }
    int isAborted() override { return 0; }
    void setAbort(int) override {}

    std::vector<int> steps;
};

using ExrWriting = ExrTest;

TEST_F(ExrWriting, NamesChannelsAndParts)
{
    // The names decide the parts: "light.key" goes to part "light" as "key", and "coverage", which
    // has no dot, ends up in "other". "distance" becomes Z through its alias 117, not its name.
    // "unsaved" and "listed", with the flags 0x200 and 0x20002, must be in neither layout below.
    const auto image = makeImage({0, 0, 4, 3}, {rgbChannel(),
                                                alphaChannel(),
                                                {"distance", DataType::Float, 117},
                                                {"diffuse"},
                                                {"light.key"},
                                                {"mask.a", DataType::Float},
                                                {"coverage", DataType::Float},
                                                {"unsaved", DataType::Color, 1, 0x200},
                                                {"listed", DataType::Color, 2, 0x20002}});
    save(Kind::MultiPart, *image);
    EXPECT_THAT(layout(), ElementsAre("rgba: A B G R", "depth: Z", "diffuse: B G R",
                                      "light: key.B key.G key.R", "mask: a", "other: coverage"));

    // A file with a single, unnamed part has nowhere else to keep the prefix, so the channels have
    // their full names here. The order is that of the characters' codes, which puts "Z" before
    // "coverage".
    for (const Kind kind : {Kind::ScanLine, Kind::Tiled}) {
        save(kind, *image);
        EXPECT_THAT(layout(), ElementsAre(": A B G R Z coverage diffuse.B diffuse.G diffuse.R "
                                          "light.key.B light.key.G light.key.R mask.a"));
    }

    // Two channels with alias 117 cannot both be Z, so neither is and both keep their own names.
    const auto depths =
        makeImage({0, 0, 4, 3}, {{"near", DataType::Float, 117}, {"far", DataType::Float, 117}});
    for (const Kind kind : kExrKinds) {
        save(kind, *depths);
        EXPECT_THAT(layout(), ElementsAre(testing::EndsWith(": far near")));
    }
}

TEST_F(ExrWriting, StoresEveryTypeInARegion)
{
    const auto image = makeImage({0, 0, 50, 40}, channelsOfEveryType());
    paintPattern(*image);
    // Position, then size: 37 columns from x = 7 end at 43 and 21 rows from y = 5 end at 25, the
    // corner that both expected windows share.
    region = {RIRenderRegion::kRegion, 7, 5, 37, 21};

    // Entry i here goes with entry i of both selections below, so the three lists must be changed
    // together. Channel 1 is not judged.
    const int channels[] = {0, 2, 3, 4, 5, 6};
    const std::vector<Selection> inOnePart = {{"R,G,B"},
                                              {"mask"},
                                              {"motion.X,motion.Y"},
                                              {"ids", 0, "uint32"},
                                              {"normals.X,normals.Y,normals.Z"},
                                              {"overlay.R,overlay.G,overlay.B,overlay.A"}};
    // Within a part the prefix is gone, so "motion.X" is judged as "X" of part 2. "mask" and "ids"
    // share part 1.
    const std::vector<Selection> inParts = {{"R,G,B", 0},         {"mask", 1},  {"X,Y", 2},
                                            {"ids", 1, "uint32"}, {"X,Y,Z", 3}, {"R,G,B,A", 4}};

    for (const Kind kind : kExrKinds) {
        save(kind, *image);
        EXPECT_THAT(header(),
                    HasSubstr(kind == Kind::Tiled ? "dataWindow (type box2i): (0 0) - (43 25)"
                                                  : "dataWindow (type box2i): (7 5) - (43 25)"));
        EXPECT_THAT(header(), HasSubstr("ids, 32-bit unsigned integer"));

        auto judged = judgeEach(kind == Kind::MultiPart ? inParts : inOnePart);
        for (std::size_t i = 0; i < std::size(channels); ++i) {
            // A tiled file's window begins at the corner of the image, on the grid of the tiles.
            if (kind == Kind::Tiled) {
                // One more than the commas: "R,G,B" gives 3 values a pixel.
                const auto components = std::ranges::count(inOnePart[i].names, ',') + 1;
                std::vector<double> inRegion;
                for (int y = 5; y < 26; ++y) {
                    // The window is 44 pixels wide, from 0 to 43. For y = 5 and three components
                    // the wanted values start at (5 * 44 + 7) * 3 = 681 and run for 37 * 3 = 111.
                    const auto row = judged.at(i).begin() + (y * 44 + 7) * components;
                    inRegion.insert(inRegion.end(), row, row + 37 * components);
                }
                judged[i] = inRegion;
            }
            EXPECT_TRUE(holds(judged.at(i), *image, channels[i], {7, 5, 44, 26}))
                << inOnePart[i].names << " of kind " << static_cast<int>(kind);
        }
    }
}

// Halves between 1/16 and 1/8 lie 1/16384 apart, so 0.1 becomes 1638/16384. Between 1/2 and 1 the
// step is 1/2048, which makes 0.7 into 1434/2048, and above 2048 it is 2, so that 2049.5 becomes
// 2050. "rgba.P" must come back as the float 0.1f even though 16 bits are asked for.
TEST_F(ExrWriting, RoundsToHalfUnlessAChannelNeedsFloats)
{
    const auto image = makeImage(
        {0, 0, 1, 1}, {rgbChannel(), alphaChannel(), {"rgba.P", DataType::Float, 5, 0x40}});
    fillChannel(*image, 0, Color(0.1f, 0.7f, 2049.5f));
    // Alpha is stored as a single number, here 0.6, even though the channel holds a colour of
    // three different components.
    fillChannel(*image, 1, Color(0.3f, 0.6f, 0.9f));
    fillChannel(*image, 2, 0.1f);

    for (const Kind kind : kExrKinds) {
        save(kind, *image, 16);
        std::vector<double> values;
        if (kind == Kind::MultiPart) {
            // The part of the main channels takes no other: "rgba.P" has a part of its own.
            const auto parts = judgeEach({{.names = "R,G,B,A"}, {.names = "P", .part = 1}});
            values = parts[0];
            values.push_back(parts[1].at(0));
            EXPECT_THAT(layout(), ElementsAre("rgba: A B G R", "rgba_2: P"));
        } else {
            values = judgePixels("R,G,B,A,rgba.P");
        }
        EXPECT_THAT(values,
                    testing::Pointwise(DoubleNear(kPrinted), {1638 / 16384.0, 1434 / 2048.0, 2050.0,
                                                              1229 / 2048.0, double{0.1f}}));
    }

    // The same image at 32 bits keeps its floats. The bound for alpha is wider because the float
    // nearest to 0.6 is about 2.4e-8 off, more than kPrinted allows.
    save(Kind::ScanLine, *image, 32);
    EXPECT_THAT(judgePixels("R,A"), ElementsAre(DoubleNear(0.1f, kPrinted), DoubleNear(0.6, 1e-7)));
}

// 1 + 2^-11 lies between 0x3C00 and 0x3C01 and goes down to the even one, while 1 + 3 * 2^-11 goes
// up to 0x3C02. 2^-14 - 2^-25 carries from the subnormals into the first normal half, 0x0400.
// 65520 is the tie between 65504, the largest half, and 65536, and becomes infinity. The two NaN
// results have a full exponent and a non-zero mantissa, so they are NaNs as halves too.
TEST(ExrHalf, RoundsToTheNearestTiesToEvenAndKeepsSignsInfinitiesAndNaNs)
{
    // The ties lie half-way between two halves, one of them even; a value just past one is not one.
    const std::pair<float, std::uint16_t> cases[] = {
        {1.0f, 0x3C00},
        {1.0f + 0x1p-11f, 0x3C00},
        {1.0f + 0x1p-11f + 0x1p-23f, 0x3C01},
        {1.0f + 0x3p-11f, 0x3C02},
        {-(1.0f + 0x3p-11f), 0xBC02},
        {0x1p-25f, 0x0000},
        {0x3p-25f, 0x0002},
        {0x1p-14f - 0x1p-25f, 0x0400},
        {-0.0f, 0x8000},
        {65520.0f, 0x7C00},
        {65519.996f, 0x7BFF},
        {6e-8f, 0x0001},
        {std::bit_cast<float>(0xFFC00000u), 0xFFC0},
        {std::bit_cast<float>(0x7F800001u), 0x7F80},
    };

    // Once a value at a time, and once all together, as the wide kernel takes them.
    std::vector<float> together;
    for (const auto& [value, expected] : cases) {
        // convertToHalf() works in place, hence the copy. The half is in the low 16 bits of the
        // float it replaces, and the mask leaves the upper bits out of the comparison.
        float single = value;
        convertToHalf(Imf::HALF, {&single, 1});
        EXPECT_EQ(std::bit_cast<std::uint32_t>(single) & 0xFFFF, expected) << value;
        // Eight copies of each of the 14 cases make 112 values, so value i belongs to case i / 8;
        // value 17, for one, is from case 2.
        together.insert(together.end(), 8, value);
    }
    convertToHalf(Imf::HALF, together);
    for (std::size_t i = 0; i < together.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(together[i]) & 0xFFFF, cases[i / 8].second) << i;
}

TEST_F(ExrWriting, WritesWideImagesInStripsOfWholeBlocks)
{
    const auto image = makeImage({0, 0, 1930, 760}, {rgbChannel()});
    // The pixels are compared to within kPrinted although they are written with 16 bits, so the
    // pattern must consist of values that a half can hold.
    paintPattern(*image);
    region = {RIRenderRegion::kRegion, 3, 9, 1920, 750};

    ExrFile file;
    RecordingProgress progress;
    file.setCompression(ExrCompression::Zip);
    // The origin moves only the window in the file: 3 - 100 = -97 and 9 - 50 = -41 at the start,
    // 1822 and 708 at the end. The pixels are still looked up in the image at (3, 9).
    file.setRegionOrigin(-100, -50);
    begin(file, *image, 16);
    ASSERT_OK(file.WTRegion(image.get(), -1, 0, 0, &progress));
    ASSERT_OK(file.Close());

    // This zip compression packs 16 rows into a block. The first strip ends after 736 = 46 * 16
    // rows, on a block border, and the 14 rows left over form the second.
    EXPECT_THAT(progress.steps, ElementsAre(736, 750));
    EXPECT_THAT(header(), HasSubstr("dataWindow (type box2i): (-97 -41) - (1822 708)"));
    EXPECT_TRUE(holds(judgePixels("R,G,B"), *image, 0, {3, 9, 1923, 759}));
}

TEST_F(ExrWriting, WritesTheMainPartFirstAndCountsTheRowsOfAll)
{
    const auto image = makeImage({0, 0, 8, 120}, {{"effects", DataType::Color, 153}, rgbChannel()});
    // Only the effects channel is painted, so the red value tells the two parts apart in the
    // corrector: 1 for effects, 0 for the main channel.
    fillChannel(*image, 0, Color(1.0f, 1.0f, 1.0f));
    region = {RIRenderRegion::kRegion, 0, 10, 8, 100};

    // Notes the red of the first pixel of each call and leaves the pixels unchanged. One call a
    // row is expected, which makes 200 for the two parts.
    struct : RecordingColCor {
        int apply(Color* pixels, const Color*, int, int, int, int) override
        {
            reds.push_back(pixels->r);
            return 0;
        }
        std::vector<float> reds;
    } corrector;
    ColCor* const correctors[] = {&corrector};

    ExrFile file(Kind::MultiPart);
    RecordingProgress progress;
    ASSERT_OK(file.setColorCorrections(true, 1, correctors));
    begin(file, *image);
    ASSERT_OK(file.WTRegion(image.get(), -1, kRIColorCorrected, 0, &progress));

    // The total covers 100 rows for each of two parts, and the steps keep counting from one part
    // to the next. The main part is written first although its channel comes second in the image.
    EXPECT_EQ(progress.getProgressTotal(), 200);
    EXPECT_THAT(progress.steps, ElementsAre(100, 200));
    ASSERT_EQ(corrector.reds.size(), 200u);
    EXPECT_EQ(corrector.reds.front(), 0.0f);
    EXPECT_EQ(corrector.reds.back(), 1.0f);
}

TEST_F(ExrWriting, MapsCompressionCodes)
{
    // The index is the compression code. Codes 0, 4 and 11 share "zip, multi". The line break
    // after "b44" matters, as "b44a" would match without it.
    const char* const names[] = {"zip, multi", "none",       "run-length",  "zip, individual",
                                 "zip, multi", "piz",        "pxr24",       "b44\n",
                                 "b44a",       "dwa, small", "dwa, medium", "zip, multi"};
    const auto image = makeImage({0, 0, 4, 3});
    const std::string attribute = "compression (type compression): ";

    // Here the test sets no compression code, and the result differs from that of code 0.
    save(Kind::ScanLine, *image);
    EXPECT_THAT(header(), HasSubstr(attribute + "zip, individual"));

    for (int code = 0; code < std::ssize(names); ++code) {
        ExrFile file;
        file.setCompression(static_cast<ExrCompression>(code));
        begin(file, *image, 16);
        finish(file, Kind::ScanLine, *image);
        EXPECT_THAT(header(), HasSubstr(attribute + names[code])) << code;
    }
}

// DWA picks its lossy coding by the last part of a channel's name, and R, G and B are among the
// names it treats so. Channels flagged 0x1000 are therefore stored as "red", "green" and "blue",
// which it packs without loss.
TEST_F(ExrWriting, KeepsFlaggedChannelsLosslessUnderDwa)
{
    const auto image = makeImage({0, 0, 32, 32}, {{"RGB color", DataType::Color, 126, 0x1000},
                                                  {"exact", DataType::Color, 1, 0x1000},
                                                  {"lossy", DataType::Color, 2}});
    paintPattern(*image);

    for (const Kind kind : {Kind::ScanLine, Kind::Tiled}) {
        ExrFile file(kind);
        file.setCompression(ExrCompression::Dwab);
        begin(file, *image, 16);
        finish(file, kind, *image);

        const auto judged =
            judgeEach({{"exact.red,exact.green,exact.blue"}, {"lossy.R,lossy.G,lossy.B"}});
        EXPECT_TRUE(holds(judged.at(0), *image, 1, image->getRegion()));
        // The unflagged channel has to differ from its source. Otherwise the check above would
        // pass with a lossless compression too and prove nothing.
        EXPECT_FALSE(holds(judged.at(1), *image, 2, image->getRegion()));
        // The main channel carries the flag as well, but is renamed only in the scan-line file;
        // the tiled one keeps B, G and R.
        EXPECT_THAT(layout(), ElementsAre(testing::StartsWith(
                                  kind == Kind::Tiled ? ": B G R exact" : ": blue exact")));
    }

    // Without DWA there is no need to rename, so the flagged channels are R, G and B again.
    save(Kind::ScanLine, *image);
    EXPECT_THAT(layout(), ElementsAre(testing::StartsWith(": B G R exact.B exact.G exact.R")));
}

TEST_F(ExrWriting, ChoosesTheDataWindow)
{
    using enum ExrDataWindowMode;
    // The window is the region cut to the image and moved by (1000, 2000): x from -5 for 20
    // columns leaves 0 to 14, hence 1000 to 1014. The height 0x7FFFFFFF makes y + height overflow
    // an int unless the sum is avoided or widened. A region that misses the image, or an unknown
    // mode, gives the whole image.
    const struct {
        const char* what;
        ExrDataWindowMode mode;
        bool hasAlpha;
        RIRenderRegion region;
        const char* window;
    } cases[] = {
        {"no region", RenderRegion, true, {}, "(1000 2000) - (1319 2099)"},
        {"beyond the image",
         RenderRegion,
         true,
         {0, -5, 90, 20, 0x7FFFFFFF},
         "(1000 2090) - (1014 2099)"},
        {"outside the image", RenderRegion, true, {0, 400, 0, 9, 9}, "(1000 2000) - (1319 2099)"},
        {"alpha", AlphaBounds, true, {}, "(1100 2040) - (1300 2090)"},
        {"alpha in a region", AlphaBounds, true, {0, 0, 0, 200, 50}, "(1100 2040) - (1199 2049)"},
        {"alpha beside a region", AlphaBounds, true, {0, 1, 2, 3, 4}, "(1001 2002) - (1003 2005)"},
        {"no alpha", AlphaBounds, false, {0, 1, 2, 3, 4}, "(1001 2002) - (1003 2005)"},
        {"unknown mode", ExrDataWindowMode{7}, true, {0, 1, 2, 3, 4}, "(1000 2000) - (1319 2099)"},
    };
    for (const auto& [what, mode, hasAlpha, renderRegion, window] : cases) {
        const auto image = makeImage({0, 0, 320, 100});
        if (hasAlpha) {
            // Two pixels span the alpha bounds, x from 100 to 300 and y from 40 to 90. One is tiny
            // and one negative, so any value but zero has to count. In the 200 by 50 region
            // neither pixel is inside, yet the window is the box cut to the region, 100 to 199 by
            // 40 to 49.
            pixelAt(*image, 1, 300, 40) = Color(1e-6f, 1e-6f, 1e-6f);
            pixelAt(*image, 1, 100, 90) = Color(-1.0f, -1.0f, -1.0f);
        }
        region = renderRegion;

        ExrFile file;
        file.setDataWindowMode(mode);
        file.setRegionOrigin(1000, 2000);
        begin(file, *image);
        finish(file, Kind::ScanLine, *image);
        EXPECT_THAT(header(), HasSubstr(std::string("dataWindow (type box2i): ") + window)) << what;
    }
}

TEST_F(ExrWriting, CorrectsOnlyTheMainAndTheEffectsChannelOfScanLineFiles)
{
    const auto image = makeImage(
        {0, 0, 4, 3}, {rgbChannel(), alphaChannel(), {"fx", DataType::Color, 153}, {"diffuse"}});
    for (int channel = 0; channel < 4; ++channel)
        fillChannel(*image, channel, Color(0.25f, 0.25f, 0.25f));
    image->setSetupValue(2);
    region = {RIRenderRegion::kRegion, 3, 2, 1, 1};

    // The correction doubles 0.25 to 0.5. It takes a scan-line file, the enabled switch and flags
    // of 1 together; each of the other rows changes one of these and expects 0.25.
    const struct {
        Kind kind;
        bool enabled;
        int flags;
        double expected;
    } cases[] = {{Kind::ScanLine, true, 1, 0.5},
                 {Kind::ScanLine, true, 2, 0.25},
                 {Kind::ScanLine, false, 1, 0.25},
                 {Kind::Tiled, true, 1, 0.25}};
    for (const auto& [kind, enabled, flags, expected] : cases) {
        RecordingColCor corrector;
        // The list may contain null entries, which have to be passed over.
        ColCor* const correctors[] = {nullptr, &corrector};
        ExrFile file(kind);
        ASSERT_OK(file.setColorCorrections(enabled, 2, correctors));
        begin(file, *image, 16);
        finish(file, kind, *image, flags);

        // A tiled file's window begins on the grid of the tiles: the region is its last pixel.
        const auto judged = judgePixels("R,A,diffuse.B,fx.G");
        ASSERT_GE(judged.size(), 4u);
        // The tiled window holds 4 * 3 pixels of four values, 48 in all, and the last four are
        // those of pixel (3, 2). A scan-line file has just these four.
        EXPECT_THAT(std::vector(judged.end() - 4, judged.end()),
                    ElementsAre(expected, 0.25, 0.25, expected));
        EXPECT_EQ(corrector.ends.size(), expected == 0.5 ? 1u : 0u);
        // Each() also accepts an empty list, so this and the next check say something only where
        // the corrector ran; the count of `ends` above tells whether it did.
        EXPECT_THAT(corrector.begins, Each(RecordingColCor::Begin{1, false, 2}));
        EXPECT_THAT(corrector.runs, Each(RecordingColCor::Run{1, 3, 2, 1, 0.25f}));
    }
    // The correction must work on a copy: the source image still has its 0.25 after the writes.
    EXPECT_EQ(pixelAt(*image, 0, 3, 2).r, 0.25f);
}

TEST_F(ExrWriting, GivesEveryChannelANameOfItsOwnAndReadsEachBackAsItself)
{
    // Each of these lost a channel or had a reader take it for another, in some layout.
    const std::string longName = "长" + std::string(297, 'x');
    // "长" takes three bytes in UTF-8, so the long name has 300 bytes. It is cut to 246 before the
    // number is added, and the two equal names then differ by "_12" and "_13".
    const std::string cutName = "长" + std::string(243, 'x');
    const std::vector<ChannelSpec> specs = {
        rgbChannel(),
        alphaChannel(),
        {"", DataType::Color, 7, 0x40},
        {"", DataType::Float},
        {"dup"},
        {"DUP"},
        {"dup", DataType::Float},
        {"RGB color"},
        {"alpha", DataType::Float},
        {"R", DataType::Float},
        {"diffuse"},
        {"diffuse.R", DataType::Float},
        {longName},
        {longName},
        {"b", DataType::Float},
        {"RGB copy", DataType::Color, TUtils::kAliasRgb},
        {"matte", DataType::Color, TUtils::kAliasAlpha},
        {"rgba"},
        {"light.key"},
        {"mask.R", DataType::Float},
        {"a.b.c", DataType::Vector},
        {"r", DataType::Float},
        {"rgba.P", DataType::Float},
    };
    // A replaced name ends in the index of its channel. "DUP" counts as taken by "dup", so case is
    // ignored there, but "b" and "r" stay, as only the exact "R" is that of a main component.
    // "diffuse.R" collides with the red that "diffuse" itself stores.
    std::vector<std::string> stored = {
        "RGB color",     "Alpha",         "_2",      "_3",       "dup",     "DUP_5",
        "dup_6",         "RGB color_7",   "alpha_8", "R_9",      "diffuse", "diffuse.R_11",
        cutName + "_12", cutName + "_13", "b",       "RGB copy", "matte",   "rgba",
        "light.key",     "mask.R",        "a.b.c",   "r",        "rgba.P"};
    const auto image = makeImage({0, 0, 2, 1}, specs);
    // The values contain the index, so that a channel read back in place of another is noticed:
    // channel 4 has (4, 4.25, 4.5) and channel 3 has 3.5. Quarters survive storage exactly, which
    // allows the comparison with == below.
    for (int channel = 0; channel < std::ssize(specs); ++channel) {
        if (specs[channel].type == DataType::Float)
            fillChannel(*image, channel, channel + 0.5f);
        else
            fillChannel(*image, channel, Color(channel, channel + 0.25f, channel + 0.5f));
    }
    // Alpha is stored as one number and can be read back only as a colour of equal components.
    fillChannel(*image, 1, Color(0.75f, 0.75f, 0.75f));

    for (const Kind kind : kExrKinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        std::vector<testing::Matcher<std::string>> renames = {
            "Channel 2 is stored as \"_2\", since its name \"\" is empty",
            HasSubstr("\"_3\""),
            HasSubstr("\"DUP_5\", since its name \"DUP\" is taken"),
            HasSubstr("\"dup_6\""),
            HasSubstr("\"RGB color_7\""),
            HasSubstr("\"alpha_8\""),
            HasSubstr("is that of a component of the main image"),
            HasSubstr("\"diffuse.R_11\", since its name \"diffuse.R\" is taken"),
            HasSubstr("is too long"),
            HasSubstr("is too long")};
        if (kind == Kind::MultiPart) {
            // The parts of the main channels take their channels under their names alone.
            renames.push_back(HasSubstr("\"rgba_17\", since its name \"rgba\" is that of a part"));
            renames.push_back(HasSubstr("\"rgba_22.P\""));
            // `stored` keeps these changes in later rounds of the loop, so the multi-part kind has
            // to be the last in kExrKinds.
            stored[17] = "rgba_17";
            stored[22] = "rgba_22.P";
        }

        ExrFile file(kind);
        begin(file, *image);
        // The new names are settled by begin(), before any pixel is written, and are reported in
        // the order of the channels.
        EXPECT_THAT(file.getRenamedChannels(), ElementsAreArray(renames));
        finish(file, kind, *image);

        ParsedExr parsed;
        ASSERT_OK(parsed.read(path));
        // Stops here on a wrong count, since the loop indexes the channels read by those of
        // `specs`.
        ASSERT_EQ(parsed.channels.size(), specs.size());
        for (int channel = 0; channel < std::ssize(specs); ++channel) {
            const ParsedExr::Channel& read = parsed.channels[channel];
            EXPECT_EQ(read.name, stored[channel]);
            EXPECT_EQ(read.type, specs[channel].type) << read.name;
            EXPECT_EQ(read.alias, specs[channel].alias) << read.name;
            const int count = getDataTypeSize(read.type) / int{sizeof(float)};
            std::vector<float> expected;
            for (int x = 0; x < image->getWidth(); ++x) {
                const float* values = &pixelAt<float>(*image, channel, x, 0);
                expected.insert(expected.end(), values, values + count);
            }
            EXPECT_EQ(read.values, expected) << read.name;
        }
    }
}

TEST_F(ExrWriting, FindsTheChannelsOfATileByNameInAnyOrder)
{
    // Of channels that share a name, the first in the bucket is the first in the file.
    const auto image =
        makeImage({0, 0, 16, 16}, {rgbChannel(), {"dup"}, {"b", DataType::Float}, {"dup"}});
    // Same channels as in `image`, in another order. begin() lays out the file from `image`, while
    // the pixels come from this bucket.
    const auto bucket =
        makeImage({0, 0, 16, 16}, {{"b", DataType::Float}, {"dup"}, rgbChannel(), {"dup"}});
    fillChannel(*bucket, 0, 4.0f);
    fillChannel(*bucket, 1, Color(1.0f, 1.0f, 1.0f));
    fillChannel(*bucket, 2, Color(2.0f, 2.0f, 2.0f));
    fillChannel(*bucket, 3, Color(3.0f, 3.0f, 3.0f));

    ExrFile file(Kind::Tiled);
    begin(file, *image);
    ASSERT_OK(file.WTRegion(bucket.get(), -1, 0, 0, nullptr));
    ASSERT_OK(file.Close());

    ParsedExr parsed;
    ASSERT_OK(parsed.read(path));
    ASSERT_EQ(parsed.channels.size(), 4u);
    // The fourth channel is called "dup_3" in the file but "dup" in the bucket, so the match goes
    // by the original name: the first "dup" supplies 1 and the second 3.
    const std::pair<const char*, float> expected[] = {
        {"RGB color", 2.0f}, {"dup", 1.0f}, {"b", 4.0f}, {"dup_3", 3.0f}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(parsed.channels[i].name, expected[i].first);
        EXPECT_THAT(parsed.channels[i].values, Each(expected[i].second)) << expected[i].first;
    }
}

} // namespace
} // namespace kelm::test
