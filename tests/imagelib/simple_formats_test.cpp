/*
 * Feeds small files of the simpler formats to their loaders and checks pixels, alpha kinds, image
 * details and error codes. Where a table's cases have a `name`, it doubles as the file name, since
 * its extension picks the loader. The bytes are mostly a header helper's output plus literal
 * samples, so an expected pixel can be traced by hand. `load` resets the sink before each run,
 * which ties the pixels and flags read afterwards to one case, whereas `info` carries over unless
 * a test clears it. A few inputs come from oiiotool and ImageMagick instead.
 */
#include "foundation/files/file_system.h"
#include "imagelib/decoding/img_byte_source.h"
#include "imagelib/formats/hdr_loader.h"
#include "imagelib/psd/psd_loader.h"
#include "tests/imagelib/handmade_files.h"

namespace kelm::test {
namespace {

using SimpleFormats = LoaderTest;
using testing::ElementsAre;

/// `image` with the extension area of the second version, which gives the alpha type.
std::string withAlphaType(const std::string& image, int type)
{
    // The area is 495 bytes long with the alpha type last. The footer gives its offset, which
    // equals the image's length as the area follows directly, and a zero for the absent developer
    // area.
    const std::string extensionArea = std::string(494, '\0') + bytesOf({type});
    return image + extensionArea + packed(static_cast<int>(image.size()), 0) + "TRUEVISION-XFILE." +
           std::string(1, '\0');
}

TEST_F(SimpleFormats, DecodeHandmadePixels)
{
    // Two palette entries in blue, green, red order with an unused fourth byte: index 0 is blue
    // and index 1 red.
    const std::string blueAndRed = bytesOf({255, 0, 0, 0, 0, 0, 255, 0});
    std::string alphaMasked = bmpHeader(1, -2, 32, {}, 124);
    // Past the 14 bytes of the file header, offset 52 holds the alpha mask, here 0xFF000000 with
    // its low byte first.
    alphaMasked.replace(14 + 52, 4, bytesOf({0, 0, 0, 0xFF}));
    // The 9s in the first file pad each three-byte row to four. 0x19 holds the indices 1 and 9,
    // the second past the palette and so black. In the TGA runs 0x85 asks for 6 pixels where 3 are
    // left. The map starting at entry 5 leaves indices 4 and 6 black, and the unused 15-bit map
    // entry takes two bytes to skip. SGI stores whole planes, so 2, 4 and 6 make the top pixel. In
    // the last PIC, 128 announces a two-byte count, and green, which is in no packet, stays 0.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::uint32_t> pixels;
    } cases[] = {
        {"bottom-up, padded rows.bmp",
         bmpHeader(1, 2, 24) + bytesOf({1, 2, 3, 9, 4, 5, 6, 9}),
         {0xFF060504, 0xFF030201}},
        {"top-down, padding in place of alpha.bmp",
         bmpHeader(1, -2, 32) + bytesOf({1, 2, 3, 0, 4, 5, 6, 7}),
         {0xFF030201, 0xFF060504}},
        {"alpha mask in the fifth version of the header.bmp",
         alphaMasked + bytesOf({1, 2, 3, 0, 4, 5, 6, 7}),
         {0x00030201, 0x07060504}},
        {"one bit, long header.bmp",
         bmpHeader(2, 1, 1, blueAndRed, 124) + packed(0x80),
         {0xFFFF0000, 0xFF0000FF}},
        {"index beyond the palette.bmp",
         bmpHeader(2, 1, 4, blueAndRed) + packed(0x19),
         {0xFFFF0000, 0xFF000000}},
        {"300 colours.bmp",
         bmpHeader(1, 1, 8, zeroPadded(blueAndRed, 1200)) + packed(1),
         {0xFFFF0000}},
        {"bottom-up, mirrored.tga",
         tgaHeader(3, 2, 2, 8, 0x10) + bytesOf({1, 2, 3, 4}),
         {0xFF040404, 0xFF030303, 0xFF020202, 0xFF010101}},
        {"runs across rows and past the end.tga",
         tgaHeader(10, 2, 2, 32) + bytesOf({0, 1, 2, 3, 4, 0x85, 5, 6, 7, 8}),
         {0x04030201, 0x08070605, 0x08070605, 0x08070605}},
        {"alpha type 0, no alpha.tga",
         withAlphaType(tgaHeader(2, 2, 1, 32, 0x28) + bytesOf({1, 2, 3, 4, 5, 6, 7, 0}), 0),
         {0xFF030201, 0xFF070605}},
        {"alpha type 1, undefined bytes to ignore.tga",
         withAlphaType(tgaHeader(2, 1, 1, 32, 0x28) + bytesOf({1, 2, 3, 4}), 1),
         {0xFF030201}},
        {"alpha type 2, undefined bytes to keep.tga",
         withAlphaType(tgaHeader(2, 1, 1, 32, 0x28) + bytesOf({1, 2, 3, 4}), 2),
         {0xFF030201}},
        {"alpha type 3, straight alpha.tga",
         withAlphaType(tgaHeader(2, 1, 1, 32, 0x28) + bytesOf({1, 2, 3, 4}), 3),
         {0x04030201}},
        {"map of 32-bit entries, alpha type 0.tga",
         withAlphaType(tgaHeader(1, 1, 1, 8, 0x20, {0, 1, 32}) + bytesOf({1, 2, 3, 4, 0}), 0),
         {0xFF030201}},
        {"first map entry.tga",
         tgaHeader(1, 3, 1, 8, 0x20, {5, 1, 24}) + bytesOf({1, 2, 3, 4, 5, 6}),
         {0xFF000000, 0xFF030201, 0xFF000000}},
        {"unused map.tga",
         tgaHeader(2, 1, 1, 24, 0x20, {0, 1, 15}) + bytesOf({9, 9, 1, 2, 3}),
         {0xFF030201}},
        {"bottom row first.sgi",
         sgiHeader(0, 1, 1, 2, 3) + bytesOf({1, 2, 3, 4, 5, 6}),
         {0xFF020406, 0xFF010305}},
        {"pure runs, no alpha.pic",
         picHeader(3, 1, {0, 8, 1, 0xE0}) + bytesOf({2, 1, 2, 3, 1, 4, 5, 6}),
         {0xFF010203, 0xFF010203, 0xFF040506}},
        {"long mixed run and an alpha packet.pic",
         picHeader(2, 1, {1, 8, 2, 0xA0, 0, 8, 0, 0x10}) + bytesOf({128, 0, 2, 1, 3, 7, 8}),
         {0x07010003, 0x08010003}},
    };
    for (const auto& [name, bytes, pixels] : cases) {
        EXPECT_OK(load(name, bytes)) << name;
        EXPECT_EQ(sink.packedPixels(), pixels) << name;
        // Samples of at most eight bits must arrive through `setPixel8`.
        EXPECT_TRUE(sink.gotPackedPixels) << name;
    }
}

TEST_F(SimpleFormats, SixteenBitSGIKeepsEveryBitOfItsSamples)
{
    // Neighbouring values lie about 1.5e-5 apart and the default tolerance is 1e-6, so losing even
    // the lowest bit fails the test.
    const auto word = [](int value) { return static_cast<float>(value) / 65535; };
    const Rgba first = {word(0x1234), word(0x1234), word(0x1234), 1};
    const Rgba second = {word(0x5678), word(0x5678), word(0x5678), 1};
    // The encoded row starts at 520, after the 512-byte header and one four-byte entry each for
    // offset and length, and is 8 bytes long. Its run headers are 16 bits wide too: 0x0081
    // announces one plain sample, and 100 a run of which only two copies fit.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<Rgba> pixels;
    } cases[] = {
        {"runs past the row.sgi",
         sgiHeader(1, 2, 3, 1, 1) + bigEndian32(520) + bigEndian32(8) +
             bytesOf({0, 0x81, 0x12, 0x34, 0, 100, 0x56, 0x78}),
         {first, second, second}},
        {"verbatim colour and alpha.sgi",
         sgiHeader(0, 2, 1, 1, 4) + bytesOf({0x12, 0x34, 0xAB, 0xCD, 0x00, 0x01, 0x80, 0x7F}),
         {{word(0x1234), word(0xABCD), word(0x0001), word(0x807F)}}},
    };
    for (const auto& [name, bytes, pixels] : cases) {
        EXPECT_OK(load(name, bytes)) << name;
        // The loop indexes both lists, so their lengths must agree first.
        ASSERT_EQ(sink.pixels.size(), pixels.size()) << name;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            EXPECT_THAT(sink.pixels[i], isNear(pixels[i])) << name << " at " << i;
    }
}

TEST_F(SimpleFormats, SayWhereTheirFormatStoresStraightAlpha)
{
    using enum ImgAlpha;
    std::string alphaMasked = bmpHeader(1, 1, 32, {}, 124);
    alphaMasked.replace(14 + 52, 4, bytesOf({0, 0, 0, 0xFF}));
    // Alpha type 4 stands for premultiplied colour.
    const std::string premultipliedTGA =
        withAlphaType(tgaHeader(2, 1, 1, 32) + bytesOf({1, 2, 3, 4}), 4);
    const std::array<std::uint32_t, 4> masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    // Tag 338 tells what the fourth sample is: 1 for associated alpha, 2 for unassociated.
    const auto rgbaTIFF = [](int extraSample) {
        return tiffFile(1, 1, {{258, {8, 8, 8, 8}}, {262, {2}}, {277, {4}}, {338, {extraSample}}},
                        bytesOf({1, 2, 3, 4}));
    };
    // The two DDS files with masks differ only in the 0x8000 of their flags, which turns straight
    // alpha into premultiplied.
    const struct {
        const char* name;
        std::string bytes;
        ImgAlpha alpha;
    } cases[] = {
        {"straight.png", readFile(makeWithOiiotool("made.png", 4)), Straight},
        {"straight.tga", tgaHeader(2, 1, 1, 32) + bytesOf({1, 2, 3, 4}), Straight},
        {"premultiplied by its extension area.tga", premultipliedTGA, Premultiplied},
        {"alpha mask.bmp", alphaMasked + bytesOf({1, 2, 3, 4}), Straight},
        {"DXT5.dds", ddsHeader(4, 4, 0x4, "DXT5") + std::string(16, '\0'), Straight},
        {"masks.dds", ddsHeader(1, 1, 0x41, "", 32, masks) + bytesOf({1, 2, 3, 4}), Straight},
        {"premultiplied masks.dds", ddsHeader(1, 1, 0x8041, "", 32, masks) + bytesOf({1, 2, 3, 4}),
         Premultiplied},
        {"unassociated.tif", rgbaTIFF(2), Straight},
        {"associated.tif", rgbaTIFF(1), Premultiplied},
    };
    for (const auto& [name, bytes, alpha] : cases) {
        EXPECT_OK(load(name, bytes)) << name;
        EXPECT_EQ(sink.getAlphaKind(), alpha) << name;
    }

    // Its layers and extra channels.
    const std::string psd = folder.write("a.psd", psdHeader(1, 1, 3, 8, 3) + std::string(14, '\0') +
                                                      bytesOf({1, 2, 3}));
    // The last case leaves premultiplied alpha in the sink, and the call below bypasses `load`
    // with its reset. The fourteen zeros in the file are three empty section lengths and
    // compression 0.
    sink = {};
    EXPECT_OK(LoadPSDFile(psd.c_str(), nullptr, nullptr, sink, &info));
    EXPECT_EQ(sink.getAlphaKind(), Straight);
}

TEST_F(SimpleFormats, RefuseWithTheRightCode)
{
    // Filler, so that a case which adds it is not refused merely for ending after its header.
    const std::string data(64, '\1');
    // Eight pixels is the smallest width at which a scan line may be run-length encoded.
    const std::string radiance = "#?RADIANCE\n\n-Y 1 +X 8\n";
    // INT32_MIN has no positive counterpart in an int, so that height cannot be negated. The SGI
    // row's offset is read from the filler as 0x01010101, far beyond the file. The HDR marker 2,
    // 2, 0, 9 claims 9 pixels for 8, and 137 is a run of 137 - 128 = 9 in a plane of 8. The PNG
    // signature has its first line ending reversed, and the last DDS holds 64 - 49 = 15 of a
    // block's 16 bytes.
    const struct {
        const char* name;
        std::string bytes;
        int code;
    } cases[] = {
        {"16 bits.bmp", bmpHeader(1, 1, 16) + data, 5},
        {"run-length.bmp", bmpHeader(1, 1, 8, data, 40, 1) + data, 5},
        {"12-byte header.bmp", bmpHeader(1, 1, 24, {}, 12), 5},
        {"negative width.bmp", bmpHeader(-1, 1, 24) + data, 3},
        {"lowest height.bmp", bmpHeader(1, INT32_MIN, 24) + data, 4},
        {"no image data.tga", tgaHeader(0, 1, 1, 24) + data, 3},
        {"short header.tga", tgaHeader(2, 1, 1, 24).substr(0, 17), 3},
        {"15 bits.tga", tgaHeader(2, 1, 1, 15) + data, 5},
        {"16-bit map.tga", tgaHeader(1, 1, 1, 8, 0, {0, 2, 16}) + data, 5},
        {"two channels.sgi", sgiHeader(0, 1, 1, 1, 2) + data, 5},
        {"storage 2.sgi", sgiHeader(2, 1, 1, 1, 1) + data, 5},
        {"row beyond the file.sgi", sgiHeader(1, 1, 1, 1, 1) + data, 2},
        {"type 0x12.pic", picHeader(1, 1, {0, 8, 0x12, 0xE0}) + data, 5},
        {"type 3.pic", picHeader(1, 1, {0, 8, 3, 0xE0}) + data, 5},
        {"run past the row.pic", picHeader(1, 1, {0, 8, 1, 0xE0}) + "\2" + data, 2},
        {"no resolution.hdr", "#?RADIANCE\n\nY by X\n" + data, 3},
        {"other width.hdr", radiance + bytesOf({2, 2, 0, 9}) + data, 2},
        {"run past the plane.hdr", radiance + bytesOf({2, 2, 0, 8, 137}) + data, 2},
        {"signature.png", "\x89PNG\n\r\x1A\n" + data, 3},
        {"extended header.dds", ddsHeader(1, 1, 4, "DX10") + data, 5},
        {"12 bits.dds", ddsHeader(1, 1, 0x40, "", 12) + data, 5},
        {"short block.dds", ddsHeader(1, 1, 4, "DXT5") + data.substr(49), 3},
    };
    for (const auto& [name, bytes, code] : cases)
        EXPECT_EQ(load(name, bytes).code(), code) << name;
}

TEST_F(SimpleFormats, RadianceScalesMantissasFlatOrEncoded)
{
    // A mantissa is divided by 256 and scaled by 2 to the power of exponent - 128: 128 with
    // exponent 129 gives 0.5 * 2 = 1.
    const Rgba orange = {1.0f, 0.5f, 0.25f, 1.0f};

    // The first number counts the rows, whatever its axis.
    ASSERT_OK(load("a.hdr", "no magic\n\n+X 1 +Y 2\n" + bytesOf({128, 64, 32, 129, 9, 9, 9, 0})));
    EXPECT_EQ(sink.width, 2);
    // An exponent of 0 means black whatever the mantissas, so the 9s leave no trace.
    EXPECT_THAT(sink.pixels, ElementsAre(orange, Rgba{0, 0, 0, 1}));

    // After the marker and the width 8 come four planes. 136 is a run of 136 - 128 = 8, while the
    // green plane is split into a run of 7 and one plain byte.
    std::string rows = bytesOf({2, 2, 0, 8, 136, 128, 135, 64, 1, 64, 136, 32, 136, 129});
    // The second row is flat, so one image mixes both kinds of row.
    for (int x = 0; x < 8; ++x)
        rows += bytesOf({128, 64, 32, 129});
    // With its line break this makes 127 characters, which must still be read as one line.
    const std::string longestLine(126, '#');
    // The EXPOSURE line must leave the values unscaled: both rows are expected to be the same
    // orange as without it.
    ASSERT_OK(load("b.hdr", "#?RGBE\n" + longestLine + "\nEXPOSURE=4\n\n-Y 2 +X 8\n" + rows));
    EXPECT_EQ(sink.pixels, std::vector(16, orange));
}

TEST_F(SimpleFormats, RadianceXYZBecomesLinearRGB)
{
    // Equal-energy white, and the red primary of Radiance's RGB, whose white that is, flat and
    // run-length encoded.
    const std::string pixels = bytesOf({128, 128, 128, 129, 132, 68, 6, 128});
    std::string rows = bytesOf({2, 2, 0, 8});
    // Each plane is one plain stretch of 8 bytes in which white and red alternate, so the first
    // two pixels are those of the flat file.
    for (const int plane : {0, 1, 2, 3}) {
        rows += bytesOf({8});
        for (int x = 0; x < 8; ++x)
            rows += pixels[4 * (x % 2) + plane];
    }
    for (const auto& [name, body] : {std::pair{"flat.hdr", "-Y 1 +X 2\n" + pixels},
                                     std::pair{"encoded.hdr", "-Y 1 +X 8\n" + rows}}) {
        ASSERT_OK(load(name, "#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n" + body)) << name;
        ASSERT_GE(sink.pixels.size(), 2u) << name;
        EXPECT_THAT(sink.pixels[0], isNear({1, 1, 1, 1}, 2e-3f)) << name;
        // Eight-bit mantissas hold the red primary only roughly, which calls for a wider tolerance
        // than white.
        EXPECT_THAT(sink.pixels[1], isNear({1, 0, 0, 1}, 1e-2f)) << name;
    }
}

TEST_F(SimpleFormats, ACutRowKeepsItsWholePixels)
{
    const Rgba orange = {1.0f, 0.5f, 0.25f, 1.0f};
    const Rgba white = {1, 1, 1, 1};
    const Rgba stored = {7.5f, -1, 0, 0.25f};
    // A pixel that is never stored stays at the zeros `initChannels` gave it, alpha included, so
    // it cannot be mistaken for a decoded black with alpha 1.
    const Rgba none = {};
    const auto repeated = [](const std::string& pixel, int count) {
        std::string bytes;
        for (int i = 0; i < count; ++i)
            bytes += pixel;
        return bytes;
    };
    const std::string radianceOrange = bytesOf({128, 64, 32, 129});
    // Four of these pixels fill the first row of three and one place of the second. Ten more bytes
    // then stop inside the third of the next pixel's four floats.
    const std::string floats = packed(7.5f, -1.0f, 0.0f, 0.25f);

    // Each image is 3 or 8 pixels wide and 2 high, and the file ends inside the second row's
    // second pixel.
    const struct {
        const char* name;
        std::string bytes;
        int code;
        std::vector<Rgba> pixels;
    } cases[] = {
        {"flat because narrow.hdr",
         "#?RADIANCE\n\n-Y 2 +X 3\n" + repeated(radianceOrange, 4) + "\x80\x40",
         2,
         {orange, orange, orange, orange, none, none}},
        {"flat from the first scan line.hdr",
         "#?RADIANCE\n\n-Y 2 +X 8\n" + repeated(radianceOrange, 9) + "\x80",
         2,
         {orange, orange, orange, orange, orange, orange, orange, orange, orange, none, none, none,
          none, none, none, none}},
        {"5-6-5.dds",
         ddsHeader(3, 2, 0x40, "", 16, {0xF800, 0x07E0, 0x001F, 0}) + std::string(9, '\xFF'),
         3,
         {white, white, white, white, none, none}},
        {"32-bit floats.dds",
         ddsHeader(3, 2, 4, packed(116)) + repeated(floats, 4) + floats.substr(0, 10),
         3,
         {stored, stored, stored, stored, none, none}},
    };
    for (const auto& [name, bytes, code, pixels] : cases) {
        // The load must report the cut and still leave the whole pixels before it in the sink.
        EXPECT_EQ(load(name, bytes).code(), code) << name;
        EXPECT_EQ(sink.pixels, pixels) << name;
    }
}

TEST_F(SimpleFormats, PICHeaderThatFailsAfterItsSizeStillTellsTheSize)
{
    // The second header's first packet announces that another follows, and none does.
    const struct {
        const char* fault;
        std::string bytes;
        int code;
    } cases[] = {
        {"type 0x12", picHeader(5, 7, {0, 8, 0x12, 0xE0}), 5},
        {"packet list cut", picHeader(5, 7, {1, 8, 0, 0xE0}), 2},
    };
    for (const auto& [fault, bytes, code] : cases) {
        // `load` does not reset `info`, so the size could otherwise linger from the previous case.
        info = {};
        EXPECT_EQ(load("a.pic", bytes).code(), code) << fault;
        EXPECT_EQ(info.width, 5) << fault;
        EXPECT_EQ(info.height, 7) << fault;
        EXPECT_EQ(info.channels, 0) << fault;
    }
}

TEST_F(SimpleFormats, RadianceHeaderTellsItsDetails)
{
    const std::string path = folder.write("a.hdr", "#?RADIANCE 5\nGAMMA=2.5\n\n-Y 3 +X 7\n");
    // The source reads through this file, which is declared first so that it is closed last.
    const TUtils::StdioFile file(TUtils::fopenUTF8(path, "rb"));
    ImgByteSource source(file.get());

    RGBEHeaderInfo details;
    ASSERT_TRUE(readRGBEHeader(source, info.width, info.height, &details));
    EXPECT_EQ(details.valid, 3);
    // The program type ends at the first space, so the 5 is dropped.
    EXPECT_STREQ(details.programType, "RADIANCE");
    EXPECT_EQ(details.gamma, 2.5f);
}

TEST_F(SimpleFormats, DDSKindsGiveTheirValues)
{
    // Colour 0 is 0xF800, full red in 5-6-5, and the zero indices all choose it.
    const std::string redBlock = packed(0xF800, 0);
    // DXT2 and DXT4 colour is divided by alpha: 5 / 15 turns red 1 into 3, and 51 / 255 = 0.2
    // turns it into 5, while zero alpha leaves it alone. Equal end points select the modes in
    // which DXT1 index 3 is transparent and DXT5 index 7 is opaque. In kind 113, 0x3C00 is 1,
    // 0xC100 is -2.5 and the subnormal 0x03FF becomes 0. The 10-10-10-2 value fills the ten bits
    // masked as red, yet they must arrive in blue.
    const struct {
        const char* kind;
        std::string bytes;
        Rgba pixel;
    } cases[] = {
        {"DXT1 with equal colours", ddsHeader(1, 1, 4, "DXT1") + packed(-1, 3), {0, 0, 0, 0}},
        {"DXT2", ddsHeader(1, 1, 4, "DXT2") + packed(5, 0, redBlock), {3, 0, 0, 1 / 3.0f}},
        {"DXT2 without alpha", ddsHeader(1, 1, 4, "DXT2") + packed(0, 0, redBlock), {1, 0, 0, 0}},
        {"DXT4", ddsHeader(1, 1, 4, "DXT4") + packed(51, 0, redBlock), {5, 0, 0, 0.2f}},
        {"DXT5 index 7", ddsHeader(1, 1, 4, "DXT5") + packed(0x70909, 0, redBlock), {1, 0, 0, 1}},
        {"36", ddsHeader(1, 1, 4, packed(36)) + packed(0xFFFF, 0x3333'0000), {1, 0, 0, 0.2f}},
        {"113",
         ddsHeader(1, 1, 4, packed(113)) + packed(0xC100'3C00, 0x3800'03FF),
         {1, -2.5f, 0, 0.5f}},
        {"116",
         ddsHeader(1, 1, 4, packed(116)) + packed(7.5f, -1.0f, 0.0f, 0.25f),
         {7.5f, -1, 0, 0.25f}},
        {"10-10-10-2",
         ddsHeader(1, 1, 0x41, "", 32, {0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000}) +
             packed(0x400003FF),
         {0, 0, 1, 1 / 3.0f}},
        {"zero masks", ddsHeader(1, 1, 0x41, "", 8, {0xFF, 0, 0, 0}) + "\xFF", {1, 0, 0, 1}},
    };
    for (const auto& [kind, bytes, pixel] : cases) {
        ASSERT_OK(load("a.dds", bytes)) << kind;
        EXPECT_THAT(sink.pixels[0], isNear(pixel)) << kind;

        // Only the float kinds are linear; integer colour is sRGB-encoded.
        const std::string_view name = kind;
        EXPECT_EQ(sink.gotLinearPixels, name == "113" || name == "116") << kind;
    }
}

TEST_F(SimpleFormats, JPEGInksBecomeColours)
{
    // ImageMagick marks its CMYK files as Adobe's, which store 1 - ink; without the mark the same
    // bytes are the inks themselves.
    const auto cmykFile = [&](const std::string& colour) {
        const std::string path = folder.path(colour + ".jpg");
        const ProgramResult result = runProgram({"convert", "-size", "4x4", "xc:" + colour,
                                                 "-colorspace", "CMYK", "-quality", "100", path});
        EXPECT_TRUE(result.succeeded()) << result;
        return readFile(path);
    };
    const std::string white = cmykFile("white");
    std::string unmarked = white;
    // FF EE opens the segment that carries the mark.
    const std::size_t mark = unmarked.find("\xFF\xEE");
    ASSERT_NE(mark, std::string::npos);
    // The segment's two length bytes, high byte first, count themselves but not the marker, hence
    // the 2 added to the length.
    unmarked.erase(mark,
                   2 + (std::uint8_t(unmarked[mark + 2]) << 8 | std::uint8_t(unmarked[mark + 3])));

    // White is stored as 255, which means no ink with the mark but full ink without it, hence the
    // black expected of the unmarked file.
    const struct {
        const char* name;
        std::string bytes;
        Rgba colour;
    } cases[] = {
        {"brown.jpg", cmykFile("rgb(128,64,32)"), {128 / 255.0f, 64 / 255.0f, 32 / 255.0f, 1}},
        {"white.jpg", white, {1, 1, 1, 1}},
        {"unmarked.jpg", unmarked, {0, 0, 0, 1}},
    };
    for (const auto& [name, bytes, colour] : cases) {
        ASSERT_OK(load(name, bytes)) << name;
        EXPECT_EQ(info.channels, 4) << name;
        // JPEG is lossy and the colour passes through CMYK, so a channel may be off by 2.5 steps
        // of 255.
        for (const Rgba& pixel : sink.pixels)
            EXPECT_THAT(pixel, isNear(colour, 2.5f / 255)) << name;
    }
}

} // namespace
} // namespace kelm::test
