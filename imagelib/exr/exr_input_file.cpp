#include "imagelib/exr/exr_input_file.h"

#include "imagelib/decoding/loader_support.h"
#include "imagelib/exr/exr_blocks.h"
#include "platform/file.h"

#include <IexBaseExc.h>
#include <ImfAttribute.h>
#include <ImfChannelList.h>
#include <ImfHeader.h>
#include <ImfPartType.h>
#include <ImfTileDescriptionAttribute.h>
#include <ImfVersion.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

/// For deep files, and compressions that have no bound of their own, counted in pixels.
constexpr double kMostPixelsPerByte = 65536;

/// A run of 128 equal bytes packs into two.
constexpr double kBestRunLengthRatio = 64;

/// PIZ's Huffman decoder repeats the last 16-bit value at most 255 times for a run code and its
/// 8-bit count, 9 bits at least, so some 453 : 1; deflate's ratio bounds it too.
constexpr double kBestPizRatio = kBestDeflateRatio;

template <class T>
T readValue(Imf::IStream& stream)
{
    T value{};
    stream.read(reinterpret_cast<char*>(&value), sizeof value);
    return value;
}

std::string readName(Imf::IStream& stream)
{
    std::string name;
    while (const char letter = readValue<char>(stream))
        name += letter;
    return name;
}

/// Moves on as OpenEXR does, which reads a value of a known type whatever size it claims.
void skipValue(Imf::IStream& stream, const std::string& type, int size, int version)
{
    if (Imf::Attribute::knownType(type.c_str())) {
        const std::unique_ptr<Imf::Attribute> value(Imf::Attribute::newAttribute(type.c_str()));
        value->readValueFrom(stream, size, version);
    } else {
        stream.seekg(stream.tellg() + size);
    }
}

/// Walks the header of every part, because OpenEXR allocates an attribute before it reads it.
bool attributesFit(Imf::IStream& stream, int version, std::uint64_t fileSize)
{
    Imf::staticInitialize();

    // An empty name ends a header, and an empty header the list of parts.
    for (std::string name = readName(stream); !name.empty();) {
        const std::string type = readName(stream);
        const int size = readValue<int>(stream);
        if (size < 0 || stream.tellg() + size > fileSize)
            return false;
        skipValue(stream, type, size, version);

        name = readName(stream);
        if (name.empty() && Imf::isMultiPart(version))
            name = readName(stream);
    }
    return true;
}

/// B44 packs a 4 x 4 block of halves, 32 bytes, into 14 at best, and B44A a flat block into 3.
/// Neither compresses other samples.
constexpr double kLeastB44HalfBytes = 14.0 / 16;
constexpr double kLeastB44aHalfBytes = 3.0 / 16;

/// DWA keeps at least a 2-byte DC value and a 2-byte end-of-block code for an 8 x 8 block of
/// halves, 128 bytes, and deflates both; a flat picture reaches some 18,000 : 1. It packs float
/// colours as halves.
constexpr double kBestDwaRatio = 32.0 * kBestDeflateRatio;

/// Of the compressions up to PXR24, in OpenEXR's order, for every sample.
constexpr double kBestRatios[] = {
    1, kBestRunLengthRatio, kBestDeflateRatio, kBestDeflateRatio, kBestPizRatio, kBestDeflateRatio,
};

/// The compressions that have a bound, in OpenEXR's order.
constexpr const char* kCompressionNames[] = {
    "without compression",   "with RLE compression",  "with ZIPS compression",
    "with ZIP compression",  "with PIZ compression",  "with PXR24 compression",
    "with B44 compression",  "with B44A compression", "with DWAA compression",
    "with DWAB compression",
};

/// The fewest bytes into which a complete file can pack one sample.
double leastSampleBytes(Imf::PixelType type, Imf::Compression compression)
{
    const double size = type == Imf::HALF ? 2 : 4;
    switch (compression) {
    case Imf::PXR24_COMPRESSION: // It keeps 24 bits of a float.
        return (type == Imf::FLOAT ? 3 : size) / kBestDeflateRatio;
    case Imf::B44_COMPRESSION:
        return type == Imf::HALF ? kLeastB44HalfBytes : size;
    case Imf::B44A_COMPRESSION:
        return type == Imf::HALF ? kLeastB44aHalfBytes : size;
    case Imf::DWAA_COMPRESSION:
    case Imf::DWAB_COMPRESSION:
        return type == Imf::UINT ? size / kBestDeflateRatio : 2 / kBestDwaRatio;
    default:
        return size / kBestRatios[compression];
    }
}

/// The fewest bytes that one sample of the data window leaves in a file that may have been cut
/// short, whose whole chunks are still shown: as few as in a complete file of the best of the
/// other compressions, whichever its own.
double leastWindowSampleBytes(Imf::PixelType type, Imf::Compression compression)
{
    const double size = type == Imf::HALF ? 2 : 4;
    return std::min(leastSampleBytes(type, compression), size / kBestDeflateRatio);
}

bool hasKnownBound(const Imf::Header& header)
{
    const bool deep = header.hasType() && Imf::isDeepData(header.type());
    return !deep && header.compression() >= Imf::NO_COMPRESSION &&
           header.compression() < std::ssize(kCompressionNames);
}

struct ChannelBytes {
    int channelCount = 0;
    double bytes = 0; ///< The fewest that the samples of a rectangle can take in the file.
};

using LeastSampleBytes = double (*)(Imf::PixelType, Imf::Compression);

/// Counts the samples of a rectangle of `width` x `height` pixels at their fewest: a channel
/// sampled every n pixels has at least the rectangle's size divided by n, rounded down.
ChannelBytes countLeastBytes(const Imf::Header& header, double width, double height,
                             LeastSampleBytes least = leastSampleBytes)
{
    ChannelBytes count;
    for (auto channel = header.channels().begin(); channel != header.channels().end(); ++channel) {
        const Imf::Channel& format = channel.channel();
        ++count.channelCount;
        if (format.xSampling < 1 || format.ySampling < 1)
            continue; // Not a valid file; the input file says so.

        count.bytes += std::floor(width / format.xSampling) *
                       std::floor(height / format.ySampling) *
                       least(format.type, header.compression());
    }
    return count;
}

/// Empty when a file, complete or cut short, may hold the data window. Otherwise says why none
/// can: a file stores each sample, shrunk at most by the best ratio of a compression.
std::string checkDataWindow(const Imf::Header& header, double width, double height,
                            std::uint64_t fileSize)
{
    if (width < 1 || height < 1)
        return {}; // The input file refuses an empty window itself.

    char complaint[256];
    if (!hasKnownBound(header)) {
        if (width * height <= double(fileSize) * kMostPixelsPerByte)
            return {};
        std::snprintf(complaint, sizeof complaint,
                      "The file is too short for its data window: %.0f x %.0f pixels need more "
                      "than %llu bytes.",
                      width, height, static_cast<unsigned long long>(fileSize));
        return complaint;
    }

    const ChannelBytes claimed = countLeastBytes(header, width, height, leastWindowSampleBytes);
    const double leastBytes = std::ceil(claimed.bytes);
    if (leastBytes <= double(fileSize))
        return {};
    std::snprintf(complaint, sizeof complaint,
                  "The file is too short for its data window: %.0f x %.0f pixels of %d channel%s "
                  "%s need at least %.0f bytes, and it has %llu.",
                  width, height, claimed.channelCount, claimed.channelCount == 1 ? "" : "s",
                  kCompressionNames[header.compression()], leastBytes,
                  static_cast<unsigned long long>(fileSize));
    return complaint;
}

/// A level's size, as OpenEXR rounds it.
int levelSize(int size, int level, Imf::LevelRoundingMode rounding)
{
    const std::int64_t step = std::int64_t{1} << level;
    const std::int64_t rounded = rounding == Imf::ROUND_UP ? (size + step - 1) / step : size / step;
    return static_cast<int>(std::max<std::int64_t>(rounded, 1));
}

int levelCount(int size, Imf::LevelRoundingMode rounding)
{
    int count = 1;
    while (levelSize(size, count - 1, rounding) > 1)
        ++count;
    return count;
}

/// The chunks of a part: its blocks of scan lines, or its tiles on every level.
std::int64_t countChunks(const Imf::Header& header, bool tiled, int width, int height)
{
    if (header.hasChunkCount())
        return header.chunkCount();
    if (!tiled)
        return divideRoundingUp(height, getExrLinesPerBlock(header.compression()));

    const Imf::TileDescription& tile = header.tileDescription();
    const int xLevels = tile.mode == Imf::ONE_LEVEL ? 1 : levelCount(width, tile.roundingMode);
    const int yLevels = tile.mode == Imf::ONE_LEVEL ? 1 : levelCount(height, tile.roundingMode);
    const auto tilesOn = [&](int xLevel, int yLevel) {
        return divideRoundingUp(levelSize(width, xLevel, tile.roundingMode), tile.xSize) *
               divideRoundingUp(levelSize(height, yLevel, tile.roundingMode), tile.ySize);
    };

    std::int64_t count = 0;
    if (tile.mode == Imf::RIPMAP_LEVELS) {
        for (int yLevel = 0; yLevel < yLevels; ++yLevel) {
            for (int xLevel = 0; xLevel < xLevels; ++xLevel)
                count += tilesOn(xLevel, yLevel);
        }
    } else {
        for (int level = 0; level < std::max(xLevels, yLevels); ++level)
            count += tilesOn(level, level);
    }
    return count;
}

/// Reads `count` little-endian numbers; false when the file ends first.
template <class T>
bool readValues(Imf::IStream& stream, T* values, std::int64_t count)
{
    constexpr std::int64_t kPiece = 1 << 16;
    for (std::int64_t done = 0; done < count; done += kPiece) {
        const auto piece = static_cast<int>(std::min(kPiece, count - done) * sizeof(T));
        if (!stream.read(reinterpret_cast<char*>(values + done), piece) && done + kPiece < count)
            return false;
    }
    return true;
}

/// Empty when every chunk of the first part that lies in the file has the bytes that its pixels
/// need at least; otherwise says which has not. A chunk that the table does not place in the file
/// is left to the input file, which reports it missing.
std::string checkChunks(const char* path, const Imf::Header& header, bool tiled, bool multiPart,
                        std::uint64_t tableStart, std::uint64_t fileSize)
{
    const Imath::Box2i& window = header.dataWindow();
    const std::int64_t wide = std::int64_t{window.max.x} - window.min.x + 1;
    const std::int64_t tall = std::int64_t{window.max.y} - window.min.y + 1;
    if (wide > std::numeric_limits<int>::max() || tall > std::numeric_limits<int>::max())
        return {};
    const auto width = static_cast<int>(wide);
    const auto height = static_cast<int>(tall);
    const Imf::TileDescription tile = tiled ? header.tileDescription() : Imf::TileDescription();
    if (tiled &&
        (tile.xSize < 1 || tile.ySize < 1 || tile.xSize > 1u << 30 || tile.ySize > 1u << 30))
        return {};

    const std::int64_t chunkCount = countChunks(header, tiled, width, height);
    if (chunkCount < 1 || tableStart + chunkCount * sizeof(std::uint64_t) > fileSize)
        return {};

    // Single numbers from all over the file: a buffer would read far more than they.
    EXRInputStream stream(path, 0);
    std::vector<std::uint64_t> offsets(static_cast<std::size_t>(chunkCount));
    stream.seekg(tableStart);
    if (!readValues(stream, offsets.data(), chunkCount))
        return {};

    const int lines = getExrLinesPerBlock(header.compression());
    const char* compression = kCompressionNames[header.compression()];
    const int fieldCount = (multiPart ? 1 : 0) + (tiled ? 5 : 2);
    char complaint[256];
    for (const std::uint64_t offset : offsets) {
        std::int32_t fields[6] = {};
        if (offset < tableStart || offset + fieldCount * sizeof(std::int32_t) > fileSize)
            continue;
        stream.seekg(offset);
        readValues(stream, fields, fieldCount);
        const std::int32_t* field = fields + (multiPart ? 1 : 0);
        if (multiPart && fields[0] != 0)
            continue;

        if (!tiled) {
            const std::int32_t y = field[0];
            const std::int32_t size = field[1];
            if (y < window.min.y || y > window.max.y || size < 0)
                continue;
            const int rows = static_cast<int>(
                std::min<std::int64_t>(std::int64_t{y} + lines - 1, window.max.y) - y + 1);
            const double least = std::ceil(countLeastBytes(header, width, rows).bytes);
            if (size >= least)
                continue;
            std::snprintf(complaint, sizeof complaint,
                          "The block of scan lines from %d holds %d bytes, and its %d x %d pixels "
                          "%s need at least %.0f.",
                          y, size, width, rows, compression, least);
            return complaint;
        }

        const auto [tileX, tileY, levelX, levelY, size] =
            std::array{field[0], field[1], field[2], field[3], field[4]};
        if (levelX < 0 || levelY < 0 || levelX > 30 || levelY > 30 || tileX < 0 || tileY < 0 ||
            size < 0)
            continue;
        const std::int64_t left = std::int64_t{tileX} * tile.xSize;
        const std::int64_t top = std::int64_t{tileY} * tile.ySize;
        const int levelWidth = levelSize(width, levelX, tile.roundingMode);
        const int levelHeight = levelSize(height, levelY, tile.roundingMode);
        if (left >= levelWidth || top >= levelHeight)
            continue;
        const auto tileWidth =
            static_cast<int>(std::min<std::int64_t>(tile.xSize, levelWidth - left));
        const auto tileHeight =
            static_cast<int>(std::min<std::int64_t>(tile.ySize, levelHeight - top));
        const double least = std::ceil(countLeastBytes(header, tileWidth, tileHeight).bytes);
        if (size >= least)
            continue;
        std::snprintf(complaint, sizeof complaint,
                      "Tile (%d, %d, %d, %d) holds %d bytes, and its %d x %d pixels %s need at "
                      "least %.0f.",
                      tileX, tileY, levelX, levelY, size, tileWidth, tileHeight, compression,
                      least);
        return complaint;
    }
    return {};
}

/// Empty also when the header is otherwise damaged, which the input file goes on to report.
std::string findExcessiveClaim(const char* path, Imf::IStream& stream, std::uint64_t fileSize)
{
    try {
        if (readValue<int>(stream) != Imf::MAGIC)
            return {};

        int version = readValue<int>(stream);
        const std::uint64_t headerStart = stream.tellg();
        if (!attributesFit(stream, version, fileSize))
            return "The file is too short for its attributes.";
        const std::uint64_t tableStart = stream.tellg();

        Imf::Header header;
        stream.seekg(headerStart);
        header.readFrom(stream, version);

        const auto [first, last] = header.dataWindow();
        const double width = double(last.x) - first.x + 1;
        const double height = double(last.y) - first.y + 1;
        if (std::string complaint = checkDataWindow(header, width, height, fileSize);
            !complaint.empty())
            return complaint;

        // OpenEXR allocates a tile, or a block of scan lines, at once. Beyond the data window no
        // file needs one.
        const bool tiled = header.hasType() ? Imf::isTiled(header.type()) : Imf::isTiled(version);
        const bool hasTiles = tiled && header.hasTileDescription();
        const Imf::TileDescription tile =
            hasTiles ? header.tileDescription() : Imf::TileDescription();
        const double blockWidth = hasTiles ? tile.xSize : width;
        const double blockHeight =
            hasTiles ? tile.ySize : getExrLinesPerBlock(header.compression());
        const double inside = std::min(blockWidth, width) * std::min(blockHeight, height);
        if (blockWidth * blockHeight - inside > kLargePixelCount)
            return "The file's blocks reach far beyond its data window.";
        if (!hasKnownBound(header) || width < 1 || height < 1)
            return {};
        if (tiled != hasTiles)
            return {}; // The input file refuses it.
        return checkChunks(path, header, tiled, Imf::isMultiPart(version), tableStart, fileSize);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

EXRIStreamHolder::EXRIStreamHolder(const char* path) : inputStream(path, kExrStreamBufferSize)
{
    const std::string complaint = findExcessiveClaim(path, inputStream, platform::fileSize(path));
    if (!complaint.empty())
        throw Iex::InputExc(complaint);

    inputStream.seekg(0);
}
