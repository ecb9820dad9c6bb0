/*
 * Maps pixels through a component's own curve and then through the master curve, by table or
 * exactly, as the mode asks. SampledCurves copies the edited curves once and folds the two that a
 * component meets into one run of sample pairs. applySampled then works in blocks: findSamples
 * turns values into places in that run, interpolateSamples reads the pairs there, and mapUnsampled
 * evaluates what lies beyond the grid. The places belong to the values as they came in, so these
 * steps must keep their order. For kApplyForOutput and kApplyHostDefined, apply evaluates the
 * curves themselves.
 */
#include "kelm2/layers/corrections/curves/curve_corrector.h"

#include "platform/simd.h"

#include <algorithm>
#include <cfloat>
#include <span>

namespace kelm {
namespace {

using TUtils::Color;
using TUtils::Bezier::BezierFunction;
using TUtils::Bezier::SampleGrid;

constexpr double kSamplesPerUnit = 1000;
// Sizes the stack arrays of applySampled and mapUnsampled, so neither may get a longer block.
constexpr int kBlockPixels = 256;

const BezierFunction* findEditedCurve(const MultiCurveBezier& set, int channel)
{
    return set.isChannelDefault(channel) ? nullptr : set.getCurve(channel);
}

/// Maps every `stride`-th of `count` values.
void mapExactly(const BezierFunction* curve, float* values, int count, int stride)
{
    // A null curve stands for the default one and leaves the values as they are.
    for (int i = 0; curve && i < count; i += stride)
        values[i] = curve->evaluate(values[i]);
}

/// Weighs both ends, since their difference can overflow.
inline float mix(float from, float to, float fraction)
{
    return from * (1.0f - fraction) + to * fraction;
}

/// Between the two nearest samples of the curve's table, and exact beyond it.
float evaluateBetweenSamples(const BezierFunction& curve, float x)
{
    const TUtils::Bezier::SampleTable& table = curve.getSampleTable();
    const float place = table.getGrid().placeOf(x);
    if (place < 0)
        return curve.evaluate(x);

    const auto below = static_cast<int>(place);
    // At the last sample there is no next one to read: with 1001 samples, place 1000 gives 1000
    // for both, and a fraction of 0.
    const int next = std::min(below + 1, table.getCount() - 1);
    return mix(table.valueAt(below), table.valueAt(next), place - static_cast<float>(below));
}

/// The place of each component among the samples of `composed`, or -1 when it lies beyond its
/// grid. Bits 0 to 2 of the answer tell whether any red, green or blue did.
KELM_WIDE_KERNEL int findSamples(const Color* __restrict pixels, float* __restrict places,
                                 int count, const std::array<SampleGrid, 3>& grids,
                                 std::array<int, 3> starts)
{
    // Only a place on the grid is moved to its component's part of `composed`. With a start of
    // 1001, a moved -1 would become 1000 and pass for a sample of the component before.
    const auto from = [](int start, float place) {
        return place < 0.0f ? place : static_cast<float>(start) + place;
    };
    const auto [red, green, blue] = grids;
    for (int i = 0; i < count; ++i) {
        places[3 * i] = from(starts[0], red.placeOf(pixels[i].r));
        places[3 * i + 1] = from(starts[1], green.placeOf(pixels[i].g));
        places[3 * i + 2] = from(starts[2], blue.placeOf(pixels[i].b));
    }

    // If only green lies beyond its grid in some pixel, the answer is 2; if red and blue do, it is
    // 5.
    int unsampled = 0;
    for (int i = 0; i < count; ++i, places += 3)
        unsampled |= (places[0] < 0.0f) | (places[1] < 0.0f) << 1 | (places[2] < 0.0f) << 2;
    return unsampled;
}

/// Leaves the values with a negative place as they are.
KELM_WIDE_KERNEL void interpolateSamples(const SampledCurves::SamplePair* __restrict pairs,
                                         const float* __restrict places, float* __restrict values,
                                         int count)
{
    for (int i = 0; i < count; ++i) {
        const auto truncated = static_cast<int>(places[i]); // -1 stays -1.
        // A negative place reads pair 0 and drops the result below, so the loop needs no branch,
        // but `pairs` must hold at least one entry.
        const int below = truncated < 0 ? 0 : truncated;
        const float fraction = places[i] - static_cast<float>(below);
        const float sample = mix(pairs[below].value, pairs[below].next, fraction);
        values[i] = truncated < 0 ? values[i] : sample;
    }
}

} // namespace

SampledCurves::SampledCurves(const MultiCurveBezier& set)
{
    for (int channel = 0; channel < MultiCurveBezier::kChannelCount; ++channel) {
        const BezierFunction* const edited = findEditedCurve(set, channel);
        if (!edited)
            continue;

        // A range from 0 to 1 asks for 1000 intervals. The clamp comes before the cast to int, so
        // a very wide range stays representable and an empty one still gets one interval.
        const double samples =
            (edited->getRange().max.x - edited->getRange().min.x) * kSamplesPerUnit;
        const double count =
            std::clamp<double>(samples, 1, TUtils::Bezier::SampleTable::kMaxIntervals);
        // The sampling is set on the copy that emplace makes, not on the curve of the set.
        curves[channel].emplace(*edited).setSampling(static_cast<int>(count), -FLT_MAX, FLT_MAX);
    }

    // Runs after all channels are copied, since each component also needs the master curve.
    for (int component = 0; component < 3; ++component)
        composeSamples(component);
}

// Appends one component's samples to `composed`. They lie on the grid of its own curve, or of the
// master curve if it has no other; with both, the master curve is evaluated exactly at each sample
// of the first.
void SampledCurves::composeSamples(int component)
{
    const BezierFunction* const own = get(MultiCurveBezier::kRed + component);
    const BezierFunction* const master = get(MultiCurveBezier::kMaster);
    if (!own && !master)
        return;

    const TUtils::Bezier::SampleTable& first = (own ? own : master)->getSampleTable();
    grids[component] = first.getGrid();
    starts[component] = static_cast<int>(composed.size());
    const int count = grids[component].count;
    const auto valueAt = [&](int index) {
        const float sample = first.valueAt(index);
        return own && master ? master->evaluate(sample) : sample;
    };
    for (int index = 0; index < count; ++index) {
        // Each sample is worked out once and then taken over from the pair before. Samples a, b, c
        // become (a, b), (b, c), (c, c), so the last pair interpolates to its own value.
        const float value = index == 0 ? valueAt(0) : composed.back().next;
        composed.push_back({value, index + 1 < count ? valueAt(index + 1) : value});
    }
}

void SampledCurves::applySampled(Color* pixels, int count) const
{
    // A run of 600 pixels is done as blocks of 256, 256 and 88.
    for (int done = 0; done < count; done += kBlockPixels) {
        Color* const block = pixels + done;
        const int length = std::min(count - done, kBlockPixels);

        float places[3 * kBlockPixels];
        const int unsampled = findSamples(block, places, length, grids, starts);
        // Without any edited curve there is no pair 0 for the kernel to read.
        if (!composed.empty())
            interpolateSamples(composed.data(), places, components(block), 3 * length);

        for (int component = 0; component < 3; ++component) {
            if (unsampled & (1 << component))
                mapUnsampled(component, block, places, length);
        }
    }
}

// Handles one component of the values that interpolateSamples left alone, so they still hold their
// input here. `count` is in pixels and may not exceed kBlockPixels.
void SampledCurves::mapUnsampled(int component, Color* pixels, const float* places, int count) const
{
    const BezierFunction* const own = get(MultiCurveBezier::kRed + component);
    const BezierFunction* const master = get(MultiCurveBezier::kMaster);
    if (!own && !master)
        return;

    // Listed without a branch, which noise around the end of the range would make unpredictable.
    int listed[kBlockPixels];
    int listedCount = 0;
    for (int i = component; i < 3 * count; i += 3) {
        // Each index is written, but the count moves on only for a negative place, so the next
        // index overwrites an unwanted one. One component has one value to a pixel, hence
        // kBlockPixels entries are enough.
        listed[listedCount] = i;
        listedCount += places[i] < 0.0f;
    }

    float* const values = components(pixels);
    const std::span unsampled(listed, listedCount);
    for (const int i : unsampled)
        values[i] = (own ? own : master)->evaluate(values[i]);
    // With both curves, the first result may lie within the master curve's samples again, so the
    // table serves there and exact evaluation only beyond it.
    if (own && master) {
        for (const int i : unsampled)
            values[i] = evaluateBetweenSamples(*master, values[i]);
    }
}

bool SampledCurves::matches(const MultiCurveBezier& set) const
{
    for (int channel = 0; channel < MultiCurveBezier::kChannelCount; ++channel) {
        const BezierFunction* const own = get(channel);
        const BezierFunction* const other = findEditedCurve(set, channel);
        // Two default channels match as equal null pointers, and a default one differs from an
        // edited one. The range counts too, because the number of samples is derived from it.
        const bool same = own && other ? MultiCurveBezier::curvesEqual(own, other) &&
                                             own->getRange() == other->getRange()
                                       : own == other;
        if (!same)
            return false;
    }
    return true;
}

void CurveColorCorrector::apply(Color* pixels, const Color*, int count, int, int, int mode)
{
    if (mode != ColCor::kApplyForOutput && mode != ColCor::kApplyHostDefined) {
        curves->applySampled(pixels, count);
        return;
    }

    float* const values = components(pixels);
    // Starting at component c, a stride of 3 stays on it: for two pixels and c = 2, the length is
    // 4 and the values 2 and 5 are mapped.
    for (int c = 0; c < 3 && count > 0; ++c)
        mapExactly(curves->get(MultiCurveBezier::kRed + c), values + c, 3 * count - c, 3);
    // The master curve must come last, as it takes the results of the other three.
    mapExactly(curves->get(MultiCurveBezier::kMaster), values, 3 * count, 1);
}

} // namespace kelm
