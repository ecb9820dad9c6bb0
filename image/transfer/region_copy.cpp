// The way of finished pixels into an image: buckets, fills and blocks from files.
#include "image/region_data.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace TUtils {

namespace {

// A pixel counts as covered only when its coverage or average alpha is strictly above this, so
// tiny rounding remainders are passed over.
constexpr float kMinCoverage = 1e-6f;

/// A channel of an image, and the channel of a bucket that goes into it.
struct ChannelPair {
    ChunkedBuffer* to;
    const ChunkedBuffer* from;
    // Taken from the image's channel, not the bucket's; it decides in `isMerged` whether the pair
    // is blended or overwritten.
    int alias;
};

/// Neighbouring pixels of one row, by their first element in the image and in the bucket.
struct Run {
    std::int64_t to;
    std::int64_t from;
    int length;
};

void clearRow(ChunkedBuffer& pixels, std::int64_t first, int length)
{
    std::memset(pixels.element(first), 0,
                static_cast<std::size_t>(length) * pixels.getElementSize());
}

// Uses the element size of `to` for both sides, which holds because a pair is formed only for
// equal sizes or equal types. memcpy also needs separate memory, so pairing leaves out a buffer
// that would be copied onto itself.
void copyRun(const ChannelPair& pair, const Run& run)
{
    std::memcpy(pair.to->element(run.to), pair.from->element(run.from),
                static_cast<std::size_t>(run.length) * pair.to->getElementSize());
}

/// Lays premultiplied pixels over the image. The alpha channel is its own source.
void mergeRun(const ChannelPair& pair, const Run& run, const Color* alpha)
{
    // The stride in floats. It may exceed three, in which case the components after the third take
    // the average alpha as their weight.
    const int floatsPerPixel = pair.to->getElementSize() / static_cast<int>(sizeof(float));
    float* to = pair.to->element<float>(run.to);
    const float* from = pair.from->element<float>(run.from);

    for (int i = 0; i < run.length; ++i, to += floatsPerPixel, from += floatsPerPixel) {
        for (int component = 0; component < floatsPerPixel; ++component) {
            const float a = component < 3 ? alpha[i][component] : alpha[i].average();
            // The source is already multiplied by its alpha, so it is added unweighted: 0.5 in the
            // image under 0.2 with alpha 0.25 gives 0.5 * 0.75 + 0.2 = 0.575. The alpha channel
            // adds `a` instead and gives 0.375 + 0.25 = 0.625. An alpha above 1 would make the
            // image's weight negative, hence the max.
            to[component] = to[component] * std::max(0.0f, 1.0f - a) +
                            (pair.alias == kAliasAlpha ? a : from[component]);
        }
    }
}

// Blending makes sense for colour and alpha alone; `merge` overwrites the pixels of other
// channels. The size test keeps out elements too small to hold the three floats of a Color that
// `mergeRun` works on.
bool isMerged(const ChannelPair& pair)
{
    return (pair.alias == kAliasRgb || pair.alias == kAliasAlpha) &&
           pair.to->getElementSize() >= static_cast<int>(sizeof(Color));
}

/// The index of the first channel of `image` with the name and the type of `channel`, or -1.
int findSameChannel(const TNRegionData& image, const Channel& channel)
{
    const std::span<const Channel> channels = image.getChannels();
    const auto found = std::ranges::find_if(channels, [&](const Channel& candidate) {
        return candidate.type == channel.type && candidate.name == channel.name;
    });
    return found == channels.end() ? -1 : static_cast<int>(found - channels.begin());
}

/// The delivery of one bucket, or of another image.
class BucketCopy {
public:
    // Pairs the channels once, so that the copying methods only walk over the pairs. Without an
    // overlap both lists stay empty, and `isEmpty` tells the caller to stop.
    BucketCopy(TNRegionData& image, const TNRegionData& bucket,
               TNRegionData::ChannelPairing pairing)
        : imageRect(image.getRegion()),
          bucketRect(bucket.getRegion()),
          overlap(imageRect.intersection(bucketRect))
    {
        if (overlap.isEmpty())
            return;

        if (pairing == TNRegionData::ChannelPairing::ByIndex)
            pairByIndex(image, bucket);
        else
            pairByNameAndType(image, bucket);
    }

    bool isEmpty() const { return pairs.empty() && unpaired.empty(); }

    // Zeroes the overlap only; image pixels outside the bucket keep their values. Pairing by index
    // leaves `unpaired` empty, so this does nothing then.
    void clearUnpaired() const
    {
        for (ChunkedBuffer* pixels : unpaired) {
            for (int y = overlap.y0; y < overlap.y1; ++y)
                clearRow(*pixels, imageRect.indexOf(overlap.x0, y), overlap.width);
        }
    }

    void copyAll() const
    {
        for (const ChannelPair& pair : pairs) {
            for (int y = overlap.y0; y < overlap.y1; ++y)
                copyRun(pair, runAt(overlap.x0, y, overlap.width));
        }
    }

    // Looks for the runs once and applies each to all pairs, so coverage is asked per pixel and
    // not per channel. Pixels without coverage keep what the image had in the paired channels.
    void copyCovered(const CoverageSource& coverage) const
    {
        const auto isCovered = [&](int x, int y) {
            return coverage.getCoverage(x, y) > kMinCoverage;
        };
        forEachRun(isCovered, [&](const Run& run) {
            for (const ChannelPair& pair : pairs)
                copyRun(pair, run);
        });
    }

    // `alpha` belongs to the bucket and is therefore indexed by `bucketRect`, which is why
    // `run.from` fits it as well. A pixel without alpha is skipped in all pairs, even if its
    // colour is not black.
    void merge(const ChunkedBuffer& alpha) const
    {
        const auto hasAlpha = [&](int x, int y) {
            return alpha.element<Color>(bucketRect.indexOf(x, y))->average() > kMinCoverage;
        };
        forEachRun(hasAlpha, [&](const Run& run) {
            for (const ChannelPair& pair : pairs) {
                if (isMerged(pair))
                    mergeRun(pair, run, alpha.element<Color>(run.from));
                else
                    copyRun(pair, run);
            }
        });
    }

private:
    void pairByIndex(TNRegionData& image, const TNRegionData& bucket)
    {
        const int count = std::min(image.getChannelCount(), bucket.getChannelCount());
        pairs.reserve(count);
        // Goes from the last shared index down to 0, and the copying methods keep that order, so
        // channel 0 is written last.
        for (int index = count - 1; index >= 0; --index) {
            ChunkedBuffer* to = image.getChannelBuffer(index);
            const ChunkedBuffer* from = bucket.getChannelBuffer(index);
            // Indices say nothing about types, so differing element sizes must be refused here;
            // the copies would otherwise run past one of the buffers.
            if (to && from && to != from && to->getElementSize() == from->getElementSize())
                pairs.push_back({to, from, image.getChannel(index)->alias});
        }
    }

    void pairByNameAndType(TNRegionData& image, const TNRegionData& source)
    {
        for (int index = 0; index < image.getChannelCount(); ++index) {
            ChunkedBuffer* to = image.getChannelBuffer(index);
            if (!to)
                continue;

            const Channel& channel = *image.getChannel(index);
            // A channel that is not found arrives here as index -1, and the null buffer expected
            // for it puts the channel among the unpaired.
            const ChunkedBuffer* from = source.getChannelBuffer(findSameChannel(source, channel));
            if (!from)
                unpaired.push_back(to);
            else if (from != to)
                pairs.push_back({to, from, channel.alias});
        }
    }

    // The same pixel has a different index in each rectangle, so both are worked out from the
    // shared x and y. The run must lie inside the overlap.
    Run runAt(int x, int y, int length) const
    {
        return {imageRect.indexOf(x, y), bucketRect.indexOf(x, y), length};
    }

    /// Visits the longest runs of the overlap that `takes(x, y)`, asking once for each pixel.
    template <typename Takes, typename Visit>
    void forEachRun(Takes takes, Visit visit) const
    {
        for (int y = overlap.y0; y < overlap.y1; ++y) {
            int start = overlap.x0;
            for (int x = overlap.x0; x < overlap.x1; ++x) {
                if (takes(x, y))
                    continue;
                // False when the pixel before was refused too, or when the row begins with a
                // refused one, so no empty run is visited.
                if (x > start)
                    visit(runAt(start, y, x - start));
                start = x + 1;
            }
            // A run that reaches the end of the row has no refused pixel to close it. In a row of
            // five where only the third is refused, the loop visits pixels 0 and 1, and this line
            // visits 3 and 4.
            if (overlap.x1 > start)
                visit(runAt(start, y, overlap.x1 - start));
        }
    }

    const RegionRect imageRect;
    const RegionRect bucketRect;
    // Computed from the two rectangles above, and members are initialised in the order of
    // declaration, so it must stay below them.
    const RegionRect overlap;
    std::vector<ChannelPair> pairs;
    std::vector<ChunkedBuffer*> unpaired; ///< Channels that the source lacks.
};

void fillChannel(TNRegionData& image, int index, const RegionRect& rect, Color color)
{
    ChunkedBuffer* pixels = image.getColorBuffer(index);
    if (!pixels || rect.isEmpty())
        return;

    // `rect` counts from the image's own corner and must already be clipped to it. The 64-bit `y`
    // keeps the product with the width from overflowing an int.
    for (std::int64_t y = rect.y0; y < rect.y1; ++y)
        std::fill_n(pixels->element<Color>(y * image.getWidth() + rect.x0), rect.width, color);
}

/// The end of a span from a file, cut at `limit` before it can overflow.
int clippedEnd(int start, int length, int limit)
{
    return static_cast<int>(std::min<std::int64_t>(std::int64_t{start} + length, limit));
}

} // namespace

void TNRegionData::copyRegionFrom(const TNRegionData& source, ChannelPairing pairing)
{
    const BucketCopy copy(*this, source, pairing);
    if (copy.isEmpty())
        return;

    // Comes before the choice of mode, so channels that the source lacks are cleared over the
    // whole overlap, whatever the coverage says.
    copy.clearUnpaired();

    const CoverageSource* coverage = source.coverageSource;
    if (!coverage) {
        copy.copyAll();
        return;
    }

    switch (coverage->getMode()) {
    case CoverageMode::Mask:
        copy.copyCovered(*coverage);
        break;
    case CoverageMode::Merge:
        // Without an alpha channel there is nothing to weigh the pixels by, and the bucket
        // replaces the whole overlap.
        if (const ChunkedBuffer* alpha =
                source.getColorBuffer(source.findChannelByAlias(kAliasAlpha)))
            copy.merge(*alpha);
        else
            copy.copyAll();
        break;
    }
}

void TNRegionData::putRectPixels(int x0, int y0, int x1, int y1, const Color& color1,
                                 const Color& color2, int channel1, int channel2)
{
    // The corners are relative to the image, with (0, 0) as its first pixel wherever `region`
    // lies. Parts outside are cut off.
    const RegionRect rect =
        RegionRect(x0, y0, x1, y1).intersection({0, 0, region.width, region.height});
    fillChannel(*this, channel1, rect, color1);
    fillChannel(*this, channel2, rect, color2);
}

bool TNRegionData::setChannelData(const ChunkedBuffer& source, std::int64_t elementCount,
                                  int channelIndex, int x, int y, int width, int height)
{
    allocateChannel(channelIndex);
    ChunkedBuffer* pixels = getChannelBuffer(channelIndex);
    // Both the stated count and the real size of the source must reach width * height, as the rows
    // below are read on that promise.
    if (!pixels || width <= 0 || height <= 0 ||
        std::min(elementCount, source.size()) < std::int64_t{width} * height)
        return false;

    const RegionRect clipped = region.intersection(
        {x, y, clippedEnd(x, width, region.x1), clippedEnd(y, height, region.y1)});
    if (clipped.isEmpty())
        return false;

    for (int row = clipped.y0; row < clipped.y1; ++row) {
        // Skips the source rows and columns that were clipped away. With x = -2, y = 0, width 4
        // and a region starting at (0, 0), row 1 starts at element 1 * 4 + 2 = 6 and 2 elements
        // are copied.
        const std::int64_t from = (std::int64_t{row} - y) * width + (std::int64_t{clipped.x0} - x);
        pixels->copyElements(region.indexOf(clipped.x0, row), source, from, clipped.width);
    }
    return true;
}

} // namespace TUtils
