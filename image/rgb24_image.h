// An 8-bit RGB picture whose buffer only grows.
#pragma once

#include "foundation/rgb24.h"

#include <cstddef>
#include <memory>

namespace kelm {

/// Rows run from top to bottom and lie back to back, three bytes to a pixel.
class RGB24Image {
public:
    RGB24Image() = default;
    RGB24Image(RGB24Image&& other) noexcept { swap(other); }
    RGB24Image& operator=(RGB24Image&& other) noexcept;

    /// Sets the size and leaves the pixels undefined; a negative size counts as 0. The buffer is
    /// replaced when it is too small or `exact` is set. False, and an empty image, without memory.
    bool resize(int newWidth, int newHeight, bool exact = false);

    /// Makes the image empty and keeps the buffer.
    void clear() { width = height = 0; }

    void swap(RGB24Image& other) noexcept;

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    bool isEmpty() const { return width == 0 || height == 0; }
    std::size_t getPixelCount() const { return offsetOfRow(height); }
    std::size_t getCapacity() const { return capacity; }

    TUtils::RGB24* getPixels() { return pixels.get(); }
    const TUtils::RGB24* getPixels() const { return pixels.get(); }
    TUtils::RGB24* getRow(int y) { return pixels.get() + offsetOfRow(y); }
    const TUtils::RGB24* getRow(int y) const { return pixels.get() + offsetOfRow(y); }

private:
    std::size_t offsetOfRow(int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }

    int width = 0;
    int height = 0;
    std::size_t capacity = 0; ///< In pixels.
    std::unique_ptr<TUtils::RGB24[]> pixels;
};

} // namespace kelm
