// Which image the render view shows: the live render, or a file from the image cache.
#include "kelm2/core/view/render_view.h"

#include "foundation/json/json.h"
#include "imagefiles/loading/image_file_data.h"
#include "kelm2/core/actions/action_properties.h"
#include "kelm2/core/cache/img_cache_manager.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/display/image_cache_update_proc.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/render/render_image_manager.h"
#include "kelm2/core/view/content/view_content.h"
#include "kelm2/core/view/model/window_fit.h"
#include "kelm2/core/view/shown_image.h"
#include "kelm2/layers/layer_manager.h"

#include <algorithm>
#include <utility>

namespace kelm {

// Switches the view between the live render and a file from the image cache. Slot 0 of the content
// holds the file's entry, and the showsOther flag tells which of the two is on screen. A file
// request puts its entry into slot 0 at once and remembers what it replaced; showCachedImage
// changes the picture when the image has arrived, and a failed load falls back. Both ways of
// showing end in showImage, which fits the window, sets the size and refreshes the channels. The
// live layer tree is set aside while a file's own tree is loaded.
void RenderView::setupImage(bool interactive)
{
    pauseUpdates();

    // The render uses the tree on screen, whichever image it came with.
    keepTreeOnScreen();
    // Has to follow keepTreeOnScreen: showLiveImage restores a tree that was set aside, which
    // would replace the one about to be rendered.
    showLiveImage(isRenderRegionEnabled());

    // Also for a render that keeps no image in memory.
    content->setShowsOther(false);
    dropShownEntry();

    interactiveRender = interactive;
    rendering = true;
    notify(&RenderViewObserver::onRenderingChanged, true, interactive);
}

void RenderView::renderFinished()
{
    rendering = false;
    pauseUpdates();
    updateProc->discardRequests();
    resumeUpdates();

    // All slots, since what was discarded may have concerned a compare image.
    updateProc->requestFullUpdate();
    notify(&RenderViewObserver::onRenderingChanged, false, interactiveRender.load());
}

void RenderView::onSetupDone()
{
    if (!content->showsOther())
        showLiveImage(false);
}

bool RenderView::showsRenderImage() const
{
    return !content->showsOther() && members.renderImage.hasImage();
}

ImgCacheRef RenderView::acquireShownCacheImage() const
{
    return content->getEntry(0);
}

void RenderView::showRenderImage(bool render, bool regionCopy)
{
    if (render)
        showLiveImage(regionCopy);
    else
        showCachedImage();
}

void RenderView::showLiveImage(bool regionCopy, bool fitWindow)
{
    if (!members.renderImage.hasImage())
        return;

    content->setShowsOther(false);
    // Holding the entry keeps its pixels alive for the copy below, after the view has let go of
    // it.
    const ImgCacheRef heldEntry = dropShownEntry();
    restoreLiveTree();

    ShownImage live(*this);
    if (!live)
        return;

    const TUtils::TNRegionData* held = heldEntry ? heldEntry->getRegionData() : nullptr;
    if (regionCopy && held && held->getRegion() == live->getRegion())
        live->copyRegionFrom(*held, TUtils::TNRegionData::ChannelPairing::ByNameAndType);

    // A window that changes its size tells the host, which may answer by resizing the image.
    const Size size{live->getWidth(), live->getHeight()};
    live.release();
    showImage(size, fitWindow);
}

void RenderView::showCachedImage(bool fitWindow)
{
    const ImgCacheRef entry = content->getEntry(0);
    ImageFileData* image = entry ? entry->getImage() : nullptr;
    // An entry still on its way has no image, so the present picture stays; onCacheImageLoaded
    // comes back here later.
    if (rendering || !image)
        return;

    // Set before showImage, which asks showsRenderImage how to fit the window.
    content->setShowsOther(true);
    showImage({image->getWidth(), image->getHeight()}, fitWindow);

    if (members.userPreferences.history.autoLoadLayers->getValue())
        loadStoredTree(entry, image->layerTree);
}

void RenderView::loadStoredTree(const ImgCacheRef& entry, PStream& tree)
{
    // The history's copy of a render that the view dropped stands for it, with its tree.
    if (entry->getFileName() == members.renderImage.getHistoryFile()) {
        restoreLiveTree();
        return;
    }

    // A save into the history replaces the stream under this lock.
    const auto guard = members.layerManager.lockTree();
    // The order matters: keepLiveTreeFor records the entry and saves the live tree, so it runs
    // only for a stream with content, and before loading overwrites the tree.
    if (tree.GetSize() <= 0 || !keepLiveTreeFor(entry) || tree.Open())
        return;

    // Best effort: a tree that cannot be read leaves the present one.
    members.layerManager.loadFromStream(tree).ignore();
    tree.Close().ignore();
}

// Tells whether the entry's tree should be loaded; false means it was the last one recorded, and
// loading it again would undo edits. Opening file A from the render writes the live tree to
// liveTree. Opening B after it only records B, because the tree on screen is then A's.
bool RenderView::keepLiveTreeFor(const ImgCacheRef& entry)
{
    {
        const std::scoped_lock guard(storedTreeLock);
        if (storedTreeEntry.lock() == entry)
            return false;

        storedTreeEntry = entry;
        if (liveTree)
            return true;
    }

    // The caller's hold on the tree keeps it as it is meanwhile.
    auto tree = std::make_unique<JsonDocument>();
    members.layerManager.treeToJson(*tree, tree->GetAllocator());

    const std::scoped_lock guard(storedTreeLock);
    liveTree = std::move(tree);
    return true;
}

void RenderView::restoreLiveTree()
{
    std::unique_ptr<JsonDocument> tree;
    {
        const std::scoped_lock guard(storedTreeLock);
        storedTreeEntry.reset();
        // Taken out under the lock and loaded after its release; a second call finds nothing to
        // restore.
        tree = std::move(liveTree);
    }
    if (tree)
        members.layerManager.loadFromSceneSettings(*tree);
}

void RenderView::keepTreeOnScreen()
{
    const std::scoped_lock guard(storedTreeLock);
    storedTreeEntry.reset();
    liveTree.reset();
}

void RenderView::showImage(Size size, bool fitWindow)
{
    // Comes before the size is set, because fitWindowToImage compares the new size with the old
    // one from getImageSize.
    if (fitWindow)
        fitWindowToImage(size, !showsRenderImage());
    if (isComparing())
        layoutCompareSlots();
    else
        setImageSize(size.width, size.height);
    refreshChannels();
}

void RenderView::fitWindowToImage(Size size, bool notRender)
{
    UIPosAndSizes& ui = members.userPreferences.uiPosAndSizes;
    const std::optional<Size> screen = getScreenSize(ui);
    const CoreOptions options = members.actions.getOptions();
    if (!screen || (!notRender && !options.has(CoreOptions::kFitWindowToRender)))
        return;

    const bool mayResize = !notRender || members.userPreferences.history.resizeOnLoad->getValue();
    if (!mayResize)
        windowFitPending = true;
    // Equal sizes need no new fit, unless a file was opened earlier while resizing was off. That
    // window change is still owed, and the next file opened with resizing on makes up for it even
    // at the same size.
    if (size == getImageSize() && !(notRender && mayResize && windowFitPending))
        return;

    // Without leave to resize, the image has to fit the window as it stands, so only the zoom
    // changes.
    const Size limit = mayResize ? *screen : getOuterWindowSize(ui);
    const std::optional<WindowFit> fit = fitWindow(members.userPreferences, size, limit);
    if (!fit) {
        ui.windowWidth->resetToDefault();
        ui.windowHeight->resetToDefault();
        return;
    }

    const PropertyNotifyHold hold(ui);
    // With room for 1900 by 1000 and a DPI multiplier of 1, an image of 4000 by 2000 is halved
    // twice to 1000 by 500, so the reduction is 4 and the zoom 0.25.
    setZoom(1.0 / fit->reduction);

    const bool maximised = ui.windowWidth->getValue() == screen->width;
    if (!mayResize || maximised)
        return;

    ui.windowWidth->setValue(fit->window.width);
    ui.windowHeight->setValue(fit->window.height);
    windowFitPending = false;
    if (notRender || options.has(CoreOptions::kRecentreWindow))
        keepWindowOnScreen(ui, *screen);
}

void RenderView::loadImageFile(const CharString& fileName)
{
    if (rendering)
        return;

    // Read before the observers are told, since the render image may be gone afterwards; comparing
    // before and after shows whether that happened.
    const bool showedRender = showsRenderImage();
    notify(&RenderViewObserver::onLoadImageFile, fileName);
    if (members.renderImage.hasUnsavedRender())
        return;

    const bool droppedRender = showedRender && !members.renderImage.hasImage();
    const ImgCacheRef entry = members.imgCache.requestLoad(fileName);
    if (!isRequested(entry))
        requestedEntries.push_back(entry);

    // A file that has not arrived yet was never shown, so the view would go back past it.
    const ImgCacheRef replaced = content->exchangeEntry(0, entry);
    ImgCacheRef earlierFallback;
    // When A is shown and C is requested while B is still loading, B counts as requested, so A
    // stays the image to return to.
    if (!isRequested(replaced)) {
        const std::scoped_lock guard(fallbackLock);
        earlierFallback = std::exchange(entryBeforeLoad, replaced);
        fileBeforeLoad = droppedRender ? members.renderImage.getHistoryFile() : CharString();
    }
    if (entry->isLoaded())
        onCacheImageLoaded(entry);
}

bool RenderView::isRequested(const ImgCacheRef& entry) const
{
    return entry && std::ranges::find(requestedEntries, entry) != requestedEntries.end();
}

void RenderView::onCacheImageLoaded(const ImgCacheRef& entry)
{
    if (finishRequestedLoad(entry))
        return;

    if (isComparing()) {
        onCompareImageLoaded(entry);
    } else if (entry == content->getEntry(0)) {
        showCachedImage();
        updateProc->requestSlotUpdate(0);
    }
}

// True means that the caller has nothing left to do: the load failed or no longer matters. False
// lets onCacheImageLoaded go on to show the image.
bool RenderView::finishRequestedLoad(const ImgCacheRef& entry)
{
    const auto requested = std::ranges::find(requestedEntries, entry);
    if (requested == requestedEntries.end())
        return false;

    // Erased before the observers run, as a file request from one of them would change the list
    // and make the iterator invalid.
    requestedEntries.erase(requested);
    if (entry->getError())
        notify(&RenderViewObserver::onImageFileNotLoaded, entry->getFileName(), entry->getError(),
               entry->getImage() != nullptr);
    else if (const ImageFileData* image = entry->getImage(); image && !image->warnings.empty())
        notify(&RenderViewObserver::onImageFileLoadedWithWarnings, entry->getFileName(),
               image->warnings);

    // A later load, or a render that began meanwhile, took the view.
    if (entry != content->getEntry(0))
        return true;

    ImgCacheRef previous;
    CharString renderFile;
    {
        const std::scoped_lock guard(fallbackLock);
        previous = std::exchange(entryBeforeLoad, nullptr);
        renderFile = std::exchange(fileBeforeLoad, {});
    }
    if (entry->getImage())
        return false;

    // Showing the earlier image once more would load its layers again over the user's edits.
    if (previous || renderFile.empty()) {
        content->exchangeEntry(0, std::move(previous));
        updateProc->requestFullUpdate();
        return true;
    }

    const ImgCacheRef saved = members.imgCache.requestLoad(renderFile);
    content->exchangeEntry(0, saved);
    if (saved->isLoaded())
        onCacheImageLoaded(saved);
    return true;
}

ImgCacheRef RenderView::dropShownEntry()
{
    // A load that no longer replaces anything has nothing to go back to when it fails.
    ImgCacheRef fallback;
    {
        const std::scoped_lock guard(fallbackLock);
        fallback = std::exchange(entryBeforeLoad, nullptr);
        fileBeforeLoad = {};
    }
    return content->exchangeEntry(0, nullptr);
}

bool RenderView::clearImage()
{
    if (!members.renderImage.hasImage() && !content->getEntry(0))
        return false;
    // Only an answer of 0 stops the clearing; a host that gives no answer counts as consent.
    if (members.sendToHost(HostCommand::ConfirmClear) == 0)
        return false;

    dropShownEntry();
    members.renderImage.eraseImage();
    refreshChannels();
    return true;
}

void RenderView::saveCurrent()
{
    members.sendToHost(HostCommand::SaveImage, static_cast<int>(SaveMode::CurrentChannel));
}

void RenderView::saveSeparate()
{
    members.sendToHost(HostCommand::SaveImage, static_cast<int>(SaveMode::SeparateFiles));
}

void RenderView::saveImageAs(const char* fileName)
{
    // The name travels as an address, so it must stay valid until the host has read it.
    members.sendToHost(HostCommand::SaveImage, static_cast<int>(SaveMode::SingleFile),
                       reinterpret_cast<std::intptr_t>(fileName));
}

bool RenderView::duplicateToHost()
{
    // No answer counts as success.
    return members.sendToHost(HostCommand::DuplicateToHost).value_or(1) != 0;
}

} // namespace kelm
