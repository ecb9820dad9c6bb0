/*
 * Checks loadImgFile from the outside: a test puts a picture on disk, loads it into the fixture's
 * one ImageFileData and compares pixels, settings, warnings or error text with known values. The
 * pictures come from three sources: the raw file writer, the oiiotool program, and bytes packed by
 * hand where the exact layout matters. Because the fixture reuses its record from load to load,
 * state left over from an earlier load would show up as a failure. Damaged and oversized files are
 * covered too, with attention to what the record still holds after a failed load.
 */
#include "imagefiles/loading/load_img_file.h"

#include "imagefiles/loading/image_file_data.h"
#include "platform/memory.h"
#include "tests/imagefiles/packed_bytes.h"
#include "tests/imagefiles/raw/raw_fixture.h"
#include "tests/support/damaged_files.h"
#include "tests/support/recording_col_cor.h"
#include "tests/support/run_program.h"

#include <gmock/gmock.h>

#include <cstddef>
#include <cstring>
#include <thread>

namespace kelm::test {
namespace {

using TUtils::Color;

constexpr RIRenderRegion kRegion{RIRenderRegion::kRegion, 1, 2, 3, 4};
constexpr RICameraInfo kCamera{.fov = 0.7f};

// Holds one record that the tests load into repeatedly, plus helpers to create input files. The
// folder, the raw file's path and the functions that begin a raw file or paint a pattern come from
// the base class.
class LoadImgFile : public RawFileTest {
protected:
    /// 4 x 3 pixels of (1, 0.2, 0) as the file's own numbers.
    std::string makeWithOiiotool(const std::string& name)
    {
        // The extension in `name` picks the container that oiiotool writes. A failed run is
        // recorded without ending the test, so the path is returned even then.
        const ProgramResult result = runProgram({"oiiotool", "--pattern", "constant:color=1,0.2,0",
                                                 "4x3", "3", "-o", folder.path(name)});
        EXPECT_TRUE(result.succeeded()) << result;
        return folder.path(name);
    }

    // Writes a raw file at `path` with pixels and a value for each setting that the tests read
    // back. The short, distinct texts let streamsAndNote() show at a glance which stream went
    // missing or was swapped.
    void writeRawFileWithEverything()
    {
        const auto render = makeImage({0, 0, 9, 7}, channelsOfEveryType());
        paintPattern(*render);
        StringMap rendererInfo = initRendererInfoTable();
        rendererInfo.insert("version", "5");
        RecordingColCor doubling;
        ColCor* const correctors[] = {&doubling};

        RIFile file;
        beginFile(file, *render);
        EXPECT_OK(file.setColorCorrections(true, 1, correctors));
        // Writes the pixels with the doubling correction applied. The layer tree written further
        // down makes the loader return the render itself, which is why the tests can still compare
        // against the plain pattern.
        EXPECT_OK(file.WTRegion(render.get(), -1, kRIColorCorrected, 0, nullptr));
        EXPECT_OK(file.WTRenderRegion(kRegion));
        EXPECT_OK(file.WTCameraInfo(kCamera));
        EXPECT_OK(file.WTSceneInfo({.renderTime = 99, .name = "scene"}));
        EXPECT_OK(file.WTTovanInfo(rendererInfo));
        EXPECT_OK(file.WTExtraAttributes("a=1"));
        EXPECT_OK(file.WTColorCorrections("cc", 2));
        EXPECT_OK(file.WTStamp("stamp", 5));
        EXPECT_OK(file.WTOverlayTexts("texts", 5));
        EXPECT_OK(file.WTTovanSettings("cpu", 3));
        EXPECT_OK(file.WTTovanRTSettings("gpu", 3));
        EXPECT_OK(file.WTColorCorrectionsKELM2("tree", 4));
        // The note has to stay the last tag: the test of a cut file searches for the last "note"
        // in the bytes and expects all the other tags to lie before it.
        EXPECT_OK(file.WTNote("note"));
        EXPECT_OK(file.Close());
    }

    // Joins six streams, each followed by a bar, and then the note, so that one comparison covers
    // them all. An empty record gives six bars and nothing else.
    std::string streamsAndNote() const
    {
        std::string text;
        for (const PBufStream* stream :
             {&image.colorCorrections, &image.stamp, &image.overlayTexts, &image.rendererSettings,
              &image.gpuRendererSettings, &image.layerTree})
            text.append(stream->bytes().begin(), stream->bytes().end()).append("|");
        return text + image.note.ptr();
    }

    ImageFileData image;
    // A reference into `image`, so it shows the settings of the latest load without being fetched
    // again.
    const OutputSettings& settings = image.outputSettings;
};

TEST_F(LoadImgFile, RawFileFillsTheWholeRecordAndTheNextLoadEmptiesIt)
{
    writeRawFileWithEverything();
    ASSERT_OK(loadImgFile(image, path.c_str()));
    // An empty name is refused before the record is touched: the checks that follow still find
    // what the first load stored.
    EXPECT_EQ(errorText(loadImgFile(image, "")), "[kelm::loadImgFile] 1: Empty file name");

    EXPECT_EQ(image.getChannelCount(), std::ssize(channelsOfEveryType()));
    EXPECT_EQ(findPatternMismatch(image), "");
    EXPECT_EQ(image.pixelAspect, 1.5f);
    EXPECT_EQ(settings.region, kRegion);
    EXPECT_EQ(settings.camera, kCamera);
    EXPECT_EQ(settings.sceneInfo.name, "scene");
    EXPECT_TRUE(settings.rendererInfo.find("version"));
    EXPECT_EQ(settings.extraAttributes, "a=1");
    EXPECT_EQ(streamsAndNote(), "cc|stamp|texts|cpu|gpu|tree|note");

    // A PNG carries none of the raw file's settings, so whatever is still set after this load
    // would be left over from the raw file.
    ASSERT_OK(loadImgFile(image, makeWithOiiotool("a.png").c_str()));
    // Colour is one channel and alpha the other, although oiiotool was asked for three components.
    EXPECT_EQ(image.getChannelCount(), 2);
    EXPECT_EQ(image.pixelAspect, 1.0f);
    EXPECT_EQ(settings.region, RIRenderRegion());
    EXPECT_EQ(settings.camera, RICameraInfo());
    EXPECT_EQ(settings.sceneInfo.name, "");
    EXPECT_EQ(settings.rendererInfo.count(), 0u);
    EXPECT_EQ(settings.extraAttributes, "");
    EXPECT_EQ(streamsAndNote(), "||||||");
}

// A file of the picture that the user saved keeps the layers' work beside the render: one that
// holds no layer tree to apply again is that picture.
TEST_F(LoadImgFile, ASavedPictureComesBackAsSavedUnlessItCarriesItsLayerTree)
{
    const auto render = makeImage({0, 0, 2, 1}, {rgbChannel()});
    fillChannel(*render, 0, Color(0.25f));
    RecordingColCor doubling;
    ColCor* const correctors[] = {&doubling};

    // Both rounds write the same render of 0.25 with a correction that doubles it. Without the
    // tree the saved picture comes back, 0.25 * 2 = 0.5; with it the render comes back as 0.25,
    // since the layers can be applied to it again.
    for (const bool withTree : {false, true}) {
        RIFile file;
        beginFile(file, *render);
        EXPECT_OK(file.setColorCorrections(true, 1, correctors));
        EXPECT_OK(file.WTRegion(render.get(), -1, kRIColorCorrected, 0, nullptr));
        if (withTree) {
            EXPECT_OK(file.WTColorCorrectionsKELM2("tree", 4));
        }
        EXPECT_OK(file.Close());

        ASSERT_OK(loadImgFile(image, path.c_str()));
        EXPECT_EQ(pixelAt<Color>(image, 0, 1, 0), Color(withTree ? 0.25f : 0.5f)) << withTree;
    }
}

TEST_F(LoadImgFile, ExtensionPicksTheReader)
{
    // The stored green of 0.2 after sRGB decoding: ((0.2 + 0.055) / 1.055) ^ 2.4 is about 0.0331.
    // The cases that expect 0.2 are the ones whose samples must not be decoded. The names also
    // cover upper case and characters outside ASCII.
    constexpr float kDecoded = 0.0331f;
    const struct {
        const char* name;
        float green;
    } cases[] = {
        {"图片.PNG", kDecoded}, {"a.jpe", kDecoded}, {"a.tga", kDecoded},
        {"a.tiff", 0.2f},       {"a.exr", 0.2f},
    };
    for (const auto& [name, green] : cases) {
        ASSERT_OK(loadImgFile(image, makeWithOiiotool(name).c_str())) << name;
        EXPECT_EQ(image.getRegion(), TUtils::RegionRect(0, 0, 4, 3)) << name;
        // Reads the corner farthest from the origin. The tolerance absorbs 8-bit rounding and JPEG
        // loss, yet is far smaller than the gap between 0.0331 and 0.2.
        EXPECT_NEAR(pixelAt(image, 0, 3, 2).g, green, 0.003f) << name;
    }

    // The test writes no file under these names, so the refusal rests on the name alone. The last
    // one has no dot and must not be taken for an extension.
    for (const char* name : {"a.dds", "a.TNPROG", "tnprog"}) {
        EXPECT_EQ(errorText(loadImgFile(image, name)),
                  "[kelm::loadImgFile] 5: Image file format not supported for file \"" +
                      std::string(name) + '"');
    }
    // The outermost message is general; the system's reason is found further down the chain, which
    // errorText() includes.
    for (const char* name : {"missing.tnimg", "missing.exr"}) {
        const TUtils::ErrorChain error = loadImgFile(image, name);
        EXPECT_STREQ(error.message(), "cannot open file");
        EXPECT_THAT(errorText(error), testing::HasSubstr("No such file or directory")) << name;
    }
}

TEST_F(LoadImgFile, TheSamePictureGivesTheSameFloatsInEveryContainer)
{
    // Every byte in each component and in alpha. The picture starts as a 32-bit TGA written by
    // hand, and oiiotool stores it in the other containers, widening bytes to words where asked.
    constexpr int kWidth = 256;
    const auto red = [](int x) { return x; };
    const auto green = [](int x) { return 255 - x; };
    const auto blue = [](int x) { return x * 7 % 256; };
    const auto alpha = [](int x) { return (x * 3 + 10) % 256; };
    // The integer types matter, because packed() appends as many bytes as each value occupies: 2 +
    // 1 + 9 + 2 + 2 + 1 + 1 makes the 18 bytes of a TGA header. A plain int in any place would
    // shift the fields behind it.
    std::string tga =
        packed(std::uint16_t{0}, std::uint8_t{2}, std::string(9, '\0'), std::uint16_t{kWidth},
               std::uint16_t{1}, std::uint8_t{32}, std::uint8_t{0x28});
    // The same colours again, one component after another, since a PSD stores its channels as
    // separate planes.
    std::string planes[3];
    for (int x = 0; x < kWidth; ++x) {
        // TGA pixels are stored blue first, then green, red and alpha.
        tga += packed(std::uint8_t(blue(x)), std::uint8_t(green(x)), std::uint8_t(red(x)),
                      std::uint8_t(alpha(x)));
        for (int plane = 0; const auto& component : {red(x), green(x), blue(x)})
            planes[plane++] += static_cast<char>(component);
    }
    const std::string source = folder.write("source.tga", tga);

    // Without --no-autopremult oiiotool would multiply colour by alpha on the way, and the bytes
    // would no longer equal those of the source.
    const auto convert = [&](const std::string& name, const char* type) {
        const ProgramResult result = runProgram(
            {"oiiotool", "--no-autopremult", source, "-d", type, "-o", folder.path(name)});
        EXPECT_TRUE(result.succeeded()) << result;
        return folder.path(name);
    };
    // Emits the highest byte first: 256 in four bytes becomes 0, 0, 1, 0. A PSD needs this order,
    // whereas packed() gives little-endian.
    const auto bigEndian = [](std::uint32_t value, int bytes) {
        std::string text;
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
            text += static_cast<char>(value >> shift);
        return text;
    };
    // A 26-byte header for three 8-bit channels, then 14 zero bytes: three section lengths of 4
    // bytes, all empty, and a 2-byte field that says the planes are not compressed.
    const std::string psd = folder.write(
        "a.psd", "8BPS" + bigEndian(1, 2) + std::string(6, '\0') + bigEndian(3, 2) +
                     bigEndian(1, 4) + bigEndian(kWidth, 4) + bigEndian(8, 2) + bigEndian(3, 2) +
                     std::string(14, '\0') + planes[0] + planes[1] + planes[2]);

    // Returns colour and alpha per pixel. If the picture has another width, as after a failed
    // load, the list stays empty instead of reading outside the image, and the size checks of the
    // callers report it.
    const auto load = [&](const std::string& path) {
        EXPECT_OK(loadImgFile(image, path.c_str())) << path;
        std::vector<std::pair<Color, Color>> pixels;
        for (int x = 0; x < kWidth && image.getRegion().width == kWidth; ++x)
            pixels.emplace_back(pixelAt(image, 0, x, 0), pixelAt(image, 1, x, 0));
        return pixels;
    };
    const auto bytes = load(source);
    EXPECT_NEAR(bytes[128].first.r, 0.2158605f * 138 / 255, 1e-6f)
        << "colour is decoded from sRGB, and the straight alpha of 138 multiplied in";
    EXPECT_EQ(bytes[128].second, Color(alpha(128) / 255.0f)) << "alpha is not decoded";
    EXPECT_EQ(bytes[82].first, Color(0)) << "where alpha is 0, the colour is";

    // oiiotool copies the bytes as they are. PNG and the TIFF's unassociated alpha are straight,
    // as in the TGA; an SGI file's colour has alpha multiplied in; the PSD has the colours alone.
    const struct {
        std::string path;
        bool hasAlpha = true;
        bool premultiplied = false;
    } containers[] = {
        {convert("a.png", "uint8")},
        {convert("b.png", "uint16")},
        {convert("a.tif", "uint8")},
        {convert("b.tif", "uint16")},
        {convert("a.sgi", "uint8"), true, true},
        {psd, false},
    };
    // Brings each container to the form of the TGA before comparing. SGI colour is taken as
    // already multiplied, so it is only decoded, and the test applies the file's alpha. The PSD
    // has no alpha of its own, so the source's is applied. For the rest the factor is 1. The
    // comparison is exact, not within a tolerance.
    for (const auto& [path, hasAlpha, premultiplied] : containers) {
        const auto pixels = load(path);
        ASSERT_EQ(pixels.size(), bytes.size()) << path;
        for (std::size_t x = 0; x < bytes.size(); ++x) {
            const Color straightAlpha = premultiplied ? pixels[x].second : Color(1);
            const Color color = pixels[x].first * (hasAlpha ? straightAlpha : bytes[x].second);
            ASSERT_EQ(color, bytes[x].first) << path << " at " << x;
            if (hasAlpha) {
                ASSERT_EQ(pixels[x].second, bytes[x].second) << path << " at " << x;
            }
        }
    }

    // Grey with alpha: red alone, straight in both.
    const auto convertGrey = [&](const std::string& name, const char* type) {
        const ProgramResult result = runProgram({"oiiotool", "--no-autopremult", source, "--ch",
                                                 "R,A", "-d", type, "-o", folder.path(name)});
        EXPECT_TRUE(result.succeeded()) << result;
        return folder.path(name);
    };
    for (const auto& [name, type] : {std::pair{"grey.png", "uint8"},
                                     {"grey.tif", "uint8"},
                                     {"grey16.png", "uint16"},
                                     {"grey16.tif", "uint16"}}) {
        const auto pixels = load(convertGrey(name, type));
        ASSERT_EQ(pixels.size(), bytes.size()) << name;
        for (std::size_t x = 0; x < bytes.size(); ++x) {
            // Grey must fill all three components with the value that red alone had, alpha already
            // multiplied in.
            ASSERT_EQ(pixels[x].first, Color(bytes[x].first.r)) << name << " at " << x;
            ASSERT_EQ(pixels[x].second, bytes[x].second) << name << " at " << x;
        }
    }

    // Float samples stay as they are stored.
    const auto floats = load(convert("c.tif", "float"));
    ASSERT_EQ(floats.size(), bytes.size());
    // No sRGB decoding here, but alpha is still multiplied in: 128 / 255 * 138 / 255 is about
    // 0.2716, where the decoded bytes gave about 0.1168.
    EXPECT_NEAR(floats[128].first.r, red(128) / 255.0f * alpha(128) / 255, 1e-6f);
    EXPECT_NEAR(floats[128].first.g, green(128) / 255.0f * alpha(128) / 255, 1e-6f);
}

TEST_F(LoadImgFile, APngMarkedLinearIsReadAsLinearAtEveryDepth)
{
    const Color stored = {0.6f, 0.3f, 0.1f};
    // The stored values after sRGB decoding, for instance ((0.6 + 0.055) / 1.055) ^ 2.4 = 0.3185.
    const Color decoded = {0.3185468f, 0.0732474f, 0.0100228f};
    const struct {
        const char*
            colorSpace; ///< Written as a gamma of 1 for "linear", as sRGB chunks for "sRGB".
        const char* type;
        Color expected;
    } cases[] = {
        {"linear", "uint8", stored},
        {"linear", "uint16", stored},
        {"sRGB", "uint8", decoded},
        {"", "uint16", decoded},
    };
    // A PNG with no colour space named is expected to be decoded like one marked sRGB, at 16 bits
    // as well.
    for (const auto& [colorSpace, type, expected] : cases) {
        const std::string path = folder.path(std::string(colorSpace) + type + ".png");
        const ProgramResult written =
            runProgram({"oiiotool", "--pattern", "constant:color=0.6,0.3,0.1", "2x1", "3",
                        "--attrib", "oiio:ColorSpace", colorSpace, "-d", type, "-o", path});
        ASSERT_TRUE(written.succeeded()) << written;
        ASSERT_OK(loadImgFile(image, path.c_str())) << path;
        const Color read = pixelAt(image, 0, 1, 0);
        // One 8-bit step of tolerance, because 0.3 * 255 = 76.5 has no exact byte. Stored and
        // decoded values differ by much more than that.
        EXPECT_NEAR(read.r, expected.r, 1.0f / 255) << path;
        EXPECT_NEAR(read.g, expected.g, 1.0f / 255) << path;
        EXPECT_NEAR(read.b, expected.b, 1.0f / 255) << path;
    }
}

/// A palette PNG one row high of red and green, with a transparency chunk of 128 and 64 when
/// `transparent`.
std::string makePalettePng(int bitDepth, const std::vector<int>& indices, bool transparent)
{
    const auto bigEndian = [](std::uint32_t value) {
        std::string bytes;
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>(value >> shift);
        return bytes;
    };
    // The length counts the data alone, while the checksum covers the type and the data. Both are
    // big-endian.
    const auto chunk = [&](const std::string& type, const std::string& data) {
        const std::string typed = type + data;
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size());
        return bigEndian(static_cast<std::uint32_t>(data.size())) + typed +
               bigEndian(static_cast<std::uint32_t>(crc));
    };

    // A PNG row starts with its filter byte; zero means the row is not filtered.
    std::string row(1, '\0');
    int bit = 0;
    for (const int index : indices) {
        if (bit % 8 == 0)
            row += '\0';
        // Indices fill each byte from its high bits down. With 2 bits, the indices 0, 1, 3, 2 are
        // shifted by 6, 4, 2 and 0 and give 0x1E. With 8 bits the shift is 0 and each index has
        // its own byte.
        row.back() = static_cast<char>(row.back() | index << (8 - bitDepth - bit % 8));
        bit += bitDepth;
    }
    const std::string header = bigEndian(static_cast<std::uint32_t>(indices.size())) +
                               bigEndian(1) + static_cast<char>(bitDepth) + '\3' +
                               std::string(3, '\0');
    // The palette needs its explicit length of 6, because it contains zero bytes that would end a
    // plain literal. The transparency bytes contain none.
    return "\x89PNG\r\n\x1A\n" + chunk("IHDR", header) +
           chunk("PLTE", std::string("\xFF\0\0\0\xFF\0", 6)) +
           (transparent ? chunk("tRNS", "\x80\x40") : "") + chunk("IDAT", zlibStream(row)) +
           chunk("IEND", "");
}

// The palette has two entries, so an index above 1 lies beyond it. In each case the third and
// fourth pixels are either both beyond or both within, which lets indices[2] decide for the two of
// them.
TEST_F(LoadImgFile, APngWhosePixelsIndexBeyondItsPaletteWarnsOnceAndShowsThemOpaqueBlack)
{
    const struct {
        const char* name;
        int bitDepth;
        std::vector<int> indices;
        bool transparent;
    } cases[] = {
        {"bytes.png", 8, {0, 1, 5, 200}, false},
        {"transparent.png", 8, {0, 1, 2, 255}, true},
        {"two bits.png", 2, {0, 1, 3, 2}, false},
        {"within.png", 1, {0, 1, 1, 1}, false},
    };
    for (const auto& [name, bitDepth, indices, transparent] : cases) {
        SCOPED_TRACE(name);
        const std::string path = folder.write(name, makePalettePng(bitDepth, indices, transparent));
        ASSERT_OK(loadImgFile(image, path.c_str()));

        const float alpha = transparent ? 128.0f / 255 : 1.0f;
        // The first entry is red with alpha 128 in the transparent case, and loading multiplies
        // that alpha into the colour.
        EXPECT_EQ(pixelAt(image, 0, 0, 0), Color(alpha, 0, 0));
        EXPECT_EQ(pixelAt(image, 1, 0, 0), Color(alpha));
        const bool beyond = indices[2] > 1;
        if (beyond) {
            // Exactly one warning, though two pixels are out of range.
            EXPECT_THAT(image.warnings,
                        testing::ElementsAre("Pixels of \"" + path +
                                             "\" index beyond the 2 colours of its palette; they "
                                             "are shown opaque black"));
        } else {
            EXPECT_THAT(image.warnings, testing::IsEmpty());
        }
        for (const int x : {2, 3}) {
            EXPECT_EQ(pixelAt(image, 0, x, 0), beyond ? Color(0) : Color(0, 1, 0));
            EXPECT_EQ(pixelAt(image, 1, x, 0), Color(1)) << x;
        }
    }
}

TEST_F(LoadImgFile, AFailedLoadTellsWhetherItStoredAnyPixel)
{
    // Keeps the first `size` bytes of a picture; `options` is the sample type. Uncompressed, a 64
    // x 64 uint8 TIFF holds 12288 bytes of samples in eight strips of 1536, so 6000 bytes can hold
    // at most three whole strips.
    const auto cut = [&](const std::string& name, std::size_t size, const char* options,
                         const char* compression = "none") {
        const std::string whole = folder.path("whole-" + name);
        const ProgramResult result = runProgram(
            {"oiiotool", "--pattern", "fill:top=1,0,0:bottom=0,0,1", "64x64", "3", "--compression",
             compression, "--attrib", "tiff:RowsPerStrip", "8", "-d", options, "-o", whole});
        EXPECT_TRUE(result.succeeded()) << result;
        return folder.write(name, readFile(whole).substr(0, size));
    };
    // Points the blocks from `first` on past the end, as a file cut short before its index has it.
    const auto blocksPastTheEnd = [&](const std::string& name, const std::string& options,
                                      int first) {
        const std::string path = folder.path(name);
        // Run through a shell because `options` is one string of several arguments, which the
        // shell splits.
        const ProgramResult made =
            runProgram({"sh", "-c",
                        "oiiotool --pattern fill:top=1,0,0:bottom=0,0,1 64x64 3 -d uint8 " +
                            options + " -o '" + path + "'"});
        EXPECT_TRUE(made.succeeded()) << made;
        // Walks the 12-byte entries of the first directory of a little-endian TIFF to the strip
        // offsets (273) or tile offsets (324). A single offset sits inside the entry, while
        // several sit in an array that the entry points to. Blocks from `first` on are sent 4096
        // bytes past the end; the directory itself stays readable.
        runPython(R"(
import struct, sys
path, first = sys.argv[1], int(sys.argv[2])
data = bytearray(open(path, "rb").read())
ifd = struct.unpack_from("<I", data, 4)[0]
for entry in range(struct.unpack_from("<H", data, ifd)[0]):
    tag, kind, count, value = struct.unpack_from("<HHII", data, ifd + 2 + 12 * entry)
    if tag in (273, 324):
        at = value if count > 1 else ifd + 2 + 12 * entry + 8
        for block in range(first, count):
            struct.pack_into("<I", data, at + 4 * block, len(data) + 4096)
open(path, "wb").write(data))",
                  {path, std::to_string(first)});
        return path;
    };
    // Tiles of 16 x 16 make four rows of four, so breaking them from tile 8 on leaves the upper
    // half. Strips of 8 rows make eight, of which two or none are left.
    const std::string cmykTiles = "--attrib tiff:ColorSpace CMYK --tile 16 16";
    const std::string cmykStrips = "--attrib tiff:ColorSpace CMYK --attrib tiff:RowsPerStrip 8";
    const struct {
        const char* fault;
        std::string path;
        bool stored;
    } cases[] = {
        {"a CMYK TIFF whose later tiles lie past the end",
         blocksPastTheEnd("tiles-cmyk.tif", cmykTiles, 8), true},
        {"a CMYK TIFF whose later strips lie past the end",
         blocksPastTheEnd("b-cmyk.tif", cmykStrips, 2), true},
        {"a CMYK TIFF whose strips all lie past the end",
         blocksPastTheEnd("a-cmyk.tif", cmykStrips, 0), false},
        {"an EXR cut after its header", cut("a.exr", 1150, "half"), false},
        {"an EXR cut in half", cut("b.exr", 1500, "half", "zip"), true},
        {"a TIFF whose strips all lie past the end", cut("a.tif", 420, "uint8"), false},
        {"a TIFF cut after its first strips", cut("b.tif", 6000, "uint8"), true},
        {"an SGI whose first runs reach past the end",
         folder.write("a.sgi", sgiWithRunsPastTheEnd(0)), false},
        {"an SGI whose second runs reach past the end",
         folder.write("b.sgi", sgiWithRunsPastTheEnd(1)), true},
    };
    for (const auto& [fault, path, stored] : cases) {
        // Starts from the opposite value, so the check passes only if the load itself sets the
        // flag, whichever way it goes.
        image.pixelsStored = !stored;
        EXPECT_TRUE(loadImgFile(image, path.c_str())) << fault;
        EXPECT_EQ(image.pixelsStored, stored) << fault;
    }
    // Reads what the last case left in `image`, so the SGI whose second runs are broken has to
    // stay at the end of the table. SGI files store the bottom row first.
    EXPECT_NEAR(pixelAt(image, 0, 0, 1).g, 0.2158f, 0.001f) << "the bottom row is kept";

    ASSERT_OK(loadImgFile(image, makeWithOiiotool("whole.png").c_str()));
    EXPECT_TRUE(image.pixelsStored);
}

TEST_F(LoadImgFile, ARawFileCutInsideItsLastTagGivesAllThatLiesBeforeIt)
{
    writeRawFileWithEverything();
    const std::string whole = readFile(path);
    const std::size_t note = whole.rfind("note");
    ASSERT_NE(note, std::string::npos);
    std::int64_t index = 0;
    // Copied rather than read through a cast pointer, since the bytes of a string need not be
    // aligned for a 64-bit integer.
    std::memcpy(&index, whole.data() + offsetof(RIFileHeader, infoTagsOffset), sizeof index);
    // The two cuts below make sense only if the index follows the note.
    ASSERT_GT(index, static_cast<std::int64_t>(note));
    const auto indexStart = static_cast<std::size_t>(index);

    // Inside the note, then inside the header of the index that follows it.
    for (const std::size_t size : {note + 2, indexStart + RITagHeader::kSize / 2}) {
        writeFile(path, whole.substr(0, size));
        image.pixelsStored = false;
        EXPECT_TRUE(loadImgFile(image, path.c_str())) << size;
        EXPECT_TRUE(image.pixelsStored) << size;
        EXPECT_EQ(findPatternMismatch(image), "") << size;
        EXPECT_EQ(image.pixelAspect, 1.5f) << size;
        EXPECT_EQ(settings.camera, kCamera) << size;
        EXPECT_EQ(settings.extraAttributes, "a=1") << size;
        EXPECT_TRUE(settings.rendererInfo.find("version")) << size;
        // A note that is cut short is dropped whole: the two letters left of it do not appear.
        // When the cut falls in the index, the note was complete and is kept.
        EXPECT_EQ(streamsAndNote(), size < indexStart ? "cc|stamp|texts|cpu|gpu|tree|"
                                                      : "cc|stamp|texts|cpu|gpu|tree|note")
            << size;
    }
}

TEST_F(LoadImgFile, AFileWithoutPixelsSaysSo)
{
    // What a render that ended before its first bucket leaves: every tag but the pixels.
    const std::string head = fileHeader() + smallImageHead() + tag(279, {}, "take=2");
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {folder.write("empty.exr", ""), "is empty"},
        {folder.write("empty.tnimg", ""), "is empty"},
        {folder.write("head.tnimg", head), "holds no pixels"},
    };
    for (const auto& [path, message] : cases) {
        // Preset to true, so that a load which finds no pixels has to clear it.
        image.pixelsStored = true;
        EXPECT_EQ(errorText(loadImgFile(image, path.c_str())),
                  "[kelm::loadImgFile] 3: File \"" + path + "\" " + message);
        EXPECT_FALSE(image.pixelsStored) << path;
    }

    // The same head with one block is a picture.
    writeFile(path, head + tag(260, {1, 0, 0, 2, 2}, zlibStream(std::string(16, '\0'))));
    // The block holds 16 zero bytes, one float for each of its 2 x 2 pixels.
    EXPECT_OK(loadImgFile(image, path.c_str()));
}

TEST_F(LoadImgFile, AMetadataTagTooShortForItsRecordIsSkippedByName)
{
    const std::string block = tag(260, {1, 0, 0, 2, 2}, zlibStream(packed(1.0f, 2.0f, 3.0f, 4.0f)));
    // Five integers of 4 bytes make the 20 that a region needs, and they equal kRegion. This tag
    // comes after the short one of the same number, which must not keep it from being read.
    const std::string whole = tag(265, {}, packed(0, 1, 2, 3, 4));
    writeFile(path, fileHeader() + smallImageHead() + block + tag(267, {}, "ab") +
                        tag(264, {}, "ab") + tag(265, {}, "ab") + whole);

    ASSERT_OK(loadImgFile(image, path.c_str()));
    // The warnings come in the order of the tags in the file, not in the order of their numbers.
    EXPECT_THAT(image.warnings,
                testing::ElementsAre(
                    "The scene information tag (267) holds 2 bytes where 4 are needed, so it is "
                    "skipped.",
                    "The camera tag (264) holds 2 bytes where 104 are needed, so it is skipped.",
                    "The render region tag (265) holds 2 bytes where 20 are needed, so it is "
                    "skipped."));
    EXPECT_TRUE(image.pixelsStored);
    EXPECT_EQ(image.getChannelCount(), 1);
    EXPECT_EQ(settings.region, kRegion) << "the tags behind are read";

    // A tag whose record the file cuts off is damage, not a short tag.
    writeFile(path, fileHeader() + smallImageHead() + block + tag(264, {}, "ab", 144));
    EXPECT_THAT(errorText(loadImgFile(image, path.c_str())),
                testing::HasSubstr("Error reading camera information"));
}

TEST_F(LoadImgFile, RefusesAFileWhoseChannelsOnlyTogetherExceedMemory)
{
    // Each channel has one pixel in the file and a whole display window in memory.
    constexpr int kSide = 16384;
    // 16384 * 16384 * 4 bytes is 1 GiB per channel.
    constexpr std::uint64_t kChannelBytes = std::uint64_t{kSide} * kSide * sizeof(float);
    // The smallest count whose total exceeds physical memory: 17 channels on a machine with 16
    // GiB. Each channel on its own would fit, so a check per channel would not catch this.
    const auto count = platform::physicalMemorySize() / kChannelBytes + 1;

    std::string names = "c0";
    for (std::uint64_t index = 1; index < count; ++index)
        names += ",c" + std::to_string(index);
    const std::string size = std::to_string(kSide);
    const std::string path = folder.path("claims.exr");
    // The data is a single pixel and only the display window is large, so the file itself stays
    // small.
    const ProgramResult result =
        runProgram({"oiiotool", "--create", "1x1", std::to_string(count), "--chnames", names,
                    "--fullsize", size + 'x' + size, "-d", "half", "-o", path});
    ASSERT_TRUE(result.succeeded()) << result;

    EXPECT_STREQ(loadImgFile(image, path.c_str()).message(), "cannot allocate memory");
}

TEST_F(LoadImgFile, LoadsIntoDifferentRecordsRunAtOnce)
{
    writeRawFileWithEverything();
    std::vector<std::string> paths = {path};
    for (const char* name : {"a.png", "a.jpg", "a.tif", "a.hdr", "a.exr"})
        paths.push_back(makeWithOiiotool(name));

    // Declared after `paths`, so the threads are joined before the list that they read by
    // reference is destroyed. The files are all written before the first thread starts.
    std::vector<std::jthread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            // One record per thread, reused for all the paths; the fixture's `image` is not
            // touched here.
            ImageFileData own;
            for (const std::string& each : paths)
                EXPECT_OK(loadImgFile(own, each.c_str())) << each;
        });
    }
}

} // namespace
} // namespace kelm::test
