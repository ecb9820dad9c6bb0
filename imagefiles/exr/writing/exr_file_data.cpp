/*
 * Turns the stored channels and metadata and one finished image into a file. `writeRegion` first
 * settles the window, then builds the headers from it, opens the file with them and writes part
 * after part in strips. `setupHeaders` gives each stored channel its part and component names,
 * which `copyStrip` later goes by, so it has to run before any pixels are copied. Each strip is
 * copied into `blocks`, corrected and encoded there, and the blocks must stay alive until OpenEXR
 * has written it.
 */
#include "imagefiles/exr/writing/exr_file_data.h"

#include "foundation/progress_callback.h"
#include "foundation/threads/pumping.h"
#include "image/region_data.h"
#include "imagefiles/exr/exr_metadata.h"
#include "imagefiles/exr/writing/alpha_bounds.h"
#include "imagefiles/file_channels.h"
#include "imagefiles/raw/raw_format.h"
#include "imagelib/exr/exr_blocks.h"
#include "imagelib/exr/exr_thread_pool.h"

#include <ImfFrameBuffer.h>
#include <ImfOutputPart.h>
#include <ImfPartType.h>

#include <algorithm>
#include <limits>
#include <numeric>

using TUtils::ColCorList;
using TUtils::Color;
using TUtils::ErrorChain;
using TUtils::makeError;
using TUtils::RegionRect;
using TUtils::TNRegionData;

namespace {

/// What a strip of one colour channel should come to: enough blocks to keep every thread busy.
constexpr std::int64_t kStripBytes = 16 << 20;

/// Whole compressed blocks, which OpenEXR encodes side by side.
int chooseStripHeight(int width, Imf::Compression compression)
{
    // Rounded up, so that only the last strip can end inside a block. With colours of 12 bytes, a
    // width of 1920 gives 16777216 / 23040 = 728 rows, and blocks of 16 lines make that 736.
    const int rows = std::max(1, static_cast<int>(kStripBytes / (sizeof(Color) * width)));
    const int block = getExrLinesPerBlock(compression);
    return (rows + block - 1) / block * block;
}

int clampTo(std::int64_t value, int limit)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, limit));
}

/// What the image has of the region; the whole image when that is nothing.
RegionRect clipRenderRegion(const RIRenderRegion& region, int width, int height)
{
    // The far edges are summed in 64 bits, since position plus size may not fit an int. A region
    // at x = -20 with a width of 100 becomes 0 to 80; one that lies wholly to the right has both
    // edges at `width`, and so is empty.
    const RegionRect clipped(clampTo(region.x, width), clampTo(region.y, height),
                             clampTo(std::int64_t{region.x} + region.width, width),
                             clampTo(std::int64_t{region.y} + region.height, height));
    return clipped.isEmpty() ? RegionRect(0, 0, width, height) : clipped;
}

bool takesCorrections(const ExrOutputChannel& channel)
{
    return channel.isRgb() || (channel.type == TUtils::DataType::Color &&
                               channel.alias == TUtils::kAliasEffectsResult);
}

/// `block` holds `strip` of a colour channel of `image`.
void correctRows(ExrPixelBlock& block, const TNRegionData& image, const RegionRect& strip,
                 ColCorList correctors)
{
    const auto* alpha = image.getColorBuffer(image.findChannelByAlias(TUtils::kAliasAlpha));
    for (int y = strip.y0; y < strip.y1; ++y) {
        // The alpha is addressed in the whole image, the block from the strip's own first row. In
        // an image 100 wide, a strip from (10, 32) pairs block row 1 with alpha pixel 33 * 100 +
        // 10 = 3310.
        const std::int64_t first = std::int64_t{y} * image.getWidth() + strip.x0;
        TUtils::applyCorrectors(correctors, block.getColorRow(y - strip.y0),
                                alpha ? alpha->element<Color>(first) : nullptr, strip.width,
                                strip.x0, y, ColCor::kApplyForOutput);
    }
}

} // namespace

ErrorChain ExrFileData::close()
{
    channels.clear();
    return closeFiles("ExrFileData::close", std::move(outputFile));
}

ErrorChain ExrFileData::setChannels(const TUtils::ChannelList* list)
{
    if (auto error = checkChannelList("ExrFileData::setChannels", list))
        return error;

    // The list has to be stored first: `chooseRules` counts the depth channels in it.
    channels = listOutputChannels(*list);
    renamedChannels = nameChannelsApart(channels, chooseRules());
    return {};
}

ErrorChain ExrFileData::setCameraInfo(const RICameraInfo& camera)
{
    storedCamera = camera;
    return {};
}

ErrorChain ExrFileData::setTovanInfo(const TUtils::StringMap& rendererInfo)
{
    storedRendererInfo = rendererInfo;
    return {};
}

ErrorChain ExrFileData::setExtraAttributes(const RIAttributeList& attributes)
{
    // The new list replaces the old one, and holds clones because it is not used before
    // `writeRegion`.
    storedAttributes.clear();
    for (const auto& attribute : attributes)
        storedAttributes.add(attribute->clone());
    return {};
}

ErrorChain ExrFileData::setExtraAttributes(TUtils::TextRef text)
{
    // An empty text leaves an earlier one in place.
    if (!text.empty())
        storedAttributeText = text.ptr();
    return {};
}

ErrorChain ExrFileData::writeRegion(const TNRegionData& image, TUtils::ProgressCallback* progress,
                                    int flags)
{
    constexpr const char* kWhere = "ExrFileData::writeRegion";

    if (image.getWidth() != width || image.getHeight() != height) {
        return makeError(kWhere, -1, "Region size (%i x %i) and file size (%i x %i) do not match",
                         image.getWidth(), image.getHeight(), width, height);
    }
    if (outputFile)
        return makeError(kWhere, -1, "The image has been written already");

    // Finding the alpha's bounds reads the whole image.
    window = TUtils::runPumping(progress, [&] { return chooseWindow(image); });
    // Needs the window, which becomes the data window of every header.
    setupHeaders();
    if (!headers.empty())
        writeExrColorSpace(headers.front(), image.getSetupValue());
    if (auto error = createFile())
        return error;

    // Without the flag the list of correctors is empty, and `copyStrip` skips the correction.
    writeParts(image, progress, flags & kRIColorCorrected ? correctors : ColCorList());
    return {};
}

RegionRect ExrFileData::chooseWindow(const TNRegionData& image) const
{
    const RegionRect region = clipRenderRegion(renderRegion, width, height);
    switch (dataWindowMode) {
    case ExrDataWindowMode::RenderRegion:
        return region;
    case ExrDataWindowMode::AlphaBounds: {
        // Where no alpha is visible, `findAlphaBounds` gives the whole image and the intersection
        // is the region itself. It is empty only when everything visible lies outside the region.
        // Bounds of 100 to 200 and a region of 150 to 400 leave 150 to 200.
        const RegionRect visible = findAlphaBounds(image, width, height).intersection(region);
        return visible.isEmpty() ? region : visible;
    }
    default:
        return {0, 0, width, height};
    }
}

ExrChannelRules ExrFileData::chooseRules() const
{
    ExrChannelRules rules =
        makeChannelRules(std::ranges::count(channels, kAliasDepth, &ExrOutputChannel::alias) > 1);
    rules.longNamesForRgb = true;
    rules.multiPart = multiPart;
    return rules;
}

void ExrFileData::setupHeaders()
{
    headers.clear();
    rgbPart = -1;

    const ExrChannelRules rules = chooseRules();

    for (ExrOutputChannel& channel : channels) {
        // A channel skipped here gets no components, but `writeChannelInfo` still lists it.
        if (!hasPixelsInFile(channel.flags) || TUtils::getDataTypeSize(channel.type) == 0)
            continue;

        // In a file of one part all channels share a part without a name, and the whole channel
        // name is the prefix.
        const auto [partName, prefix] =
            multiPart ? splitPartName(channel, rules) : ExrPartName{{}, channel.name};
        // The order matters: `layOut` chooses the component names and the pixel type that
        // `insertInto` enters in the part's header.
        channel.part = findOrAddPart(partName);
        channel.layOut(prefix, rules);
        channel.insertInto(headers[channel.part]);
        if (channel.isRgb() || channel.isAlpha())
            rgbPart = channel.part;
    }

    if (!headers.empty()) {
        writeChannelInfo(headers.front(), channels, rules);
        writeStoredAttributes();
    }
}

int ExrFileData::findOrAddPart(std::string_view name)
{
    for (int part = 0; part < std::ssize(headers); ++part) {
        if (headers[part].name() == name)
            return part;
    }

    // The window counts from the image's first pixel, the header from the file's origin: 16 in the
    // window with a region origin of 1000 is stored as 1016. `copyStrip` adds the same origin, and
    // the two must agree.
    Imf::Header& header = headers.emplace_back(makeHeader(std::int64_t{window.x0} + regionOrigin.x,
                                                          std::int64_t{window.y0} + regionOrigin.y,
                                                          window.width, window.height));
    header.setType(Imf::SCANLINEIMAGE);
    header.setName(std::string(name));
    // An index stays valid when a later part makes the vector move its headers; a reference would
    // not.
    return static_cast<int>(headers.size()) - 1;
}

/// No attribute is worth the image.
void ExrFileData::writeStoredAttributes()
{
    // The base class has to be named: the overrides here only store their argument. The one for
    // the attribute list would even clear the list it is about to read.
    ExrFileDataBase::setCameraInfo(storedCamera).ignore();
    ExrFileDataBase::setExtraAttributes(storedAttributeText).ignore();
    ExrFileDataBase::setExtraAttributes(storedAttributes).ignore();
    ExrFileDataBase::setTovanInfo(storedRendererInfo).ignore();
}

ErrorChain ExrFileData::createFile()
{
    return createOnce("ExrFileData::createFile", [this] {
        // OpenEXR wants some attributes, such as the display window and the chromaticities, to be
        // the same in all parts. With this set it copies those of the first header to the others
        // instead of throwing.
        constexpr bool kOverrideSharedAttributes = true;
        outputFile = std::make_unique<EXRMultiPartOutputFile>(
            fileName.ptr(), headers.data(), static_cast<int>(headers.size()),
            kOverrideSharedAttributes, ensureExrThreadPool());
    });
}

void ExrFileData::writeParts(const TNRegionData& image, TUtils::ProgressCallback* progress,
                             ColCorList activeCorrectors)
{
    constexpr int kMaxProgress = std::numeric_limits<int>::max();

    // The main image goes first.
    std::vector<int> order(headers.size());
    // Only the order of writing changes, not the part numbers: with four parts and `rgbPart` 2 it
    // is 2, 1, 0, 3.
    std::iota(order.begin(), order.end(), 0);
    if (rgbPart > 0)
        std::swap(order.front(), order[rgbPart]);

    if (progress)
        progress->setProgressTotal(clampTo(std::ssize(order) * window.height, kMaxProgress));

    const int stripHeight = chooseStripHeight(window.width, headers.front().compression());
    std::int64_t rowsDone = 0;
    for (const int part : order) {
        // `blocks[i]` belongs to `channels[i]`. A fresh vector drops the copies of the part
        // before, so that only one part's channels hold memory at a time.
        blocks = std::vector<ExrPixelBlock>(channels.size());
        Imf::OutputPart output(*outputFile, part);
        for (int y = window.y0; y < window.y1; y += stripHeight) {
            const RegionRect strip(window.x0, y, window.x1, std::min(y + stripHeight, window.y1));
            // A strip of many channels can take longer to correct and compress than a window may
            // stay unanswered.
            TUtils::runPumping(progress, [&] {
                output.setFrameBuffer(copyStrip(part, image, strip, activeCorrectors));
                // Takes a count and no position, and goes on where the last call stopped, so the
                // strips must follow one another without a gap.
                output.writePixels(strip.height);
            });

            rowsDone += strip.height;
            if (progress)
                progress->setProgress(clampTo(rowsDone, kMaxProgress));
        }
    }
}

Imf::FrameBuffer ExrFileData::copyStrip(int part, const TNRegionData& image,
                                        const RegionRect& strip, ColCorList activeCorrectors)
{
    const TUtils::ColCorSeries series(activeCorrectors, ColCor::kApplyForOutput, false,
                                      image.getSetupValue());
    const Imath::V2i corner = Imath::V2i(strip.x0, strip.y0) + regionOrigin;

    Imf::FrameBuffer frameBuffer;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const ExrOutputChannel& channel = channels[i];
        // A channel of this part without pixels gets no slice, and OpenEXR fills its components
        // with zeroes.
        const auto* pixels = channel.part == part ? findPixelsToWrite(image, channel) : nullptr;
        if (!pixels)
            continue;

        blocks[i].copyRows(*pixels, width, strip);
        // Works on the copy, which leaves the image as it was, and comes before `encode` puts the
        // values into their stored form.
        if (!activeCorrectors.empty() && takesCorrections(channel))
            correctRows(blocks[i], image, strip, activeCorrectors);
        blocks[i].encode(channel, corner, frameBuffer);
    }
    return frameBuffer;
}
