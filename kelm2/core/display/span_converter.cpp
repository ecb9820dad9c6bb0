/*
 * Converts one row of a channel span at a time into 8-bit pixels, by a path that depends on the
 * data type. Floats and ids go almost straight to the output, vectors are biased into colours
 * first, and other types are read as colours, corrected if need be, and then written in colour or
 * averaged to grey. The scratch rows are reused from row to row, so an object serves one thread at
 * a time and the request must outlive it.
 */
#include "kelm2/core/display/span_converter.h"

#include "image/chunked_buffer.h"
#include "kelm2/core/display/display_rows.h"

#include <algorithm>

namespace kelm {

using TUtils::Color;
using TUtils::DataType;
using TUtils::RGB24;

namespace {

void alphaToColors(const TUtils::ColorRgba* pixels, int count, Color* out)
{
    std::transform(pixels, pixels + count, out,
                   [](const TUtils::ColorRgba& pixel) { return Color(pixel.alpha); });
}

} // namespace

SpanConverter::SpanConverter(const DisplayImageRequest& request, TUtils::ColCorList correctors,
                             int firstColumn, int columnCount)
    : request(request), correctors(correctors), first(firstColumn), count(columnCount)
{}

template <class Sample>
Sample* SpanConverter::scratch(std::unique_ptr<Sample[]>& row) const
{
    // The new row is uninitialised, so it has to be filled before it is read.
    if (!row)
        row = std::make_unique_for_overwrite<Sample[]>(count);
    return row.get();
}

void SpanConverter::convert(int row, RGB24* out)
{
    const TUtils::ChunkedBuffer& source = *request.source;
    // Row 2 of a source 100 wide, with the span starting at column 10, begins at element 210.
    const std::int64_t element = std::int64_t{row} * request.sourceSize.width + first;

    if (request.dataType == DataType::Float) {
        writeGreys(source.element<float>(element), out);
    } else if (request.dataType == DataType::Int) {
        idToPixelRow(source.element<std::int32_t>(element), out, count);
    } else if (request.dataType == DataType::Vector) {
        // Vectors bypass the correctors, but clamping and the channel mask still apply in
        // `writeColors`.
        biasVectorRow(source.element<Color>(element), scratch(colorRow), count);
        writeColors(colorRow.get(), out);
    } else if (hasFlag(DisplayImageRequest::kMono)) {
        // The mask enters the average here, since `writeGreys` applies none.
        averageRow(readColors(row, element), scratch(greyRow), count, request.mask);
        writeGreys(greyRow.get(), out);
    } else {
        writeColors(readColors(row, element), out);
    }
}

const Color* SpanConverter::readColors(int row, std::int64_t element)
{
    if (correctors.empty() && request.dataType == DataType::Color)
        return request.source->element<Color>(element);

    Color* colors = scratch(colorRow);
    // Correctors write in place, so they get a copy and the source keeps its samples.
    request.source->readColorRun(colors, element, count);
    if (!correctors.empty()) {
        applyCorrectors(correctors, colors, readAlpha(element), count, first, row,
                        request.correctorContext);
    }
    return colors;
}

/// Only the mono view hands correctors an RGBA channel's own alpha, and never hands them none.
const Color* SpanConverter::readAlpha(std::int64_t element)
{
    const bool mono = hasFlag(DisplayImageRequest::kMono);
    if (mono && request.dataType == DataType::Rgba) {
        alphaToColors(request.source->element<TUtils::ColorRgba>(element), count,
                      scratch(alphaRow));
        return alphaRow.get();
    }

    if (request.alpha)
        return request.alpha->element<Color>(element);

    // Opaque alpha is filled in once and then serves all later rows. Outside the mono view this
    // row is never allocated, so the result below is null when the request has no alpha.
    if (mono && !alphaRow)
        std::fill_n(scratch(alphaRow), count, Color(1.0f));
    return alphaRow.get();
}

void SpanConverter::writeColors(const Color* in, RGB24* out) const
{
    const bool clamp = hasFlag(DisplayImageRequest::kClamp);
    // Forced clamping wins if both flags are set.
    if (!clamp && hasFlag(DisplayImageRequest::kShowClamped)) {
        markClampedRow(in, out, count);
    } else {
        // The pixels are handled as a flat run of samples: 640 pixels make 1920.
        quantiseRow(components(in), reinterpret_cast<std::uint8_t*>(out), std::size_t{3} * count,
                    clamp);
    }

    if (request.mask != DisplayImageRequest::kFullMask)
        maskRow(out, count, request.mask);
}

void SpanConverter::writeGreys(const float* in, RGB24* out)
{
    quantiseRow(in, scratch(byteRow), count, hasFlag(DisplayImageRequest::kClamp));
    greyToPixelRow(byteRow.get(), out, count);
}

} // namespace kelm
