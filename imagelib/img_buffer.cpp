/*
 * Stores a run by handing its pixels one at a time to the matching virtual operation, moving `x`
 * right; an empty run stores nothing.
 */
#include "imagelib/img_buffer.h"

void ImgBuffer::setRun8(int x, int y, std::span<const std::uint32_t> pixels)
{
    for (const std::uint32_t packed : pixels)
        setPixel8(x++, y, packed);
}

void ImgBuffer::setRunFloat(int x, int y, std::span<const ImgPixel> pixels)
{
    for (const ImgPixel& pixel : pixels)
        setPixelFloat(x++, y, pixel.rgba);
}

void ImgBuffer::setRunEncoded(int x, int y, std::span<const ImgPixel> pixels)
{
    for (const ImgPixel& pixel : pixels)
        setPixelEncoded(x++, y, pixel.rgba);
}
