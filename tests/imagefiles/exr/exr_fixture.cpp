/*
 * Supports the OpenEXR tests from both ends. ExrTest writes an image with begin and finish, then
 * lets exrheader and oiiotool report on the file, so that the writer is not judged by its own
 * reader. ParsedExr is the visitor for reading: the parser announces the channel count, the
 * channels and then blocks of pixels, and the visitor stores them while checking that the blocks
 * fit together. The programs' output is picked apart line by line, so those functions depend on
 * its wording.
 */
#include "tests/imagefiles/exr/exr_fixture.h"

#include "tests/support/run_program.h"

#include <sstream>

using TUtils::ErrorChain;
using TUtils::RegionRect;
using TUtils::TNRegionData;

namespace kelm::test {
namespace {

// A failed program is recorded as a test failure, but its output is still returned and the caller
// carries on with it.
std::string outputOf(const std::vector<std::string>& command)
{
    const ProgramResult result = runProgram(command);
    EXPECT_TRUE(result.succeeded()) << result;
    return result.output;
}

void appendNumbers(const char* text, std::vector<double>& values)
{
    // strtod skips leading blanks and moves `end` behind the number it read. When it finds none,
    // `end` equals `text` and the loop stops: "1 2.5" yields 1 and 2.5.
    for (char* end = nullptr;; text = end) {
        const double value = std::strtod(text, &end);
        if (end == text)
            return;
        values.push_back(value);
    }
}

// The bucket repeats all channels of the image in their order, so its channel indices match those
// of the whole image.
std::unique_ptr<TNRegionData> cutBucket(const TNRegionData& image, const RegionRect& rect)
{
    std::vector<ChannelSpec> specs;
    for (const TUtils::Channel& channel : image.getChannels())
        specs.push_back({channel.name.ptr(), channel.type, channel.alias, channel.flags});

    auto bucket = makeImage(rect, specs);
    bucket->copyRegionFrom(image);
    return bucket;
}

} // namespace

bool ParsedExr::setResolution(int width, int height, float)
{
    displayRect = RegionRect(0, 0, width, height);
    return false;
}

bool ParsedExr::setNumChannels(int count)
{
    // Has to come before setChannel, whose `at` throws for an index beyond this count.
    channels.resize(count);
    return false;
}

bool ParsedExr::setChannel(int index, TUtils::DataType type, int alias, const char* name, int flags)
{
    channels.at(index) = {{name, type, alias, flags}, {}};
    return false;
}

bool ParsedExr::setImageData(const TUtils::ChunkedBuffer& pixels, int count, int channelIndex,
                             int x, int y, int width, int height, int, int)
{
    Channel& channel = channels.at(channelIndex);
    // `count` is in bytes, not pixels: a 16 x 16 block of single floats has to arrive with 1024.
    const RegionRect block(x, y, x + width, y + height);
    EXPECT_EQ(pixels.getElementSize(), getDataTypeSize(channel.type));
    EXPECT_EQ(count, block.pixelCount() * pixels.getElementSize());

    // The blocks of a channel follow each other down the data window.
    if (channel.values.empty()) {
        // The first block of each channel starts the rectangle afresh; later ones must have the
        // same left edge and width and begin at the row where the last one ended. After the parse
        // it holds the area of the channel delivered last.
        pixelRect = block;
    } else {
        EXPECT_EQ(std::tie(x, width, y), std::tie(pixelRect.x0, pixelRect.width, pixelRect.y1));
        pixelRect = RegionRect(pixelRect.x0, pixelRect.y0, pixelRect.x1, block.y1);
    }

    // The values grow by count / 4, so 1024 bytes add 256. The address is taken after the resize,
    // which may move the storage.
    const std::size_t start = channel.values.size();
    channel.values.resize(start + count / sizeof(float));
    pixels.copyAllTo(channel.values.data() + start, block.pixelCount());
    return false;
}

bool ParsedExr::setCameraInfo(const RICameraInfo& record)
{
    camera = record;
    return false;
}

bool ParsedExr::setTovanInfo(const TUtils::StringMap& record)
{
    for (const auto& [key, value] : record)
        rendererInfo[key.ptr()] = value.ptr();
    return false;
}

bool ParsedExr::setRenderRegion(const RIRenderRegion& record)
{
    region = record;
    return false;
}

bool ParsedExr::setExtraAttributeList(const RIAttributeList& list)
{
    // Clones, so that the attributes outlive the parser's list.
    for (const auto& attribute : list)
        attributes[attribute->getName().ptr()] = attribute->clone();
    return false;
}

ErrorChain ParsedExr::read(const std::string& path)
{
    // An ErrorChain counts as true when it holds an error, so the first step that fails ends the
    // reading.
    ExrFile file;
    if (auto error = file.open(path))
        return error;
    if (auto error = file.ParseFile(*this))
        return error;
    return file.Close();
}

std::vector<std::string> ParsedExr::describeChannels() const
{
    std::vector<std::string> lines;
    for (const Channel& channel : channels) {
        lines.push_back(channel.name + ' ' + std::to_string(static_cast<int>(channel.type)) + ' ' +
                        std::to_string(channel.alias));
    }
    return lines;
}

void ExrTest::begin(ExrFile& file, const TNRegionData& image, int bitDepth)
{
    EXPECT_OK(file.Create(path));
    // The order matters: attributes need the header, and the channels of a tiled file need the
    // resolution.
    EXPECT_OK(file.WriteHeader(bitDepth));
    EXPECT_OK(file.WTResolution(image.getWidth(), image.getHeight(), 1.0f));
    EXPECT_OK(file.WTRenderRegion(region));
    EXPECT_OK(file.WTTileInfo(kTileSize, kTileSize, 0));
    EXPECT_OK(file.WTChannelInfo(&image));
}

void ExrTest::finish(ExrFile& file, ExrFile::Kind kind, const TNRegionData& image, int flags)
{
    if (kind != ExrFile::Kind::Tiled) {
        EXPECT_OK(file.WTRegion(&image, -1, flags, 0, nullptr));
        EXPECT_OK(file.Close());
        return;
    }

    // The tiles cover the area that `region` selects, or the whole image.
    const RegionRect window =
        region.mode == RIRenderRegion::kWholeImage
            ? image.getRegion()
            : RegionRect(region.x, region.y, region.x + region.width, region.y + region.height);
    // The buckets of the image's grid.
    std::vector<RegionRect> tiles;
    // Starts are rounded down to the tile grid and the tiles then trimmed to the window: one from
    // 20 to 40 gives 16 to 32 and 32 to 48, cut to 20 to 32 and 32 to 40.
    for (int y = window.y0 / kTileSize * kTileSize; y < window.y1; y += kTileSize) {
        for (int x = window.x0 / kTileSize * kTileSize; x < window.x1; x += kTileSize)
            tiles.push_back(window.intersection({x, y, x + kTileSize, y + kTileSize}));
    }
    for (auto tile = tiles.rbegin(); tile != tiles.rend(); ++tile)
        EXPECT_OK(file.WTRegion(cutBucket(image, *tile).get(), -1, flags, 0, nullptr));
    EXPECT_OK(file.Close());
}

void ExrTest::save(ExrFile::Kind kind, const TNRegionData& image, int bitDepth)
{
    ExrFile file(kind);
    begin(file, image, bitDepth);
    finish(file, kind, image);
}

std::string ExrTest::header() const
{
    return outputOf({"exrheader", path});
}

std::vector<std::string> ExrTest::layout() const
{
    constexpr std::string_view kNameLine = "name (type string): \"";

    std::vector<std::string> parts;
    // A `channels (` line opens a part, so it must precede the part's name and channels. A channel
    // line such as "    R, 16-bit" is cut from column 3 to the comma, which keeps one blank as
    // separator. The name goes in front of the colon, without its closing quote.
    std::istringstream lines(header());
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("channels ("))
            parts.emplace_back(":");
        else if (line.find(", sampling ") != std::string::npos)
            parts.back() += line.substr(3, line.find(',') - 3);
        else if (line.starts_with(kNameLine))
            parts.back().insert(0, line, kNameLine.size(), line.size() - kNameLine.size() - 1);
    }
    return parts;
}

std::vector<std::vector<double>> ExrTest::judgeEach(const std::vector<Selection>& selections) const
{
    // oiiotool prints only a file of one pixel type correctly, so each selection becomes one.
    std::vector<std::string> command = {"oiiotool"};
    std::vector<std::string> extracts;
    for (const auto& [names, part, type] : selections) {
        // The files are numbered by the extracts made so far, 0.exr first. One run of oiiotool
        // writes them all and then dumps them in the same order.
        extracts.push_back(folder.path(std::to_string(extracts.size()) + ".exr"));
        command.insert(command.end(), {path, "--subimage", std::to_string(part), "--ch", names,
                                       "-d", type, "--compression", "none", "-o", extracts.back()});
    }
    command.emplace_back("--dumpdata");
    command.insert(command.end(), extracts.begin(), extracts.end());

    std::vector<std::vector<double>> values;
    // A line that starts with the folder's path announces the next file and opens a new list; the
    // pixel lines after it add to that list.
    std::istringstream lines(outputOf(command));
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(folder.path()))
            values.emplace_back();
        else if (line.starts_with("    Pixel ("))
            appendNumbers(line.c_str() + line.find(':') + 1, values.back());
    }
    return values;
}

void ExrTest::makeFile(std::vector<std::string> arguments) const
{
    // Turns off oiiotool's evaluation of expressions in braces, so that arguments are taken
    // literally.
    arguments.insert(arguments.begin(), {"oiiotool", "--evaloff"});
    arguments.insert(arguments.end(), {"-o", path});
    outputOf(arguments);
}

} // namespace kelm::test
