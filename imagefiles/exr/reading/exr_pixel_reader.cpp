#include "imagefiles/exr/reading/exr_pixel_reader.h"

#include "imagefiles/file_channels.h"
#include "imagelib/exr/exr_blocks.h"
#include "imagelib/exr/exr_input_file.h"

#include <IexBaseExc.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputPart.h>
#include <ImfMultiPartInputFile.h>
#include <ImfPartType.h>
#include <ImfTileDescriptionAttribute.h>
#include <ImfTiledInputPart.h>
#include <ImfVersion.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

using TUtils::ChunkedBuffer;
using TUtils::Color;
using TUtils::DataType;

namespace {

constexpr int kValueSize = sizeof(float);

bool isPresent(const TUtils::CharString& component)
{
    return !component.empty();
}

/// A channel on its way from the file to the sink.
struct Target {
    Target(const ExrInputChannel& channel, int index)
        : channel(&channel),
          index(index),
          type(channel.getDeliveredType()),
          spreadsOneValue(channel.componentKind == ExrInputChannel::ComponentKind::Luminance ||
                          (channel.getAlias() == TUtils::kAliasAlpha &&
                           std::ranges::count_if(channel.components, isPresent) < 3))
    {}

    int getPixelSize() const { return TUtils::getDataTypeSize(type); }

    const ExrInputChannel* channel;
    int index;
    DataType type;
    bool spreadsOneValue; ///< One value read, as alpha or luminance, gives all three of a colour.
    ChunkedBuffer pixels; ///< One run of rows, in a single chunk.
};

/// Repeats the first value of each pixel in its other two.
void spreadFirstValue(std::byte* pixels, int count)
{
    for (Color& pixel : std::span(reinterpret_cast<Color*>(pixels), count))
        pixel.g = pixel.b = pixel.r;
}

bool isTiled(const Imf::InputPart& file)
{
    const Imf::Header& header = file.header();
    const bool tiled =
        header.hasType() ? Imf::isTiled(header.type()) : Imf::isTiled(file.version());
    return tiled && header.hasTileDescription();
}

/// The rows that OpenEXR decompresses together: a block of scan lines, or a row of tiles.
int getBlockRows(const Imf::InputPart& file)
{
    if (isTiled(file))
        return std::max(1, static_cast<int>(file.header().tileDescription().ySize));
    return getExrLinesPerBlock(file.header().compression());
}

/// Collects channels of one part and reads them together, a run of rows at a time.
class PixelPass {
public:
    PixelPass(Imf::MultiPartInputFile& parts, int part, std::int64_t budget)
        : part(part),
          file(parts, part),
          origin(file.header().dataWindow().min),
          width(file.header().dataWindow().size().x + 1),
          height(file.header().dataWindow().size().y + 1),
          blockRows(std::min(getBlockRows(file), height)),
          budget(budget)
    {}

    /// An empty pass takes any channel.
    bool hasRoomFor(const Target& target) const
    {
        return targets.empty() || (pixelSize + target.getPixelSize()) * width * blockRows <= budget;
    }

    void add(Target target)
    {
        pixelSize += target.getPixelSize();
        targets.push_back(std::move(target));
    }

    /// Leaves the pass empty. Keeps the first failure of a block in `failure`.
    void run(const ExrPixelSink& deliver, std::exception_ptr& failure)
    {
        if (targets.empty())
            return;

        const int runRows = chooseRunRows();
        allocate(runRows);
        for (int row = 0; row < height; row += runRows) {
            const int rowCount = std::min(runRows, height - row);
            if (!readRows(row, rowCount, failure))
                continue;
            for (Target& target : targets) {
                if (target.spreadsOneValue)
                    target.pixels.forEachPiece(0, std::int64_t{rowCount} * width, spreadFirstValue);
                deliver(target.index, target.pixels, row, rowCount);
            }
        }

        targets.clear();
        pixelSize = 0;
    }

private:
    /// Whole blocks, so that no block is decompressed twice, as many as the budget allows.
    int chooseRunRows() const
    {
        const std::int64_t rows = budget / (std::int64_t{width} * pixelSize);
        return static_cast<int>(
            std::clamp<std::int64_t>(rows / blockRows * blockRows, blockRows, height));
    }

    void allocate(int runRows)
    {
        for (Target& target : targets) {
            const int size = target.getPixelSize();
            const std::int64_t count = std::int64_t{runRows} * width;
            target.pixels.setLayout(size, count * size);
            if (!target.pixels.reserve(count))
                throw std::bad_alloc();
        }
    }

    /// False when not one block of the rows could be read.
    bool readRows(int firstRow, int rowCount, std::exception_ptr& failure)
    {
        Imf::FrameBuffer frameBuffer;
        const Imath::V2i corner(origin.x, origin.y + firstRow);
        for (Target& target : targets)
            addSlices(frameBuffer, target, target.pixels.element(0), corner, width, rowCount);

        file.setFrameBuffer(frameBuffer);
        try {
            file.readPixels(corner.y, corner.y + rowCount - 1);
            return true;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            // A file cut short, or damaged in places: keep every block that can be read.
            if (!failure)
                failure = std::current_exception();
            clearRows(0, rowCount);
            return isTiled(file) ? readTilesOneByOne(firstRow, rowCount)
                                 : readBlocksOneByOne(firstRow, rowCount);
        }
    }

    /// Zeroes rows of the run.
    void clearRows(int firstRow, int rowCount)
    {
        for (Target& target : targets) {
            target.pixels.forEachPiece(
                std::int64_t{firstRow} * width, std::int64_t{rowCount} * width,
                [&](std::byte* pixels, int count) {
                    std::memset(pixels, 0, std::size_t(count) * target.getPixelSize());
                });
        }
    }

    /// The frame buffer of the run stays set. A run holds whole blocks.
    bool readBlocksOneByOne(int firstRow, int rowCount)
    {
        bool anyRead = false;
        for (int row = 0; row < rowCount; row += blockRows) {
            const int blockEnd = std::min(row + blockRows, rowCount);
            try {
                file.readPixels(origin.y + firstRow + row, origin.y + firstRow + blockEnd - 1);
                anyRead = true;
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
                clearRows(row, blockEnd - row);
            }
        }
        return anyRead;
    }

    /// The input file reads a row of tiles at once, and loses all of it to one missing tile.
    bool readTilesOneByOne(int firstRow, int rowCount)
    {
        if (!tiles) {
            // A file keeps one reader for each part: the tiles need a file of their own.
            try {
                tileFile = std::make_unique<EXRMultiPartInputFile>(file.fileName(),
                                                                   Imf::globalThreadCount());
                tiles = std::make_unique<Imf::TiledInputPart>(*tileFile, part);
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
                return false;
            }
        }

        const Imf::TileDescription& tile = tiles->header().tileDescription();
        std::vector<std::vector<std::byte>> tilePixels;
        for (const Target& target : targets)
            tilePixels.emplace_back(std::size_t{tile.xSize} * tile.ySize * target.getPixelSize());

        bool anyRead = false;
        const int lastTileRow = (firstRow + rowCount - 1) / static_cast<int>(tile.ySize);
        for (int tileY = firstRow / static_cast<int>(tile.ySize); tileY <= lastTileRow; ++tileY) {
            for (int tileX = 0; tileX < tiles->numXTiles(0); ++tileX)
                anyRead = readTile(tileX, tileY, tilePixels, firstRow, rowCount) || anyRead;
        }
        return anyRead;
    }

    bool readTile(int tileX, int tileY, std::vector<std::vector<std::byte>>& tilePixels,
                  int firstRow, int rowCount)
    {
        const Imath::Box2i box = tiles->dataWindowForTile(tileX, tileY, 0);
        const int tileWidth = box.max.x - box.min.x + 1;
        const int tileHeight = box.max.y - box.min.y + 1;
        try {
            Imf::FrameBuffer frameBuffer;
            for (std::size_t i = 0; i < targets.size(); ++i) {
                addSlices(frameBuffer, targets[i], tilePixels[i].data(), box.min, tileWidth,
                          tileHeight);
            }
            tiles->setFrameBuffer(frameBuffer);
            tiles->readTile(tileX, tileY, 0);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            return false;
        }

        const int runTop = origin.y + firstRow;
        const int top = std::max(box.min.y, runTop);
        const int bottom = std::min(box.max.y, runTop + rowCount - 1);
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const std::size_t size = targets[i].getPixelSize();
            for (int y = top; y <= bottom; ++y) {
                const std::int64_t index =
                    std::int64_t{y - runTop} * width + (box.min.x - origin.x);
                std::memcpy(targets[i].pixels.element(index),
                            &tilePixels[i][std::size_t(y - box.min.y) * tileWidth * size],
                            tileWidth * size);
            }
        }
        return true;
    }

    /// Packs the components that are present, as far as the pixel has room. `firstPixel` holds
    /// the pixel at `corner`, and `rowWidth` pixels follow it in each row.
    static void addSlices(Imf::FrameBuffer& frameBuffer, const Target& target,
                          std::byte* firstPixel, const Imath::V2i& corner, int rowWidth,
                          int rowCount)
    {
        const Imf::PixelType type = target.type == DataType::Int ? Imf::UINT : Imf::FLOAT;
        const std::size_t stride = target.getPixelSize();
        const std::size_t room = target.spreadsOneValue ? kValueSize : stride;

        std::size_t offset = 0;
        for (const TUtils::CharString& name : target.channel->components) {
            if (name.empty() || offset == room)
                continue;

            frameBuffer.insert(name.ptr(),
                               Imf::Slice::Make(type, firstPixel + offset, corner, rowWidth,
                                                rowCount, stride, stride * rowWidth));
            offset += kValueSize;
        }
    }

    int part;
    Imf::InputPart file;
    Imath::V2i origin;
    int width;
    int height;
    int blockRows;
    std::int64_t budget;
    std::vector<Target> targets;
    std::int64_t pixelSize = 0;                      ///< Of all targets together.
    std::unique_ptr<EXRMultiPartInputFile> tileFile; ///< Opened once a row of tiles fails.
    std::unique_ptr<Imf::TiledInputPart> tiles;
};

} // namespace

void readExrPixels(Imf::MultiPartInputFile& file, std::span<const ExrInputChannel> channels,
                   const ExrPixelSink& deliver, std::int64_t budget)
{
    std::exception_ptr failure;
    for (int part = 0; part < file.parts(); ++part) {
        const auto inPart = [&](const ExrInputChannel& channel) {
            return channel.part == part && hasPixelsInFile(channel.info.flags);
        };
        if (std::ranges::none_of(channels, inPart))
            continue;
        if (file.header(part).dataWindow() != file.header(0).dataWindow()) {
            if (!failure)
                failure = std::make_exception_ptr(Iex::InputExc(
                    TUtils::formatString(
                        "Part %d has another data window than the first part, and is not read.",
                        part)
                        .ptr()));
            continue;
        }

        PixelPass pass(file, part, budget);
        for (int index = 0; index < std::ssize(channels); ++index) {
            if (!inPart(channels[index]))
                continue;

            Target target(channels[index], index);
            if (!pass.hasRoomFor(target))
                pass.run(deliver, failure);
            pass.add(std::move(target));
        }
        pass.run(deliver, failure);
    }

    if (failure)
        std::rethrow_exception(failure);
}
