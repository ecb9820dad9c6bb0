// Remembers a curve's values on an even grid, and which of them are stale.
#pragma once

#include <cstdint>
#include <vector>

namespace TUtils::Bezier {

/// Where the entries of a table lie, as plain numbers that a pixel loop can keep in registers.
struct SampleGrid {
    float from = 0;
    float to = 0;
    float inverseStep = 0;
    int count = 0;

    /// The entry nearest to `x`; -1 beyond the grid, for NaN and for a step that is not positive,
    /// which a file can give a table that it leaves without entries. It has no branch.
    int find(float x) const
    {
        const float position = (x - from) * inverseStep + 0.5f;
        const bool inside =
            (x >= from) & (x <= to) & (position >= 0.0f) & (position < static_cast<float>(count));
        return static_cast<int>(inside ? position : -1.0f);
    }

    /// Where `x` lies among the entries, from 0 at the first to `count` - 1 at the last; -1
    /// beyond the grid, for NaN and for a step that is not positive. It has no branch.
    float placeOf(float x) const
    {
        const float position = (x - from) * inverseStep;
        const bool inside = (x >= from) & (x <= to) & (position >= 0.0f) &
                            (position <= static_cast<float>(count - 1));
        return inside ? position : -1.0f;
    }
};

/// An entry counts only while it carries the table's generation, so that one increment makes all
/// of them stale.
class SampleTable {
public:
    static constexpr int kDefaultMinIntervals = 20000;
    static constexpr int kMaxIntervals = 1000000;

    /// Takes the grid as it is given and leaves the table invalid.
    void reset(float newStep, float newFrom, float newTo);

    /// Takes the range and, when `wanted` is a new step, the nearest step that divides the range
    /// into at least `minIntervals`.
    void setStep(float wanted, float newFrom, float newTo, int minIntervals);

    float getStep() const { return step; }
    int getCount() const { return static_cast<int>(entries.size()); }
    bool isValid() const { return valid; }

    /// Whether the grid reaches `x`; never for NaN.
    bool covers(float x) const { return x >= from && x <= to && step > 0; }

    /// Has no entries while the table is invalid.
    SampleGrid getGrid() const { return {from, to, inverseStep, valid ? getCount() : 0}; }

    /// The entry nearest to `x`, or -1 when the table has none there.
    int indexAt(float x) const { return getGrid().find(x); }

    float positionOf(int index) const { return from + static_cast<float>(index) * step; }

    bool isFresh(int index) const { return entries[index].generation == generation; }
    float valueAt(int index) const { return entries[index].value; }
    void store(int index, float value) { entries[index] = {generation, value}; }

    void invalidate() { valid = false; }

    /// Makes the table usable with every entry stale. Without a positive step it stays invalid.
    void validate();

    /// Makes the entries from the one nearest to `low` to the one nearest to `high` stale.
    void invalidateBetween(float low, float high);

private:
    struct Entry {
        std::int32_t generation = -1;
        float value = 1;
    };

    int countForGrid() const;
    int nearestIndex(float x) const;

    std::vector<Entry> entries;
    bool valid = false;
    std::int32_t generation = 0;
    float step = 1;
    float inverseStep = 1;
    float from = 0;
    float to = 1;
};

/// Whether a length or a difference is too small to divide by.
inline bool isNegligible(float value)
{
    return value > -1e-6f && value < 1e-6f;
}

} // namespace TUtils::Bezier
