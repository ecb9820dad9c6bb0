/*
 * Turns two UTF-8 names into one picture from a PSD file and hands it to a sink row by row. Both
 * entry points share a wrapper that opens a byte source on the file, runs a decoding function and
 * turns what that throws into an `ErrorChain`. The full load reads the header, refuses what it
 * cannot compose, reads the sections, builds an 8-bit RGBA canvas and delivers it. The header-only
 * load stops after the first of these steps.
 */
#include "imagelib/psd/psd_loader.h"

#include "imagelib/decoding/loader_support.h"
#include "imagelib/psd/psd_compositor.h"

#include <algorithm>

using TUtils::ErrorChain;
using TUtils::ImgErrorCode;

namespace {

constexpr std::u32string_view kMergedImageName = U"Composite";
constexpr std::u32string_view kSingleLayerChoice = U"TovanSingleLayer";
constexpr std::u32string_view kNoAlphaName = U"Default";
constexpr std::u32string_view kTransparencyName = U"透明度";

/// Does not validate: a malformed name merely matches nothing.
PSDName nameFromUTF8(TUtils::TextRef text)
{
    PSDName name;
    int following = 0;
    for (const char character : text.view()) {
        const auto byte = static_cast<std::uint8_t>(character);
        if (following > 0) {
            name.back() = name.back() << 6 | (byte & 0x3Fu);
            --following;
        } else {
            // The sum is the number of continuation bytes, and the shifted mask strips the length
            // bits from the lead byte. The bytes 0xE9 0x80 0x8F give 2 and start the character at
            // 9, which grows to 0x240 and then 0x900F.
            following = (byte >= 0xC0) + (byte >= 0xE0) + (byte >= 0xF0);
            name += static_cast<char32_t>(following > 0 ? byte & 0x3F >> following : byte);
        }
    }
    return name;
}

PSDHeader readPSDHeader(ImgByteSource& source)
{
    const auto header = parsePSDHeader(source.takeSpan(PSDHeader::kSize));
    if (!header)
        throw ImgErrorCode::BadFormat;
    return *header;
}

PSDFile readPSDSections(ImgByteSource& source, const PSDName& layerName)
{
    const PSDHeader header = readPSDHeader(source);
    const bool wantsLayers = !layerName.empty() && layerName != kMergedImageName;
    // Only the layer name counts here. An empty one asks for the merged image, so it passes at 32
    // bits, but a duotone file still refuses it.
    if (header.mode == PSDColorMode::Multichannel || (header.depth == 32 && wantsLayers) ||
        (header.mode == PSDColorMode::Duotone && layerName != kMergedImageName))
        throw ImgErrorCode::Unsupported;

    return {source, header, wantsLayers};
}

void makeCanvasOpaque(PSDPicture& canvas)
{
    // Only pixels with zero alpha turn white. A partly covered one keeps its colour unblended:
    // {10, 20, 30, 128} becomes {10, 20, 30, 255}.
    for (PSDPixel& pixel : canvas.pixels) {
        if (pixel[3] == 0)
            pixel.fill(255);
        pixel[3] = 255;
    }
}

/// Gives an opaque canvas the named extra channel as its alpha, when the file has it.
void applyAlphaChannel(const PSDFile& psd, std::u32string_view alphaName, PSDPicture& canvas)
{
    const auto named = std::ranges::find(psd.alphaNames, alphaName);
    // Extra channels come after the base channels in `merged`, so with three base channels the
    // second name belongs to index 4.
    const auto index =
        static_cast<std::size_t>(named - psd.alphaNames.begin() + psd.header.baseChannels());
    // An unknown name, or one with no channel behind it, leaves the canvas as it was.
    if (named == psd.alphaNames.end() || index >= psd.merged.size())
        return;

    PSDPixel* pixel = canvas.pixels.data();
    for (const std::uint8_t alpha : loadPSDChannelData(psd, psd.merged[index], canvas.rect))
        (*pixel++)[3] = alpha;
}

PSDPicture composeCanvas(PSDFile& psd, const PSDName& layerName, const PSDName& secondName)
{
    const bool singleLayer = secondName == kSingleLayerChoice;
    const bool namesAlpha = !singleLayer && secondName != kNoAlphaName;
    // Tested first, so the layer name has no say in the picture once the second name is empty.
    if (secondName.empty())
        return loadPSDMergedPixels(psd);

    if (layerName.empty() || layerName == kMergedImageName) {
        PSDPicture canvas = loadPSDMergedPixels(psd);
        // The second name only had to be non-empty to get here; its text is ignored.
        if (layerName.empty())
            applyAlphaChannel(psd, kTransparencyName, canvas);
        else if (namesAlpha)
            applyAlphaChannel(psd, secondName, canvas);
        return canvas;
    }

    if (singleLayer)
        return composePSDSingleLayer(psd, layerName);

    PSDPicture canvas = composePSDGroup(psd, layerName);
    // The channel replaces the group's own transparency instead of combining with it. If the
    // channel is not found, the canvas stays opaque.
    if (namesAlpha) {
        makeCanvasOpaque(canvas);
        applyAlphaChannel(psd, secondName, canvas);
    }
    return canvas;
}

/// The bytes of a document of floats stand for linear values; the others for sRGB-encoded colour.
/// Layers and extra channels give straight alpha.
void deliver(const PSDPicture& canvas, int depth, ImgBuffer& sink)
{
    sink.setAlphaKind(ImgAlpha::Straight);
    beginImage(sink, {canvas.rect.width, canvas.rect.height});
    // Only the buffer for this depth gets a length, which then serves as the row's width below.
    const Scratch<ImgPixel> floats(depth == 32 ? canvas.rect.width : 0);
    const Scratch<std::uint32_t> packed(depth == 32 ? 0 : canvas.rect.width);
    for (int y = 0; y < canvas.rect.height; ++y) {
        // Rows start at x 0 in the image's coordinates, so the canvas must begin at the image's
        // origin.
        const PSDPixel* const first = &canvas.at(0, y);
        if (depth == 32) {
            std::transform(first, first + floats.size(), floats.begin(), toFloats);
            sink.setRunFloat(0, y, floats);
        } else {
            std::transform(first, first + packed.size(), packed.begin(), [](const PSDPixel& pixel) {
                return packPixel(pixel[0], pixel[1], pixel[2], pixel[3]);
            });
            sink.setRun8(0, y, packed);
        }
    }
}

ErrorChain decodeOpened(const char* where, const char* path, const TUtils::StdioFile& file,
                        ImgInfo* info, const std::function<PSDHeader(ImgByteSource&)>& decode)
{
    if (!file)
        return makeOpenError(where, path);

    return catchImgErrors(
        [&] {
            ImgByteSource source(file.get());
            const PSDHeader header = decode(source);
            // Reached only when `decode` returns, so a failure leaves `info` unfilled here.
            fillImgInfo(info, header.width, header.height, 32, 4, 4);
        },
        where);
}

} // namespace

ErrorChain LoadPSDFile(const char* path, const char* layerName, const char* secondName,
                       ImgBuffer& sink, ImgInfo* info)
{
    const TUtils::StdioFile file(TUtils::fopenUTF8(path, "rb"));
    // The pixels are delivered inside the callback, while the source and its file are still open,
    // and thus before `info` is filled.
    return decodeOpened("LoadPSDFile", path, file, info, [&](ImgByteSource& source) {
        const PSDName name = nameFromUTF8(layerName);
        PSDFile psd = readPSDSections(source, name);
        deliver(composeCanvas(psd, name, nameFromUTF8(secondName)), psd.header.depth, sink);
        return psd.header;
    });
}

ErrorChain LoadPSDHeader(const char* path, ImgInfo* info)
{
    return decodeOpened("LoadPSDHeader", path, openFileWithRetry(path, "rb"), info, readPSDHeader);
}
