/*
 * Checks where and at what size an image is to be written, and puts into the file what comes
 * before the pixels. openImageFile creates the file and then writes the geometry, the channel list
 * and the descriptive information, in that order. The first error stops it, except one in the
 * extra attributes, which is at most logged. BucketFile::create relies on the result to decide
 * whether the file takes buckets.
 */
#include "kelm2/core/output/output_file_head.h"

#include "foundation/files/path.h"
#include "foundation/progress_callback.h"
#include "foundation/vocabulary.h"
#include "image/region_data.h"
#include "imagefiles/exr/exr_file.h"
#include "imagefiles/file_channels.h"
#include "kelm2/core/api/channel_attributes.h"
#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <optional>

namespace kelm {

namespace {

using TUtils::ChannelList;

constexpr char kOpenImageFile[] = "RawImageManager::openImageFile";

// `code` tells the step that failed: -3 for the geometry, -4 the channels, -5 the camera, -6 the
// settings text and -7 the renderer information.
ErrorChain failure(ErrorChain cause, int code, const char* message)
{
    return wrapError(std::move(cause), kOpenImageFile, code, "%s", message);
}

/// The channel list of a file.
class FileChannels {
public:
    explicit FileChannels(const OutputFileHead& head) : chosen(head.hostChannels)
    {
        // The host's list stays in use unless a channel of the image has a callback; one is enough
        // for the image's own list to replace it.
        if (!head.image || std::ranges::none_of(head.image->getChannels(), hasCallback))
            return;

        // A channel that was left out would shift the pixels of all later ones to other names.
        imageChannels = *descriptions.emplace(*head.image).get();
        // With a plain channel 0 and a callback on channel 1, entry 0 keeps its description and
        // entry 1 becomes the callback, so positions still match the image.
        for (int index = 0; index < imageChannels.count(); ++index) {
            if (auto* callback = head.image->getChannel(index)->callback)
                imageChannels[index] = callback;
        }
        // This points into the object itself, so a FileChannels must not be copied or moved.
        chosen = &imageChannels;
    }

    /// Null when the host has given no list.
    const ChannelList* get() const { return chosen; }

private:
    static bool hasCallback(const TUtils::Channel& channel) { return channel.callback != nullptr; }

    std::optional<RegionChannelList> descriptions;
    ChannelList imageChannels;
    const ChannelList* chosen;
};

void appendChannelAttributes(const ChannelList& channels, TUtils::StringBuilder& text)
{
    for (TUtils::RegionChannelCallback* channel : channels) {
        // Null entries and channels without the interface add nothing.
        PluginInterface* const found =
            channel ? channel->getInterface(TUtils::kChannelAttributesInterfaceID) : nullptr;
        if (found)
            static_cast<TUtils::ChannelAttributesInterface*>(found)->appendAttributes(text);
    }
}

/// OpenEXR makes a data window of the rectangle even where it means nothing.
RIRenderRegion regionOf(const OutputFileHead& head)
{
    const RIRenderRegion& region = head.settings.region;
    // For a 1920 by 1080 image the rectangle becomes 0, 0, 1920, 1080, whatever the settings hold
    // in it.
    if (head.isOpenExr && region.mode == RIRenderRegion::kWholeImage)
        return {RIRenderRegion::kWholeImage, 0, 0, head.params.width, head.params.height};
    return region;
}

ErrorChain writeGeometry(RIFileBase& file, const OutputFileHead& head)
{
    const OutputFileParams& params = head.params;
    const TileInfo& tiles = params.tileInfo;

    if (auto error = file.WriteHeader(params.bitDepth))
        return failure(std::move(error), -3, "Error writing header.");
    if (auto error = file.WTResolution(params.width, params.height, kOutputFilePixelAspect))
        return failure(std::move(error), -3, "Error writing resolution.");
    if (auto error = file.WTRenderRegion(regionOf(head)))
        return failure(std::move(error), -3, "Error writing render region info.");
    if (auto error = file.WTTileInfo(tiles.width, tiles.height, tiles.variableSize))
        return failure(std::move(error), -3, "Error writing tile info.");
    return {};
}

ErrorChain writeInformation(RIFileBase& file, const OutputFileHead& head, const char* attributes)
{
    const OutputSettings& settings = head.settings;

    if (auto error = file.WTCameraInfo(settings.camera))
        return failure(std::move(error), -5, "Error writing camera information.");

    // Without settings text the tag is left out, rather than written empty.
    if (const CharString& text = settings.rendererSettings; !text.empty()) {
        if (auto error = file.WTTovanSettings(text.ptr(), static_cast<int>(text.length())))
            return failure(std::move(error), -6, "Error writing Tovan settings.");
    }

    // A malformed attribute is not worth a render.
    if (auto error = file.WTExtraAttributes(attributes); error && head.log)
        head.log->logWarning("%s", getErrorChainText(error).ptr());

    // When this is off, the information can still come later, through
    // BucketFile::writeRendererInfo or close.
    if (head.withRendererInfo) {
        if (auto error = file.WTTovanInfo(settings.rendererInfo))
            return failure(std::move(error), -7, "Error writing Tovan information.");
    }
    return {};
}

} // namespace

ErrorChain checkOutputResolution(const char* where, const TUtils::TNRegionData* image,
                                 const OutputFileParams& params)
{
    // Without an image, the file's size is compared with itself, so only the check for an empty
    // size can fail.
    return image ? checkOutputResolution(where, image->getWidth(), image->getHeight(), params)
                 : checkOutputResolution(where, params.width, params.height, params);
}

ErrorChain checkOutputResolution(const char* where, int width, int height,
                                 const OutputFileParams& params)
{
    // Asked first, so that a size of 0x0 is refused even when the image has it too.
    if (params.width <= 0 || params.height <= 0)
        return makeError(where, -1, "The output file has no pixels (%dx%d)", params.width,
                         params.height);
    if (width != params.width || height != params.height)
        return makeError(
            where, -1,
            "The resolution of the output file (%dx%d) doesn't match the current one (%dx%d)",
            params.width, params.height, width, height);
    return {};
}

ErrorChain describeOutputNameError(ErrorChain cause, const char* where, const CharString& name)
{
    // The code is read before `cause` is moved into the new error.
    if (cause.code() == EINVAL || cause.code() == EISDIR)
        return wrapError(std::move(cause), where, -3,
                         "\"%s\" is not a regular file, so no image file replaces it", name.ptr());
    return wrapError(std::move(cause), where, -3, "Error creating image file \"%s\".", name.ptr());
}

ErrorChain checkOutputName(const char* where, const CharString& name)
{
    if (const platform::SystemError error = platform::checkReplacement(name.ptr()))
        return describeOutputNameError(TUtils::makeSystemError(where, error), where, name);

    // Reached only when the check above finds no error. A bare name such as a.exr has no folder,
    // and the current one is meant.
    const CharString folder = TUtils::getDirectory(name);
    platform::removeLeftoverReplacements(folder.empty() ? "." : folder.ptr());
    return {};
}

ErrorChain openImageFile(RIFileBase& file, const CharString& name, const OutputFileHead& head)
{
    if (auto error = file.Create(name))
        return wrapError(std::move(error), kOpenImageFile, -3, "Error creating image file \"%s\".",
                         name.ptr());
    if (auto error = writeGeometry(file, head))
        return error;

    const FileChannels channels(head);
    // The scene's attributes come first, and those of the channels follow in the same text.
    TUtils::StringBuilder attributes;
    attributes.append(head.settings.extraAttributes);
    if (channels.get())
        appendChannelAttributes(*channels.get(), attributes);

    if (auto error = file.WTChannelInfo(channels.get()))
        return failure(std::move(error), -4, "Error writing channel list.");
    // Asked after WTChannelInfo, which hands the file the names that it may have to change.
    if (const auto* exr = dynamic_cast<const ExrFile*>(&file); exr && head.log) {
        for (const std::string& renamed : exr->getRenamedChannels())
            head.log->logWarning("%s", renamed.c_str());
    }
    return writeInformation(file, head, attributes.ptr());
}

} // namespace kelm
