// Reads, corrects and quantises one span of columns of a channel, row by row.
#pragma once

#include "image/col_cor.h"
#include "kelm2/core/display/display_image_builder.h"

#include <cstdint>
#include <memory>

namespace kelm {

/// Owns the scratch rows of one thread. Samples that no corrector changes are read where they lie.
class SpanConverter {
public:
    /// The span lies inside the source of `request`, whose data type can be shown.
    SpanConverter(const DisplayImageRequest& request, TUtils::ColCorList correctors,
                  int firstColumn, int columnCount);

    /// Writes one pixel for each column.
    void convert(int row, TUtils::RGB24* out);

private:
    bool hasFlag(std::uint32_t flag) const { return (request.flags & flag) != 0; }

    const TUtils::Color* readColors(int row, std::int64_t element);
    const TUtils::Color* readAlpha(std::int64_t element);
    void writeColors(const TUtils::Color* in, TUtils::RGB24* out) const;
    void writeGreys(const float* in, TUtils::RGB24* out);

    /// `row`, allocated at its first use.
    template <class Sample>
    Sample* scratch(std::unique_ptr<Sample[]>& row) const;

    const DisplayImageRequest& request;
    const TUtils::ColCorList correctors;
    const int first;
    const int count;

    std::unique_ptr<TUtils::Color[]> colorRow;
    std::unique_ptr<TUtils::Color[]> alphaRow;
    std::unique_ptr<float[]> greyRow;
    std::unique_ptr<std::uint8_t[]> byteRow;
};

} // namespace kelm
