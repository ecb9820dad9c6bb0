// The history's compare mode, its slots, and the rectangles that they cover.
#include "kelm2/history/history.h"

#include <utility>

namespace kelm {

namespace {

constexpr int kSlotA = 1;
constexpr int kSlotB = 2;
constexpr int kSlotC = 3;

// The blend is cut toward zero, not rounded: from 0 to 5 at 0.5 gives 2.5 and so 2, while from -5
// to 0 gives -2.
int interpolate(int from, int to, float fraction)
{
    return static_cast<int>((1.0f - fraction) * static_cast<float>(from) +
                            fraction * static_cast<float>(to));
}

} // namespace

CompareState History::getCompareState() const
{
    const std::scoped_lock guard(lock);
    return compare;
}

void History::setCompareMode(CompareMode mode)
{
    std::unique_lock guard(lock);
    const CompareMode oldMode = std::exchange(compare.mode, mode);
    // Released before the observers run, since one that calls getCompareState takes the same lock.
    guard.unlock();

    if (oldMode != mode)
        notify(&HistoryObserver::onCompareModeChanged, oldMode, mode);
}

void History::setCompareSlot(int slot, int id, bool keep, bool toggle)
{
    std::unique_lock guard(lock);
    if (slot < 1 || slot > kCompareSlotCount || !itemsById.contains(id))
        return;

    const CompareState before = compare;
    const int oldId = before.getItemId(slot);
    const int newId = toggle && oldId == id ? kNoHistoryItem : id;
    if (newId == oldId)
        return;

    // Without `keep` the id moves, so its old slots are emptied first; done after the assignment,
    // this would wipe the new slot too. With 7 in slot 1 and 9 in slot 2, putting 7 into slot 2
    // reports 7 to none for slot 1, then 9 to 7 for slot 2.
    if (!keep)
        std::ranges::replace(compare.itemIds, id, kNoHistoryItem);
    compare.itemIds[slot - 1] = newId;
    guard.unlock();

    for (int other = 1; other <= kCompareSlotCount; ++other) {
        if (!keep && other != slot && before.getItemId(other) == id)
            notify(&HistoryObserver::onCompareSlotChanged, other, id, kNoHistoryItem);
    }
    notify(&HistoryObserver::onCompareSlotChanged, slot, oldId, newId);
}

void History::resetCompareState()
{
    for (int slot = 1; slot <= kCompareSlotCount; ++slot) {
        std::unique_lock guard(lock);
        const int oldId = std::exchange(compare.itemIds[slot - 1], kNoHistoryItem);
        guard.unlock();

        if (oldId != kNoHistoryItem)
            notify(&HistoryObserver::onCompareSlotChanged, slot, oldId, kNoHistoryItem);
    }
    setCompareMode(CompareMode::Off);
}

// Quadrants puts A upper left, B upper right, C lower left and any other slot lower right. For x 0
// to 100 and y 0 to 80, split at 40 and 30, C gets x 0 to 40 and y 30 to 80. In other modes only A
// and B have a rectangle.
Rect History::getCompareRect(const Rect& rect, int splitX, int splitY, CompareMode mode, int slot)
{
    const bool quadrants = mode == CompareMode::Quadrants;
    if (slot != kSlotA && slot != kSlotB && !quadrants)
        return {};

    Rect part = rect;
    if (quadrants || mode == CompareMode::Horizontal) {
        const bool left = slot == kSlotA || slot == kSlotC;
        (left ? part.x1 : part.x0) = splitX;
    }
    if (quadrants || mode == CompareMode::Vertical) {
        const bool above = slot == kSlotA || (slot == kSlotB && quadrants);
        (above ? part.y1 : part.y0) = splitY;
    }
    // The split is not clamped, so one left of `rect` leaves x1 below x0 here.
    return sortRect(part);
}

Rect History::getCompareRectAt(const Rect& rect, float fractionX, float fractionY, CompareMode mode,
                               int slot)
{
    return getCompareRect(rect, interpolate(rect.x0, rect.x1, fractionX),
                          interpolate(rect.y0, rect.y1, fractionY), mode, slot);
}

} // namespace kelm
