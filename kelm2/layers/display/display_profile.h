// The ways in which the display correction turns linear light into display values.
#pragma once

namespace kelm {

/// The values of the display correction's "profile" property; they reach layer files.
enum class DisplayProfile : int {
    None = 0,
    Srgb = 1,
    Ocio = 2,
    Icc = 3,
    Gamma22 = 4,
};

} // namespace kelm
