#include "kelm2/core/display/image_cache_update_proc.h"

#include "kelm2/core/core_members.h"
#include "kelm2/core/display/image_jobs.h"
#include "kelm2/core/display/slot_renderer.h"
#include "kelm2/core/view/content/view_content.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/history/history.h"

#include <algorithm>
#include <set>
#include <utility>

namespace kelm {

namespace {

/// Each hand-over costs the window a whole picture, so buckets gather for this long after one.
constexpr std::chrono::milliseconds kBucketInterval{30};

/// The view with a margin around it, from which a pan is served until the next pass.
Rect getDrawnArea(const ViewState& state)
{
    const int margin = std::min(state.width, state.height) / 10;
    return {-margin, -margin, state.width + margin, state.height + margin};
}

Rect getVisibleRect(const ViewState& state, const NormRect& placement)
{
    return intersect(getDrawnArea(state), state.getCoveredPixels(placement));
}

Point offsetIn(const Rect& outer, const Rect& inner)
{
    return {inner.x0 - outer.x0, inner.y0 - outer.y0};
}

/// Keeps the last of equal rectangles; the host announces each bucket twice.
void removeDuplicates(std::vector<Rect>& rects)
{
    std::set<std::array<int, 4>> seen;
    auto kept = rects.rbegin();
    for (auto rect = rects.rbegin(); rect != rects.rend(); ++rect) {
        if (seen.insert({rect->x0, rect->y0, rect->x1, rect->y1}).second)
            *kept++ = *rect;
    }
    rects.erase(rects.begin(), kept.base());
}

} // namespace

/// What one pass works from; it takes out what it has served.
struct ImageCacheUpdateProc::UpdateRequest : Requests {
    TUtils::RGB24 background{};
    Layout layout;
    ViewState state;
    SlotPlacements placements;
};

ImageCacheUpdateProc::ImageCacheUpdateProc(CoreMembers& members, RenderView& view)
    : members(members), view(view)
{}

ImageCacheUpdateProc::~ImageCacheUpdateProc()
{
    stopThread();
}

template <class Change>
void ImageCacheUpdateProc::submit(bool force, Change change)
{
    {
        // One lock with `takeRequests`, so that no pass is aborted for a request that it serves.
        const std::scoped_lock guard(requestLock);
        change();
        if (force)
            forceAbort();
        else
            setAbort(1);

        if (pending.dirtySlots.any() || pending.splitMoved)
            urgentRequest.notify_one();
    }
    wake();
}

void ImageCacheUpdateProc::requestFullUpdate(bool force)
{
    submit(force, [&] { pending.dirtySlots.set(); });
}

void ImageCacheUpdateProc::requestSlotUpdate(int slot)
{
    submit(false, [&] { pending.dirtySlots.set(slot); });
}

void ImageCacheUpdateProc::addDirtyRect(const Rect& imageRect)
{
    submit(false, [&] { pending.dirtyRects.push_back(sortRect(imageRect)); });
}

void ImageCacheUpdateProc::requestRecompose()
{
    submit(false, [&] { pending.splitMoved = true; });
}

void ImageCacheUpdateProc::discardRequests()
{
    const std::scoped_lock guard(requestLock);
    pending = {};
}

void ImageCacheUpdateProc::setBackgroundColor(TUtils::RGB24 color)
{
    const std::scoped_lock guard(requestLock);
    background = color;
}

bool ImageCacheUpdateProc::runPass()
try {
    UpdateRequest request = takeRequests();
    selectWork(request);
    if (!handOverOwed)
        return false;

    const UpdateBracket bracket(view);
    const Layout& layout = request.layout;
    for (int slot = layout.getFirstSlot(); slot <= layout.getLastSlot() && !isAborted(); ++slot)
        updateSlot(request, slot);

    const bool comparing = layout.mode != CompareMode::Off;
    if (comparing && !isAborted())
        compose(request);

    if (isAborted())
        putBack(request);
    else
        handOver(comparing ? composite : slotImages[0], request);
    noteImageBytes();
    return true;
} catch (...) {
    // The pass's requests are lost and an image may be half built, so the next one starts afresh.
    // It waits for a wake: the cause may last.
    for (DisplayImage& image : slotImages)
        image.clear();

    const std::scoped_lock guard(requestLock);
    pending.dirtySlots.set();
    return false;
}

WorkerBacklog ImageCacheUpdateProc::getBacklog() const
{
    const std::scoped_lock guard(requestLock);
    return {.queued = pending.dirtyRects.size() + pending.dirtySlots.count() + pending.splitMoved,
            .heldBytes = imageBytes};
}

void ImageCacheUpdateProc::noteImageBytes()
{
    std::size_t pixels = composite.image.getCapacity() + scratch.getCapacity();
    for (const DisplayImage& image : slotImages)
        pixels += image.image.getCapacity();
    imageBytes = pixels * sizeof(TUtils::RGB24);
}

void ImageCacheUpdateProc::interruptWaits()
{
    const std::scoped_lock guard(requestLock);
    urgentRequest.notify_one();
}

ImageCacheUpdateProc::UpdateRequest ImageCacheUpdateProc::takeRequests()
{
    UpdateRequest request;
    {
        // A pause or a stop ends the wait too; the pass then gives its requests back.
        std::unique_lock guard(requestLock);
        if (!pending.dirtyRects.empty()) {
            urgentRequest.wait_until(guard, lastHandOver + kBucketInterval, [&] {
                return pending.dirtySlots.any() || pending.splitMoved || isHalted();
            });
        }
        std::swap<Requests>(request, pending);
        request.background = background;
        setAbort(0);
    }

    // Read after the requests, because whoever changes these asks for an update afterwards.
    const ViewContent& content = view.getContent();
    request.state = view.getViewRect();
    request.placements = content.getPlacements();
    request.layout.mode = members.history.getCompareMode();
    for (int slot = 1; slot <= request.layout.getLastSlot(); ++slot)
        request.layout.imageOfSlot[slot] = content.getEntry(slot) ? slot : 0;
    return request;
}

/// Turns the bits of slots into those of their images, and drops what the layout does not show: an
/// image comes back into use only with a new layout, which rebuilds them all.
void ImageCacheUpdateProc::selectWork(UpdateRequest& request)
{
    const Layout& layout = request.layout;
    if (std::exchange(lastLayout, layout) != layout)
        request.dirtySlots.set();

    SlotBits dirtyImages;
    bool showsLiveImage = false;
    for (int slot = layout.getFirstSlot(); slot <= layout.getLastSlot(); ++slot) {
        const int image = layout.imageOfSlot[slot];
        showsLiveImage |= image == 0;
        if (request.dirtySlots[slot] || request.dirtySlots[image])
            dirtyImages.set(image);
    }
    request.dirtySlots = dirtyImages;

    if (!showsLiveImage || dirtyImages[0])
        request.dirtyRects.clear();
    removeDuplicates(request.dirtyRects);

    const bool recompose = request.splitMoved && layout.mode != CompareMode::Off;
    compositeStale |= dirtyImages.any() || recompose;
    handOverOwed |= dirtyImages.any() || recompose || !request.dirtyRects.empty();
}

void ImageCacheUpdateProc::putBack(const UpdateRequest& request)
{
    const std::scoped_lock guard(requestLock);
    pending.dirtySlots |= request.dirtySlots;
    pending.dirtyRects.insert(pending.dirtyRects.end(), request.dirtyRects.begin(),
                              request.dirtyRects.end());
}

void ImageCacheUpdateProc::updateSlot(UpdateRequest& request, int slot)
{
    const int image = request.layout.imageOfSlot[slot];
    if (request.dirtySlots[image])
        rebuildSlot(request, slot);
    else if (image == 0 && !request.dirtyRects.empty())
        patchLiveImage(request, slot);
}

void ImageCacheUpdateProc::rebuildSlot(UpdateRequest& request, int slot)
{
    const int image = request.layout.imageOfSlot[slot];
    const Rect visible = getVisibleRect(request.state, request.placements[slot]);

    DisplayImage& target = slotImages[image];
    target.rect = visible;
    view.renderSlot(target.image, target.rect, visible, &request.state, slot, this);

    const bool finished = !isAborted();
    if (finished)
        request.dirtySlots.reset(image);
    if (!finished || target.image.isEmpty())
        target.clear();
}

void ImageCacheUpdateProc::patchLiveImage(UpdateRequest& request, int slot)
{
    DisplayImage& target = slotImages[0];
    const Rect visible = getVisibleRect(request.state, request.placements[slot]);
    compositeStale |= prepare(target, visible, request.background, false);

    // One renderer, and so one corrector, serves all the rectangles.
    SlotRenderer renderer(view, slot, request.state);
    std::vector<Rect>& rects = request.dirtyRects;
    while (!rects.empty() && !isAborted()) {
        const Rect area = intersect(renderer.imageRectToView(rects.back()), target.rect);
        rects.pop_back();

        renderer.render(scratch, area, nullptr);
        copyImage(scratch, {}, {area.width(), area.height()}, target.image,
                  offsetIn(target.rect, area), &members.threadManager);
    }
}

void ImageCacheUpdateProc::compose(const UpdateRequest& request)
{
    const Layout& layout = request.layout;
    const Point split = view.getSplit(request.state);
    const bool refilled = prepare(composite, getDrawnArea(request.state), request.background,
                                  std::exchange(compositeStale, false));

    for (int slot = 1; slot <= layout.getLastSlot(); ++slot) {
        const int image = layout.imageOfSlot[slot];
        if (!refilled && image != 0)
            continue;

        const DisplayImage& source = slotImages[image];
        const Rect side = History::getCompareRect(source.rect, split.x, split.y, layout.mode, slot);
        const Rect area = intersect(side, source.rect);
        copyImage(source.image, offsetIn(source.rect, area), {area.width(), area.height()},
                  composite.image, offsetIn(composite.rect, area), &members.threadManager);
    }
}

/// Gives `target` the rectangle, filled with `color`. False when it had it already and stays.
bool ImageCacheUpdateProc::prepare(DisplayImage& target, const Rect& rect, TUtils::RGB24 color,
                                   bool force)
{
    if (rect == target.rect && !force)
        return false;

    target.rect = target.image.resize(rect.width(), rect.height()) ? rect : Rect{};
    fillImage(target.image, color, &members.threadManager);
    return true;
}

void ImageCacheUpdateProc::handOver(const DisplayImage& image, const UpdateRequest& request)
{
    handOverOwed = false;
    markPassStart();
    view.notify(&RenderViewObserver::onDisplayImageReady, image, request.state);
    lastHandOver = now();
}

} // namespace kelm
