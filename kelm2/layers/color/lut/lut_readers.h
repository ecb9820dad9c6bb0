// Reads the three text formats of colour lookup tables.
#pragma once

#include "foundation/text/char_string.h"
#include "foundation/vocabulary.h"
#include "image/color.h"

#include <cstdio>
#include <vector>

namespace kelm {

/// What a file says, unchecked. A ".cube" line that fits its format nowhere stops the reading,
/// with the reason in `problem`; the other formats skip such lines.
struct LutContents {
    bool is3D = false;
    int size = 0; ///< Entries to an axis.
    TUtils::Color domainMin{0.0f};
    TUtils::Color domainMax{1.0f};

    /// The input at each step of an axis; empty when the steps divide the domain evenly.
    std::vector<float> shaper;

    /// In a cube, red varies fastest and blue slowest.
    std::vector<TUtils::Color> entries;

    /// Why the reader could not follow the file, when it knows more than that the entries do not
    /// add up.
    CharString problem;

    /// Whether there are at least two entries to an axis, and exactly as many as the size asks.
    bool isComplete() const;

    /// Why these contents make no table; empty when they make one.
    CharString findProblem() const;
};

/// Turns a cube in which red runs fastest into one in which blue does, and back.
void swapRedAndBlueAxes(std::vector<TUtils::Color>& cube, std::size_t size);

LutContents loadCube(std::FILE* file);
LutContents load3dl(std::FILE* file);
LutContents loadLook(TUtils::TextRef path);

} // namespace kelm
