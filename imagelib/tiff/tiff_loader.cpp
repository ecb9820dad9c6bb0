#include "imagelib/tiff/tiff_loader.h"

#include "imagelib/decoding/loader_support.h"
#include "imagelib/decoding/packed_pixels.h"
#include "imagelib/decoding/sha1_text.h"
#include "imagelib/tiff/tiff_file.h"
#include "imagelib/tiff/tiff_pixels.h"
#include "platform/file.h"

#include <algorithm>

using TUtils::ErrorChain;
using TUtils::ImgErrorCode;

namespace {

ImgInfo readTIFFInfo(const TIFFFile& file)
{
    const auto width = file.find<std::uint32_t>(TIFFTAG_IMAGEWIDTH);
    const auto height = file.find<std::uint32_t>(TIFFTAG_IMAGELENGTH);
    if (!width || !height)
        throw ImgErrorCode::BadFormat;

    const std::int64_t samples = file.getOrDefault<std::uint16_t>(TIFFTAG_SAMPLESPERPIXEL);
    const std::int64_t bits = samples * file.getOrDefault<std::uint16_t>(TIFFTAG_BITSPERSAMPLE);
    ImgInfo info;
    fillImgInfo(&info, static_cast<int>(*width), static_cast<int>(*height), static_cast<int>(bits),
                static_cast<int>(samples), static_cast<int>(bits / 8));

    const int format = file.getOrDefault<std::uint16_t>(TIFFTAG_SAMPLEFORMAT);
    if (format == SAMPLEFORMAT_INT)
        info.sampleFormat = ImgSampleFormat::Signed;
    else if (format == SAMPLEFORMAT_IEEEFP)
        info.sampleFormat = ImgSampleFormat::Float;
    return info;
}

/// The most plain bytes that one byte of the file can stand for.
std::int64_t bestCompressionRatio(const TIFFFile& file)
{
    switch (file.getOrDefault<std::uint16_t>(TIFFTAG_COMPRESSION)) {
    case COMPRESSION_NONE:
        return 4; // Subsampled chroma takes less room than its bits per sample say.
    case COMPRESSION_PACKBITS:
    case COMPRESSION_LZW:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_OJPEG:
    case COMPRESSION_JPEG:
        return 4096;
    default:
        return 65536;
    }
}

/// The size of the image or of a tile. Throws when the file is too short for it.
ImgSize checkedSize(const TIFFFile& file, const ImgInfo& info, ttag_t widthTag, ttag_t heightTag)
{
    const ImgSize size(file.find<std::uint32_t>(widthTag).value_or(0),
                       file.find<std::uint32_t>(heightTag).value_or(0));
    size.requireData(size.pixelCount() / 8 * info.bitsPerPixel / bestCompressionRatio(file),
                     file.size(), ImgErrorCode::ReadFailed);
    return size;
}

/// Places runs of pixels in the sink as the orientation tag asks.
class TIFFPixelTarget {
public:
    /// `stored` is the size that the file gives.
    TIFFPixelTarget(const TIFFFile& file, ImgBuffer& sink, ImgSize stored, bool encoded)
        : sink(sink), encoded(encoded), shown(stored)
    {
        // Orientations 5 to 8 store columns as rows, and then mirror as 1 to 4 do.
        const int orientation = file.getOrDefault<std::uint16_t>(TIFFTAG_ORIENTATION);
        transposes = orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT;
        if (transposes)
            shown = {stored.height, stored.width};

        const int corner = (orientation - 1) % 4 + 1;
        mirrorsX = corner == ORIENTATION_TOPRIGHT || corner == ORIENTATION_BOTRIGHT;
        mirrorsY = corner == ORIENTATION_BOTRIGHT || corner == ORIENTATION_BOTLEFT;
    }

    /// The size of the picture in the sink.
    ImgSize shownSize() const { return shown; }

    /// `x` and `y` are the stored place of the run's first pixel.
    template <class Pixel>
    void store(int x, int y, std::span<Pixel> run) const
    {
        if (transposes) {
            for (std::size_t i = 0; i < run.size(); ++i)
                put(placeX(y), placeY(x + static_cast<int>(i)), run.subspan(i, 1));
            return;
        }

        if (mirrorsX) {
            std::ranges::reverse(run);
            x = shown.width - x - static_cast<int>(run.size());
        }
        put(x, placeY(y), run);
    }

private:
    int placeX(int x) const { return mirrorsX ? shown.width - 1 - x : x; }
    int placeY(int y) const { return mirrorsY ? shown.height - 1 - y : y; }

    void put(int x, int y, std::span<const std::uint32_t> run) const { sink.setRun8(x, y, run); }

    void put(int x, int y, std::span<const ImgPixel> run) const
    {
        if (encoded)
            sink.setRunEncoded(x, y, run);
        else
            sink.setRunFloat(x, y, run);
    }

    ImgBuffer& sink;
    const bool encoded;
    ImgSize shown;
    bool transposes;
    bool mirrorsX;
    bool mirrorsY;
};

/// Decodes a tile or a strip at a time, with all of its planes.
class TIFFBlockReader {
public:
    TIFFBlockReader(const TIFFFile& file, const TIFFLayout& layout, ImgSize blockSize)
        : tiff(file.get()),
          planes(static_cast<std::uint16_t>(layout.planes)),
          rowBytes(divideRoundingUp(
              std::int64_t{blockSize.width} * layout.samplesPerPlane() * layout.bits, 8)),
          planeBytes(rowBytes * blockSize.height),
          buffer(planeBytes * planes)
    {}

    /// Only the first `rows` rows of a strip exist at the image's lower edge.
    void read(std::uint32_t x, std::uint32_t y, int rows)
    {
        const bool tiled = TIFFIsTiled(tiff) != 0;
        const tmsize_t wanted = tiled ? planeBytes : rows * rowBytes;
        for (std::uint16_t plane = 0; plane < planes; ++plane) {
            void* out = &buffer[plane * planeBytes];
            const tmsize_t got =
                tiled
                    ? TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, x, y, 0, plane), out, wanted)
                    : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y, plane), out, wanted);
            if (got != wanted)
                throw ImgErrorCode::ReadFailed;
        }
    }

    TIFFPixelUnpacker::PlaneRows getRow(int row) const
    {
        TIFFPixelUnpacker::PlaneRows starts{};
        for (std::uint16_t plane = 0; plane < planes; ++plane)
            starts[plane] = &buffer[plane * planeBytes + row * rowBytes];
        return starts;
    }

private:
    TIFF* const tiff;
    const std::uint16_t planes;
    const std::int64_t rowBytes;
    const std::int64_t planeBytes;
    const Scratch<std::uint8_t> buffer;
};

ImgSize readBlockSize(const TIFFFile& file, const ImgInfo& info, ImgSize size)
{
    if (!TIFFIsTiled(file.get())) {
        const std::int64_t rows = file.getOrDefault<std::uint32_t>(TIFFTAG_ROWSPERSTRIP);
        return {size.width, std::min<std::int64_t>(rows, size.height)};
    }

    if (!file.find<std::uint32_t>(TIFFTAG_TILEWIDTH) ||
        !file.find<std::uint32_t>(TIFFTAG_TILELENGTH))
        throw ImgErrorCode::ReadFailed;
    return checkedSize(file, info, TIFFTAG_TILEWIDTH, TIFFTAG_TILELENGTH);
}

/// Whether the last sample of a grey or an RGB pixel is alpha that is not multiplied into the
/// colour.
bool hasUnassociatedAlpha(const TIFFFile& file, const TIFFLayout& layout)
{
    return layout.hasAlpha() && file.firstExtraSample() == EXTRASAMPLE_UNASSALPHA;
}

void loadBlocks(const TIFFFile& file, const TIFFLayout& layout, const ImgInfo& info, ImgSize size,
                ImgBuffer& sink)
{
    if (hasUnassociatedAlpha(file, layout))
        sink.setAlphaKind(ImgAlpha::Straight);
    TIFFPixelUnpacker unpacker(file, layout, size.width);
    const TIFFPixelTarget target(file, sink, size, layout.isEncoded());
    beginImage(sink, target.shownSize());

    // The usual bytes take the sink's own way for 8-bit pixels, which gives the same values.
    const std::optional<ByteLayout> bytes = packableLayout(layout);
    const Scratch<std::uint32_t> packed(bytes ? size.width : 0);

    decodeReportingFailure(sink, [&] {
        const ImgSize block = readBlockSize(file, info, size);
        TIFFBlockReader blocks(file, layout, block);

        for (int top = 0, rows = 0; top < size.height; top += rows) {
            rows = std::min(block.height, size.height - top);
            for (int left = 0, columns = 0; left < size.width; left += columns) {
                columns = std::min(block.width, size.width - left);
                blocks.read(static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top),
                            rows);
                for (int row = 0; row < rows; ++row) {
                    if (bytes) {
                        const std::span run(packed.data(), static_cast<std::size_t>(columns));
                        packPixels(*bytes, blocks.getRow(row)[0], run);
                        target.store(left, top + row, run);
                    } else {
                        target.store(left, top + row, unpacker.unpack(blocks.getRow(row), columns));
                    }
                }
            }
        }
    });
}

/// The raster of libtiff's RGBA reader has the image's bottom row first. A raster read only in
/// part is zero where nothing was read, and such rows are left out.
void deliverRGBARaster(const std::uint32_t* raster, ImgSize size, bool whole, ImgBuffer& sink)
{
    beginImage(sink, size);
    const Scratch<std::uint32_t> row(size.width);
    const std::uint32_t* next = raster;
    for (int y = size.height - 1; y >= 0; --y) {
        const std::span<const std::uint32_t> read(next, static_cast<std::size_t>(size.width));
        if (!whole && std::ranges::all_of(read, [](std::uint32_t abgr) { return abgr == 0; })) {
            next += size.width;
            continue;
        }
        for (std::uint32_t& pixel : row) {
            const std::uint32_t abgr = *next++;
            pixel = packPixel(TIFFGetR(abgr), TIFFGetG(abgr), TIFFGetB(abgr), TIFFGetA(abgr));
        }
        sink.setRun8(0, y, row);
    }
}

/// libtiff multiplies unassociated alpha in. Stops at the first block that cannot be read: the
/// library would otherwise fill its place with the last one that could, and answer success. What
/// was read is delivered, and the failure after.
void loadTIFFRGBAFallback(const TIFFFile& file, ImgSize size, ImgBuffer& sink)
{
    char refusal[1024] = {};
    if (!TIFFRGBAImageOK(file.get(), refusal))
        throw ImgFailure{ImgErrorCode::Unsupported, refusal};

    const Scratch<std::uint32_t> raster(size.pixelCount());
    std::fill_n(raster.data(), size.pixelCount(), 0u);
    const bool whole =
        TIFFReadRGBAImage(file.get(), static_cast<std::uint32_t>(size.width),
                          static_cast<std::uint32_t>(size.height), raster.data(), 1) != 0;
    decodeReportingFailure(sink, [&] {
        deliverRGBARaster(raster.data(), size, whole, sink);
        if (!whole)
            throw ImgErrorCode::ReadFailed;
    });
}

/// Reads the header into `info`, and the pixels too when there is a sink.
ErrorChain loadTIFF(const char* where, const char* path, ImgBuffer* sink, ImgInfo* info)
{
    TIFFFile file;
    if (!file.open(path) && platform::lastError() != 0)
        return makeOpenError(where, path);
    if (!file.get()) {
        const std::string& reason = file.firstError();
        return TUtils::makeImageError(
            where, ImgErrorCode::CannotOpen, "\"%s\" is not a TIFF file that can be read: %s", path,
            reason.empty() ? "it has no image directory" : reason.c_str());
    }
    if (file.lacksColorMap())
        return TUtils::makeImageError(where, ImgErrorCode::BadFormat,
                                      "\"%s\" is a palette image without its colour map", path);

    return catchImgErrors(
        [&] {
            const ImgInfo header = readTIFFInfo(file);
            if (info)
                *info = header;
            if (!sink)
                return;

            const ImgSize size = checkedSize(file, header, TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH);
            if (const auto layout = chooseTIFFLayout(file, header))
                loadBlocks(file, *layout, header, size, *sink);
            else
                loadTIFFRGBAFallback(file, size, *sink);
        },
        where);
}

} // namespace

ErrorChain LoadTIFFile(const char* path, ImgBuffer& sink, ImgInfo* info)
{
    return loadTIFF("LoadTIFFile", path, &sink, info);
}

ErrorChain LoadTIFHeader(const char* path, ImgInfo* info)
{
    return loadTIFF("LoadTIFHeader", path, nullptr, info);
}

bool GetTIFFileSHA1(const char* path, char* buffer, int length)
{
    TIFFFile file;
    return path && buffer && length > kSHA1TextLength && file.open(path) &&
           parseSHA1Text(file.find<const char*>(TIFFTAG_IMAGEDESCRIPTION).value_or(nullptr),
                         buffer);
}
