#include "imagelib/formats/jpeg_loader.h"

#include "imagelib/decoding/loader_support.h"
#include "imagelib/decoding/packed_pixels.h"
#include "imagelib/decoding/scratch.h"

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>

using TUtils::ImgErrorCode;

namespace {

/// A Huffman code spends at least one bit on each block of 8 × 8 pixels.
constexpr std::int64_t kMostPixelsPerByte = 8 * DCTSIZE2;

/// libjpeg's decompressor for one file.
class JPEGReader {
public:
    JPEGReader()
    {
        state.err = jpeg_std_error(&errors);
        state.client_data = this;
        errors.error_exit = jpegErrorExit;
        errors.emit_message = refuseTruncation;
    }

    JPEGReader(const JPEGReader&) = delete;
    JPEGReader& operator=(const JPEGReader&) = delete;
    ~JPEGReader() { jpeg_destroy_decompress(&state); }

    /// libjpeg leaves `calls` by a long jump, so they must own nothing with a destructor.
    [[gnu::noinline]] void guarded(const auto& calls)
    {
        if (setjmp(errorReturn))
            throw ImgErrorCode::BadFormat;
        calls();
    }

    void readHeader(std::FILE* file)
    {
        guarded([&] {
            jpeg_create_decompress(&state);
            jpeg_stdio_src(&state, file);
            jpeg_read_header(&state, TRUE);
        });
    }

    jpeg_decompress_struct state{};

private:
    [[noreturn]] static void jpegErrorExit(j_common_ptr common)
    {
        std::longjmp(static_cast<JPEGReader*>(common->client_data)->errorReturn, 1);
    }

    /// libjpeg only warns about a file that ends early, and makes up the rest of the picture.
    static void refuseTruncation(j_common_ptr common, int)
    {
        if (common->err->msg_code == JWRN_JPEG_EOF)
            jpegErrorExit(common);
    }

    jpeg_error_mgr errors{};
    std::jmp_buf errorReturn{};
};

/// Four components are inks, which the writers that mark their files as Adobe's store as 1 - ink.
void convertInks(const JSAMPLE* samples, bool inverted, std::span<std::uint32_t> row)
{
    for (std::uint32_t& pixel : row) {
        const auto paper = [&](int ink) -> unsigned {
            return inverted ? samples[ink] : 255 - samples[ink];
        };
        const auto component = [&](int ink) { return (paper(ink) * paper(3) + 127) / 255; };
        pixel = packPixel(component(0), component(1), component(2));
        samples += 4;
    }
}

void jpegReadImage(std::FILE* file, ImgBuffer& sink, ImgInfo* info)
{
    const std::int64_t fileSize = sizeOfFile(file);
    JPEGReader reader;
    jpeg_decompress_struct& state = reader.state;
    reader.readHeader(file);

    const ImgSize size(state.image_width, state.image_height);
    size.requireData(size.pixelCount() / kMostPixelsPerByte, fileSize, ImgErrorCode::BadFormat);
    reader.guarded([&] { jpeg_start_decompress(&state); });

    const int components = state.output_components;
    if (components != 1 && components != 3 && components != 4)
        throw ImgErrorCode::BadFormat;

    beginImage(sink, size);
    const Scratch<JSAMPLE> samples(size.width * components);
    const Scratch<std::uint32_t> row(size.width);
    for (int y = 0; y < size.height; ++y) {
        JSAMPROW scanLine = samples.data();
        reader.guarded([&] { jpeg_read_scanlines(&state, &scanLine, 1); });
        if (components == 4)
            convertInks(scanLine, state.saw_Adobe_marker, row);
        else
            packPixels(layoutOfChannels(components), scanLine, row);
        sink.setRun8(0, y, row);
    }

    reader.guarded([&] { jpeg_finish_decompress(&state); });
    fillImgInfo(info, size.width, size.height, components * 8, components, components * 4);
}

} // namespace

TUtils::ErrorChain LoadJPGFile(const char* path, ImgBuffer& sink, ImgInfo* info)
{
    return decodeFile("LoadJPGFile", path,
                      [&](std::FILE* file) { jpegReadImage(file, sink, info); });
}

TUtils::ErrorChain LoadJPGHeader(const char* path, ImgInfo* info)
{
    return decodeFile("LoadJPGHeader", path, [&](std::FILE* file) {
        JPEGReader reader;
        reader.readHeader(file);
        fillImgInfo(info, static_cast<int>(reader.state.image_width),
                    static_cast<int>(reader.state.image_height), 128, 4, 16);
    });
}
