// How a coordinate conversion turns a fraction into a whole pixel.
#pragma once

#include <cstdint>

namespace kelm {

/// Any value that is not listed counts as `TowardZero`.
enum class Rounding : std::int32_t {
    Down = 0,
    Up = 1,
    Nearest = 2, ///< Halves go up.
    TowardZero = 3,
};

} // namespace kelm
