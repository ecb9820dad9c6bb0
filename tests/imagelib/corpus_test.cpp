#include "tests/imagelib/loader_fixture.h"
#include "tests/support/corpus.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelm::test {
namespace {

constexpr float kExact = 2e-7f;
constexpr float kByteStep = 1.001f / 255;
constexpr float kTwoByteSteps = 2 * kByteStep;

struct CorpusFolder {
    std::string name;

    // Parts of file names.
    std::vector<std::string> refused = {};
    std::vector<std::string> unlike = {};  ///< Rightly differ from what the judge reads.
    std::vector<std::string> rounded = {}; ///< Rescaled by the judge or cut to 8 bits by us.
    std::vector<std::string> steps = {};   ///< Interpolated by the judge in whole 8-bit steps.

    // Where oiiotool hangs on files or misreads them, ImageMagick or a decoder by hand judges.
    std::vector<std::string> byMagick = {};
    std::vector<std::string> byHand = {};
};

void PrintTo(const CorpusFolder& folder, std::ostream* out)
{
    *out << folder.name;
}

bool isListed(const std::string& path, const std::vector<std::string>& parts)
{
    const std::string name = path.substr(path.rfind('/') + 1);
    return std::ranges::any_of(
        parts, [&](const std::string& part) { return name.find(part) != std::string::npos; });
}

/// Reads a file whose channels are called "0" to "3": grey or RGB, with or without alpha.
std::vector<Rgba> readReference(const std::string& path)
{
    Imf::InputFile file(path.c_str());
    const Imath::Box2i window = file.header().dataWindow();
    const auto width = static_cast<std::size_t>(window.size().x + 1);
    std::vector<Rgba> pixels(width * static_cast<std::size_t>(window.size().y + 1));

    Imf::FrameBuffer frameBuffer;
    for (std::size_t i = 0; i < 4; ++i)
        frameBuffer.insert(std::to_string(i), Imf::Slice::Make(Imf::FLOAT, &pixels[0][i], window,
                                                               sizeof(Rgba), 0, 1, 1, 1.0));
    file.setFrameBuffer(frameBuffer);
    file.readPixels(window.min.y, window.max.y);

    if (!file.header().channels().findChannel("2")) {
        for (Rgba& pixel : pixels)
            pixel = {pixel[0], pixel[0], pixel[0], pixel[1]};
    }
    return pixels;
}

/// Floats in RGBA order, row by row from the top; empty when the file does not hold `count` pixels.
std::vector<Rgba> readRawReference(const std::string& path, std::size_t count)
{
    const std::string bytes = readFile(path);
    std::vector<Rgba> pixels(bytes.size() / sizeof(Rgba) == count ? count : 0);
    std::memcpy(pixels.data(), bytes.data(), pixels.size() * sizeof(Rgba));
    return pixels;
}

/// Relative for values above 1.
float largestDifference(const std::vector<Rgba>& a, const std::vector<Rgba>& b)
{
    float largest = a.size() == b.size() ? 0 : INFINITY;
    for (std::size_t i = 0; i < a.size() * 4 && largest < INFINITY; ++i) {
        const float x = a[i / 4][i % 4];
        const float y = b[i / 4][i % 4];
        if (std::isfinite(x) && std::isfinite(y))
            largest = std::max(largest, std::abs(x - y) / std::max(std::abs(y), 1.0f));
        else if (x != y && !(std::isnan(x) && std::isnan(y)))
            largest = INFINITY;
    }
    return largest;
}

class Corpus : public LoaderTest, public testing::WithParamInterface<CorpusFolder> {
protected:
    /// Has oiiotool turn the files into "0.exr", "1.exr" and so on.
    ProgramResult writeReferences(const std::vector<std::string>& paths)
    {
        std::vector<std::string> command = {"oiiotool", "--no-autopremult", "--threads", "1"};
        for (int index = 0; const std::string& path : paths)
            command.insert(command.end(),
                           {path, "--subimage", "0", "--unmip", "--eraseattrib", ".*", "--chnames",
                            "0,1,2,3", "-d", "float", "--scanline", "--compression", "none", "-o",
                            folder.path(std::to_string(index++) + ".exr")});
        return runProgram(command);
    }

    /// Without a choice of layer or alpha channel, the merged image of a PSD file is read opaque.
    static std::string alphaOption(const std::string& path)
    {
        return isListed(path, {".psd"}) ? "off" : "on";
    }

    /// The first image of the file, or its composite, as the other judge reads it. Where a PSD
    /// document is transparent, its merged colours are stored blended with white, and stay so.
    std::vector<Rgba> readWithOtherJudge(const std::string& path, bool byHand)
    {
        const std::string out = folder.path("judged.rgba");
        const ProgramResult judge =
            byHand ? runProgram({"python3", KELM_DECODE_BY_HAND, path, out})
                   : runProgram({"convert", "-define", "psd:alpha-unblend=off", path + "[0]",
                                 "-alpha", alphaOption(path), "-depth", "32", "-define",
                                 "quantum:format=floating-point", "-endian", "LSB", "RGBA:" + out});
        EXPECT_TRUE(judge.succeeded()) << judge;
        return readRawReference(out, sink.pixels.size());
    }
};

TEST_P(Corpus, ValidFilesAgreeWithAnotherReader)
{
    SKIP_WITHOUT_CORPUS();
    const auto& [name, refused, unlike, rounded, steps, byMagick, byHand] = GetParam();

    const auto tolerance = [&](const std::string& path) {
        return isListed(path, steps) ? kTwoByteSteps : isListed(path, rounded) ? kByteStep : kExact;
    };

    std::vector<std::string> compared;
    for (const std::string& path : corpusFiles(name)) {
        if (isListed(path, refused)) {
            EXPECT_TRUE(LoadImageFileBasic(path.c_str(), sink)) << path;
        } else if (isListed(path, unlike)) {
            EXPECT_OK(LoadImageFileBasic(path.c_str(), sink)) << path;
        } else if (isListed(path, byHand) || isListed(path, byMagick)) {
            EXPECT_OK(LoadImageFileBasic(path.c_str(), sink)) << path;
            const auto reference = readWithOtherJudge(path, isListed(path, byHand));
            EXPECT_LE(largestDifference(sink.pixels, reference), tolerance(path)) << path;
        } else {
            compared.push_back(path);
        }
    }

    if (compared.empty())
        return;

    const ProgramResult judge = writeReferences(compared);
    ASSERT_TRUE(judge.succeeded()) << judge;
    for (int index = 0; const std::string& path : compared) {
        const auto reference = readReference(folder.path(std::to_string(index++) + ".exr"));
        EXPECT_OK(LoadImageFileBasic(path.c_str(), sink)) << path;
        EXPECT_LE(largestDifference(sink.pixels, reference), tolerance(path)) << path;
    }
}

TEST_P(Corpus, DamagedFilesEndInAPictureOrAnError)
{
    SKIP_WITHOUT_CORPUS();
    for (const std::string& path : corpusFiles("damaged/" + GetParam().name)) {
        SCOPED_TRACE(path);
        sink.width = 0;
        const int code = LoadImageFileBasic(path.c_str(), sink, &info).code();
        loaderFor(path).loadHeader(path.c_str(), &info).ignore();

        if (isListed(path, {"bomb"})) {
            EXPECT_NE(code, 0);
            EXPECT_EQ(sink.width, 0);
        } else if (isListed(path, {"pngsuite-x"})) {
            EXPECT_EQ(code, isListed(path, {"-xs", "-xcr", "-xlf"}) ? 3 : 2);
        }
    }
}

TEST_F(LoaderTest, ReadsTheLayersOfRealPSDFiles)
{
    SKIP_WITHOUT_CORPUS();
    int composed = 0;
    for (const std::string& path : corpusFiles("psd")) {
        if (isListed(path, {"multichannel", "32"}))
            continue;

        // The layer records are read, and only the name is missing.
        EXPECT_EQ(LoadImageFile(path.c_str(), "no such layer", "Default", sink).code(), 2) << path;
        composed += !LoadImageFile(path.c_str(), "Group 1", "Default", sink);
    }
    EXPECT_GT(composed, 0);
}

const CorpusFolder kFolders[] = {
    {.name = "png"},
    {.name = "bmp", .refused = {"R5_G5_B5", "rgb16", "rle", "bf", "os2", "rgba32"}},
    // The judge ignores the first entry of a colour map.
    {.name = "tga", .refused = {"b5-", "CM8", "UTC16", "_la_"}, .unlike = {"cmap_offset"}},
    {.name = "tiff",
     .refused = {"separated-planar-16", "10ct_32bit_128"},
     .unlike = {"off_l", "8bit.s", "orientation"},
     .rounded = {"-06", "-10", "-12", "-14", "palette", "jello", "separated"}},
    {.name = "jpeg", .unlike = {"YCbCrK", "cmyk"}},
    {.name = "sgi", .rounded = {"16"}},
    // "long-runs" calls its plain pixels run-length data, and oiiotool reads plain ones as black.
    {.name = "pic", .refused = {"long-runs"}, .byHand = {"uncompressed"}},
    {.name = "hdr"},
    // oiiotool hangs at random on these files, and ImageMagick reads no indexed ones.
    {.name = "psd",
     .refused = {"multichannel"},
     .rounded = {"16", "32"},
     .byMagick = {".psd"},
     .byHand = {"indexed", "index_color"}},
    // The usual writers of 10-10-10-2 files exchange red and blue, which we undo. oiiotool
    // overflows when it divides by alpha, shows lone alpha as grey and joins cube faces, and
    // ImageMagick reads neither of the first two.
    {.name = "dds",
     .refused = {"bc4", "bc5", "bc7"},
     .unlike = {"rgba102", "rgb10a2"},
     .rounded = {"DXT", "_bc", "5551", "r5g6b5", "rgb332"},
     .steps = {"cubemap"},
     .byMagick = {"cubemap"},
     .byHand = {"DXT2", "DXT4", "dds_a8."}},
    {.name = "exr"},
};

INSTANTIATE_TEST_SUITE_P(Folders, Corpus, testing::ValuesIn(kFolders),
                         testing::PrintToStringParamName());

} // namespace
} // namespace kelm::test
