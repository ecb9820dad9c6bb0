#include "kelm2/core/view/regions_gen_manager.h"

#include "foundation/threads/thread_manager.h"

#include <algorithm>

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

RegionMarker* RegionsGenManager::findMarker(const Rect& rect)
{
    RegionMarker* found = std::ranges::find(
        markers, rect, [](const RegionMarker& marker) { return marker.region.rect; });
    return found == markers.end() ? nullptr : found;
}

void RegionsGenManager::addActiveRegion(const RegionRecord& region, const char* name)
{
    RegionMarker marker{region, threadManager.getCurrentThreadIndex(), name};
    {
        const std::scoped_lock guard(markerLock);
        if (!findMarker(region.rect))
            markers.append(std::move(marker));
    }
    notify(&RegionsGenManagerObserver::onRegionStarted, region, name);
}

void RegionsGenManager::removeActiveRegion(const RegionRecord& region)
{
    {
        const std::scoped_lock guard(markerLock);
        if (RegionMarker* marker = findMarker(region.rect)) {
            std::swap(*marker, markers.back());
            markers.resize(markers.count() - 1);
        }
    }
    notify(&RegionsGenManagerObserver::onRegionFinished, region);
}

void RegionsGenManager::clearMarkers()
{
    const std::scoped_lock guard(markerLock);
    markers = {};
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

void RegionsGenManager::onPropertyChanged(Property* property)
{
    if (property == followEnabled)
        notify(&RegionsGenManagerObserver::onFollowMouseChanged, isFollowMouseEnabled());
    else if (property == followLocked)
        notify(&RegionsGenManagerObserver::onFollowPointLockChanged, isFollowPointLocked());
}

} // namespace kelm
