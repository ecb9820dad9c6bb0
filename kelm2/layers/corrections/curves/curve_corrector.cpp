#include "kelm2/layers/corrections/curves/curve_corrector.h"

#include <algorithm>
#include <cfloat>

namespace kelm {
namespace {

using TUtils::Bezier::BezierFunction;

constexpr double kSamplesPerUnit = 1000;

const BezierFunction* findEditedCurve(const MultiCurveBezier& set, int channel)
{
    return set.isChannelDefault(channel) ? nullptr : set.getCurve(channel);
}

/// Maps every `stride`-th of `count` values.
void mapValues(const BezierFunction* curve, float* values, int count, int stride, bool exactly)
{
    if (curve && exactly) {
        for (int i = 0; i < count; i += stride)
            values[i] = curve->evaluate(values[i]);
    } else if (curve) {
        for (int i = 0; i < count; i += stride)
            values[i] = curve->evaluateSampled(values[i]);
    }
}

} // namespace

SampledCurves::SampledCurves(const MultiCurveBezier& set)
{
    for (int channel = 0; channel < MultiCurveBezier::kChannelCount; ++channel) {
        const BezierFunction* const edited = findEditedCurve(set, channel);
        if (!edited)
            continue;

        const double samples =
            (edited->getRange().max.x - edited->getRange().min.x) * kSamplesPerUnit;
        const double count =
            std::clamp<double>(samples, 1, TUtils::Bezier::SampleTable::kMaxIntervals);
        curves[channel].emplace(*edited).setSampling(static_cast<int>(count), -FLT_MAX, FLT_MAX);
    }
}

bool SampledCurves::matches(const MultiCurveBezier& set) const
{
    for (int channel = 0; channel < MultiCurveBezier::kChannelCount; ++channel) {
        const BezierFunction* const own = get(channel);
        const BezierFunction* const other = findEditedCurve(set, channel);
        const bool same = own && other ? MultiCurveBezier::curvesEqual(own, other) &&
                                             own->getRange() == other->getRange()
                                       : own == other;
        if (!same)
            return false;
    }
    return true;
}

void CurveColorCorrector::apply(TUtils::Color* pixels, const TUtils::Color*, int count, int, int,
                                int mode)
{
    const bool exactly = mode == ColCor::kApplyForOutput || mode == ColCor::kApplyHostDefined;
    float* const values = components(pixels);

    for (int c = 0; c < 3 && count > 0; ++c)
        mapValues(curves->get(MultiCurveBezier::kRed + c), values + c, 3 * count - c, 3, exactly);
    mapValues(curves->get(MultiCurveBezier::kMaster), values, 3 * count, 1, exactly);
}

} // namespace kelm
