/*
 * Takes hold of a slot's image in the constructor and lets go of it in `release`. A source that
 * prefers the render is tried under the manager's read lock first; without a render, the cache
 * entry takes its place.
 */
#include "kelm2/core/view/shown_image.h"

#include "kelm2/core/core_members.h"
#include "kelm2/core/render/render_image_manager.h"
#include "kelm2/core/view/content/view_content.h"
#include "kelm2/core/view/render_view.h"

#include <utility>

namespace kelm {

ShownImage::ShownImage(const RenderView& view, int slot)
{
    ViewContent::Source source = view.getContent().getSource(slot);
    if (source.prefersRender) {
        RenderImageManager& manager = view.getMembers().renderImage;
        image = manager.lockForReading();
        if (image) {
            lockedManager = &manager;
            return;
        }
        // `release` would not give this lock back, as `lockedManager` is still null.
        manager.unlockForReading();
    }

    cacheEntry = std::move(source.entry);
    if (cacheEntry)
        image = cacheEntry->getRegionData();
}

void ShownImage::release()
{
    // Clearing the pointer keeps the destructor from unlocking a second time after an explicit
    // `release`.
    if (lockedManager)
        std::exchange(lockedManager, nullptr)->unlockForReading();
    cacheEntry.reset();
    image = nullptr;
}

} // namespace kelm
