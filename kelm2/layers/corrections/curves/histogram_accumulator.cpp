/*
 * Counts samples in buckets of 1/256, in an array for the common range and in a map of buckets for
 * the rest. Threads fill their accumulators separately; mergeInto then adds them up one after
 * another.
 */
#include "kelm2/layers/corrections/curves/histogram_accumulator.h"

#include <algorithm>
#include <cmath>

namespace kelm {
namespace {

constexpr float kBucketsPerUnit = 256;

void addToBucket(CurveHistogram& histogram, std::int32_t bucket, std::int32_t count)
{
    // The peak follows the running total, so merging several threads gives the peak of their sum,
    // not of one thread.
    histogram.peak = std::max(histogram.peak, (*histogram.buckets)[bucket] += count);
}

} // namespace

inline void HistogramAccumulator::Channel::add(float sample)
{
    const float place = sample * kBucketsPerUnit;
    // 0.5 falls into bucket 128. NaN fails both comparisons and then isfinite, so it reaches
    // neither the buckets nor the range.
    if (place >= 0 && place < kDenseBuckets)
        ++dense[static_cast<int>(place)];
    else if (std::isfinite(sample))
        addRare(sample);
    else
        return;

    rest.min = std::min(rest.min, sample);
    rest.max = std::max(rest.max, sample);
}

void HistogramAccumulator::Channel::addRare(float sample)
{
    // floor keeps negative buckets in order: -0.1 gives -25.6 and goes to -26, where a cast would
    // give -25.
    const double bucket = std::floor(static_cast<double>(sample) * kBucketsPerUnit);
    addToBucket(rest, static_cast<std::int32_t>(std::clamp<double>(bucket, INT32_MIN, INT32_MAX)),
                1);
}

void HistogramAccumulator::add(std::span<const TUtils::Color> pixels)
{
    for (const TUtils::Color& pixel : pixels) {
        channels[0].add(pixel.average());
        channels[1].add(pixel.r);
        channels[2].add(pixel.g);
        channels[3].add(pixel.b);
    }
}

void HistogramAccumulator::mergeInto(CurveHistograms& histograms) const
{
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const auto& [dense, rest] = channels[i];
        CurveHistogram& target = histograms[i];

        for (int bucket = 0; bucket < kDenseBuckets; ++bucket) {
            if (dense[bucket] > 0)
                addToBucket(target, bucket, dense[bucket]);
        }
        for (const auto& [bucket, count] : *rest.buckets)
            addToBucket(target, bucket, count);

        target.min = std::min(target.min, rest.min);
        target.max = std::max(target.max, rest.max);
    }
}

} // namespace kelm
