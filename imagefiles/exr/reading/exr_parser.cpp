/*
 * Reports an opened OpenEXR file to a callback: size and region first, then channels, metadata and
 * finally pixels. Size, region and metadata come from the first part, channels from all flat
 * parts. The same channel vector serves the announcement and the pixel reader, so it must not be
 * reordered between the two. Both windows are measured before the first callback, so one that is
 * too large throws before anything is announced.
 */
#include "imagefiles/exr/reading/exr_parser.h"

#include "image/color_spaces.h"
#include "image/region_rect.h"
#include "imagefiles/exr/exr_metadata.h"
#include "imagefiles/exr/reading/exr_pixel_reader.h"
#include "imagefiles/renderer_info.h"
#include "imagefiles/ri_file_callback.h"

#include <IexBaseExc.h>
#include <ImfHeader.h>
#include <ImfMultiPartInputFile.h>

#include <algorithm>
#include <limits>

namespace {

/// Width and height; 1 x 1 for an inverted window. Throws for one that no image can hold.
Imath::V2i measureWindow(const Imath::Box2i& window, const char* which)
{
    // Also guards the division below, as height is at least 1 from here on.
    if (window.isEmpty())
        return {1, 1};

    // Both corners belong to the window, so 0 to 1919 is 1920 pixels. Widening before the
    // subtraction keeps extreme corners from overflowing an int.
    const std::int64_t width = std::int64_t{window.max.x} - window.min.x + 1;
    const std::int64_t height = std::int64_t{window.max.y} - window.min.y + 1;
    // Dividing the limit gives the same answer as comparing width x height with it, without a
    // product that could overflow.
    if (width > TUtils::kMaxPixelCount / height) {
        throw Iex::InputExc(TUtils::formatString("The %s window is too large (%lld x %lld pixels).",
                                                 which, static_cast<long long>(width),
                                                 static_cast<long long>(height))
                                .ptr());
    }
    return {static_cast<int>(width), static_cast<int>(height)};
}

/// The data window, counted from the display window's corner. OpenEXR accepts only coordinates
/// within half of an int's range, so the differences fit.
RIRenderRegion readRenderRegion(const Imf::Header& header)
{
    const Imath::Box2i& display = header.displayWindow();
    const Imath::Box2i& data = header.dataWindow();
    const Imath::V2i size = measureWindow(data, "data");
    // With a display window from (0, 0) and a data window from (100, 50) to (299, 149), the region
    // is 200 x 100 at (100, 50). Equal windows give offset 0 wherever they start.
    return {.mode = data == display ? RIRenderRegion::kWholeImage : RIRenderRegion::kRegion,
            .x = data.min.x - display.min.x,
            .y = data.min.y - display.min.y,
            .width = size.x,
            .height = size.y};
}

void announceChannels(std::span<const ExrInputChannel> channels, RIFileCallback& callback)
{
    callback.setNumChannels(static_cast<int>(channels.size()));

    int index = 0;
    for (const ExrInputChannel& channel : channels) {
        callback.setChannel(index++, channel.getDeliveredType(), channel.getAlias(),
                            channel.name.ptr(), channel.info.flags);
    }
    // A loop of its own, so that the warnings follow after all channels are announced.
    for (const ExrInputChannel& channel : channels) {
        if (!channel.storedName.empty())
            callback.addWarning(
                TUtils::formatString("Channel \"%s\" is read as \"%s\", since its name is taken",
                                     channel.storedName.ptr(), channel.name.ptr())
                    .ptr());
    }
}

void announceMetadata(const Imf::Header& header, RIFileCallback& callback)
{
    if (RICameraInfo camera; readExrCameraInfo(header, camera))
        callback.setCameraInfo(camera);
    // At most one of this and the next step reports something, since `describeExrChromaticities`
    // returns null when a colour space is recognised.
    if (const int space = readExrColorSpace(header); space != TUtils::kColorSpaceRaw) {
        RISceneInfo sceneInfo;
        sceneInfo.flags = RISceneInfo::flagsForColorSpace(space);
        callback.setSceneInfo(sceneInfo);
    }
    if (const TUtils::CharString chromaticities = describeExrChromaticities(header);
        !chromaticities.isNull())
        callback.setEXRExtraAttr(chromaticities);

    // The header's entries are added to the initial table, which is passed on even if the header
    // has none.
    TUtils::StringMap rendererInfo = initRendererInfoTable();
    RIAttributeList attributes;
    readExrExtraAttributes(header, rendererInfo, attributes);

    callback.setTovanInfo(rendererInfo);
    if (attributes.count() > 0)
        callback.setExtraAttributeList(attributes);
}

int getByteCount(const TUtils::ChunkedBuffer& pixels, int width, int height)
{
    const std::int64_t bytes = std::int64_t{width} * height * pixels.getElementSize();
    // Clamped instead of wrapped: 20000 x 20000 pixels of 16 bytes are 6.4 billion bytes and give
    // 2147483647.
    return static_cast<int>(std::min<std::int64_t>(bytes, std::numeric_limits<int>::max()));
}

} // namespace

void parseExrFile(Imf::MultiPartInputFile& file, RIFileCallback& callback)
{
    const Imf::Header& header = file.header(0);
    const Imath::V2i size = measureWindow(header.displayWindow(), "display");
    const RIRenderRegion region = readRenderRegion(header);
    callback.setResolution(size.x, size.y, header.pixelAspectRatio());
    callback.setRenderRegion(region);

    const std::vector<ExrInputChannel> channels = readExrInputChannels(file);
    announceChannels(channels, callback);
    announceMetadata(header, callback);

    // Rows arrive counted from the top of the region and are passed on relative to the display
    // window: with `region.y` 50, `firstRow` 32 becomes row 82.
    const auto deliver = [&](int index, const TUtils::ChunkedBuffer& pixels, int firstRow,
                             int rowCount) {
        callback.setImageData(pixels, getByteCount(pixels, region.width, rowCount), index, region.x,
                              region.y + firstRow, region.width, rowCount, 0, 0);
    };
    readExrPixels(file, channels, deliver);
}
