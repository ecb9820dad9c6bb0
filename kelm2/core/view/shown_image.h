// Scoped access to the image that the render view shows.
#pragma once

#include "kelm2/core/cache/img_cache_entry.h"

namespace kelm {

class RenderImageManager;
class RenderView;

/// Holds the live render under its read lock, or a history or file image by reference. The next
/// image setup waits for it, so keep it briefly and release it before waiting for anything.
class ShownImage {
public:
    /// `slot` 1 to 4 gives that compare slot's image, which is the shown one for an empty slot.
    explicit ShownImage(const RenderView& view, int slot = 0);
    ShownImage(const ShownImage&) = delete;
    ShownImage& operator=(const ShownImage&) = delete;
    ~ShownImage() { release(); }

    /// Null when nothing is shown, while the file is still loading, and after `release`.
    TUtils::TNRegionData* get() const { return image; }
    TUtils::TNRegionData* operator->() const { return image; }
    TUtils::TNRegionData& operator*() const { return *image; }
    explicit operator bool() const { return image != nullptr; }

    bool isRenderImage() const { return lockedManager != nullptr; }

    /// Null for the live render.
    const ImgCacheRef& getCacheEntry() const { return cacheEntry; }

    void release();

private:
    RenderImageManager* lockedManager = nullptr;
    ImgCacheRef cacheEntry;
    TUtils::TNRegionData* image = nullptr;
};

} // namespace kelm
