/*
 * Reuses the pixel buffer while it is large enough, and moves pictures by exchanging members
 * instead of copying pixels.
 */
#include "image/rgb24_image.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace kelm {

RGB24Image& RGB24Image::operator=(RGB24Image&& other) noexcept
{
    // The temporary takes the source's buffer, then leaves with this image's old one and frees it;
    // moving an image to itself keeps its contents.
    RGB24Image(std::move(other)).swap(*this);
    return *this;
}

bool RGB24Image::resize(int newWidth, int newHeight, bool exact)
{
    width = std::max(newWidth, 0);
    height = std::max(newHeight, 0);

    const std::size_t count = getPixelCount();
    if (count <= capacity && !exact)
        return true;

    // Freed before allocating, so the old pixels are gone even when the allocation fails.
    pixels.reset();
    if (count > 0 && count <= PTRDIFF_MAX / sizeof(TUtils::RGB24))
        pixels.reset(new (std::nothrow) TUtils::RGB24[count]);

    capacity = pixels ? count : 0;
    if (capacity < count)
        clear();
    return capacity == count;
}

void RGB24Image::swap(RGB24Image& other) noexcept
{
    std::swap(width, other.width);
    std::swap(height, other.height);
    std::swap(capacity, other.capacity);
    pixels.swap(other.pixels);
}

} // namespace kelm
