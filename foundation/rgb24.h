// The pixel of 8-bit display images and thumbnails.
#pragma once

#include <cstdint>

namespace TUtils {

/// Has no initialisers, so that large buffers of it cost nothing to make; `RGB24{}` is black.
struct RGB24 {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;

    bool operator==(const RGB24&) const = default;
};

static_assert(sizeof(RGB24) == 3);

} // namespace TUtils
