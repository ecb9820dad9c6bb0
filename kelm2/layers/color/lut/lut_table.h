// A colour lookup table from a ".cube", ".3dl" or ".look" file.
#pragma once

#include "foundation/text/char_string.h"
#include "foundation/vocabulary.h"
#include "image/color.h"

#include <array>
#include <span>
#include <vector>

namespace kelm {

struct LutContents;

/// One curve to a channel, interpolated linearly, or a cube, interpolated trilinearly. An empty
/// table leaves pixels as they are. Any number of threads may apply one at once.
class LutTable {
public:
    /// The extension names the format. An error, which says why the file makes no table, leaves
    /// the table empty.
    ErrorChain load(TUtils::TextRef path);

    /// The curves encode the inputs, sRGB before log, and their inverses decode the outputs, so
    /// that an identity table is the identity with any of them. Inputs beyond the domain take the
    /// nearest entry, and NaN the first.
    void apply(TUtils::Color* pixels, int count, bool toLog, bool toSrgb) const;

    /// A colour with a fourth lane, so that the processor interpolates it in one piece.
    struct alignas(16) Entry {
        std::array<float, 4> lanes;
    };

private:
    /// Why the contents make no table; empty when they became this one.
    CharString adopt(LutContents contents);

    /// Turns each input into its place on its axis, from 0 to `size` - 1.
    void locateWithShaper(std::span<float> values) const;

    bool is3D = false;
    int size = 0;
    TUtils::Color domainMin{0.0f};
    TUtils::Color scale{1.0f}; ///< Steps to a unit of input.
    std::vector<float> shaperPositions;
    std::vector<float> shaperSlopes;
    std::vector<Entry> entries;
};

} // namespace kelm
