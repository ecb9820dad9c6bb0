#include "tests/imagelib/loader_fixture.h"
#include "tests/support/corpus.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

namespace kelm::test {
namespace {

constexpr float kExact = 2e-7f;
constexpr float kByteStep = 1.001f / 255;
constexpr float kTwoByteSteps = 2 * kByteStep;

/// What the header of a file says, as `read_headers.py` reads it from the bytes.
class Header {
public:
    explicit Header(std::map<std::string, std::int64_t, std::less<>> fields)
        : fields(std::move(fields))
    {}

    /// -1 for a field that the file lacks.
    std::int64_t operator[](std::string_view name) const
    {
        const auto found = fields.find(name);
        return found == fields.end() ? -1 : found->second;
    }

    bool isOneOf(std::string_view name, std::initializer_list<std::int64_t> values) const
    {
        return std::ranges::count(values, (*this)[name]) > 0;
    }

    /// False when the header points outside its file or breaks off; the fields read before the
    /// fault are kept.
    bool isReadable() const { return (*this)["unreadable"] != 1; }

    /// The pixels that the header claims, 0 when it gives no size.
    double pixels() const
    {
        const std::int64_t width = (*this)["width"];
        const std::int64_t height = (*this)["height"];
        return width > 0 && height > 0 ? double(width) * double(height) : 0;
    }

private:
    std::map<std::string, std::int64_t, std::less<>> fields;
};

/// A number of the header reader; one too large for 64 bits is the largest.
std::int64_t parseField(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range)
        return text.starts_with('-') ? std::numeric_limits<std::int64_t>::min()
                                     : std::numeric_limits<std::int64_t>::max();
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size())
        << "not a number: \"" << text << '"';
    return value;
}

/// The headers of the files, by path.
class Headers {
public:
    explicit Headers(const std::vector<std::string>& paths)
    {
        std::vector<std::string> command = {"python3", KELM_READ_HEADERS};
        command.insert(command.end(), paths.begin(), paths.end());
        const ProgramResult reader = runProgram(command);
        EXPECT_TRUE(reader.succeeded()) << reader;

        std::istringstream lines(reader.output);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t tab = line.find('\t');
            std::map<std::string, std::int64_t, std::less<>> fields;
            std::istringstream words(tab == std::string::npos ? "" : line.substr(tab + 1));
            for (std::string word; words >> word;) {
                const std::size_t equals = word.find('=');
                fields[word.substr(0, equals)] = parseField(word.substr(equals + 1));
            }
            headers.emplace(line.substr(0, tab), Header(std::move(fields)));
        }
    }

    /// Null, and a failure that names `path`, when the reader gave it no line.
    const Header* find(const std::string& path) const
    {
        const auto found = headers.find(path);
        if (found != headers.end())
            return &found->second;

        ADD_FAILURE() << "The header reader gave no line for " << path;
        return nullptr;
    }

    /// The same, and null with a failure when the header cannot be read: a valid file has a
    /// readable header, and a file without one cannot be judged.
    const Header* findReadable(const std::string& path) const
    {
        const Header* const header = find(path);
        if (header && header->isReadable())
            return header;

        if (header)
            ADD_FAILURE() << "The header of " << path << " cannot be read";
        return nullptr;
    }

private:
    std::map<std::string, Header> headers;
};

/// Where oiiotool hangs on files or misreads them, ImageMagick or a decoder by hand judges.
enum class Judge { Oiiotool, Magick, ByHand };

/// What becomes of a valid file.
struct Expectation {
    enum Outcome {
        kCompared,
        kRefused,
        kUnlike, ///< Rightly differs from what the judge reads.
    } outcome = kCompared;
    float tolerance = kExact;
    Judge judge = Judge::Oiiotool;
    bool opaque = false; ///< The judge reads alpha where the format has none.
};

using Expect = Expectation (*)(const Header& header);

constexpr std::uint32_t fourCC(const char (&code)[5])
{
    return std::uint32_t(code[0]) | std::uint32_t(code[1]) << 8 | std::uint32_t(code[2]) << 16 |
           std::uint32_t(code[3]) << 24;
}

/// Uncompressed files of 1, 4, 8, 24 or 32 bits, with at least the Windows header, are read. The
/// fourth byte of a 32-bit pixel is alpha only where a header of the fourth version or later gives
/// it the alpha mask; the judge takes it for alpha in any header.
Expectation bmpExpectation(const Header& header)
{
    const bool read = header["header_size"] >= 40 && header["compression"] == 0 &&
                      header.isOneOf("bits", {1, 4, 8, 24, 32});
    const bool padded = header["bits"] == 32 && header["alpha_mask"] != 0xFF000000;
    return {.outcome = read ? Expectation::kCompared : Expectation::kRefused, .opaque = padded};
}

/// Colours and map entries of 8, 24 or 32 bits are read. The judge ignores the first entry of a
/// colour map, misreads a map of four-byte entries, and takes the fourth byte for alpha where the
/// extension area's alpha type says that it holds none.
Expectation tgaExpectation(const Header& header)
{
    const bool mapped = header.isOneOf("kind", {1, 9});
    if (!header.isOneOf(mapped ? "entry_bits" : "depth", {8, 24, 32}))
        return {Expectation::kRefused};
    if (mapped && header["first_entry"] != 0)
        return {Expectation::kUnlike};
    const bool noAlpha = header.isOneOf("alpha_type", {0, 1, 2});
    return {.judge = mapped && header["entry_bits"] == 32 ? Judge::Magick : Judge::Oiiotool,
            .opaque = noAlpha};
}

/// Without a photometric interpretation, or with inks of more than 8 bits, only libtiff's RGBA
/// reader could take the file, and it cannot. Logarithmic light and signed samples are read
/// unlike the judge. The judge rescales depths that do not widen exactly to 8 or 16 bits, and we
/// cut map colours and inks to 8 bits.
Expectation tiffExpectation(const Header& header)
{
    constexpr int kSeparated = 5;
    const bool inks = header["photometric"] == kSeparated;
    if (header["photometric"] < 0 || (inks && header["bits"] != 8))
        return {Expectation::kRefused};
    if (header.isOneOf("photometric", {32844, 32845}) || header["sample_format"] == 2)
        return {Expectation::kUnlike};

    const bool rounded =
        !header.isOneOf("bits", {1, 2, 4, 8, 16, 24, 32, 64}) || header["colour_map"] == 1 || inks;
    return {.tolerance = rounded ? kByteStep : kExact};
}

/// The judge rounds colours made of inks.
Expectation jpegExpectation(const Header& header)
{
    return {.tolerance = header["components"] == 4 ? kByteStep : kExact};
}

/// The judge rescales samples of two bytes.
Expectation sgiExpectation(const Header& header)
{
    return {.tolerance = header["bytes_per_sample"] == 2 ? kByteStep : kExact};
}

/// oiiotool reads plain pixels as black; the decoder by hand also tells unsound runs.
Expectation picExpectation(const Header&)
{
    return {.judge = Judge::ByHand};
}

/// Multichannel documents are refused, and so are duotone ones without a choice of layer, and a
/// merged image that is neither raw nor PackBits. oiiotool hangs at random on these files.
/// ImageMagick reads no indexed ones, and composes the layers of a file whose version info says
/// that its merged image is mere filler, which we read as stored. We cut deeper samples to 8 bits,
/// and truncate inks once more.
Expectation psdExpectation(const Header& header)
{
    constexpr int kIndexed = 2;
    constexpr int kInks = 4;
    constexpr int kMultichannel = 7;
    constexpr int kDuotone = 8;
    if (header.isOneOf("mode", {kMultichannel, kDuotone}) ||
        !header.isOneOf("merged_compression", {0, 1}))
        return {Expectation::kRefused};

    const int steps = (header["depth"] > 8) + (header["mode"] == kInks);
    const bool byHand = header["mode"] == kIndexed || header["real_merged"] == 0;
    return {.tolerance = steps == 0 ? kExact : steps * kByteStep,
            .judge = byHand ? Judge::ByHand : Judge::Magick};
}

/// True for a channel of `mask` whose values the judge does not widen exactly to 8 bits.
bool isRoundedMask(std::int64_t mask)
{
    const int bits = std::popcount(static_cast<std::uint64_t>(mask));
    return mask > 0 && bits != 1 && bits != 2 && bits != 4 && bits != 8;
}

/// DXT blocks and masked pixels are read, and a few four-character formats. The usual writers of
/// 10-10-10-2 files exchange red and blue, which we undo. oiiotool overflows when it divides by
/// alpha, shows lone alpha as grey and joins cube faces, and ImageMagick reads neither of the
/// first two; it interpolates cube faces in whole 8-bit steps.
Expectation ddsExpectation(const Header& header)
{
    constexpr int kAlphaOnly = 0x2;
    constexpr int kFourCC = 0x4;
    constexpr int kMasks = 0x1 | 0x2 | 0x40 | 0x20000;
    constexpr int kCubeMap = 0x200;

    const bool blocks = (header["flags"] & kFourCC) &&
                        header.isOneOf("four_cc", {fourCC("DXT1"), fourCC("DXT2"), fourCC("DXT3"),
                                                   fourCC("DXT4"), fourCC("DXT5")});
    const bool masked = !blocks && (header["flags"] & kMasks);
    const bool read =
        blocks || (masked && header.isOneOf("bits", {8, 16, 24, 32})) ||
        (!masked && (header["flags"] & kFourCC) && header.isOneOf("four_cc", {36, 113, 116}));
    if (!read)
        return {Expectation::kRefused};
    if (masked && header["bits"] == 32 && header["alpha_mask"] == 0xC0000000 &&
        header["green_mask"] == 0x000FFC00)
        return {Expectation::kUnlike};
    if (header["caps2"] & kCubeMap)
        return {.tolerance = kTwoByteSteps, .judge = Judge::Magick};

    const auto isRounded = [&](const char* mask) { return masked && isRoundedMask(header[mask]); };
    const bool rounded =
        blocks || std::ranges::any_of(
                      std::array{"red_mask", "green_mask", "blue_mask", "alpha_mask"}, isRounded);
    const bool byHand = header.isOneOf("four_cc", {fourCC("DXT2"), fourCC("DXT4")}) ||
                        header["flags"] == kAlphaOnly;
    return {.tolerance = rounded ? kByteStep : kExact,
            .judge = byHand ? Judge::ByHand : Judge::Oiiotool};
}

Expectation exactly(const Header&)
{
    return {};
}

struct CorpusFolder {
    std::string name;
    Expect expect = exactly;
};

void PrintTo(const CorpusFolder& folder, std::ostream* out)
{
    *out << folder.name;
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

/// The picture that pixels stored `width` by `height`, row by row from the top, make when shown as
/// a TIFF orientation tag says: 2 to 4 mirror them, and 5 to 8 also swap rows and columns.
std::vector<Rgba> showAsOriented(const std::vector<Rgba>& stored, std::int64_t width,
                                 std::int64_t height, std::int64_t orientation)
{
    if (orientation < 2 || orientation > 8 || std::ssize(stored) != width * height)
        return stored;

    const std::int64_t shownWidth = orientation >= 5 ? height : width;
    std::vector<Rgba> shown(stored.size());
    for (std::int64_t y = 0; y < std::ssize(stored) / shownWidth; ++y) {
        for (std::int64_t x = 0; x < shownWidth; ++x) {
            // The stored column and row that each of 2 to 8 shows at (x, y).
            const std::int64_t placed[7][2] = {
                {width - 1 - x, y},  {width - 1 - x, height - 1 - y}, {x, height - 1 - y}, {y, x},
                {y, height - 1 - x}, {width - 1 - y, height - 1 - x}, {width - 1 - y, x},
            };
            const auto [column, row] = placed[orientation - 2];
            shown[static_cast<std::size_t>(y * shownWidth + x)] =
                stored[static_cast<std::size_t>(row * width + column)];
        }
    }
    return shown;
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
    /// Has oiiotool turn the files into "0.exr", "1.exr" and so on, with their pixels as stored:
    /// oiiotool turns TIFF orientations 5 and 7 the wrong way, so the test turns every one itself.
    ProgramResult writeReferences(const std::vector<std::string>& paths)
    {
        std::vector<std::string> command = {"oiiotool", "--no-autopremult", "--threads", "1"};
        for (int index = 0; const std::string& path : paths) {
            command.insert(command.end(), {path, "--subimage", "0", "--unmip"});
            command.insert(command.end(), {"--eraseattrib", ".*", "--chnames", "0,1,2,3", "-d",
                                           "float", "--scanline", "--compression", "none", "-o",
                                           folder.path(std::to_string(index++) + ".exr")});
        }
        return runProgram(command);
    }

    /// The first image of the file, or its composite, as the other judge reads it; empty when the
    /// judge finds that a reader must refuse the file. A file that ImageMagick cannot read goes to
    /// the decoder by hand, since its refusal says nothing of the file. Where a PSD document is
    /// transparent, its merged colours are stored blended with white, and stay so; without a
    /// choice of layer or alpha channel, its merged image is read opaque.
    std::optional<std::vector<Rgba>> readWithOtherJudge(const std::string& path, Judge judge)
    {
        constexpr int kMustRefuse = 3;
        const bool isPSD = GetParam().name == "psd";
        const std::string out = folder.path("judged.rgba");
        std::ostringstream refusals;
        if (judge == Judge::Magick) {
            const ProgramResult magick =
                runProgram({"convert", "-define", "psd:alpha-unblend=off", path + "[0]", "-alpha",
                            isPSD ? "off" : "on", "-depth", "32", "-define",
                            "quantum:format=floating-point", "-endian", "LSB", "RGBA:" + out});
            if (magick.succeeded())
                return readRawReference(out, sink.pixels.size());
            refusals << "ImageMagick: " << magick;
        }

        const ProgramResult byHand = runProgram({"python3", KELM_DECODE_BY_HAND, path, out});
        if (byHand.exitCode == kMustRefuse)
            return std::nullopt;

        EXPECT_TRUE(byHand.succeeded()) << refusals.str() << "By hand: " << byHand;
        return readRawReference(out, byHand.succeeded() ? sink.pixels.size() : 0);
    }
};

TEST_P(Corpus, ValidFilesAgreeWithAnotherReader)
{
    SKIP_WITHOUT_CORPUS();
    const std::vector<std::string> paths = corpusFiles(GetParam().name);
    const Headers headers(paths);

    std::vector<std::string> compared;
    std::vector<float> tolerances;
    std::vector<const Header*> comparedHeaders;
    std::vector<bool> opaques;
    for (const std::string& path : paths) {
        const Header* const header = headers.findReadable(path);
        if (!header)
            continue;

        const auto [outcome, tolerance, judge, opaque] = GetParam().expect(*header);
        if (outcome == Expectation::kRefused) {
            EXPECT_TRUE(LoadImageFileBasic(path.c_str(), sink)) << path;
        } else if (outcome == Expectation::kUnlike) {
            EXPECT_OK(LoadImageFileBasic(path.c_str(), sink)) << path;
        } else if (judge != Judge::Oiiotool) {
            const TUtils::ErrorChain error = LoadImageFileBasic(path.c_str(), sink);
            const auto reference = readWithOtherJudge(path, judge);
            if (!reference) {
                EXPECT_TRUE(error) << path;
                continue;
            }
            EXPECT_OK(error) << path;
            EXPECT_LE(largestDifference(sink.pixels, *reference), tolerance) << path;
        } else {
            compared.push_back(path);
            tolerances.push_back(tolerance);
            comparedHeaders.push_back(header);
            opaques.push_back(opaque);
        }
    }

    if (compared.empty())
        return;

    const ProgramResult judge = writeReferences(compared);
    ASSERT_TRUE(judge.succeeded()) << judge;
    for (std::size_t index = 0; index < compared.size(); ++index) {
        const std::string& path = compared[index];
        const Header& header = *comparedHeaders[index];
        const std::int64_t orientation = GetParam().name == "tiff" ? header["orientation"] : 1;
        auto reference = showAsOriented(readReference(folder.path(std::to_string(index) + ".exr")),
                                        header["width"], header["height"], orientation);
        for (Rgba& pixel : reference)
            pixel[3] = opaques[index] ? 1 : pixel[3];
        EXPECT_OK(LoadImageFileBasic(path.c_str(), sink)) << path;
        EXPECT_LE(largestDifference(sink.pixels, reference), tolerances[index]) << path;
    }
}

TEST_P(Corpus, DamagedFilesEndInAPictureOrAnError)
{
    SKIP_WITHOUT_CORPUS();
    const std::vector<std::string> paths = corpusFiles("damaged/" + GetParam().name);
    const Headers headers(paths);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        sink.width = 0;
        const int code = LoadImageFileBasic(path.c_str(), sink, &info).code();
        loaderFor(path).loadHeader(path.c_str(), &info).ignore();

        // A file that claims more pixels than the sink takes is refused before the sink is asked
        // for them. A PNG file without its signature is no PNG file, and one with a broken header
        // is bad.
        const Header* const found = headers.find(path);
        if (!found)
            continue;
        const Header& header = *found;
        if (header.pixels() > double(sink.mostPixels)) {
            EXPECT_NE(code, 0);
            EXPECT_EQ(sink.width, 0);
        } else if (header["signature"] == 0) {
            EXPECT_EQ(code, 3);
        } else if (header["header_valid"] == 0) {
            EXPECT_EQ(code, 2);
        }
    }
}

TEST_F(LoaderTest, ReadsTheLayersOfRealPSDFiles)
{
    SKIP_WITHOUT_CORPUS();
    const std::vector<std::string> paths = corpusFiles("psd");
    const Headers headers(paths);
    for (const std::string& path : paths) {
        const Header* const found = headers.findReadable(path);
        if (!found)
            continue;

        // The layers of documents that are refused whole, and of 32-bit ones, are not read.
        const Header& header = *found;
        if (psdExpectation(header).outcome == Expectation::kRefused || header["depth"] == 32)
            continue;

        // The layer records are read, and only a missing name fails: a group is chosen by its
        // unicode name, and only where it lies in no other group.
        EXPECT_EQ(LoadImageFile(path.c_str(), "no such layer", "Default", sink).code(), 2) << path;
        EXPECT_EQ(LoadImageFile(path.c_str(), "Group 1", "Default", sink).code(),
                  header["group_1"] == 1 ? 0 : 2)
            << path;
    }
}

TEST(CorpusHeaders, AreReadFileByFileWithinTheirLength)
{
    // BigTIFF headers whose offsets and counts no file holds, each stopping an unchecked reader.
    const std::string bigTIFF =
        packed(std::string("II+"), '\0', std::uint16_t{8}, std::uint16_t{0});
    const std::string directory = packed(std::uint64_t{16});
    const std::string entry =
        packed(std::uint16_t{256}, std::uint16_t{3}, std::uint64_t{1}, std::uint64_t{40});
    const std::string hugeValues =
        packed(std::uint16_t{258}, std::uint16_t{3}, std::uint64_t{1} << 62, std::uint64_t{40});
    const struct {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"1-offset.tif", bigTIFF + packed(std::uint64_t{0x80FFFFFFFFFFFFFF})},
        {"2-entries.tif", bigTIFF + directory + packed(std::uint64_t{1} << 62) + entry},
        {"3-values.tif", bigTIFF + directory + packed(std::uint64_t{1}) + hugeValues},
    };

    const TempFolder folder;
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : damaged)
        paths.push_back(folder.write(name, bytes));
    const std::string tga = packed(std::string(12, '\0'), std::uint16_t{40}, std::uint16_t{24},
                                   std::uint8_t{24}, std::uint8_t{0});
    paths.push_back(folder.write("4-sound.tga", tga));

    const Headers headers(paths);
    for (const std::string& path : paths) {
        const Header* const header = headers.find(path);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->isReadable(), path == paths.back()) << path;
    }
    EXPECT_EQ(headers.find(paths.back())->pixels(), 40 * 24);
}

const CorpusFolder kFolders[] = {
    {"png"},
    {"bmp", bmpExpectation},
    {"tga", tgaExpectation},
    {"tiff", tiffExpectation},
    {"jpeg", jpegExpectation},
    {"sgi", sgiExpectation},
    {"pic", picExpectation},
    {"hdr"},
    {"psd", psdExpectation},
    {"dds", ddsExpectation},
    {"exr"},
};

INSTANTIATE_TEST_SUITE_P(Folders, Corpus, testing::ValuesIn(kFolders),
                         testing::PrintToStringParamName());

} // namespace
} // namespace kelm::test
