#include "tests/imagelib/handmade_files.h"

namespace kelm::test {
namespace {

using TIFFLoader = LoaderTest;
using Tags = std::map<int, std::vector<int>>;

enum Tag {
    kBits = 258,
    kCompression = 259,
    kPhotometric = 262,
    kOrientation = 274,
    kSamples = 277,
    kColorMap = 320,
    kFormat = 339,
};

Rgba grey(float value)
{
    return {value, value, value, 1};
}

TEST_F(TIFFLoader, ConvertsSamplesOfEveryKind)
{
    const struct {
        const char* kind;
        Tags tags;
        std::string strip;
        Rgba first;
        Rgba second;
    } cases[] = {
        {"one bit and one sample by default", {{kPhotometric, {1}}}, "\x40", grey(0), grey(1)},
        {"white is zero",
         {{kPhotometric, {0}}, {kBits, {16}}},
         packed(0xFFFF0000),
         grey(1),
         grey(0)},
        {"signed",
         {{kPhotometric, {1}}, {kBits, {16}}, {kFormat, {2}}},
         packed(0x7FFF8000),
         grey(-1),
         grey(1)},
        {"signed nibbles",
         {{kPhotometric, {1}}, {kBits, {4}}, {kFormat, {2}}},
         "\xF7",
         grey(-1 / 7.0f),
         grey(1)},
        {"64 bits",
         {{kPhotometric, {1}}, {kBits, {64}}},
         packed(0, 0x40000000, -1, -1),
         grey(0.25f),
         grey(1)},
        {"halves",
         {{kPhotometric, {1}}, {kBits, {16}}, {kFormat, {3}}},
         packed(0xB8004500),
         grey(5),
         grey(-0.5f)},
        {"grey with extra samples",
         {{kPhotometric, {1}}, {kBits, {8}}, {kSamples, {3}}},
         bytesOf({51, 9, 9, 102, 9, 9}),
         grey(0.2f),
         grey(0.4f)},
        {"one-bit palette",
         {{kPhotometric, {3}}, {kBits, {1}}, {kColorMap, {0, 65535, 65535, 0, 0, 0}}},
         "\x80",
         {1, 0, 0, 1},
         {0, 1, 0, 1}},
        {"grey and alpha through the whole-image reader",
         {{kPhotometric, {1}}, {kBits, {8}}, {kSamples, {2}}, {338, {1}}},
         bytesOf({51, 102, 255, 255}),
         {0.2f, 0.2f, 0.2f, 0.4f},
         grey(1)},
        // Byte planes as literals. L = 0x4000 is Y = 2^(1/512); u = v = 86 is X/Y = 2.25 and Z/Y =
        // (12 - 23 u') / (4 u') with u' = 86.5 / 410.
        {"LogL",
         {{kPhotometric, {32844}}, {kCompression, {34676}}, {kBits, {16}}, {kFormat, {2}}},
         bytesOf({2, 0x40, 0, 2, 0, 0}),
         {1.001474f, 1.001341f, 1.001001f, 1},
         grey(0)},
        {"LogLuv",
         {{kPhotometric, {32845}}, {kCompression, {34676}}, {kBits, {16}}, {kSamples, {3}}},
         bytesOf({2, 0x40, 0, 2, 0, 0, 2, 86, 0, 2, 86, 0}),
         {1.232076f, 0.049765f, 9.896668f, 1},
         grey(0)},
    };
    for (const auto& [kind, tags, strip, first, second] : cases) {
        ASSERT_OK(load("a.tif", tiffFile(2, 1, tags, strip))) << kind;
        EXPECT_THAT(sink.pixels[0], isNear(first, 1e-4f)) << kind;
        EXPECT_THAT(sink.pixels[1], isNear(second, 1e-4f)) << kind;
        // Float samples and logarithmic light are linear; integer samples are sRGB-encoded.
        const bool linear = tags.at(kPhotometric)[0] >= 32844 ||
                            (tags.contains(kFormat) && tags.at(kFormat)[0] == 3);
        EXPECT_EQ(sink.gotLinearPixels, linear) << kind;
    }
}

TEST_F(TIFFLoader, OrientationsMirrorAndTranspose)
{
    // Three pixels wide, two high; 5 to 8 turn the picture on its side.
    const std::string expected[] = {"abcdef", "cbafed", "fedcba", "defabc",
                                    "adbecf", "daebfc", "fcebda", "cfbead"};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const Tags tags = {{kPhotometric, {1}}, {kBits, {8}}, {kOrientation, {orientation}}};
        ASSERT_OK(load("a.tif", tiffFile(3, 2, tags, "abcdef")));

        const auto pixels = sink.packedPixels();
        EXPECT_EQ(std::string(pixels.begin(), pixels.end()), expected[orientation - 1])
            << orientation;
        EXPECT_EQ(sink.width, orientation < 5 ? 3 : 2) << orientation;
    }
}

TEST_F(TIFFLoader, TilesAndPlanesAgreeWithStrips)
{
    ASSERT_OK(load("a.tif", readFile(makeWithOiiotool("strips.tif", 4, {"-d", "uint16"}))));
    const std::vector<Rgba> strips = sink.pixels;

    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-d", "uint16", "--tile", "16", "16"},
          {"-d", "uint16", "--planarconfig", "separate"},
          {"-d", "uint16", "--planarconfig", "separate", "--tile", "16", "16"}}) {
        ASSERT_OK(load("a.tif", readFile(makeWithOiiotool("other.tif", 4, options))));
        EXPECT_EQ(sink.pixels, strips) << options.size();
    }
}

TEST_F(TIFFLoader, RefusesWhatItCannotConvert)
{
    const struct {
        const char* fault;
        Tags tags;
        int code;
    } cases[] = {
        {"signed bit", {{kPhotometric, {1}}, {kBits, {1}}, {kFormat, {2}}}, 5},
        {"24-bit float", {{kPhotometric, {1}}, {kBits, {24}}, {kFormat, {3}}}, 5},
        {"RGB with one sample", {{kPhotometric, {2}}, {kBits, {8}}}, 5},
        {"deep palette",
         {{kPhotometric, {3}}, {kBits, {17}}, {kColorMap, std::vector(3 << 17, 0)}},
         5},
        {"palette without its colour map", {{kPhotometric, {3}}, {kBits, {8}}}, 3},
        {"short strip", {{kPhotometric, {1}}, {kBits, {64}}, {kCompression, {32773}}}, 2},
    };
    for (const auto& [fault, tags, code] : cases)
        EXPECT_EQ(load("a.tif", tiffFile(2, 2, tags, std::string(16, '\0'))).code(), code) << fault;
    EXPECT_EQ(sink.errorsTold, 1);

    // libtiff would read the indices as grey.
    EXPECT_THAT(
        load("palette.tif", tiffFile(2, 2, {{kPhotometric, {3}}, {kBits, {8}}}, "abcd")).message(),
        testing::EndsWith("palette.tif\" is a palette image without its colour map"));
}

} // namespace
} // namespace kelm::test
