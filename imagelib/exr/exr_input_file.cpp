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
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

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

/// Counts the samples of a rectangle of `width` x `height` pixels at their fewest: a channel
/// sampled every n pixels has at least the rectangle's size divided by n, rounded down.
ChannelBytes countLeastBytes(const Imf::Header& header, double width, double height)
{
    ChannelBytes count;
    for (auto channel = header.channels().begin(); channel != header.channels().end(); ++channel) {
        const Imf::Channel& format = channel.channel();
        ++count.channelCount;
        if (format.xSampling < 1 || format.ySampling < 1)
            continue; // Not a valid file; the input file says so.

        count.bytes += std::floor(width / format.xSampling) *
                       std::floor(height / format.ySampling) *
                       leastSampleBytes(format.type, header.compression());
    }
    return count;
}

/// Empty when a complete file may hold the data window. Otherwise says why none can: a complete
/// file stores each sample, shrunk at most by the best ratio of its compression.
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

    const ChannelBytes claimed = countLeastBytes(header, width, height);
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

/// Empty also when the header is otherwise damaged, which the input file goes on to report.
std::string findExcessiveClaim(Imf::IStream& stream, std::uint64_t fileSize)
{
    try {
        if (readValue<int>(stream) != Imf::MAGIC)
            return {};

        int version = readValue<int>(stream);
        const std::uint64_t headerStart = stream.tellg();
        if (!attributesFit(stream, version, fileSize))
            return "The file is too short for its attributes.";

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
        return {};
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

EXRIStreamHolder::EXRIStreamHolder(const char* path) : inputStream(path, kExrStreamBufferSize)
{
    const std::string complaint = findExcessiveClaim(inputStream, platform::fileSize(path));
    if (!complaint.empty())
        throw Iex::InputExc(complaint);

    inputStream.seekg(0);
}
