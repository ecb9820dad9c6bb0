// Counts pixels into the four histograms of a curves layer.
#pragma once

#include "image/color.h"
#include "kelm2/properties/curves/curve_histogram.h"

#include <array>
#include <span>
#include <vector>

namespace kelm {

/// The master histogram, which takes the mean of a pixel, and those of red, green and blue.
using CurveHistograms = std::array<CurveHistogram, 4>;

/// Belongs to one thread. Samples that are not finite are left out.
class HistogramAccumulator {
public:
    void add(std::span<const TUtils::Color> pixels);
    void mergeInto(CurveHistograms& histograms) const;

private:
    /// Nearly all samples lie between 0 and 16, where an array counts them.
    static constexpr int kDenseBuckets = 16 * 256;

    struct Channel {
        void add(float sample);
        void addRare(float sample);

        std::vector<std::int32_t> dense = std::vector<std::int32_t>(kDenseBuckets);
        CurveHistogram rest; ///< The other buckets, and the range of all.
    };

    std::array<Channel, 4> channels;
};

} // namespace kelm
