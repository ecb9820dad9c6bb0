/*
 * Puts the image-file interface on top of a data object that does the OpenEXR work, and turns
 * exceptions into error chains on the way. Simple settings are stored in that object's fields,
 * while channels, attributes and regions are forwarded to it. For writing, the resolution has to
 * be known before the channels, and the channels before the first region, which creates the file;
 * Close then finishes it. For reading, open must succeed before ParseFile. If the data object
 * could not be made, some calls report an error and others quietly do nothing.
 */
#include "imagefiles/exr/exr_file.h"

#include "imagefiles/exr/exr_exceptions.h"
#include "imagefiles/exr/reading/exr_parser.h"
#include "imagefiles/exr/writing/exr_file_data.h"
#include "imagefiles/exr/writing/exr_tiled_file_data.h"
#include "imagefiles/file_channels.h"

using TUtils::ErrorChain;
using TUtils::makeError;
using TUtils::TextRef;

namespace {

// Scan-line and multi-part files share one class, told apart by its flag. A failure here leaves a
// null pointer instead of an exception, which is why the methods below test data before they use
// it.
std::unique_ptr<ExrFileDataBase> makeFileData(ExrFile::Kind kind)
{
    try {
        if (kind == ExrFile::Kind::Tiled)
            return std::make_unique<ExrTiledFileData>();
        return std::make_unique<ExrFileData>(kind == ExrFile::Kind::MultiPart);
    } catch (const std::exception&) {
        return nullptr;
    }
}

/// Runs an operation of the data object; without one there is nothing to do.
template <class Operation>
ErrorChain forwardTo(const std::unique_ptr<ExrFileDataBase>& data, const char* where,
                     Operation&& operation)
{
    // The empty chain means success, so a caller learns of a missing data object only from methods
    // that check for it themselves, such as Create and open.
    return data ? catchExceptions(where, "", operation) : ErrorChain();
}

} // namespace

// Here kind is the constructor's parameter, not the member. That matters because data is declared
// first and so is initialised before the member kind has a value.
ExrFile::ExrFile(Kind kind) : data(makeFileData(kind)), kind(kind) {}

// Defined here because the header only declares ExrFileDataBase, and unique_ptr needs the complete
// type to delete it.
ExrFile::~ExrFile() = default;

void ExrFile::setCompression(ExrCompression compression)
{
    if (data)
        data->setCompression(compression);
}

void ExrFile::setColorSpace(int colorSpace)
{
    if (data)
        data->colorSpace = colorSpace;
}

void ExrFile::setDataWindowMode(ExrDataWindowMode mode)
{
    if (data)
        data->setDataWindowMode(mode);
}

void ExrFile::setRegionOrigin(int x, int y)
{
    if (data)
        data->regionOrigin = {x, y};
}

ErrorChain ExrFile::setColorCorrections(bool enabled, int count, ColCor* const* correctors)
{
    if (!data)
        return makeError("ExrFile::setColorCorrections", -1, "No EXR data object");

    // Clearing first means that a disabled call, a count of zero or a null array all end with an
    // empty list, which stands for no correction.
    data->correctors = {};
    if (enabled && count > 0 && correctors)
        data->correctors = {correctors, static_cast<std::size_t>(count)};
    return {};
}

std::vector<std::string> ExrFile::getRenamedChannels() const
{
    return data ? data->getRenamedChannels() : std::vector<std::string>();
}

ErrorChain ExrFile::Create(TextRef path, PStream*)
{
    if (!data)
        return makeError("ExrFile::Create", -1, "Cannot create exr file data");

    // Only the path is noted; the file itself is made by the first WTRegion.
    data->setFileName(path);
    return {};
}

ErrorChain ExrFile::open(TextRef path, PStream*)
{
    if (!data)
        return makeError("ExrFile::open", -1, "Cannot create exr file data");

    data->setFileName(path);
    // Needs no catchExceptions around it, since the data object's open already turns exceptions
    // into an error chain.
    return data->open();
}

ErrorChain ExrFile::Close()
{
    return forwardTo(data, "ExrFile::Close", [&] { return data->close(); });
}

ErrorChain ExrFile::ParseFile(RIFileCallback& callback)
{
    constexpr const char* kWhere = "ExrFile::ParseFile";

    // Null before a successful open, after a failed one and again after Close.
    EXRMultiPartInputFile* file = data ? data->getInputFile() : nullptr;
    if (!file)
        return makeError(kWhere, -1, "File not opened");

    return catchExceptions(kWhere, "OpenEXR error: ", [&] { parseExrFile(*file, callback); });
}

ErrorChain ExrFile::WriteHeader(int bitDepth)
{
    // Writes nothing yet. The depth selects the pixel type that goes into the channel rules, so 16
    // gives halves and 32 gives floats.
    if (data)
        data->setBitDepth(bitDepth);
    return {};
}

ErrorChain ExrFile::WTResolution(int width, int height, float pixelAspect)
{
    if (data) {
        // Width and height start at 0, and checkChannelList refuses channels with code -2 until
        // both are positive.
        data->width = width;
        data->height = height;
        data->pixelAspect = pixelAspect;
    }
    return {};
}

ErrorChain ExrFile::WTTileInfo(int tileWidth, int tileHeight, int variableSize)
{
    // The other kinds have no tiles, so for them the call succeeds without storing anything.
    if (data && kind == Kind::Tiled) {
        data->tileWidth = tileWidth;
        data->tileHeight = tileHeight;
        data->variableBucketSize = variableSize != 0;
    }
    return {};
}

ErrorChain ExrFile::WTRegion(const TUtils::TNRegionData* region, int, int flags, int,
                             TUtils::ProgressCallback* progress)
{
    constexpr const char* kWhere = "ExrFile::WTRegion";

    // A null region counts as nothing to write and is no error, unlike in WTChannelInfo below.
    if (!region || !data)
        return {};

    const char* prefix =
        kind == Kind::Tiled ? "Error writing tile to .exr file: " : "Error writing .exr file: ";
    // The prefix goes only before the text of an exception. An error that create or writeRegion
    // returns passes through without it. Since create runs before each region, a tiled file whose
    // creation failed reports that failure again for each further tile.
    return catchExceptions(kWhere, prefix, [&] {
        if (auto error = data->create())
            return wrapError(std::move(error), kWhere, -1, "Error creating OpenExr file");
        return data->writeRegion(*region, progress, flags);
    });
}

ErrorChain ExrFile::WTChannelInfo(const TUtils::ChannelList* channels)
{
    return forwardTo(data, "ExrFile::WTChannelInfo", [&] { return data->setChannels(channels); });
}

ErrorChain ExrFile::WTChannelInfo(const TUtils::TNRegionData* region)
{
    constexpr const char* kWhere = "ExrFile::WTChannelInfo";

    if (!region)
        return makeError(kWhere, -1, "No region data specified");
    if (!data)
        return makeError(kWhere, -1, "EXR data not created");

    // The channel list is a temporary that lives until setChannels returns. Building it inside the
    // lambda lets its exceptions be caught as well.
    return catchExceptions(kWhere, "",
                           [&] { return data->setChannels(RegionChannelList(*region).get()); });
}

ErrorChain ExrFile::WTCameraInfo(const RICameraInfo& camera)
{
    return forwardTo(data, "ExrFile::WTCameraInfo", [&] { return data->setCameraInfo(camera); });
}

ErrorChain ExrFile::WTTovanInfo(const TUtils::StringMap& rendererInfo)
{
    return forwardTo(data, "ExrFile::WTTovanInfo",
                     [&] { return data->setTovanInfo(rendererInfo); });
}

ErrorChain ExrFile::WTRenderRegion(const RIRenderRegion& region)
{
    if (data)
        data->renderRegion = region;
    return {};
}

ErrorChain ExrFile::WTExtraAttributeList(const RIAttributeList& attributes)
{
    // Leaving early makes an empty list a success even before the channels are set, when the data
    // object may have no header and would answer code -3.
    if (attributes.count() == 0)
        return {};
    return forwardTo(data, "ExrFile::WTExtraAttributeList",
                     [&] { return data->setExtraAttributes(attributes); });
}

ErrorChain ExrFile::WTExtraAttributes(TextRef text)
{
    if (text.empty())
        return {};
    return forwardTo(data, "ExrFile::WTExtraAttributes",
                     [&] { return data->setExtraAttributes(text); });
}

ErrorChain ExrFile::WTStampText(TextRef text)
{
    if (text.empty())
        return {};
    return forwardTo(data, "ExrFile::WTStampText", [&] { return data->setStampText(text); });
}

ErrorChain ExrFile::WTSceneInfo(const RISceneInfo&)
{
    return {};
}

ErrorChain ExrFile::WTFrameNumber(int frame)
{
    if (data)
        data->frameNumber = frame;
    return {};
}

ErrorChain ExrFile::WTTovanSettings(const void*, int)
{
    return {};
}
