/*
 * Guards the held images, their placements and the choice between held image and live render with
 * one lock, taken for a single access at a time. Two calls in a row may therefore see different
 * states.
 */
#include "kelm2/core/view/content/view_content.h"

#include <utility>

namespace kelm {

ViewContent::Source ViewContent::getSource(int slot) const
{
    const std::scoped_lock guard(lock);
    // An empty compare slot falls through to the source of slot 0.
    if (slot != 0 && entries[slot])
        return {false, entries[slot]};
    return {!otherShown, entries[0]};
}

ImgCacheRef ViewContent::getEntry(int slot) const
{
    const std::scoped_lock guard(lock);
    return entries[slot];
}

ImgCacheRef ViewContent::exchangeEntry(int slot, ImgCacheRef entry)
{
    const std::scoped_lock guard(lock);
    // Handing out the old entry keeps it from being destroyed under the lock.
    return std::exchange(entries[slot], std::move(entry));
}

bool ViewContent::showsOther() const
{
    const std::scoped_lock guard(lock);
    return otherShown;
}

void ViewContent::setShowsOther(bool other)
{
    const std::scoped_lock guard(lock);
    otherShown = other;
}

SlotPlacements ViewContent::getPlacements() const
{
    const std::scoped_lock guard(lock);
    return placements;
}

bool ViewContent::setPlacements(const SlotPlacements& newPlacements)
{
    const std::scoped_lock guard(lock);
    return std::exchange(placements, newPlacements) != newPlacements;
}

} // namespace kelm
