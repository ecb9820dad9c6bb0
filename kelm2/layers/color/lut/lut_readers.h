// Reads the three text formats of colour lookup tables.
#pragma once

#include "foundation/text/char_string.h"
#include "image/color.h"

#include <cstdio>
#include <vector>

namespace kelm {

/// What a file says, unchecked. Lines that do not fit its format are skipped.
struct LutContents {
    bool is3D = false;
    int size = 0; ///< Entries to an axis.
    TUtils::Color domainMin{0.0f};
    TUtils::Color domainMax{1.0f};

    /// The input at each step of an axis; empty when the steps divide the domain evenly.
    std::vector<float> shaper;

    /// In a cube, red varies fastest and blue slowest.
    std::vector<TUtils::Color> entries;

    /// Whether there are at least two entries to an axis, and exactly as many as the size asks.
    bool isComplete() const;
};

/// Turns a cube in which red runs fastest into one in which blue does, and back.
void swapRedAndBlueAxes(std::vector<TUtils::Color>& cube, std::size_t size);

LutContents loadCube(std::FILE* file);
LutContents load3dl(std::FILE* file);
LutContents loadLook(TUtils::TextRef path);

} // namespace kelm
