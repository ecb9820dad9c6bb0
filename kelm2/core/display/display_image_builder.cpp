/*
 * Draws a rectangle of one image channel into an 8-bit output by nearest sample. `execute` wraps
 * the request's corrector in a list, calls `buildDisplayImage` and paints magenta when that
 * refuses the input. `buildDisplayImage` checks the buffers, settles which flags and correctors
 * apply, and runs a job that divides the output rows into shares. The maps from output to source
 * are worked out once, when the job is made, and the shares only read them; each share has its own
 * converter and row buffer.
 */
#include "kelm2/core/display/display_image_builder.h"

#include "image/region_data.h"
#include "image/rgb24_image.h"
#include "image/row_job.h"
#include "kelm2/core/display/image_jobs.h"
#include "kelm2/core/display/span_converter.h"
#include "kelm2/core/view/view_state.h"

#include <algorithm>
#include <vector>

namespace kelm {

using TUtils::DataType;
using TUtils::RGB24;

namespace {

constexpr int kBuilt = 0;
constexpr int kUnusable = -1;
constexpr RGB24 kMissingColor{255, 0, 255};

/// Which source pixel each output pixel of one axis samples.
class SampleAxis {
public:
    // Takes the ends as fractions of the source. From 0.25 to 0.75 of 400 pixels onto 100 gives an
    // origin of 100 and a step of 2, so position 10 samples pixel 120. `outputLength` must not be
    // 0, which `buildDisplayImage` ensures by refusing an empty output.
    SampleAxis(double from, double to, int sourceLength, int outputLength)
        : origin(from * sourceLength), step((to - from) * sourceLength / outputLength)
    {}

    /// Never falls as `position` grows.
    int sample(int position) const
    {
        // Rounding toward zero puts everything between -1 and 0 on pixel 0, so the first source
        // pixel also covers output just before the edge.
        return roundToPixel(origin + position * step, Rounding::TowardZero);
    }

private:
    double origin;
    double step;
};

/// The run of output columns that fall on the source, and the span of it that they sample.
struct ColumnMap {
    /// With `repeatLeftEdge`, columns to the left of the source show its first.
    ColumnMap(const DisplayImageRequest& request, bool repeatLeftEdge)
    {
        const int sourceWidth = request.sourceSize.width;
        const int outputWidth = request.output->getWidth();
        const SampleAxis axis(request.sourceRect.x0, request.sourceRect.x1, sourceWidth,
                              outputWidth);
        // The whole output lies to the left of the source, so `offsets` stays empty. Past this
        // test the last column has a sample of at least 0, which also ends the search below.
        if (axis.sample(outputWidth - 1) < 0)
            return;

        // With samples -3, -2, -1, 0, 1 this skips three columns and the offsets start 0, 1. With
        // `repeatLeftEdge` nothing is skipped, the offsets are 0, 0, 0, 0, 1, and the map is no
        // longer one to one.
        while (!repeatLeftEdge && axis.sample(firstOutput) < 0)
            ++firstOutput;
        firstSource = std::max(axis.sample(firstOutput), 0);

        offsets.reserve(outputWidth - firstOutput);
        for (int column = firstOutput; column < outputWidth; ++column) {
            const int source = std::max(axis.sample(column), 0);
            // Samples never fall, so all further columns are beyond the right edge too.
            if (source >= sourceWidth)
                break;
            oneToOne &= source - firstSource == column - firstOutput;
            offsets.push_back(source - firstSource);
        }
    }

    // The last offset is the largest: offsets 0, 2, 4 need a span of five source pixels.
    int getSourceCount() const { return offsets.empty() ? 0 : offsets.back() + 1; }

    int firstOutput = 0;
    int firstSource = 0;
    std::vector<int> offsets; ///< From `firstSource`, for each column from `firstOutput` on.
    bool oneToOne = true;
};

/// Converts each source row that a share samples once, however many output rows show it.
class MTCreateCCPreview final : public MTCreateCCPreviewBase {
public:
    MTCreateCCPreview(const DisplayImageRequest& request, TUtils::ColCorList correctors)
        : MTCreateCCPreviewBase(0, 0, request.output->getWidth() - 1, request.output->getHeight(),
                                request.progress),
          request(request),
          correctors(correctors),
          columns(request, !correctors.empty() && !(request.flags & DisplayImageRequest::kMono)),
          rows(request.sourceRect.y0, request.sourceRect.y1, request.sourceSize.height, y1)
    {}

    using MTCreateCCPreviewBase::run;

    const char* getName() override { return "MTCreateCCPreview"; }
    int getFirstSourceColumn() const override { return columns.firstSource; }
    int getLastSourceColumn() const override
    {
        // One less than the first column when no column falls on the source, which makes the range
        // empty.
        return columns.firstSource + columns.getSourceCount() - 1;
    }

    int run(std::atomic<int>& stop, std::atomic<int>&, int shareIndex, int shareCount) override
    {
        if (columns.offsets.empty())
            return 0;

        SpanConverter converter(request, correctors, columns.firstSource, columns.getSourceCount());
        // A one-to-one map needs no buffer, for its rows are converted straight into the output.
        std::vector<RGB24> span(columns.oneToOne ? 0 : columns.getSourceCount());

        const auto [firstRow, endRow] = getChunkRange(shareIndex, shareCount);
        // Matches no source row, so a share converts its first visible row itself and never copies
        // from a row of another share.
        int previousSource = -1;
        for (int row = firstRow; row < endRow; ++row) {
            if (shouldStop(stop))
                return 0;

            const int source = rows.sample(row);
            // Output rows outside the source keep what they held.
            if (source < 0 || source >= request.sourceSize.height)
                continue;

            // Equal samples are always neighbours, so the row above already holds this picture. At
            // double size this saves every second conversion.
            if (source == previousSource) {
                std::copy_n(outputRow(row - 1), columns.offsets.size(), outputRow(row));
            } else if (columns.oneToOne) {
                converter.convert(source, outputRow(row));
            } else {
                converter.convert(source, span.data());
                std::ranges::transform(columns.offsets, outputRow(row),
                                       [from = span.data()](int offset) { return from[offset]; });
            }
            previousSource = source;
        }
        return 1;
    }

private:
    RGB24* outputRow(int row) const { return request.output->getRow(row) + columns.firstOutput; }

    // A reference, so the request must outlive the job.
    const DisplayImageRequest& request;
    const TUtils::ColCorList correctors;
    const ColumnMap columns;
    const SampleAxis rows;
};

/// Whether `buffer` can be read as an image of that size and type.
bool holdsImage(const TUtils::ChunkedBuffer* buffer, Size size, DataType type)
{
    return buffer && !size.isEmpty() && buffer->getElementSize() == getDataTypeSize(type) &&
           buffer->holdsRows(size.width, size.height);
}

} // namespace

const TUtils::ChunkedBuffer* findAlphaBuffer(const TUtils::TNRegionData& image)
{
    const int index = image.findChannelByAlias(TUtils::kAliasAlpha);
    const TUtils::Channel* channel = image.getChannel(index);
    return channel && isThreeFloats(channel->type) ? image.getChannelBuffer(index) : nullptr;
}

void DisplayImageRequest::setSource(const TUtils::TNRegionData& image, int channelIndex)
{
    const TUtils::Channel* channel = image.getChannel(channelIndex);
    // Without such a channel the type stays drawable while the source is missing, which `execute`
    // answers with magenta.
    dataType = channel ? channel->type : DataType::Color;
    channelId = channel ? channel->alias : TUtils::kAliasRgb;
    colorSpace = image.getSetupValue();
    source = image.getChannelBuffer(channelIndex);
    alpha = findAlphaBuffer(image);
    sourceSize = {image.getWidth(), image.getHeight()};
}

void DisplayImageRequest::execute() const
{
    if (!output || output->isEmpty())
        return;

    const TUtils::ColCorList correctors(&corrector, corrector ? 1 : 0);
    // `None` is tested here as well, because `buildDisplayImage` reports success for it without
    // writing a pixel.
    if (dataType == DataType::None || buildDisplayImage(*this, correctors) != kBuilt)
        fillImage(*output, kMissingColor, threadManager);
}

int buildDisplayImage(const DisplayImageRequest& request, TUtils::ColCorList correctors)
{
    const DataType type = request.dataType;
    if (!request.source || !request.output || request.output->isEmpty())
        return kUnusable;
    if (type == DataType::None)
        return kBuilt;
    if (type == DataType::Vector2 || getDataTypeSize(type) == 0 || request.sourceRect.isEmpty() ||
        !holdsImage(request.source, request.sourceSize, type))
        return kUnusable;

    // A copy, since the alpha buffer and the flags may have to differ from what the caller asked
    // for.
    DisplayImageRequest effective = request;
    // An alpha buffer that does not fit the image is dropped, and the build goes on without it.
    if (!holdsImage(request.alpha, request.sourceSize, DataType::Color))
        effective.alpha = nullptr;

    const bool isAlpha =
        request.channelId == TUtils::kAliasAlpha || request.channelId == TUtils::kAliasAlphaLike;
    // Replaces all the flags, so mono and the marking of clamped values have no effect on alpha.
    if (isAlpha)
        effective.flags = DisplayImageRequest::kClamp;
    // Must come before the job is made, which takes the list and decides by it whether to repeat
    // the left edge.
    if (isAlpha || (type != DataType::Color && type != DataType::Rgba))
        correctors = {};

    MTCreateCCPreview job(effective, correctors);
    const bool severalThreads = request.threadManager && job.getJobCount() > 1;
    // Named, so that it lives until the run is over; it needs the job's count to know whether
    // several threads will use the correctors.
    const TUtils::ColCorSeries series(correctors, request.correctorContext, severalThreads,
                                      request.colorSpace);
    job.run(request.threadManager);
    // An abort counts as built, so `execute` does not paint magenta over the rows that are done.
    return job.stopCode == MTCreateCCPreview::kFailed ? kUnusable : kBuilt;
}

} // namespace kelm
