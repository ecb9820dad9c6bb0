#include "imagelib/exr/exr_input_file.h"

#include "imagelib/decoding/loader_support.h"
#include "imagelib/exr/exr_blocks.h"
#include "platform/file.h"

#include <IexBaseExc.h>
#include <ImfAttribute.h>
#include <ImfHeader.h>
#include <ImfPartType.h>
#include <ImfTileDescriptionAttribute.h>
#include <ImfVersion.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

/// Beyond what any of the format's compressions reaches.
constexpr double kMostPixelsPerByte = 65536;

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

bool isExcessive(double pixelCount, std::uint64_t fileSize)
{
    return pixelCount > kLargePixelCount && pixelCount > double(fileSize) * kMostPixelsPerByte;
}

/// Null also when the header is otherwise damaged, which the input file goes on to report.
const char* findExcessiveClaim(Imf::IStream& stream, std::uint64_t fileSize)
{
    try {
        if (readValue<int>(stream) != Imf::MAGIC)
            return nullptr;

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
        if (isExcessive(width * height, fileSize))
            return "The file is too short for its data window.";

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
        return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

EXRIStreamHolder::EXRIStreamHolder(const char* path) : inputStream(path, kExrStreamBufferSize)
{
    if (const char* const complaint = findExcessiveClaim(inputStream, platform::fileSize(path)))
        throw Iex::InputExc(complaint);

    inputStream.seekg(0);
}
