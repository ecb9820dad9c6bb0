/*
 * Runs the image loaders on files that are built by hand or made with oiiotool, and checks the
 * reported info, error codes and messages. The fixture writes bytes to a temporary folder and
 * passes the path to LoadImageFileBasic, which goes by content and falls back on the extension.
 * Calls within a test share sink and info, so the helpers reset them in between. The parameterised
 * suite puts eleven formats through the same success and damage checks against a table of expected
 * numbers, while the remaining tests cover false sizes, wording, hashes and extension lookup.
 */
#include "imagelib/img_type_entry.h"
#include "imagelib/tiff/tiff_loader.h"
#include "tests/imagelib/handmade_files.h"

#include <string_view>

#include <sys/stat.h>

namespace kelm::test {
namespace {

using testing::HasSubstr;

class ImageLoaders : public LoaderTest {
protected:
    TUtils::ErrorChain loadAs(const std::string& name, const std::string& bytes)
    {
        // A width that is still 0 after the call shows that the loader never announced a picture
        // to the sink.
        sink.width = 0;
        return LoadImageFileBasic(folder.write(name, bytes).c_str(), sink, &info);
    }

    /// A valid RGB file of 40 x 24 pixels.
    std::string makeFile(const std::string& extension)
    {
        const std::string samples(40 * 24 * 3, 'x');
        if (extension == "pic")
            return picHeader(40, 24, {0, 8, 0, 0xE0}) + samples;
        if (extension == "dds")
            return ddsHeader(40, 24, 0x40, "", 24, {0xFF, 0xFF00, 0xFF0000}) + samples;
        // The 14 zero bytes are three empty sections with 4-byte lengths, then a 2-byte
        // compression field whose 0 means raw samples.
        if (extension == "psd")
            return psdHeader(40, 24, 3, 8, 3) + std::string(14, '\0') + samples;
        return readFile(makeWithOiiotool("made." + extension));
    }
};

struct FormatCase {
    std::string extension;
    std::array<int, 3> headerInfo; ///< Bits, channels and bytes.
    std::array<int, 3> fileInfo;
    int truncationCode;
    // Expected when the sink is allowed no pixels at all.
    int refusalCode = 4;
};

// googletest builds the test names from this text, so it may hold only letters, digits and
// underscores and must differ between rows.
void PrintTo(const FormatCase& format, std::ostream* out)
{
    *out << format.extension;
}

class EachFormat : public ImageLoaders, public testing::WithParamInterface<FormatCase> {
protected:
    std::array<int, 3> takeInfo()
    {
        // Emptying info makes the next loader fill it again, so values left by an earlier call
        // cannot pass the check.
        const ImgInfo taken = std::exchange(info, {});
        EXPECT_EQ(taken.width, 40);
        EXPECT_EQ(taken.height, 24);
        return {taken.bitsPerPixel, taken.channels, taken.bytesPerPixel};
    }

    /// Reaches the loader's own code, which detection would replace for DDS.
    TUtils::ErrorChain loadFile(const std::string& content)
    {
        const std::string path = folder.write(name, content);
        const auto loader = loaderFor(name).loadFile;
        return loader ? loader(path.c_str(), sink, &info) : loadAs(name, content);
    }

    const std::string name = "image." + GetParam().extension;
    const std::string bytes = makeFile(GetParam().extension);
};

TEST_P(EachFormat, DescribesItsFileAndIsFoundByContent)
{
    ASSERT_OK(loadAs(name, bytes));
    EXPECT_EQ(takeInfo(), GetParam().fileInfo);

    ASSERT_OK(loaderFor(name).loadHeader(folder.path(name).c_str(), &info));
    EXPECT_EQ(takeInfo(), GetParam().headerInfo);

    // Under foreign names the content has to identify the format. DDS is the exception: it must
    // fail here, so both sides of the comparison are false for it.
    for (const char* otherName : {"image.bin", "other.jpg", "other.png"})
        EXPECT_EQ(errorText(loadAs(otherName, bytes)) == "No error", GetParam().extension != "dds");
}

TEST_P(EachFormat, FailsCleanly)
{
    constexpr int kTargaTrailer = 540;
    // Lengths go up one by one to 8 and then in growing steps: 8, 10, 12, 14, 16, 19. Any error or
    // success is accepted, as long as the call returns.
    for (std::size_t size = 0; size < bytes.size(); size += 1 + size / 8)
        loadFile(bytes.substr(0, size)).ignore();
    // A cut of 40 bytes would stay inside the TGA trailer and leave the pixels whole, so that
    // format loses 540.
    EXPECT_EQ(loadFile(bytes.substr(0, bytes.size() - (name.ends_with("tga") ? kTargaTrailer : 40)))
                  .code(),
              GetParam().truncationCode);

    for (std::size_t offset = 0; offset < 160; ++offset) {
        std::string damaged = bytes;
        // XOR with a non-zero value is certain to change the byte. Damage to a size field can
        // claim a huge picture, which the limit of 100,000 pixels lets the sink turn down; the
        // intact file has 960.
        damaged[offset] ^= '\xC5';
        sink.mostPixels = 100'000;
        loadFile(damaged).ignore();
    }

    sink.mostPixels = 0;
    EXPECT_EQ(loadFile(bytes).code(), GetParam().refusalCode);

    folder.write("folder." + name + "/inside", "");
    EXPECT_EQ(LoadImageFileBasic(folder.path("folder." + name).c_str(), sink).code(), 1);
}

// JPEG is the one format whose header call and full load differ: 128 bits in 4 channels against 24
// bits in 3. DDS alone replaces the default refusal code.
INSTANTIATE_TEST_SUITE_P(ImageLoaders, EachFormat,
                         testing::Values(FormatCase{"png", {24, 3, 3}, {24, 3, 3}, 2},
                                         FormatCase{"tga", {24, 3, 3}, {24, 3, 3}, 2},
                                         FormatCase{"jpg", {128, 4, 16}, {24, 3, 12}, 3},
                                         FormatCase{"bmp", {24, 3, 0}, {24, 3, 0}, 2},
                                         FormatCase{"exr", {48, 3, 0}, {48, 3, 0}, 2},
                                         FormatCase{"hdr", {32, 4, 16}, {32, 4, 16}, 2},
                                         FormatCase{"sgi", {24, 3, 0}, {24, 3, 0}, 2},
                                         FormatCase{"pic", {24, 3, 3}, {24, 3, 3}, 2},
                                         FormatCase{"tif", {24, 3, 3}, {24, 3, 3}, 2},
                                         FormatCase{"psd", {32, 4, 4}, {32, 4, 4}, 2},
                                         FormatCase{"dds", {24, 3, 8}, {24, 3, 8}, 3, 6}),
                         testing::PrintToStringParamName());

TEST_F(ImageLoaders, TinyFilesThatClaimGigabytesNeverReachTheSink)
{
    constexpr int kSide = 30000;
    const std::string data(200, '\1');
    const auto pngChunk = [](const std::string& content) {
        const auto size = static_cast<uInt>(content.size());
        // The chunk length leaves out the 4-byte type at the start of content, while the checksum
        // covers it. Correct checksums let a reader get as far as the false size.
        return bigEndian32(size - 4) + content +
               bigEndian32(crc32(0, reinterpret_cast<const Bytef*>(content.data()), size));
    };
    std::string jpeg = makeFile("jpg");
    // The size follows a 2-byte marker, a 2-byte length and a 1-byte precision, hence + 5. Height
    // and width are overwritten together.
    jpeg.replace(jpeg.find("\xFF\xC0") + 5, 4, bigEndian16(kSide) + bigEndian16(kSide));

    const struct {
        const char* name;
        std::string bytes;
        int code;
        const char* claim = "30000 x 30000";
    } cases[] = {
        {"a.bmp", bmpHeader(kSide, kSide, 24) + data, 2},
        {"a.tga", tgaHeader(10, kSide, kSide, 24) + data, 2},
        {"a.sgi", sgiHeader(1, 1, kSide, kSide, 3) + data, 2},
        {"a.pic", picHeader(kSide, kSide, {0, 8, 2, 0xE0}) + data, 2},
        {"a.hdr", "#?\n\n-Y 30000 +X 30000\n" + data, 2},
        {"a.psd", psdHeader(kSide, kSide, 3, 8, 3) + packed(0, 0, 0, bigEndian16(1), data), 2},
        {"a.dds", ddsHeader(kSide, kSide, 4, "DXT1") + data, 3},
        {"a.tif", tiffFile(kSide, kSide, {{258, {8}}, {259, {8}}, {262, {1}}}, data), 2},
        {"a.png",
         "\x89PNG\r\n\x1A\n" +
             pngChunk("IHDR" + bigEndian32(kSide) + bigEndian32(kSide) + bytesOf({8, 2, 0, 0, 0})) +
             pngChunk("IDAT" + data),
         2},
        {"a.jpg", jpeg, 3},
        {"more pixels than an int counts.bmp", bmpHeader(65536, 32768, 24) + data, 4,
         "65536 x 32768"},
        {"more pixels than an int counts.hdr", "\n-Y 99999 +X 99999\n", 2, "99999 x 99999"},
        {"largest.hdr", "\n-Y 2147483647 +X 2147483647\n", 2, "2147483647 x 2147483647"},
    };
    // 65536 x 32768 is 2,147,483,648 pixels, one more than a 32-bit int holds. That case expects
    // code 4 and is excused from naming the file's size.
    for (const auto& [name, bytes, code, claim] : cases) {
        const TUtils::ErrorChain error = loadAs(name, bytes);
        EXPECT_EQ(error.code(), code) << name;
        EXPECT_EQ(sink.width, 0) << name;

        // The message gives the claimed size, and the file's when that is what is wrong.
        EXPECT_THAT(error.message(), HasSubstr(claim)) << name;
        if (code != 4) {
            EXPECT_THAT(error.message(), HasSubstr("it has " + std::to_string(bytes.size())))
                << name;
        }
    }
}

TEST_F(ImageLoaders, ErrorsSayWhatWentWrong)
{
    EXPECT_EQ(errorText(LoadImageFileBasic(folder.path("missing.png").c_str(), sink, &info)),
              "[LoadImageFile] 1: Failed to open file: no such file");
    EXPECT_EQ(info, ImgInfo{.reserved = 0});

    // What stands where a file is expected is said with the path and in words.
    const std::string missing = folder.path("missing.tif");
    folder.write("x.png/inside", "");
    const std::string inFolder = folder.path("x.png");
    const std::string pipe = folder.path("pipe.psd");
    // Opening a pipe for reading normally blocks until a writer appears, so a loader that simply
    // opened it would hang this test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(errorText(LoadTIFHeader(missing.c_str(), &info)),
              "[LoadTIFHeader] 1: Failed to open file \"" + missing +
                  "\": No such file or directory");
    EXPECT_THAT(errorText(LoadImageFileBasic(inFolder.c_str(), sink)),
                HasSubstr("1: Failed to open file \"" + inFolder + "\": Is a directory"));
    EXPECT_THAT(errorText(LoadImageFileBasic(pipe.c_str(), sink)),
                HasSubstr("1: Failed to open file \"" + pipe + "\": Not a regular file"));
    // The explicit length keeps the zero bytes. They complete the number 42, whose low byte is the
    // asterisk, and give a directory offset of 0.
    const std::string notTiff = folder.write("zero offset.tif", std::string("II*\0\0\0\0\0", 8));
    EXPECT_THAT(errorText(LoadTIFHeader(notTiff.c_str(), &info)),
                testing::StartsWith("[LoadTIFHeader] 1: \"" + notTiff +
                                    "\" is not a TIFF file that can be read: "));
    EXPECT_THAT(errorText(LoadTIFHeader(notTiff.c_str(), &info)),
                testing::EndsWith("it has no image directory"));
    EXPECT_THAT(loadAs("empty.png", "").message(), HasSubstr("Failed to read the header!"));
    // The 50 bytes hold the 8-byte signature and the whole 25-byte IHDR chunk, so the failure
    // comes after the header.
    EXPECT_STREQ(loadAs("cut.png", makeFile("png").substr(0, 50)).message(), "error reading file");

    // The loader that the extension names keeps its own message when the content is of no known
    // format, and a reader writes nothing of its own to the standard error stream.
    const std::string data(64, '\1');
    const struct {
        const char* name;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"empty.hdr", "", "[detectImageTypeInternal] 2: Failed to read the header!"},
        {"signature.png", "\x89PNX\r\n\x1A\n" + data, "3: error in file format"},
        {"IHDR.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + data,
         "2: error reading file"},
        {"zero width.tga", tgaHeader(2, 0, 1, 24) + data, "3: error in file format"},
        {"BC6H.dds", ddsHeader(1, 1, 4, "DX10") + data,
         "[LoadDDSFile] 5: The DDS pixel format \"DX10\" is not supported"},
        {"cut header.hdr", "#?RADIANCE\n",
         "[LoadHDRFile] 3: RGBE read error: the file ends at byte 11"},
        {"no size.hdr", "#?RADIANCE\n\nY by X\n",
         "[LoadHDRFile] 3: RGBE bad file format: missing image size specifier"},
        {"x.bin", makeFile("dds"),
         "[detectImageTypeInternal] 3: The file is in no format that can be read."},
    };
    for (const auto& [name, bytes, text] : cases) {
        // googletest allows one capture of the stream at a time, so each case collects its own
        // before the next one starts.
        testing::internal::CaptureStderr();
        EXPECT_EQ(errorText(loadAs(name, bytes)), text) << name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
    }
}

TEST_F(ImageLoaders, TIFFHashComesFromTheDescription)
{
    const std::string path = makeWithOiiotool("a.tif", 3, {"--caption", "done; SHA-1=abc"});
    char hash[41] = {};
    // The hash is the text after "SHA-1=" in the caption, and 41 bytes fit 40 digits and the
    // terminator.
    EXPECT_TRUE(loaderFor(path).getHash(path.c_str(), hash, sizeof hash));
    EXPECT_STREQ(hash, "abc");
    EXPECT_FALSE(GetTIFFileSHA1(makeWithOiiotool("b.tif").c_str(), hash, sizeof hash));
}

TEST(ImageTypes, ExtensionsMatchByPrefixInAnyCase)
{
    // Each type by the first extension of its row; "" for none. An empty or short extension takes
    // the first row that matches, so those cases depend on the order of the table.
    const struct {
        // "c.t" gives tga although tif starts with the same letter, because the tga row comes
        // first. The dot in the folder name a.b must not be taken for the extension's.
        const char* path;
        const char* first;
    } cases[] = {
        {"a.b/c.TIFF", "tif"}, {"c.jpe", "jpg"}, {"c.rgba", "sgi"}, {"c.t", "tga"}, {"c.", "png"},
        {"tnimg", "tnimg"},    {"c.pngx", ""},   {"c.dds", ""},     {"c.jpg;", ""},
    };
    const std::span<const ImgTypeEntry> types = getImageTypes();
    for (const auto& [path, first] : cases) {
        // The filler shows that a failed lookup still writes an empty string. Six bytes just fit
        // "tnimg" and its terminator.
        char buffer[6] = "#####";
        const int row = getImageTypeByExtension(path, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, first) << path;
        if (!*first) {
            EXPECT_EQ(row, -1) << path;
        } else if (row < 0 || row >= std::ssize(types)) {
            ADD_FAILURE() << path << " gives the row " << row;
        } else {
            const std::string_view extensions = types[static_cast<std::size_t>(row)].exts;
            EXPECT_EQ(extensions.substr(0, extensions.find(';')), first) << path;
        }
    }

    // Neither a bare extension nor an entry such as .RGB, which covers only the start of .rgba,
    // counts as a match.
    EXPECT_FALSE(matchExtensionList(".png", ".PNG"));
    EXPECT_FALSE(matchExtensionList("a.rgba", ".SGI|.RGB"));
}

} // namespace
} // namespace kelm::test
