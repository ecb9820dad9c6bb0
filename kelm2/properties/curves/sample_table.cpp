/*
 * Lays a curve's samples on an even grid and can mark them all stale without touching them one by
 * one. A change of grid through setStep or reset leaves the table invalid; validate then makes it
 * usable, raising the generation if the entry count still fits and filling the table anew
 * otherwise.
 */
#include "kelm2/properties/curves/sample_table.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TUtils::Bezier {

namespace {

/// `value` to the nearest integer within 0 and `limit`; NaN gives 0.
int roundWithin(float value, int limit)
{
    const float rounded = value + 0.5f;
    if (!(rounded > 0))
        return 0;
    // Compared before the cast, since converting a float beyond the range of int is undefined.
    return rounded < static_cast<float>(limit) ? static_cast<int>(rounded) : limit;
}

} // namespace

void SampleTable::reset(float newStep, float newFrom, float newTo)
{
    valid = false;
    step = newStep;
    inverseStep = 1 / newStep;
    from = newFrom;
    to = newTo;
}

void SampleTable::setStep(float wanted, float newFrom, float newTo, int minIntervals)
{
    const float low = std::min(newFrom, newTo);
    float high = std::max(newFrom, newTo);
    if (isNegligible(high - low))
        high += std::abs(wanted + 1);

    if (!isNegligible(wanted - step) && !isNegligible(wanted)) {
        const float width = high - low;
        // With width 1, a wanted step of 0.001 and at least 20000 intervals, 1000 becomes 20000
        // and the step 0.00005.
        const int intervals = std::max(roundWithin(width / wanted, kMaxIntervals), minIntervals);
        reset(width / static_cast<float>(intervals), low, high);
    } else if (low != from || high != to) {
        reset(step, low, high);
    }
}

void SampleTable::validate()
{
    valid = step > 0 && std::isfinite(step);
    if (!valid)
        return;

    const int count = countForGrid();
    if (count == getCount() && generation < std::numeric_limits<std::int32_t>::max()) {
        ++generation;
        return;
    }

    generation = 0;
    entries.assign(count, Entry{});
}

void SampleTable::invalidateBetween(float low, float high)
{
    if (countForGrid() != getCount()) {
        validate();
        return;
    }

    const int last = nearestIndex(high);
    // One generation back is enough to make an entry stale; its value stays.
    for (int index = nearestIndex(low); index <= last; ++index)
        entries[index].generation = generation - 1;
}

int SampleTable::countForGrid() const
{
    return roundWithin((to - from) / step, kMaxIntervals) + 1;
}

int SampleTable::nearestIndex(float x) const
{
    return roundWithin((x - from) * inverseStep, getCount() - 1);
}

} // namespace TUtils::Bezier
