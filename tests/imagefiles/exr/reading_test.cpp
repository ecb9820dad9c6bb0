/*
 * Checks the reading of EXR files: the project's own files, files with the channel names of other
 * programs, and files that are cut short or damaged. A parse goes from ExrFile through a callback
 * into a TNRegionData, or into ParsedExr, which keeps each delivered channel with its values for
 * comparison. One test calls readExrPixels directly in order to set its memory budget. For the
 * corpora, OpenEXR itself or the fixture's judgePixels gives the expected result, and those tests
 * are skipped without the corpus.
 */
#include "imagefiles/exr/reading/exr_pixel_reader.h"
#include "imagefiles/file_channels.h"
#include "imagefiles/loading/image_file_data.h"
#include "imagefiles/loading/load_img_file.h"
#include "imagefiles/loading/read_region_data_cb.h"
#include "imagelib/exr/exr_blocks.h"
#include "imagelib/exr/exr_input_file.h"
#include "tests/imagefiles/exr/exr_fixture.h"
#include "tests/support/corpus.h"
#include "tests/support/recording_col_cor.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfMultiPartInputFile.h>
#include <ImfTiledInputFile.h>
#include <ImfVersion.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace kelm::test {
namespace {

using testing::ElementsAre;
using TUtils::Color;
using TUtils::DataType;
using TUtils::RegionRect;
using TUtils::TNRegionData;
using Kind = ExrFile::Kind;

// Returns the error of opening or of parsing, whichever comes first. The image may hold pixels
// even if parsing fails, which the tests of cut and damaged files check with a callback of their
// own.
TUtils::ErrorChain load(const std::string& path, TNRegionData& image)
{
    ReadRegionDataCb callback(image, nullptr, nullptr, nullptr, false);
    ExrFile file;
    if (auto error = file.open(path))
        return error;
    return file.ParseFile(callback);
}

/// True for a file of one part whose only channels are R, G and B, each of full resolution, as
/// OpenEXR itself reads the header. Its colour is the first channel that a parse delivers.
bool isPlainRgb(const std::string& path)
{
    // OpenEXR throws if it cannot open the file, and nothing here catches that, so the caller asks
    // only about files whose parse has delivered channels.
    const Imf::MultiPartInputFile file(path.c_str());
    if (file.parts() != 1)
        return false;

    std::vector<std::string> names;
    for (auto channel = file.header(0).channels().begin();
         channel != file.header(0).channels().end(); ++channel) {
        if (channel.channel().xSampling != 1 || channel.channel().ySampling != 1)
            return false;
        names.emplace_back(channel.name());
    }
    // A ChannelList is sorted by name, so the three come as B, G, R whatever order they were
    // written in.
    return names == std::vector<std::string>{"B", "G", "R"};
}

struct JudgedExr {
    RegionRect displayRect;
    int blockCount = 0;
    int readBlocks = 0;
    int shownBlocks = 0; ///< Read, with a pixel within the display window.
};

/// Reads each block of scan lines, or each tile, of part 0 on its own with OpenEXR's own file,
/// every channel as a float at full resolution. OpenEXR reads the blocks of a scan-line file one
/// after the other, whatever the table of their places says, and keeps the last ones that it
/// decoded, so they are read together first.
JudgedExr judgeBlocks(const std::string& path)
{
    JudgedExr judged;
    // If the file cannot be opened or its header read, the outer handler ends the judging and what
    // was counted so far is returned.
    try {
        Imf::InputFile file(path.c_str());
        const Imf::Header& header = file.header();
        const Imath::Box2i display = header.displayWindow();
        // The display window is moved to the origin, as the image under test is, and its inclusive
        // corners make the + 1 necessary: -2 to 5 is a width of 8.
        judged.displayRect =
            RegionRect(0, 0, display.max.x - display.min.x + 1, display.max.y - display.min.y + 1);
        const Imath::Box2i data = header.dataWindow();
        // Tries one block in a buffer of its own size. A block that throws raises blockCount
        // alone, and the next one is still tried; the difference between blockCount and readBlocks
        // is thus the number of unreadable blocks.
        const auto read = [&](auto& input, const Imath::Box2i& box, auto&& readBlock) {
            const int width = box.max.x - box.min.x + 1;
            const int height = box.max.y - box.min.y + 1;
            std::vector<float> values(std::size_t(width) * height);
            Imf::FrameBuffer frameBuffer;
            for (auto channel = header.channels().begin(); channel != header.channels().end();
                 ++channel) {
                // All channels share one buffer and overwrite each other, since what counts is
                // whether the block decodes and not its values. Make shifts the base pointer by
                // box.min, so that the absolute coordinates that OpenEXR uses land inside the
                // buffer.
                frameBuffer.insert(channel.name(),
                                   Imf::Slice::Make(Imf::FLOAT, values.data(), box.min, width,
                                                    height, sizeof(float), sizeof(float) * width));
            }
            ++judged.blockCount;
            try {
                // This stands inside the try because OpenEXR may already reject the frame buffer
                // here.
                input.setFrameBuffer(frameBuffer);
                readBlock();
                ++judged.readBlocks;
                judged.shownBlocks += box.intersects(display);
            } catch (const std::exception&) {
            }
        };

        // A tile description alone does not lead to the tile reader; the version field must mark
        // the file as tiled too. Otherwise the part is read by rows.
        if (!header.hasTileDescription() || !Imf::isTiled(file.version())) {
            read(file, data, [&] { file.readPixels(data.min.y, data.max.y); });
            // Drops the counts of the read over the whole file, which served just to prepare the
            // file, and keeps the display window.
            judged = {judged.displayRect};
            const int rows = getExrLinesPerBlock(header.compression());
            // Blocks are counted from the first row of the data window, not from row 0. With 16
            // lines per block, rows -4 to 30 give the blocks -4 to 11, 12 to 27 and 28 to 30, the
            // last cut off by the min below.
            for (int y = data.min.y; y <= data.max.y; y += rows) {
                const int last = std::min(y + rows - 1, data.max.y);
                read(file, {{data.min.x, y}, {data.max.x, last}},
                     [&] { file.readPixels(y, last); });
            }
            return judged;
        }

        Imf::TiledInputFile tiles(path.c_str());
        // Level 0 is the full resolution; smaller levels are not judged.
        for (int tileY = 0; tileY < tiles.numYTiles(0); ++tileY) {
            for (int tileX = 0; tileX < tiles.numXTiles(0); ++tileX) {
                read(tiles, tiles.dataWindowForTile(tileX, tileY, 0),
                     [&] { tiles.readTile(tileX, tileY, 0); });
            }
        }
    } catch (const std::exception&) {
    }
    return judged;
}

class ExrReading : public ExrTest {
protected:
    /// One pixel of halves, whose channels hold 1, 2, 3 and so on in the order of `names`.
    void makePixel(const std::string& names, std::vector<std::string> more = {}) const
    {
        // One more than the commas: "R,G,B,A" has three, so the colour becomes 1,2,3,4 and the
        // value of a channel tells its place in `names`.
        const auto count = std::ranges::count(names, ',') + 1;
        std::string color = "constant:color=1";
        for (int value = 2; value <= count; ++value)
            color += ',' + std::to_string(value);

        more.insert(more.begin(), {"--pattern", color, "1x1", std::to_string(count), "--chnames",
                                   names, "-d", "half"});
        makeFile(more);
    }
};

// Writes channels of every type, reads them back and compares names, types, aliases, flags and
// bytes, first for the whole image and then for a region of it.
TEST_F(ExrReading, RestoresOurOwnFiles)
{
    std::vector<ChannelSpec> specs = channelsOfEveryType();
    // In the metadata tests a channel with flag 0x2 alone is missing from the channel information.
    // This one has 0x20000 as well and must come back with its pixels.
    specs.push_back({"listed", DataType::Vector, 9, 0x20002});
    specs.push_back({"Z", DataType::Float, 117, 0x40});
    specs.push_back({"b", DataType::Float}); // Named like components of the main image.
    specs.push_back({"x", DataType::Float});
    const auto image = makeImage({0, 0, 40, 30}, specs);
    paintPattern(*image);
    fillChannel(*image, 1, Color(0.5f, 0.5f, 0.5f));

    for (const Kind kind : kExrKinds) {
        // The second half of the loop sets a region in the fixture, so it has to be cleared before
        // the next kind is saved whole.
        region = {};
        save(kind, *image, 16);
        ParsedExr parsed;
        ASSERT_OK(parsed.read(path));
        EXPECT_EQ(parsed.region, (RIRenderRegion{-1, 0, 0, 40, 30}));

        ASSERT_EQ(parsed.channels.size(), specs.size());
        for (int i = 0; i < std::ssize(specs); ++i) {
            const ParsedExr::Channel& channel = parsed.channels[i];
            EXPECT_EQ(std::tie(channel.name, channel.type, channel.alias),
                      std::tie(specs[i].name, specs[i].type, specs[i].alias));
            // Reading adds this flag to those that were written.
            EXPECT_EQ(channel.flags, specs[i].flags | kChannelFromRegionData);
            // Comparing bytes rather than floats also suits integer channels, whose bits may form
            // a NaN that equals nothing.
            EXPECT_TRUE(std::ranges::equal(std::as_bytes(std::span(channel.values)),
                                           channelBytes(*image, i)))
                << channel.name;
        }

        // A tiled file's window begins on the grid of the tiles.
        region = {RIRenderRegion::kRegion, 7, 5, 20, 21};
        save(kind, *image);
        ASSERT_OK(parsed.read(path));
        // The window 7, 5 of 20 x 21 pixels ends at column 27 and row 26. Moving its start back to
        // the tile corner 0, 0 keeps that end, so the size grows to 27 x 26.
        const RIRenderRegion tiledRegion{RIRenderRegion::kRegion, 0, 0, 27, 26};
        EXPECT_EQ(parsed.region, kind == Kind::Tiled ? tiledRegion : region);
        EXPECT_EQ(parsed.displayRect, image->getRegion());
    }
}

// Covers how names from other programs are joined into channels. Each expected text gives name,
// type and alias, and the values stand in the order of delivery, not of the names: for "mask,Mask"
// the capital comes first, so 2 precedes 1. A single alpha or luminance value is repeated to fill
// a colour, as in 4, 4, 4, and "Alpha.G,Alpha.B" delivers its first value three times.
TEST_F(ExrReading, GroupsForeignChannels)
{
    const struct {
        std::string names;
        std::vector<std::string> channels;
        std::vector<float> values;
    } cases[] = {
        {"R,G,B,A", {"RGB color 2 126", "Alpha 2 125"}, {1, 2, 3, 4, 4, 4}},
        {"r,g,b,alpha", {"RGB color 6 126"}, {1, 2, 3, 4}},
        {"normal.X,normal.Y,normal.Z,uv.X,uv.Y,Z",
         {"Z 1 117", "normal 5 1000", "uv 3 1000"},
         {6, 1, 2, 3, 4, 5}},
        {"Specular.red,specular.green,specular.blue,specularity",
         {"Specular 2 106", "specularity 1 1000"},
         {1, 2, 3, 4}},
        {"WPP.X,rgb.R,rgb.G,rgb.B", {"rgb 2 126", "WPP 1 143"}, {2, 3, 4, 1}},
        {"depth.Z", {"depth 1 1000"}, {1}},
        {"mask.a,.G,.B", {"RGB color 3 126", "mask 1 1000"}, {2, 3, 1}},
        {"Alpha.G,Alpha.B", {"Alpha 2 125"}, {1, 1, 1}},
        {"R,G,B,r", {"RGB color 2 126", "r 1 1000"}, {1, 2, 3, 4}},
        {"mask,Mask", {"Mask 1 1000", "mask_2 1 1000"}, {2, 1}},
        {"Y", {"Y 2 126"}, {1, 1, 1}},
        {"Y,A", {"Y 2 126", "Alpha 2 125"}, {1, 1, 1, 2, 2, 2}},
    };
    // Switches between tiled and scan-line files from case to case, starting with tiled. A case
    // inserted in the middle therefore changes the layout of all that follow it.
    bool tiled = false;
    for (const auto& [names, channels, values] : cases) {
        tiled = !tiled;
        makePixel(names, tiled ? std::vector<std::string>{"--tile", "16", "16"}
                               : std::vector<std::string>{});

        ParsedExr parsed;
        ASSERT_OK(parsed.read(path)) << names;
        EXPECT_EQ(parsed.describeChannels(), channels);

        std::vector<float> delivered;
        for (const ParsedExr::Channel& channel : parsed.channels)
            delivered.insert(delivered.end(), channel.values.begin(), channel.values.end());
        EXPECT_EQ(delivered, values) << names;
    }
}

// A name counts as taken if it differs from another only in case, and a replacement can take a
// name in its turn: once "mask" has become "mask_2", the real "mask_2" has to move on to
// "mask_2_2". The last case has no clash, as R, G and B are joined under another name and leave
// "r" free.
TEST_F(ExrReading, SaysWhichChannelsItReadsUnderAnotherName)
{
    const struct {
        std::string names;
        std::vector<std::string> warnings;
    } cases[] = {
        {"mask,Mask", {"Channel \"mask\" is read as \"mask_2\", since its name is taken"}},
        {"Mask,mask,mask_2",
         {"Channel \"mask\" is read as \"mask_2\", since its name is taken",
          "Channel \"mask_2\" is read as \"mask_2_2\", since its name is taken"}},
        {"R,G,B,r", {}},
    };
    for (const auto& [names, warnings] : cases) {
        makePixel(names);
        ImageFileData image;
        ASSERT_OK(loadImgFile(image, path.c_str())) << names;
        std::vector<std::string> said;
        for (const CharString& warning : image.warnings)
            said.emplace_back(warning.view());
        EXPECT_EQ(said, warnings) << names;
    }
}

// A single Y is spread over three equal components on loading. On saving it has to shrink to one Y
// channel again, with the colour correction applied.
TEST_F(ExrReading, ALuminanceImageIsAColourImageAndIsSavedAsLuminanceWithItsGrade)
{
    makeFile({"--pattern", "constant:color=0.25", "2x1", "1", "--chnames", "Y,", "-d", "half"});
    TNRegionData image;
    ASSERT_OK(load(path, image));
    ASSERT_EQ(image.getChannelCount(), 1);
    const TUtils::Channel& channel = *image.getChannel(0);
    EXPECT_EQ(std::tuple(channel.name.view(), channel.type, channel.alias),
              std::tuple("Y", DataType::Color, TUtils::kAliasRgb));
    EXPECT_EQ(pixelAt(image, 0, 1, 0), Color(0.25f, 0.25f, 0.25f));

    for (const Kind kind : {Kind::ScanLine, Kind::MultiPart}) {
        RecordingColCor grade;
        ColCor* const correctors[] = {&grade};
        ExrFile file(kind);
        // The correctors are set before the file is begun, and finish is then told that the pixels
        // are to be written colour corrected.
        ASSERT_OK(file.setColorCorrections(true, 1, correctors));
        begin(file, image, 16);
        finish(file, kind, image, kRIColorCorrected);

        EXPECT_THAT(layout(), ElementsAre(kind == Kind::MultiPart ? "rgba: Y" : ": Y"));
        // Both pixels were 0.25 in the image and are 0.5 in the file, which shows that the
        // corrector has run.
        EXPECT_THAT(judgePixels("Y"), ElementsAre(0.5, 0.5));
    }
}

TEST_F(ExrReading, ReadsUnsignedChannelsAsIntegers)
{
    makeFile({"--pattern", "constant:color=1", "1x1", "1", "--chnames", "id.R", "-d", "uint32"});

    ParsedExr parsed;
    ASSERT_OK(parsed.read(path));
    ASSERT_THAT(parsed.describeChannels(), ElementsAre("id.R 4 1000"));
    // The integer arrives as the raw bits of a float. These bits form a NaN, which would differ
    // even from itself, so they are compared as an integer.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(parsed.channels[0].values.at(0)), 0xFFFFFFFF);
}

// The channel information may list more than the file delivers pixels for. Such channels are
// announced without values, in the order of their index: wild 0, RGB color 1, mask 2.
TEST_F(ExrReading, AnnouncesChannelsWithoutPixels)
{
    makePixel("R,G,B,mask", {"--sattrib", "tovanChannelInfo", R"({
        "RGB color": {"alias": 126, "index": 1, "flags": 0, "type": 1},
        "mask": {"alias": 5, "index": 2, "flags": 512, "type": 3},
        "wild": {"alias": 6, "index": 0, "flags": 2, "type": 99}})"});

    ParsedExr parsed;
    ASSERT_OK(parsed.read(path));
    // The unknown type 99 is announced as 1. The colour keeps type 2, which its three channels
    // give it, although its entry says 1. The mask appears twice, once as type 1 and once with the
    // type 3 of its entry.
    EXPECT_THAT(parsed.describeChannels(),
                ElementsAre("wild 1 6", "RGB color 2 126", "mask 1 5", "mask 3 5"));
    for (const ParsedExr::Channel& channel : parsed.channels)
        EXPECT_EQ(channel.values.empty(), channel.alias != 126);
}

// The pattern gives pixel (i, j) of the 5 x 5 data window the colour (i, j, 0), so a wrong offset
// can be read from the colour itself.
TEST_F(ExrReading, PlacesADataWindowWithANegativeOrigin)
{
    for (const char* tiling : {"--scanline", "--tile"}) {
        std::vector<std::string> arguments = {
            "--pattern",  "fill:topleft=0,0,0:topright=4,0,0:bottomleft=0,4,0:bottomright=4,4,0",
            "5x5",        "3",
            "--origin",   "-3-4",
            "--fullsize", "8x8-2-2",
            "-d",         "float",
            tiling};
        // Unlike --scanline, --tile needs a width and a height after it.
        if (arguments.back() == "--tile")
            arguments.insert(arguments.end(), {"2", "2"});
        makeFile(arguments);

        TNRegionData image;
        ASSERT_OK(load(path, image));
        ASSERT_EQ(image.getRegion(), RegionRect(0, 0, 8, 8));
        // The display window starts at (-2, -2) and the data window at (-3, -4), so image pixel
        // (0, 0) is data pixel (1, 2). Likewise (3, 2) is the last data pixel, (4, 4), and (4, 2)
        // lies just outside the data and stays black.
        EXPECT_EQ(pixelAt(image, 0, 0, 0), Color(1.0f, 2.0f, 0.0f));
        EXPECT_EQ(pixelAt(image, 0, 3, 2), Color(4.0f, 4.0f, 0.0f));
        EXPECT_EQ(pixelAt(image, 0, 4, 2), Color(0.0f, 0.0f, 0.0f));
    }
}

TEST_F(ExrReading, ReadsInRunsOfRowsAndInSeveralPasses)
{
    // A block of 16 rows of the colours and the fog fills the budget, and the mask needs a pass of
    // its own, which takes all rows at once.
    const RegionRect rect(0, 0, 2048, 40);
    // A colour of 12 bytes and the fog of 4 make 16 bytes per pixel, times 16 rows of 2048 pixels:
    // 524288 bytes. The mask alone needs 2048 x 40 x 4 = 327680, so all its rows fit into one
    // pass.
    const std::int64_t budget = std::int64_t{rect.width} * 16 * 16;
    const auto image =
        makeImage(rect, {rgbChannel(), {"fog", DataType::Float}, {"mask", DataType::Float}});
    paintPattern(*image);
    ExrFile output;
    output.setCompression(ExrCompression::Zip);
    begin(output, *image, 16);
    finish(output, Kind::ScanLine, *image);

    EXRMultiPartInputFile input(path.c_str(), 0);
    std::vector<std::pair<int, int>> delivered;
    // Rows in the buffer count from the start of the run, whereas rows in the image count from the
    // top, hence firstRow + row on one side only. A failed ASSERT leaves just this callback, not
    // the test.
    const auto check = [&](int index, const TUtils::ChunkedBuffer& pixels, int firstRow,
                           int rowCount) {
        delivered.emplace_back(index, firstRow);
        EXPECT_LE(pixels.capacity() * pixels.getElementSize(), budget);

        const std::size_t rowBytes = rect.width * pixels.getElementSize();
        for (int row = 0; row < rowCount; ++row) {
            ASSERT_EQ(std::memcmp(pixels.element(rect.indexOf(0, row)),
                                  &pixelAt<std::byte>(*image, index, 0, firstRow + row), rowBytes),
                      0);
        }
    };
    readExrPixels(input, readExrInputChannels(input), check, budget);

    using Run = std::pair<int, int>;
    // Each pair is a channel and the first row of its run: both channels of the first pass come
    // for rows 0, 16 and 32 before the mask starts again at row 0.
    EXPECT_THAT(delivered, ElementsAre(Run(0, 0), Run(1, 0), Run(0, 16), Run(1, 16), Run(0, 32),
                                       Run(1, 32), Run(2, 0)));
}

TEST_F(ExrReading, AFrameTooLargeForOneRunKeepsEveryRowInItsPlace)
{
    // 2048 x 3000 float colours take 70 MiB, more than one run of rows holds.
    const RegionRect rect(0, 0, 2048, 3000);
    // Guards the premise of the test: with a larger budget the frame would fit into one run, and
    // the check below would pass without proving anything.
    ASSERT_GT(std::int64_t{rect.width} * rect.height * std::int64_t{sizeof(Color)}, kExrReadBudget);
    const auto image = makeImage(rect, {rgbChannel()});
    paintPattern(*image);
    ExrFile output;
    output.setCompression(ExrCompression::None);
    begin(output, *image);
    finish(output, Kind::ScanLine, *image);

    TNRegionData loaded;
    ASSERT_OK(load(path, loaded));
    ASSERT_EQ(loaded.getRegion(), rect);
    EXPECT_EQ(findPatternMismatch(loaded), "");
}

TEST_F(ExrReading, KeepsTheTilesOfAFileCutShort)
{
    // 4 x 3 tiles, written from the last to the first, in halves, which B44 packs, and without
    // compression: the two whose files can be refused before their tiles are read.
    const RegionRect rect(0, 0, 4 * kTileSize, 3 * kTileSize);
    const auto image = makeImage(rect);
    paintPattern(*image);
    for (const ExrCompression compression :
         {ExrCompression::Zips, ExrCompression::None, ExrCompression::B44}) {
        SCOPED_TRACE(static_cast<int>(compression));
        ExrFile output(Kind::Tiled);
        output.setCompression(compression);
        begin(output, *image, 16);
        finish(output, Kind::Tiled, *image);
        const std::string whole = readFile(path);
        // The cut files are compared with this load of the whole file and not with the painted
        // image, because B44 loses precision and both loads then show the same loss.
        TNRegionData reference;
        ASSERT_OK(load(path, reference));
        const std::string cut = whole.substr(0, whole.size() / 2);

        // A render killed midway has not yet written the table of where its tiles lie.
        constexpr std::size_t kTableBytes = 12 * sizeof(std::uint64_t);
        std::string killed = cut;
        // Looks for the table of 12 offsets, past the 8 bytes of magic number and version. It is
        // recognised by its smallest offset pointing right behind the table, where the first tile
        // written begins. The minimum is needed because the tiles were written in reverse, so the
        // first entry is not the smallest.
        for (std::size_t start = 8; start + kTableBytes < whole.size(); ++start) {
            std::uint64_t offsets[12];
            std::memcpy(offsets, whole.data() + start, kTableBytes);
            if (*std::ranges::min_element(offsets) == start + kTableBytes &&
                *std::ranges::max_element(offsets) < whole.size()) {
                killed.replace(start, kTableBytes, kTableBytes, '\0');
                break;
            }
        }
        // Fails if no table was found, since both cases below would then test the same bytes.
        ASSERT_NE(killed, cut);

        for (const auto& [name, bytes] : {std::pair{"cut", cut}, {"killed", killed}}) {
            TNRegionData loaded;
            ReadRegionDataCb callback(loaded, nullptr, nullptr, nullptr, false);
            ExrFile file;
            ASSERT_OK(file.open(folder.write(name, bytes)));
            // Parsing has to do two things at once: report the failure and leave the tiles it
            // could read in the image.
            EXPECT_THAT(file.ParseFile(callback).message(), testing::StartsWith("OpenEXR error: "));
            ASSERT_TRUE(callback.hasStoredPixels()) << name;
            ASSERT_EQ(loaded.getRegion(), rect);

            // Each tile is there in full or left black; the first written is there, the last
            // not.
            std::vector<bool> present;
            for (int y = 0; y < rect.height; y += kTileSize) {
                for (int x = 0; x < rect.width; x += kTileSize) {
                    bool same = true;
                    bool black = true;
                    for (int channel = 0; channel < 2; ++channel) {
                        for (int row = y; row < y + kTileSize; ++row) {
                            for (int column = x; column < x + kTileSize; ++column) {
                                const Color& pixel = pixelAt(loaded, channel, column, row);
                                same = same && pixel == pixelAt(reference, channel, column, row);
                                black = black && pixel == Color(0.0f, 0.0f, 0.0f);
                            }
                        }
                    }
                    EXPECT_TRUE(same || black) << name << ": tile at " << x << ", " << y;
                    present.push_back(same);
                }
            }
            // Tiles are listed row by row, so back() is tile 11, the first written, and front() is
            // tile 0, the last written.
            EXPECT_TRUE(present.back()) << name;
            EXPECT_FALSE(present.front()) << name;
            // Tile 7 ends the middle row and tile 4 begins it. Half the bytes reach back into this
            // row, so its right end is there and its left end is not.
            EXPECT_TRUE(present[7] && !present[4]) << name << ": the middle row is cut";
        }
    }
}

TEST_F(ExrReading, AgreesWithAnIndependentReaderOnTheCorpus)
{
    SKIP_WITHOUT_CORPUS();
    for (const std::string& file : corpusFiles("exr", ".exr")) {
        // judgePixels takes no file name and works on the path of the fixture, which therefore has
        // to point to the current file.
        path = file;
        ParsedExr parsed;
        EXPECT_OK(parsed.read(path)) << path;
        if (parsed.channels.empty() || !isPlainRgb(path))
            continue;

        const std::vector<float>& values = parsed.channels[0].values;
        const std::vector<double> judged = judgePixels("R,G,B");
        // The judge prints nine decimals, and infinities without their sign.
        EXPECT_TRUE(std::ranges::equal(values, judged, [](double ours, double theirs) {
            // Infinities and NaNs need their own tests, as subtracting them gives NaN and every
            // comparison with NaN is false.
            return std::abs(ours - theirs) < 1e-9 || (std::isinf(ours) && std::isinf(theirs)) ||
                   (std::isnan(ours) && std::isnan(theirs));
        })) << path;
    }
}

TEST_F(ExrReading, SurvivesTheDamagedCorpus)
{
    SKIP_WITHOUT_CORPUS();
    for (const std::string& file : corpusFiles("damaged/exr")) {
        TNRegionData image;
        ReadRegionDataCb callback(image, nullptr, nullptr, nullptr, false);
        ExrFile reader;
        TUtils::ErrorChain error = reader.open(file);
        if (error) {
            // Refused before the header reached the image.
            EXPECT_THAT(error.message(), testing::StartsWith("Error opening OpenExr file: "))
                << file;
            continue;
        }
        error = reader.ParseFile(callback);

        // What OpenEXR itself makes of the file, block by block.
        const JudgedExr judged = judgeBlocks(file);
        // The size comes from the header, so it has to be right even if not a single block can be
        // read.
        EXPECT_EQ(image.getRegion(), judged.displayRect) << file;
        // Pixels count as stored exactly if a readable block reaches into the display window; one
        // that lies wholly outside does not count.
        EXPECT_EQ(callback.hasStoredPixels(), judged.shownBlocks > 0)
            << file << " " << judged.readBlocks << " of " << judged.blockCount << ", "
            << judged.shownBlocks << " shown " << error.message();
        // An error is due exactly if some block is unreadable. Readable blocks outside the display
        // window are no reason for one.
        EXPECT_EQ(!error, judged.readBlocks == judged.blockCount) << file;
        if (error) {
            EXPECT_THAT(error.message(), testing::StartsWith("OpenEXR error: ")) << file;
        }
    }
}

} // namespace
} // namespace kelm::test
