/*
 * Provokes failures in writing and reading OpenEXR files and checks the text that reaches the
 * caller. The writing tests cover calls out of order, regions that do not fit, files that cannot
 * be created and a full disk. The reading tests take a good file, change a few bytes at known
 * places in its header or chunks and expect a refusal, mostly on opening. Valid but highly
 * compressed files are opened as well, to keep those limits from refusing too much.
 */
#include "tests/imagefiles/exr/exr_fixture.h"
#include "tests/support/file_size_limit.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>

#include <optional>
#include <tuple>

namespace kelm::test {
namespace {

using namespace std::string_literals;
using testing::AllOf;
using testing::HasSubstr;
using testing::StartsWith;
using Kind = ExrFile::Kind;

// Success reads "No error", so one comparison serves both outcomes.
std::string write(ExrFile& file, const TUtils::TNRegionData& region)
{
    return errorText(file.WTRegion(&region, -1, 0, 0, nullptr));
}

using ExrFailure = ExrTest;

TEST_F(ExrFailure, OperationsOutOfOrder)
{
    const auto image = makeImage({0, 0, 4, 3});
    ExrFile file(Kind::Tiled);
    ParsedExr parsed;
    // Create just notes the name here: the folder is still empty at the end of the test, after the
    // refused calls.
    ASSERT_OK(file.Create(path));

    EXPECT_EQ(errorText(file.ParseFile(parsed)), "[ExrFile::ParseFile] -1: File not opened");
    EXPECT_EQ(errorText(file.WTChannelInfo(image.get())),
              "[ExrTiledFileData::setChannels] -2: No resolution specified yet");
    // The cast selects the overload for a channel list, as a bare nullptr would not say which
    // pointer is meant.
    EXPECT_STREQ(file.WTChannelInfo(static_cast<TUtils::ChannelList*>(nullptr)).message(),
                 "No channels specified");
    EXPECT_EQ(errorText(file.WTCameraInfo({})),
              "[ExrFileDataBase::setCameraInfo] -3: Header not created yet");
    EXPECT_THAT(write(file, *image), HasSubstr("create] -1: Header not created yet"));
    EXPECT_TRUE(folder.list().empty());
}

TEST_F(ExrFailure, RegionsThatDoNotFit)
{
    const auto image = makeImage({0, 0, 128, 64});
    ExrFile scanLine;
    begin(scanLine, *image);
    // A region refused for its size does not count as written, so the full one still succeeds
    // after it. A second full one is then too many.
    EXPECT_THAT(write(scanLine, *makeImage({0, 0, 128, 63})),
                HasSubstr("-1: Region size (128 x 63) and file size (128 x 64) do not match"));
    EXPECT_EQ(write(scanLine, *image), "No error");
    EXPECT_THAT(write(scanLine, *image), HasSubstr("written already"));
    EXPECT_OK(scanLine.Close());

    ExrFile tiled(Kind::Tiled);
    begin(tiled, *image);
    // Replaces the tile size of 16 that begin has set, which makes two tiles of 64 x 64.
    ASSERT_OK(tiled.WTTileInfo(64, 64, 0));
    // A tile must be filled completely inside the image: this region ends at 96, while its tile
    // reaches to 128. The next one, left of the image, is turned down by OpenEXR itself. Neither
    // spoils the file for the valid tile that follows.
    EXPECT_EQ(write(tiled, *makeImage({64, 0, 96, 64})),
              "[ExrTiledFileData::writeRegion] -1: Region data ((64, 0)-(96, 64)) and tile size "
              "((64, 0)-(128, 64)) do not match");
    EXPECT_THAT(write(tiled, *makeImage({-64, 0, 0, 64})),
                StartsWith("[ExrFile::WTRegion] -1: Error writing tile to .exr file: "));
    EXPECT_EQ(write(tiled, *makeImage({64, 0, 128, 64})), "No error");
}

TEST_F(ExrFailure, AFailedCreationIsAnsweredEveryTime)
{
    const struct {
        Kind kind;
        const char* name;
        int tileSize;
        int variableSize;
        const char* text;
    } cases[] = {
        {Kind::ScanLine, "late/a.exr", 16, 0,
         "Error creating OpenExr file: Failed to create EXR file ("},
        {Kind::Tiled, "later/a.exr", 16, 0, "later/a.exr\" | [TUtils::replaceFile] 2: (2) No such"},
        {Kind::Tiled, "a.exr", 0, 0, "Error creating OpenExr file: "},
        {Kind::Tiled, "a.exr", 16, 1, "Tiled OpenExr does not support variable bucket size"},
    };
    const auto image = makeImage({0, 0, 16, 16});
    for (const auto& [kind, name, tileSize, variableSize, text] : cases) {
        // begin creates the file under `path`, so the name has to be set first.
        path = folder.path(name);
        ExrFile file(kind);
        begin(file, *image);
        // Overrides the tile size from begin. In the last two cases the folder exists, and it is
        // the size of 0 or the variable size that fails.
        ASSERT_OK(file.WTTileInfo(tileSize, tileSize, variableSize));
        EXPECT_THAT(write(file, *image), HasSubstr(text));

        // Writing a neighbour creates the folder, so a new attempt could now succeed. The old
        // error must come back all the same, because a failed creation is remembered.
        folder.write(std::string(name) + ".txt", "The folder exists now.");
        EXPECT_THAT(write(file, *image), HasSubstr(text));
        if (kind == Kind::Tiled) {
            EXPECT_THAT(errorText(file.Close()), HasSubstr(text));
        }
    }
}

TEST_F(ExrFailure, AFullDisk)
{
    path = "/dev/full";

    // So small a file reaches the disk only when OpenEXR finishes it, unless it is a tile. A
    // tiled file is written beside its name, which a device cannot have.
    const auto small = makeImage({0, 0, 16, 16});
    for (const Kind kind : kExrKinds) {
        // With a limit of zero bytes, writing to an ordinary file fails as "File too large". The
        // optional exists for one round, so the limit is set for the tiled kind alone.
        std::optional<FileSizeLimit> fullDisk;
        if (kind == Kind::Tiled) {
            path = folder.path("tiled.exr");
            fullDisk.emplace(0);
        }
        const char* const full = kind == Kind::Tiled ? "File too large" : "No space left";
        ExrFile file(kind);
        begin(file, *small);
        if (kind == Kind::Tiled)
            EXPECT_THAT(write(file, *small), HasSubstr(full));
        else
            EXPECT_EQ(write(file, *small), "No error");
        // Close has to report the failure for each kind, including the ones whose write seemed to
        // succeed.
        EXPECT_THAT(file.Close().message(),
                    AllOf(StartsWith("Error closing OpenExr output file: "), HasSubstr(full)));
        // The tiled round has moved `path` into the folder; the next kind needs the device again.
        path = "/dev/full";
    }

    const auto large = makeImage({0, 0, 256, 256});
    ExrFile file;
    // Uncompressed, the larger picture is too much to be held back until the end, so here the
    // write itself fails, and Close must fail as well.
    file.setCompression(ExrCompression::None);
    begin(file, *large);
    EXPECT_THAT(write(file, *large), AllOf(HasSubstr("Error writing .exr file: "),
                                           HasSubstr("Write to EXR file failed (")));
    EXPECT_TRUE(file.Close());
}

TEST_F(ExrFailure, FilesThatCannotBeRead)
{
    const auto image = makeImage({0, 0, 32, 32});
    paintPattern(*image);
    save(Kind::ScanLine, *image);
    const std::string bytes = readFile(path);
    // The first 8 bytes are the magic number and the version field; the attributes follow them
    // directly.
    const std::string start = bytes.substr(0, 8);
    // An attribute named a of type b whose size field, lowest byte first, says 2147483647. The `s`
    // suffix keeps the zero bytes, at which a plain C string would end.
    const std::string hugeAttribute = "a\0b\0\xFF\xFF\xFF\x7F"s;
    const char* tooShort = "Error opening OpenExr file: The file is too short for its attributes.";

    // What OpenEXR would take at once: 256 rows of 2 M pixels for a single row of DWAB, and tiles
    // of 16 x 1.5 Mi pixels for a readable file of 4 x 4.
    std::string wide = bytes;
    // The two strings take 24 bytes and the size field 4, so the value is at offset 28.
    wide[wide.find("compression\0compression\0"s) + 28] = 9;
    const std::int32_t corner[] = {1999999, 0};
    // Name and type take 17 bytes, the size 4 and the upper left corner 8, which leads to the
    // lower right corner at 29. It is inclusive, so 1999999 and 0 mean two million columns and one
    // row.
    wide.replace(wide.find("dataWindow\0box2i\0"s) + 29, sizeof corner,
                 reinterpret_cast<const char*>(corner), sizeof corner);
    // Overwrites the first file under the same path, whose content is already in `bytes`.
    save(Kind::Tiled, *makeImage({0, 0, 4, 4}));
    std::string tall = readFile(path);
    // Behind the 9 bytes of the type name come the size and the tile width, 4 bytes each, and then
    // the height at 17. The new bytes read 0x180000, which is 1572864 rows.
    tall.replace(tall.find("tiledesc\0"s) + 17, 4, "\0\0\x18\0"s);
    const char* overhang =
        "Error opening OpenExr file: The file's blocks reach far beyond its data window.";

    // In the "hidden one" the size field of the int says 0 although four value bytes follow, with
    // the huge attribute behind them. The file without its last row still opens and fails later,
    // while its pixels are read, hence the other prefix.
    const std::pair<std::string, const char*> cases[] = {
        {folder.path("missing"), "Error opening OpenExr file: Failed to open EXR file ("},
        {folder.write("foreign", std::string(100, 'x')), "Error opening OpenExr file: "},
        {folder.write("half a header", bytes.substr(0, 100)), "Error opening OpenExr file: "},
        {folder.write("huge attribute", start + hugeAttribute), tooShort},
        {folder.write("hidden one", start + "i\0int\0\0\0\0\0\0\0\0\0"s + hugeAttribute), tooShort},
        {folder.write("no last row", bytes.substr(0, bytes.size() - 9)), "OpenEXR error: "},
        {folder.write("tall tiles", tall), overhang},
        {folder.write("wide blocks", wide), overhang},
    };
    for (const auto& [file, text] : cases)
        EXPECT_THAT(ParsedExr().read(file).message(), StartsWith(text)) << file;
}

TEST_F(ExrFailure, EveryChunkMustHoldWhatItsPixelsNeed)
{
    const auto image = makeImage({0, 0, 64, 64});
    paintPattern(*image);
    const struct {
        Kind kind;
        int chunkCount;
        // A scan line chunk starts with its row and then the size, index 1. A tile has four
        // coordinates ahead of the size, index 4.
        int sizeField; ///< Of the chunk's leading 32-bit numbers.
        std::string text;
    } cases[] = {
        {Kind::ScanLine, 4, 1,
         "The block of scan lines from 0 holds 3 bytes, and its 64 x 16 pixels with ZIP "
         "compression need at least 16."},
        {Kind::Tiled, 16, 4,
         "Tile (3, 3, 0, 0) holds 3 bytes, and its 16 x 16 pixels with ZIP compression need at "
         "least 4."},
    };
    for (const auto& [kind, chunkCount, sizeField, text] : cases) {
        ExrFile output(kind);
        output.setCompression(ExrCompression::Zip);
        begin(output, *image);
        finish(output, kind, *image);
        // Proves that the file is readable before it is changed.
        EXPECT_OK(ParsedExr().read(path));

        // The chunk that comes first in the file is the one that the table places lowest, right
        // behind the table.
        std::string bytes = readFile(path);
        const std::size_t tableBytes = chunkCount * sizeof(std::uint64_t);
        std::uint64_t first = 0;
        // Looks for the offset table from behind the 8 leading bytes, one byte at a time. A place
        // qualifies when its smallest entry points right behind the table and its largest lies
        // inside the file. The entries are copied out because the place need not be aligned.
        for (std::size_t start = 8; start + tableBytes < bytes.size() && !first; ++start) {
            std::vector<std::uint64_t> offsets(chunkCount);
            std::memcpy(offsets.data(), bytes.data() + start, tableBytes);
            if (std::ranges::min(offsets) == start + tableBytes &&
                std::ranges::max(offsets) < bytes.size())
                first = start + tableBytes;
        }
        ASSERT_NE(first, 0u);
        const std::int32_t size = 3;
        // Overwrites 4 bytes, at 4 behind the chunk's start for scan lines and at 16 for tiles.
        // For tiles the chunk found is (3, 3), since finish writes them from last to first.
        bytes.replace(first + sizeField * sizeof size, sizeof size,
                      reinterpret_cast<const char*>(&size), sizeof size);

        EXPECT_EQ(ParsedExr().read(folder.write("short chunk.exr", bytes)).message(),
                  "Error opening OpenExr file: " + text);
    }
}

TEST_F(ExrFailure, TheDataWindowMustFitTheFileForItsCompression)
{
    // Constant pictures: each compression at its best, PXR24 with the floats that it packs into
    // 24 bits, and DWA with colours, which it packs in blocks, float ones as halves.
    const std::tuple<const char*, const char*, const char*> complete[] = {
        {"rle", "half", "1"},  {"zip", "half", "1"},  {"pxr24", "float", "1"},
        {"piz", "half", "1"},  {"b44", "half", "1"},  {"b44a", "half", "1"},
        {"dwaa", "half", "3"}, {"dwab", "half", "3"}, {"dwab", "float", "3"}};
    for (const auto& [compression, type, channels] : complete) {
        // Large pictures of one colour make very small files, and the length check must still let
        // them pass.
        makeFile({"--create", "4096x4096", channels, "-d", type, "--compression", compression});
        ExrFile file;
        EXPECT_OK(file.open(path)) << compression << ' ' << type;
        EXPECT_OK(file.Close());
    }

    // Chroma at half the resolution each way stores a quarter of the samples.
    {
        // Both sizes are even, as sampling by 2 requires.
        constexpr int kWidth = 8192;
        constexpr int kHeight = 2050;
        Imf::Header header(kWidth, kHeight);
        header.compression() = Imf::ZIP_COMPRESSION;
        std::vector<half> row(kWidth, 0.5f); // Every line of every channel.
        Imf::FrameBuffer constant;
        for (const auto& [name, sampling] : {std::pair{"Y", 1}, {"RY", 2}, {"BY", 2}}) {
            header.channels().insert(name, Imf::Channel(Imf::HALF, sampling, sampling));
            // A line stride of 0 makes each line read the same row again, so 8192 values are
            // enough for the whole picture. The row must live until writePixels is done.
            constant.insert(name, Imf::Slice(Imf::HALF, reinterpret_cast<char*>(row.data()),
                                             sizeof(half), 0, sampling, sampling));
        }
        // The enclosing block matters: the file is completed when this object is destroyed, and
        // that has to happen before it is opened for reading.
        Imf::OutputFile subsampled(path.c_str(), header);
        subsampled.setFrameBuffer(constant);
        subsampled.writePixels(kHeight);
    }
    ExrFile file;
    EXPECT_OK(file.open(path)) << "subsampled";
    EXPECT_OK(file.Close());

    // Small files whose data window claims 16777217 columns of 4 rows, or 40000 columns of 100
    // channels. A file may have been cut short, so no compression is held to more than the best
    // ratio of deflate, 1032 : 1.
    const struct {
        const char* compression;
        const char* channels;
        const char* type;
        std::int32_t width;
        std::string need;
    } claims[] = {
        {"none", "15", "half", 16777217,
         "16777217 x 4 pixels of 15 channels without compression need at least 1950840 bytes,"},
        {"rle", "3", "half", 16777217,
         "16777217 x 4 pixels of 3 channels with RLE compression need at least 390168 bytes,"},
        {"zip", "1", "float", 16777217,
         "16777217 x 4 pixels of 1 channel with ZIP compression need at least 260112 bytes,"},
        {"pxr24", "1", "float", 16777217,
         "16777217 x 4 pixels of 1 channel with PXR24 compression need at least 195084 bytes,"},
        {"piz", "3", "half", 16777217,
         "16777217 x 4 pixels of 3 channels with PIZ compression need at least 390168 bytes,"},
        {"b44", "3", "half", 16777217,
         "16777217 x 4 pixels of 3 channels with B44 compression need at least 390168 bytes,"},
        {"b44", "1", "float", 16777217,
         "16777217 x 4 pixels of 1 channel with B44 compression need at least 260112 bytes,"},
        {"b44a", "3", "half", 16777217,
         "16777217 x 4 pixels of 3 channels with B44A compression need at least 390168 bytes,"},
        {"dwab", "3", "half", 16777217,
         "16777217 x 4 pixels of 3 channels with DWAB compression need at least 12193 bytes,"},
        {"zip", "100", "half", 40000,
         "40000 x 4 pixels of 100 channels with ZIP compression need at least 31008 bytes,"},
    };
    for (const auto& [compression, channels, type, width, need] : claims) {
        makeFile({"--create", "4x4", channels, "-d", type, "--compression", compression});
        std::string bytes = readFile(path);
        // The window's corner is inclusive, so a width of 16777217 is stored as 16777216. Just
        // this number is replaced and the 4 rows stay, while the pixel data remain those of a 4 x
        // 4 picture.
        const std::int32_t lastColumn = width - 1;
        bytes.replace(bytes.find("dataWindow\0box2i\0"s) + 29, sizeof lastColumn,
                      reinterpret_cast<const char*>(&lastColumn), sizeof lastColumn);
        folder.write("claim.exr", bytes);

        EXPECT_THAT(ParsedExr().read(folder.path("claim.exr")).message(),
                    StartsWith("Error opening OpenExr file: The file is too short for its data "
                               "window: " +
                               need))
            << compression;
    }
}

TEST_F(ExrFailure, AnEnormousWindowFailsBeforeTheVisitorHearsOfIt)
{
    // One stored pixel inside a full picture of 65536 x 32768, which is 2147483648 pixels, one
    // more than a signed 32-bit number can hold.
    makeFile({"--create", "1x1", "3", "--fullsize", "65536x32768+0+0"});

    ParsedExr parsed;
    EXPECT_THAT(parsed.read(path).message(), StartsWith("OpenEXR error: "));
    // setResolution would have filled this, so the parse stopped before its first report to the
    // visitor.
    EXPECT_FALSE(parsed.displayRect);
}

} // namespace
} // namespace kelm::test
