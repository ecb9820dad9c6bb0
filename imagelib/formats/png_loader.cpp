#include "imagelib/formats/png_loader.h"

#include "imagelib/decoding/loader_support.h"
#include "imagelib/decoding/packed_pixels.h"
#include "imagelib/decoding/scratch.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>

using TUtils::ImgErrorCode;

namespace {

constexpr int kSignatureSize = 8;

// libpng's own handlers write to the standard error stream, which is the host's. Its messages
// are dropped: the loader reports the failure by its code.
[[noreturn]] void leaveQuietly(png_structp png, png_const_charp /*message*/)
{
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp /*png*/, png_const_charp /*message*/) {}

/// libpng's structures for one file.
class PNGReader {
public:
    PNGReader() = default;
    PNGReader(const PNGReader&) = delete;
    PNGReader& operator=(const PNGReader&) = delete;
    ~PNGReader() { png_destroy_read_struct(&png, &details, nullptr); }

    /// Reads up to the pixel data.
    void readHeader(std::FILE* file)
    {
        png_byte signature[kSignatureSize] = {};
        if (std::fread(signature, 1, kSignatureSize, file) != kSignatureSize ||
            png_sig_cmp(signature, 0, kSignatureSize) != 0)
            throw ImgErrorCode::BadFormat;

        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, leaveQuietly, ignoreWarning);
        details = png_create_info_struct(png);
        if (!details)
            throw ImgErrorCode::Internal;

        guarded([&] {
            png_init_io(png, file);
            png_set_sig_bytes(png, kSignatureSize);
            // Only the chunks that make up the pixels, and the two small ones that say how they
            // are encoded, are read. libpng would allocate what any other chunk claims to hold
            // before reading it, a text chunk's gigabytes too.
            png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
            static constexpr png_byte kEncodingChunks[] = "gAMA\0sRGB";
            png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kEncodingChunks, 2);
            png_read_info(png, details);
        });
    }

    /// All rows, expanded to 8 or 16 bits a sample. From here on the getters describe those.
    Scratch<std::uint8_t> readRows()
    {
        // libpng would look the indices of a palette image up without a word about those that
        // its palette lacks: they are looked up below instead.
        const bool indexed = hasPalette();
        int passes = 0;
        guarded([&] {
            if (!indexed)
                png_set_expand(png);
            png_set_packing(png);
            passes = png_set_interlace_handling(png);
            png_read_update_info(png, details);
        });

        Scratch<std::uint8_t> rows(rowBytes() * height());
        guarded([&] {
            for (int pass = 0; pass < passes; ++pass) {
                for (int y = 0; y < height(); ++y)
                    png_read_row(png, &rows[y * rowBytes()], nullptr);
            }
            png_read_end(png, nullptr);
        });
        return indexed ? lookUpPalette(rows) : std::move(rows);
    }

    /// Whether a pixel of a palette image indexes beyond its palette.
    bool indexesBeyondPalette() const { return beyondPalette; }
    int paletteSize() const { return colourCount; }

    int width() const { return static_cast<int>(png_get_image_width(png, details)); }
    int height() const { return static_cast<int>(png_get_image_height(png, details)); }
    int channels() const
    {
        return paletteChannels > 0 ? paletteChannels : png_get_channels(png, details);
    }
    int bitDepth() const { return png_get_bit_depth(png, details); }
    bool hasPalette() const { return png_get_color_type(png, details) == PNG_COLOR_TYPE_PALETTE; }

    /// True when the file says that its samples are linear: a gamma of 1, as near as libpng counts
    /// it, and no sRGB chunk, which would take precedence.
    bool isLinear() const
    {
        png_fixed_point gamma = 0;
        if (png_get_valid(png, details, PNG_INFO_sRGB) != 0 ||
            png_get_gAMA_fixed(png, details, &gamma) == 0)
            return false;
        return std::abs(gamma - PNG_FP_1) < PNG_GAMMA_THRESHOLD_FIXED;
    }

    std::int64_t rowBytes() const
    {
        return paletteChannels > 0 ? std::int64_t{width()} * paletteChannels
                                   : static_cast<std::int64_t>(png_get_rowbytes(png, details));
    }

    void describe(ImgInfo* info) const
    {
        const int bits = bitDepth() * channels();
        fillImgInfo(info, width(), height(), bits, channels(), bits / 8);
    }

private:
    /// libpng leaves `calls` by a long jump, so they must own nothing with a destructor.
    [[gnu::noinline]] void guarded(const auto& calls)
    {
        if (setjmp(png_jmpbuf(png)))
            throw ImgErrorCode::ReadFailed;
        calls();
    }

    /// Colours as libpng's expansion gives them, with alpha when the file has a transparency
    /// chunk: an index beyond the palette is opaque black.
    Scratch<std::uint8_t> lookUpPalette(const Scratch<std::uint8_t>& indices)
    {
        png_colorp colours = nullptr;
        png_get_PLTE(png, details, &colours, &colourCount);
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        png_get_tRNS(png, details, &alphas, &alphaCount, nullptr);

        // One byte to an index, after the packing.
        const std::int64_t pixelCount = std::int64_t{width()} * height();
        paletteChannels = alphaCount > 0 ? 4 : 3;
        Scratch<std::uint8_t> rows(rowBytes() * height());
        std::uint8_t* out = rows.data();
        for (std::int64_t pixel = 0; pixel < pixelCount; ++pixel) {
            const int index = indices[pixel];
            const bool known = index < colourCount;
            beyondPalette = beyondPalette || !known;
            const png_color colour = known ? colours[index] : png_color{0, 0, 0};
            *out++ = colour.red;
            *out++ = colour.green;
            *out++ = colour.blue;
            if (alphaCount > 0)
                *out++ = index < alphaCount ? alphas[index] : 0xFF;
        }
        return rows;
    }

    png_structp png = nullptr;
    png_infop details = nullptr;
    int paletteChannels = 0; ///< Of the colours looked up in the palette; 0 before.
    int colourCount = 0;
    bool beyondPalette = false;
};

/// Samples of one or two bytes, scaled to 0 to 1.
template <class Sample>
void convertSamples(const std::uint8_t* bytes, int channels, std::span<ImgPixel> row)
{
    const auto sample = [&](int index) {
        if constexpr (sizeof(Sample) == 2)
            return scaleWord(loadBigEndian<std::uint16_t>(bytes + 2 * index));
        else
            return static_cast<float>(bytes[index]) * kByteScale;
    };
    const int colourStep = channels >= 3 ? 1 : 0;
    const bool hasAlpha = channels % 2 == 0;

    for (ImgPixel& pixel : row) {
        pixel = {sample(0), sample(colourStep), sample(2 * colourStep),
                 hasAlpha ? sample(channels - 1) : 1.0f};
        bytes += sizeof(Sample) * channels;
    }
}

void pngReadImage(const char* path, std::FILE* file, ImgBuffer& sink, ImgInfo* info)
{
    PNGReader reader;
    reader.readHeader(file);
    const ImgSize size(reader.width(), reader.height());
    size.requireData(reader.rowBytes() * size.height / kBestDeflateRatio, sizeOfFile(file),
                     ImgErrorCode::ReadFailed);

    const Scratch<std::uint8_t> rows = reader.readRows();
    if (reader.channels() % 2 == 0)
        sink.setAlphaKind(ImgAlpha::Straight);
    beginImage(sink, size);

    // Every bit depth alike: samples are sRGB-encoded unless the file says they are linear.
    const bool linear = reader.isLinear();
    const bool words = reader.bitDepth() == 16;
    const Scratch<std::uint32_t> packed(size.width);
    const Scratch<ImgPixel> floats(size.width);
    for (int y = 0; y < size.height; ++y) {
        const std::uint8_t* bytes = &rows[y * reader.rowBytes()];
        if (words || linear) {
            if (words)
                convertSamples<std::uint16_t>(bytes, reader.channels(), floats);
            else
                convertSamples<std::uint8_t>(bytes, reader.channels(), floats);
            if (linear)
                sink.setRunFloat(0, y, floats);
            else
                sink.setRunEncoded(0, y, floats);
        } else {
            packPixels(layoutOfChannels(reader.channels()), bytes, packed);
            sink.setRun8(0, y, packed);
        }
    }
    reader.describe(info);
    if (reader.indexesBeyondPalette())
        sink.addWarning(TUtils::formatString("Pixels of \"%s\" index beyond the %d colours of its "
                                             "palette; they are shown opaque black",
                                             path, reader.paletteSize())
                            .ptr());
}

} // namespace

TUtils::ErrorChain LoadPNGFile(const char* path, ImgBuffer& sink, ImgInfo* info)
{
    return decodeFile("LoadPNGFile", path,
                      [&](std::FILE* file) { pngReadImage(path, file, sink, info); });
}

TUtils::ErrorChain LoadPNGHeader(const char* path, ImgInfo* info)
{
    return decodeFile("LoadPNGHeader", path, [&](std::FILE* file) {
        PNGReader reader;
        reader.readHeader(file);
        if (reader.hasPalette())
            throw ImgErrorCode::Unsupported;
        reader.describe(info);
    });
}
