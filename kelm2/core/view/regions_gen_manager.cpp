/*
 * Tracks the rectangles being rendered and holds the settings of the point that follows the mouse.
 * The markers sit in a table, and a hash index gives the place of each rectangle in it; both
 * change together under one lock, or a later removal would take out the wrong marker. Observers
 * are told after the lock is released. The follow settings live in properties, and a change to the
 * enabled or locked switch reaches the observers through the property hook.
 */
#include "kelm2/core/view/regions_gen_manager.h"

#include "foundation/threads/thread_manager.h"

#include <cstdint>
#include <utility>

namespace kelm {

namespace {

constexpr const char* kFollowDescription = "跟随鼠标\n"
                                           "渲染块的起点将跟随鼠标指针。\n"
                                           "右键单击图像并选择“锁定渲染块起点”将其锁定.";

constexpr const char* kLockedDescription = "渲染块的起始点已锁定。\n"
                                           "右键单击图像并取消选中“锁定渲染块起始点”以跟随鼠标.";

PropertyDesc untranslated(const char* name, const char* label, const char* description)
{
    return {name, verbatim(label), verbatim(description)};
}

} // namespace

RegionsGenManager::RegionsGenManager(TUtils::ThreadManager& threadManager,
                                     PropertyOwnerManager& sceneProperties)
    : PropertyOwner(sceneProperties),
      followEnabled(
          addBool(untranslated("mouse_follow_enabled", "跟随鼠标", kFollowDescription), false)),
      followLocked(addBool(
          untranslated("mouse_follow_point_locked", "跟随鼠标(锁定)", kLockedDescription), false)),
      followX(addInt(
          untranslated("mouse_follow_point_x", "Follow point X", "Follow point X coordinate"), 0)),
      followY(addInt(
          untranslated("mouse_follow_point_y", "Follow point Y", "Follow point Y coordinate"), 0)),
      threadManager(threadManager)
{}

const char* RegionsGenManager::getTypeName() const
{
    return "Region Generator Manager";
}

CharString RegionsGenManager::getDisplayName() const
{
    return getTypeName();
}

std::size_t RegionsGenManager::RectHash::operator()(const Rect& rect) const noexcept
{
    // Goes through 32 unsigned bits first: a low half of -1 would otherwise widen to 64 set bits
    // and wipe out the high half.
    const auto pack = [](std::int32_t high, std::int32_t low) {
        return std::uint64_t{static_cast<std::uint32_t>(high)} << 32 |
               static_cast<std::uint32_t>(low);
    };
    constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15u;
    // Only one corner is multiplied before the XOR, so a rectangle whose two corners are equal
    // does not cancel to zero.
    const std::uint64_t mixed = (pack(rect.x0, rect.y0) * kMix) ^ pack(rect.x1, rect.y1);
    return static_cast<std::size_t>((mixed ^ (mixed >> 29)) * kMix);
}

void RegionsGenManager::addActiveRegion(const RegionRecord& region, const char* name)
{
    // Built before the lock is taken, which keeps the thread lookup and the copying of the name
    // out of the locked section.
    RegionMarker marker{region, threadManager.getCurrentThreadIndex(), name};
    {
        const std::scoped_lock guard(markerLock);
        // The size before the append is the index that the new marker gets. For a rectangle
        // already present nothing is inserted, and the first marker keeps its thread and name.
        if (positions.try_emplace(region.rect, markers.size()).second)
            markers.append(std::move(marker));
    }
    notify(&RegionsGenManagerObserver::onRegionStarted, region, name);
}

void RegionsGenManager::removeActiveRegion(const RegionRecord& region)
{
    {
        const std::scoped_lock guard(markerLock);
        if (const auto found = positions.find(region.rect); found != positions.end()) {
            const std::size_t position = found->second;
            positions.erase(found);
            // Fills the gap with the last marker, so nothing else shifts. With A, B, C, removing A
            // moves C to place 0, sets its index entry to 0 and leaves C, B. The last marker needs
            // no swap.
            if (position + 1 != markers.size()) {
                std::swap(markers[position], markers.back());
                positions[markers[position].region.rect] = position;
            }
            markers.resize(markers.count() - 1);
        }
    }
    // The mutex is not recursive, so a listener that calls copyMarkers from here would deadlock if
    // the guard were still held.
    notify(&RegionsGenManagerObserver::onRegionFinished, region);
}

void RegionsGenManager::clearMarkers()
{
    const std::scoped_lock guard(markerLock);
    markers = {};
    positions.clear();
}

void RegionsGenManager::renderFinished()
{
    clearMarkers();
    notify(&RegionsGenManagerObserver::onRegionsCleared);
}

void RegionsGenManager::copyMarkers(Table<RegionMarker>& out) const
{
    const std::scoped_lock guard(markerLock);
    for (const RegionMarker& marker : markers)
        out.append(marker);
}

bool RegionsGenManager::isFollowMouseEnabled() const
{
    return followEnabled->getValue();
}

void RegionsGenManager::getFollowPoint(int& x, int& y) const
{
    x = followX->getValue();
    y = followY->getValue();
}

void RegionsGenManager::setFollowPoint(int x, int y)
{
    if (isFollowPointLocked())
        return;

    followX->setValue(x);
    followY->setValue(y);
}

bool RegionsGenManager::isFollowPointLocked() const
{
    return followLocked->getValue();
}

void RegionsGenManager::setFollowPointLocked(bool locked)
{
    followLocked->setValue(locked);
}

// Changes of the two coordinates pass through without a hook.
void RegionsGenManager::onPropertyChanged(Property* property)
{
    if (property == followEnabled)
        notify(&RegionsGenManagerObserver::onFollowMouseChanged, isFollowMouseEnabled());
    else if (property == followLocked)
        notify(&RegionsGenManagerObserver::onFollowPointLockChanged, isFollowPointLocked());
}

} // namespace kelm
