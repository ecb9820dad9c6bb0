#include "imagefiles/exr/writing/exr_tiled_file_data.h"

#include "image/region_data.h"
#include "imagefiles/exr/exr_exceptions.h"
#include "imagefiles/exr/exr_metadata.h"
#include "imagefiles/file_channels.h"
#include "imagelib/exr/exr_input_file.h"
#include "imagelib/exr/exr_thread_pool.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>

#include <algorithm>

using TUtils::ErrorChain;
using TUtils::makeError;
using TUtils::RegionRect;

namespace {

std::int64_t floorToMultiple(std::int64_t value, int step)
{
    const std::int64_t rest = value % step;
    return rest < 0 ? value - rest - step : value - rest;
}

/// A copy of `bucket` over the whole of `tile`, empty where the bucket has no pixels.
std::unique_ptr<TUtils::TNRegionData> padToTile(const TUtils::TNRegionData& bucket,
                                                const RegionRect& tile)
{
    auto padded = std::make_unique<TUtils::TNRegionData>();
    padded->setRegion(tile);
    padded->setNumChannels(bucket.getChannelCount());
    for (int index = 0; index < bucket.getChannelCount(); ++index) {
        const TUtils::Channel& channel = *bucket.getChannel(index);
        padded->setChannel(index, channel.type, channel.alias, channel.name, channel.flags);
        padded->allocateChannel(index);
    }
    padded->copyRegionFrom(bucket);
    return padded;
}

bool isBufferedDepth(const TUtils::RegionChannelCallback* channel)
{
    return channel && channel->alias() == kAliasDepth &&
           !(channel->flags() & TUtils::kChannelNoBuffer);
}

} // namespace

ErrorChain ExrTiledFileData::create()
{
    constexpr const char* kWhere = "ExrTiledFileData::create";

    if (variableBucketSize && !outputFile) {
        creationError =
            makeError(kWhere, -1, "Tiled OpenExr does not support variable bucket size");
        return creationError;
    }

    ErrorChain beginning;
    ErrorChain error = createOnce(kWhere, [&] {
        Imf::Header& header = headers.front();
        header.setTileDescription(
            Imf::TileDescription(tileWidth, tileHeight, Imf::ONE_LEVEL, Imf::ROUND_DOWN));

        // Buckets come in any order. In increasing y, OpenEXR would hold back every tile that
        // comes before one above it, which from the centre out is nearly all of them, to the end.
        header.lineOrder() = Imf::RANDOM_Y;
        beginning = beginPass(kWhere);
    });
    if (error)
        return error;
    creationError = beginning;
    return beginning;
}

ErrorChain ExrTiledFileData::beginPass(const char* where)
{
    auto replacement = std::make_unique<TUtils::FileReplacement>();
    if (auto error = replacement->begin(fileName))
        return TUtils::wrapError(std::move(error), where, -1, "Error creating OpenExr file \"%s\"",
                                 fileName.ptr());
    pass = std::move(replacement);
    return catchExceptions(
        where, "Error creating OpenExr file: ", [&] { openOutputFile(pass->temporaryPath()); });
}

void ExrTiledFileData::openOutputFile(const char* path)
{
    outputFile = std::make_unique<EXRTiledOutputFile>(path, headers.front(), ensureExrThreadPool(),
                                                      fileName.ptr());
    const auto tileCount = static_cast<std::size_t>(outputFile->numXTiles(0)) *
                           static_cast<std::size_t>(outputFile->numYTiles(0));
    writtenTiles.assign(tileCount, false);
}

ErrorChain ExrTiledFileData::close()
{
    constexpr const char* kWhere = "ExrTiledFileData::close";

    const ErrorChain failedCreation = creationError;
    ErrorChain error = outputFile ? completeFile(kWhere) : ErrorChain();
    if (auto closing = closeFiles(kWhere, nullptr); !error)
        error = std::move(closing);
    pass.reset();
    hasEarlierPass = false;
    writeFailure.clear();
    return error ? error : failedCreation;
}

ErrorChain ExrTiledFileData::beginNextPass()
{
    constexpr const char* kWhere = "ExrTiledFileData::writeRegion";

    if (auto error = completeFile(kWhere))
        return error;
    hasEarlierPass = true;
    return beginPass(kWhere);
}

/// After a failure the file of the name stays as the last complete pass left it, or as it was.
ErrorChain ExrTiledFileData::completeFile(const char* where)
{
    const ErrorChain filling = writeFailure
                                   ? writeFailure
                                   : catchExceptions(where, "Error completing OpenExr file: ", [&] {
                                         fillMissingTiles();
                                     });

    // What the stream met comes first: it may be the cause of the failure to fill.
    ErrorChain error = finishFile(where, std::move(outputFile));
    if (!error)
        error = filling;

    const std::unique_ptr<TUtils::FileReplacement> replacement = std::move(pass);
    if (replacement && !error)
        error = replacement->commit();
    return error;
}

/// From the file of the name when this is a later pass; else with the zeros that OpenEXR writes
/// for a channel without a slice.
void ExrTiledFileData::fillMissingTiles()
{
    std::unique_ptr<EXRTiledInputFile> earlier;
    if (hasEarlierPass)
        earlier = std::make_unique<EXRTiledInputFile>(fileName.ptr(), ensureExrThreadPool());

    // Only a pass over the same tiles fills in from the earlier one: the tiles of another window
    // or size do not fit the planes below.
    if (earlier && (earlier->header().dataWindow() != outputFile->header().dataWindow() ||
                    earlier->tileXSize() != outputFile->tileXSize() ||
                    earlier->tileYSize() != outputFile->tileYSize()))
        earlier.reset();

    // Four bytes hold a value of any type.
    constexpr std::size_t kValueSize = 4;
    const Imf::ChannelList& fileChannels = outputFile->header().channels();
    const std::size_t planeSize =
        static_cast<std::size_t>(outputFile->tileXSize()) * outputFile->tileYSize() * kValueSize;
    std::vector<std::vector<char>> planes;
    if (earlier) {
        for (auto channel = fileChannels.begin(); channel != fileChannels.end(); ++channel)
            planes.emplace_back(planeSize);
    }

    const int columns = outputFile->numXTiles(0);
    for (std::size_t index = 0; index < writtenTiles.size(); ++index) {
        if (writtenTiles[index])
            continue;

        const int x = static_cast<int>(index % static_cast<std::size_t>(columns));
        const int y = static_cast<int>(index / static_cast<std::size_t>(columns));
        Imf::FrameBuffer frameBuffer;
        if (earlier) {
            const Imath::Box2i box = outputFile->dataWindowForTile(x, y);
            const std::ptrdiff_t rowSize =
                static_cast<std::ptrdiff_t>(outputFile->tileXSize() * kValueSize);
            const std::ptrdiff_t origin =
                -box.min.x * std::ptrdiff_t{kValueSize} - box.min.y * rowSize;
            auto plane = planes.begin();
            for (auto channel = fileChannels.begin(); channel != fileChannels.end(); ++channel) {
                frameBuffer.insert(channel.name(),
                                   Imf::Slice(channel.channel().type, plane->data() + origin,
                                              kValueSize, static_cast<std::size_t>(rowSize)));
                ++plane;
            }
            earlier->setFrameBuffer(frameBuffer);
            earlier->readTile(x, y);
        }
        outputFile->setFrameBuffer(frameBuffer);
        outputFile->writeTile(x, y);
        writtenTiles[index] = true;
    }
}

ErrorChain ExrTiledFileData::setChannels(const TUtils::ChannelList* list)
{
    constexpr const char* kWhere = "ExrTiledFileData::setChannels";

    headers.clear();
    if (auto error = checkChannelList(kWhere, list))
        return error;

    // Tiles that cannot be written are refused before the file is opened, which would empty a
    // file of that name for nothing.
    if (variableBucketSize)
        return makeError(kWhere, -1, "Tiled OpenExr does not support variable bucket size");
    if (tileWidth <= 0 || tileHeight <= 0)
        return makeError(kWhere, -1, "Invalid tile size %i x %i for a tiled OpenEXR file",
                         tileWidth, tileHeight);

    // The tiles of OpenEXR start at the corner of the data window, and the buckets at that of the
    // image: a region's window begins on the grid of the buckets.
    const TUtils::RegionRect area = getArea();
    const std::int64_t left = floorToMultiple(area.x0, tileWidth);
    const std::int64_t top = floorToMultiple(area.y0, tileHeight);
    Imf::Header header =
        makeHeader(left, top, static_cast<int>(area.x1 - left), static_cast<int>(area.y1 - top));

    rules = makeChannelRules(std::ranges::count_if(*list, isBufferedDepth) > 1);
    channels = listOutputChannels(*list);
    listedNames.clear();
    for (const ExrOutputChannel& channel : channels)
        listedNames.push_back(channel.name);
    renamedChannels = nameChannelsApart(channels, rules);
    for (ExrOutputChannel& channel : channels) {
        if (hasPixelsInFile(channel.flags)) {
            channel.layOut(channel.name, rules);
            channel.insertInto(header);
        }
    }
    writeChannelInfo(header, channels, rules);
    writeExrColorSpace(header, colorSpace);

    // What else OpenEXR would refuse once it has opened the file. It throws.
    header.setTileDescription(
        Imf::TileDescription(tileWidth, tileHeight, Imf::ONE_LEVEL, Imf::ROUND_DOWN));
    header.sanityCheck(true);
    headers.push_back(header);
    return {};
}

ErrorChain ExrTiledFileData::writeRegion(const TUtils::TNRegionData& bucket,
                                         TUtils::ProgressCallback*, int)
{
    constexpr const char* kWhere = "ExrTiledFileData::writeRegion";

    if (writeFailure)
        return writeFailure;
    if (!outputFile)
        return makeError(kWhere, -1, "The OpenExr file is not open");

    const RegionRect rect = bucket.getRegion();
    const Imath::V2i tile = findTile(rect);
    const Imath::Box2i box = outputFile->dataWindowForTile(tile.x, tile.y);
    const RegionRect tileRect(box.min.x, box.min.y, box.max.x + 1, box.max.y + 1);
    const RegionRect expected = tileRect.intersection(getArea());
    if (rect != expected) {
        return makeError(
            kWhere, -1,
            "Region data ((%i, %i)-(%i, %i)) and tile size ((%i, %i)-(%i, %i)) do not match",
            rect.x0, rect.y0, rect.x1, rect.y1, expected.x0, expected.y0, expected.x1, expected.y1);
    }

    // A bucket on the edge of a region fills only a part of its tile.
    std::unique_ptr<TUtils::TNRegionData> padded;
    if (rect != tileRect)
        padded = padToTile(bucket, tileRect);
    const TUtils::TNRegionData& tileData = padded ? *padded : bucket;

    const std::size_t index =
        static_cast<std::size_t>(tile.y) * static_cast<std::size_t>(outputFile->numXTiles(0)) +
        static_cast<std::size_t>(tile.x);
    if (writtenTiles[index]) {
        if (auto error = beginNextPass()) {
            writeFailure = error;
            return error;
        }
    }

    auto error = catchExceptions(kWhere, "", [&] {
        Imf::FrameBuffer frameBuffer;
        fillFrameBuffer(frameBuffer, tileData);
        outputFile->setFrameBuffer(frameBuffer);
        outputFile->writeTile(tile.x, tile.y);
        writtenTiles[index] = true;
        return outputFile->getStream()->flush();
    });
    if (error) {
        writeFailure = TUtils::wrapError(std::move(error), kWhere, -1, "Write to EXR file failed");
        return writeFailure;
    }
    return {};
}

RegionRect ExrTiledFileData::getArea() const
{
    const RIRenderRegion& region = renderRegion;
    if (region.mode == RIRenderRegion::kWholeImage)
        return {0, 0, width, height};
    return {region.x, region.y, region.x + region.width, region.y + region.height};
}

Imath::V2i ExrTiledFileData::findTile(const RegionRect& rect) const
{
    const Imath::V2i origin = outputFile->header().dataWindow().min;
    return {static_cast<int>((std::int64_t{rect.x0} - origin.x) / outputFile->tileXSize()),
            static_cast<int>((std::int64_t{rect.y0} - origin.y) / outputFile->tileYSize())};
}

/// A bucket's channel goes to the file's channel at its own index in the list when their names
/// agree, as they do when the bucket follows the list, or else to the first free one of its name.
void ExrTiledFileData::fillFrameBuffer(Imf::FrameBuffer& frameBuffer,
                                       const TUtils::TNRegionData& bucket)
{
    const RegionRect rect = bucket.getRegion();
    blocks.resize(std::max(blocks.size(), bucket.getChannels().size()));

    std::vector<bool> matched(channels.size());
    const auto matches = [&](std::size_t file, const TUtils::CharString& name) {
        return file < channels.size() && !matched[file] && listedNames[file] == name;
    };
    for (int index = 0; index < bucket.getChannelCount(); ++index) {
        const TUtils::CharString& name = bucket.getChannel(index)->name;
        // The file's channels are in the order of the list.
        const auto atIndex =
            std::ranges::lower_bound(channels, index, {}, &ExrOutputChannel::index);
        std::size_t match = static_cast<std::size_t>(atIndex - channels.begin());
        if (atIndex == channels.end() || atIndex->index != index || !matches(match, name)) {
            match = 0;
            while (match < channels.size() && !matches(match, name))
                ++match;
        }
        if (match == channels.size())
            continue;
        matched[match] = true;

        ExrOutputChannel channel = channels[match];
        channel.index = index;
        if (const TUtils::ChunkedBuffer* pixels = findPixelsToWrite(bucket, channel)) {
            blocks[index].copyRows(*pixels, rect.width, {0, 0, rect.width, rect.height});
            blocks[index].encode(channel, {rect.x0, rect.y0}, frameBuffer);
        }
    }
}
