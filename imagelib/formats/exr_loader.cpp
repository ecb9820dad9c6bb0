/*
 * Reads EXR pictures through OpenEXR and hands them to the sink as rows of float pixels. Each
 * entry point runs its work inside `withInputFile`, which owns the open file and turns exceptions
 * into an error chain. The choice of channels comes first, since the reported format, the layout
 * of the band in memory and the expansion to four components all follow from it. They share one
 * rule: alpha is the last slice, and two slices mean grey.
 */
#include "imagelib/formats/exr_loader.h"

#include "foundation/environment.h"
#include "foundation/text/text_operations.h"
#include "imagelib/decoding/loader_support.h"
#include "imagelib/decoding/scratch.h"
#include "imagelib/decoding/sha1_text.h"
#include "imagelib/exr/exr_input_file.h"
#include "imagelib/exr/exr_thread_pool.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfStringAttribute.h>

#include <algorithm>
#include <string>
#include <vector>

using TUtils::ErrorChain;
using TUtils::ImgErrorCode;

namespace {

// Limits the memory for decoded samples to 200 MiB, unless a single row needs more.
constexpr std::int64_t kMostBandBytes = 200 << 20;

/// The channels that make the picture, under their names in the file.
struct PictureChannels {
    /// Red, green, blue and alpha, or grey and alpha. The file may lack any of them.
    std::vector<std::string> slices;

    // Tells whether the file holds alpha. The last slice is alpha's either way.
    bool hasAlpha = false;
    // The sample type in the file, used for the reported bit count only; pixels are read as
    // floats.
    Imf::PixelType type = Imf::HALF;

    // There are either two slices or four, because alpha is added even when the file lacks it.
    bool isGrey() const { return slices.size() == 2; }
};

// Picks names only. A name that the file lacks stays in `slices`, and `readBand` later gives it a
// constant value.
PictureChannels chooseChannels(const Imf::ChannelList& channels)
{
    PictureChannels picture;
    std::vector<std::string> colours;
    const auto nameOf = [&](char capital) {
        const std::string lower(1, TUtils::toLowerASCII(capital));
        const std::string upper(1, capital);
        // The lower-case name counts only when the upper-case one is absent. With neither, the
        // upper-case name stands for the missing channel.
        return !channels.findChannel(upper) && channels.findChannel(lower) ? lower : upper;
    };

    for (const char capital : {'R', 'G', 'B'}) {
        picture.slices.push_back(nameOf(capital));
        if (channels.findChannel(picture.slices.back()))
            colours.push_back(picture.slices.back());
    }

    // Y alone gives grey, and so does R alone. Y beside R gives colour, with G and B filled in and
    // Y ignored.
    const bool hasLuminance = channels.findChannel(nameOf('Y')) != nullptr;
    if (hasLuminance && colours.empty())
        colours = picture.slices = {nameOf('Y')};
    else if (!hasLuminance && colours.size() == 1)
        picture.slices = colours;

    // The greatest name in character order decides: R among R, G and B, but "b" among R, G and
    // "b", since lower case sorts after upper case. With no colour at all the type stays HALF.
    if (!colours.empty())
        picture.type = channels[std::ranges::max(colours)].type;
    picture.slices.push_back(nameOf('A'));
    picture.hasAlpha = channels.findChannel(picture.slices.back()) != nullptr;
    return picture;
}

// Windows include their last row and column, so a window from 0 to 1919 has size 1919 and width
// 1920. Three HALF channels without alpha give 48 bits, and any type but HALF counts as 32 bits a
// channel.
ImgInfo exrReadInfo(const Imf::Header& header, const PictureChannels& picture)
{
    // OpenEXR has checked that the sides of both windows fit an int.
    const Imath::Box2i& data = header.dataWindow();
    const Imath::Box2i& display = header.displayWindow();
    const int channels = (picture.isGrey() ? 1 : 3) + picture.hasAlpha;
    return {.width = data.size().x + 1,
            .height = data.size().y + 1,
            .bitsPerPixel = channels * (picture.type == Imf::HALF ? 16 : 32),
            .channels = channels,
            .dataX = data.min.x,
            .dataY = data.min.y,
            .dataWidth = data.size().x + 1,
            .dataHeight = data.size().y + 1,
            .displayX = display.min.x,
            .displayY = display.min.y,
            .displayWidth = display.size().x + 1,
            .displayHeight = display.size().y + 1};
}

/// Reads the pixels of `window`, which is whole rows, with their slices side by side.
void readBand(Imf::InputFile& file, const PictureChannels& picture, const Imath::Box2i& window,
              float* band)
{
    // OpenEXR converts each sample to float, so the strides do not depend on the type in the file.
    const std::size_t pixelBytes = picture.slices.size() * sizeof(float);
    const std::size_t rowBytes = pixelBytes * static_cast<std::size_t>(window.size().x + 1);

    Imf::FrameBuffer frameBuffer;
    for (const std::string& name : picture.slices) {
        // Compares addresses to find the last slice: a missing alpha becomes opaque, a missing
        // colour 0.
        const double fill = &name == &picture.slices.back() ? 1.0 : 0.0;
        // Each slice starts one float after the one before, which interleaves them. `Make` takes
        // the address of the window's first pixel and allows for the window's origin itself.
        frameBuffer.insert(
            name, Imf::Slice::Make(Imf::FLOAT, band++, window, pixelBytes, rowBytes, 1, 1, fill));
    }
    file.setFrameBuffer(frameBuffer);
    file.readPixels(window.min.y, window.max.y);
}

// With step 0 a grey pixel reads samples 0, 0, 0 and 1 and moves on by 2; with step 1 a colour
// pixel reads 0, 1, 2 and 3 and moves on by 4.
void expandRow(const float* samples, bool isGrey, std::span<ImgPixel> row)
{
    const int step = isGrey ? 0 : 1;
    for (ImgPixel& pixel : row) {
        pixel = {samples[0], samples[step], samples[2 * step], samples[2 * step + 1]};
        samples += 2 * step + 2;
    }
}

void exrReadImage(Imf::InputFile& file, const PictureChannels& picture, ImgSize size,
                  ImgBuffer& sink)
{
    beginImage(sink, size);

    const std::int64_t rowFloats = size.width * std::ssize(picture.slices);
    // A row of 1920 pixels in four slices takes 30720 bytes, so a band holds up to 6826 rows. The
    // lower bound of 1 keeps the loop advancing when one row exceeds the limit.
    const auto bandRows = static_cast<int>(
        std::clamp<std::int64_t>(kMostBandBytes / (rowFloats * 4), 1, size.height));
    const Scratch<float> band(bandRows * rowFloats);
    const Scratch<ImgPixel> row(size.width);

    // The window moves in the file's coordinates, which need not start at 0, while `top` counts
    // the sink's rows from 0.
    Imath::Box2i window = file.header().dataWindow();
    for (int top = 0, rows = 0; top < size.height; top += rows, window.min.y += rows) {
        // The last band may be shorter than the others.
        rows = std::min(bandRows, size.height - top);
        window.max.y = window.min.y + rows - 1;
        readBand(file, picture, window, band.data());

        for (int y = 0; y < rows; ++y) {
            expandRow(&band[y * rowFloats], picture.isGrey(), row);
            sink.setRunFloat(0, top + y, row);
        }
    }
}

/// Opens the file for `use`, and turns what either throws into an error chain.
ErrorChain withInputFile(const char* where, const char* path,
                         const std::function<void(Imf::InputFile&)>& use)
{
    try {
        return catchImgErrors(
            [&] {
                // The file closes when this lambda ends, so `use` must copy whatever it wants to
                // keep.
                EXRInputFile file(path, ensureExrThreadPool());
                use(file);
            },
            where);
    } catch (const std::exception& error) {
        // A null text must not reach the %s of the format.
        return TUtils::makeImageError(where, ImgErrorCode::ReadFailed, "OpenEXR error: %s",
                                      error.what() ? error.what() : "NULL");
    }
}

/// The attributes, beside the usual two, in which a studio's tools keep a file's hash.
const TUtils::Table<TUtils::CharString>& exrHashAttributeNames()
{
    // Filled at the first call and kept for the life of the process, so later changes to the
    // variable have no effect.
    static const auto names = [] {
        TUtils::Table<TUtils::CharString> pieces;
        TUtils::CharString list;
        if (TUtils::readEnvVariable("TOVAN_EXR_HASH_ATTRIBUTES", list))
            TUtils::splitString(list, ";", pieces);
        return pieces;
    }();
    return names;
}

// A "comments" attribute settles the matter: if its text does not parse, the result is false and
// the other attributes are not tried.
bool findHash(const Imf::Header& header, char* buffer, std::size_t length)
{
    if (const auto* comments = header.findTypedAttribute<Imf::StringAttribute>("comments"))
        return parseSHA1Text(comments->value().c_str(), buffer);

    const auto copyAttribute = [&](const TUtils::CharString& name) {
        const auto* attribute = header.findTypedAttribute<Imf::StringAttribute>(name.ptr());
        // `copy` returns the number of characters it wrote, at most `length - 1`, so the
        // terminator always fits and a longer value is cut.
        if (attribute)
            buffer[attribute->value().copy(buffer, length - 1)] = '\0';
        return attribute != nullptr;
    };
    // Both the operator and `any_of` stop at the first attribute found, so later names cannot
    // overwrite the buffer.
    return copyAttribute("oiio:SHA-1") ||
           std::ranges::any_of(exrHashAttributeNames(), copyAttribute);
}

} // namespace

ErrorChain LoadEXRFile(const char* path, ImgBuffer& sink, ImgInfo* info)
{
    return withInputFile("LoadEXRFile", path, [&](Imf::InputFile& file) {
        const PictureChannels picture = chooseChannels(file.header().channels());
        const ImgInfo header = exrReadInfo(file.header(), picture);
        // Set before any pixel is read, so `info` describes the picture even when reading the
        // pixels fails.
        if (info)
            *info = header;

        exrReadImage(file, picture, {header.width, header.height}, sink);
    });
}

ErrorChain LoadEXRHeader(const char* path, ImgInfo* info)
{
    clearImgInfo(info);
    return withInputFile("LoadEXRHeader", path, [&](Imf::InputFile& file) {
        if (info)
            *info = exrReadInfo(file.header(), chooseChannels(file.header().channels()));
    });
}

bool GetEXRFileSHA1(const char* path, char* buffer, int length)
{
    // A length equal to the text's is refused too, because the terminator needs a place.
    if (!path || !buffer || length <= kSHA1TextLength)
        return false;

    bool found = false;
    // The error is dropped on purpose: a file that cannot be opened gives false, just like one
    // without a hash.
    withInputFile("GetEXRFileSHA1", path, [&](Imf::InputFile& file) {
        found = findHash(file.header(), buffer, static_cast<std::size_t>(length));
    }).ignore();
    return found;
}
