// The markers of the buckets that are being rendered, and the point where the next ones start.
#pragma once

#include "foundation/observed.h"
#include "foundation/vocabulary.h"
#include "kelm2/core/api/geometry.h"
#include "kelm2/core/api/regs_gen_callback.h"
#include "kelm2/properties/property_owner.h"

#include <cstddef>
#include <mutex>
#include <unordered_map>

namespace TUtils {
class ThreadManager;
}

namespace kelm {

struct RegionMarker {
    RegionRecord region;
    int threadIndex = -1; ///< Of the pool thread that works the bucket; -1 for any other thread.
    CharString name;
};

/// The first two hooks come on the host's render threads.
class RegionsGenManagerObserver : public BaseObserver<RegionsGenManagerObserver> {
public:
    /// Also when the rectangle was marked already.
    virtual void onRegionStarted(const RegionRecord& /*region*/, const char* /*name*/) {}

    /// Also when the rectangle was not marked.
    virtual void onRegionFinished(const RegionRecord& /*region*/) {}

    virtual void onRegionsCleared() {}
    virtual void onFollowMouseChanged(bool /*enabled*/) {}
    virtual void onFollowPointLockChanged(bool /*locked*/) {}
};

/// Any thread. Hooks run outside the lock, so a listener may call back.
class RegionsGenManager final : public Observed<RegionsGenManagerObserver>,
                                public RegsGenCallback,
                                public PropertyOwner {
public:
    /// Borrows both.
    RegionsGenManager(TUtils::ThreadManager& threadManager, PropertyOwnerManager& sceneProperties);

    const char* getTypeName() const override;
    CharString getDisplayName() const override;

    /// Marks the bucket as worked by the calling thread; `name` may be null.
    void addActiveRegion(const RegionRecord& region, const char* name);
    void removeActiveRegion(const RegionRecord& region);

    /// Tells nobody.
    void clearMarkers();

    /// Clears the markers and says so.
    void renderFinished();

    /// Appends a copy of every marker to `out`.
    void copyMarkers(Table<RegionMarker>& out) const;

    bool isFollowMouseEnabled() const override;
    void getFollowPoint(int& x, int& y) const override;

    /// In image pixels. Ignored while the point is locked.
    void setFollowPoint(int x, int y);

    bool isFollowPointLocked() const;
    void setFollowPointLocked(bool locked);

    PropertyBool* const followEnabled;
    PropertyBool* const followLocked;
    PropertyInt* const followX;
    PropertyInt* const followY;

private:
    struct RectHash {
        std::size_t operator()(const Rect& rect) const noexcept;
    };

    void onPropertyChanged(Property* property) override;

    TUtils::ThreadManager& threadManager;
    mutable std::mutex markerLock; ///< A leaf.

    // Guarded by `markerLock`. A host may start many buckets without ever finishing them.
    Table<RegionMarker> markers;
    std::unordered_map<Rect, std::size_t, RectHash> positions; ///< In `markers`, by rectangle.
};

} // namespace kelm
