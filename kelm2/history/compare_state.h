// Which history images the view shows side by side, and how.
#pragma once

#include <array>

namespace kelm {

enum class CompareMode {
    Off = 0,
    Horizontal = 1, ///< A left of the split, B right of it.
    Vertical = 2,   ///< A above the split, B below it.
    Quadrants = 3,  ///< A and B above, C and D below.
};

/// The id that stands for no history item. Real ids are never negative.
inline constexpr int kNoHistoryItem = -1;

/// The slots A to D have the numbers 1 to 4.
inline constexpr int kCompareSlotCount = 4;

/// The number of the last slot that `mode` shows.
constexpr int getCompareSlotCount(CompareMode mode)
{
    if (mode == CompareMode::Off)
        return 0;
    return mode == CompareMode::Quadrants ? kCompareSlotCount : 2;
}

constexpr bool splitsLeftFromRight(CompareMode mode)
{
    return mode == CompareMode::Horizontal || mode == CompareMode::Quadrants;
}

constexpr bool splitsTopFromBottom(CompareMode mode)
{
    return mode == CompareMode::Vertical || mode == CompareMode::Quadrants;
}

struct CompareState {
    CompareMode mode = CompareMode::Off;

    /// The ids in the slots, A first. The id of a removed item stays until it is replaced.
    std::array<int, kCompareSlotCount> itemIds{kNoHistoryItem, kNoHistoryItem, kNoHistoryItem,
                                               kNoHistoryItem};

    /// The id in slot 1 to 4.
    int getItemId(int slot) const { return itemIds[slot - 1]; }
};

} // namespace kelm
