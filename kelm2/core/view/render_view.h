// The model of what the window shows: which image, which channel of it, and which part.
#pragma once

#include "foundation/json/json_fwd.h"
#include "foundation/observed.h"
#include "foundation/rgb24.h"
#include "foundation/vocabulary.h"
#include "image/pixel_buffer_interface.h"
#include "kelm2/core/cache/img_cache_entry.h"
#include "kelm2/core/view/render_view_observer.h"
#include "kelm2/core/view/render_view_settings.h"
#include "kelm2/core/view/view_transform.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class PStream;

namespace kelm {

struct CoreMembers;
class ImageCacheUpdateProc;
class PixelProbe;
class RGB24Image;
class ViewContent;

/// One choice of the window's channel combo.
struct ChannelListItem {
    CharString text;
    int value = 0; ///< For `RenderView::setShownChannel`.
};

/// A picture with one 32-bit word to a pixel, row after row.
struct PackedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

/// The view never draws: each change becomes a request to the display update thread, which hands
/// finished images to the observers. Every operation may be called from any thread, and no lock of
/// the view is held while an observer or the host is told.
///
/// The view numbers channels as the shown image does; in compare mode, by their place in the
/// merged channel list.
class RenderView final : public Observed<RenderViewObserver>,
                         public RenderViewSettings,
                         public ViewTransform {
public:
    static constexpr auto kNoChannelType = static_cast<TUtils::DataType>(7);

    /// Starts the display update thread.
    explicit RenderView(CoreMembers& members);
    ~RenderView() override;

    /// Listens to the other managers; they must all exist.
    void connectObservers();
    void disconnectObservers();

    // Background work.

    /// Starts or stops the display, post-effects and analysis threads. Stopping waits for them.
    void enableUpdateThreads(bool on);

    /// Returns when none of the three threads is at work. The display goes on once the output
    /// file is opened, a rectangle is updated or the render ends.
    void pauseUpdates();

    /// An update thread brackets its work with these; brackets nest across threads.
    void beginUpdate();
    void endUpdate();

    /// Has the whole view drawn again.
    void redraw();

    /// What shows where no image does.
    void setBackgroundColor(TUtils::RGB24 color);

    /// The host has run its post effects.
    void afterPostEffects(bool channelsChanged, bool resultsChanged);
    void resetPostEffectUpdate();

    /// Set by the post-effects thread during its own run. `afterPostEffects` then sends neither
    /// `onPostEffectsApplied` nor `onShownImageChanged`, either of which would request another.
    std::atomic<bool> postEffectsGuard = false;

    ImageCacheUpdateProc& getUpdateProc() { return *updateProc; }

    // Zoom and pan.

    /// The window reports the size of its image area. Zoom and centre stay.
    void setViewSize(int width, int height);

    /// Zoom and centre stay.
    void setImageSize(int width, int height);

    /// Multiplies the zoom, and keeps `pivot` or else the compare split in place. Ignores a factor
    /// that is below 0.001 or not finite.
    void zoomAt(Point pivot, double factor);
    void zoomInAt(Point pivot);
    void zoomOutAt(Point pivot);

    /// About the centre of the view.
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();

    /// Moves the shown area by `delta`, and so the picture the other way.
    void panByViewPixels(Point delta);
    void panByImagePixels(Point delta);

    /// Frames the render region and the whole image in turn; nothing without an enabled region.
    void fitToView();

    // Render region and compare split.

    /// Snaps `region` to the image's pixels. A drag passes `noHost` until its end.
    void setRenderRegion(const NormRect& region, bool noHost);
    Rect renderRegionToView() const { return normRectToView(getRenderRegion()); }
    Rect renderRegionToImage() const { return normRectToImage(getRenderRegion()); }

    /// In view pixels; the split stays 10 pixels inside the view.
    void setSplitX(int x);
    void setSplitY(int y);

    /// The part of the view that compare slot 1 to 4 covers.
    Rect getCompareSlotRect(int slot) const;

    // The shown image; `ShownImage` gives access to its pixels.

    /// A render begins; the render image is set up already.
    void setupImage(bool interactive);
    void renderFinished();
    bool isRendering() const { return rendering; }

    /// Whether the live render is shown, and exists.
    bool showsRenderImage() const;

    /// The history or file image that the view holds; null without one.
    ImgCacheRef acquireShownCacheImage() const;

    /// Shows the live render, or else the held image. With `regionCopy` the render starts as a copy
    /// of a held image of its size.
    void showRenderImage(bool render, bool regionCopy = false);

    /// Shows the file once the image cache has it. Refused during a render, and while a render is
    /// shown that the history could not store. A file that gives no image is announced, and the
    /// view goes back to what it showed, or to the history's copy of a render that it dropped.
    void loadImageFile(const CharString& fileName);

    /// False when there is nothing to clear or the host objects.
    bool clearImage();

    /// Asks the host.
    void saveCurrent();
    void saveSeparate();
    void saveImageAs(const char* fileName);
    bool duplicateToHost();

    // Channels.

    /// Rebuilds the channel list, keeps the shown channel by name, and announces a changed image.
    void refreshChannels();

    /// Replaces `items` and returns the place of the shown one. A channel that the display cannot
    /// show says so.
    int getChannelList(Table<ChannelListItem>& items) const;

    int getShownChannel() const;
    void setShownChannel(int channel);

    /// -1 when the list has none.
    int getRGBChannel() const;
    int getAlphaChannel() const;

    /// `kNoChannelType` for a channel that is not in the list.
    TUtils::DataType getChannelType(int channel) const;

    /// The index in `image`, which is the shown one, of the shown channel; -1 when it has none.
    int findShownChannel(const TUtils::TNRegionData& image) const;

    /// The shown channel with its corrections, at 8 bits with alpha; empty when none is shown.
    PackedImage copyShownChannel(TUtils::ComponentOrder order, TUtils::MappingMode mode);

    /// Draws `area` of the view as `slot` shows it: 0 is the shown image, 1 to 4 are the compare
    /// images. An empty `area` becomes what the slot covers of `clip`. `output` is left empty when
    /// there is nothing to show. A null `state` is the present one; `progress` may abort.
    void renderSlot(RGB24Image& output, Rect& area, const Rect& clip, const ViewState* state,
                    int slot, TUtils::ProgressCallback* progress);

    // Pixel information.

    void setPixelInfoPosition(NormPoint cursor);
    void setLockedPosition(NormPoint point);

    /// Sends `onPixelPicked` and `onPixelInfo`.
    void refreshPixelInfo();

    CoreMembers& getMembers() const { return members; }

    /// What the view's helpers read of the shown image, the compare slots and the channel list.
    const ViewContent& getContent() const { return *content; }

private:
    class Links;

    void onPropertyChanged(Property* property) override;
    void onOtherPropertyChanged(PropertyOwner* owner, Property* property);
    void onAlphaSwitched();
    void onRenderRegionSwitched();
    void onRectUpdated(const RegionRecord& record);
    void resumeUpdates();

    double getOutsideMargin() const;
    Point getViewCentre() const;
    void announceViewChange(bool dropRunningPass);
    void applyZoom(Point pivot, double factor);
    void pan(NormPoint delta);
    void onSplitMoved(const Rect& area);

    void onSetupDone();
    void onCacheImageLoaded(const ImgCacheRef& entry);

    /// Takes a file that `loadImageFile` asked for: reports its failure and, when it is the last
    /// one asked for and kept no pixel, leaves the view as it was. False when `entry` was not asked
    /// for, or is to be shown.
    bool finishRequestedLoad(const ImgCacheRef& entry);
    bool isRequested(const ImgCacheRef& entry) const;

    /// Stops showing a file, and with it any load that was to replace it. Answers the entry.
    ImgCacheRef dropShownEntry();

    /// Without `fitWindow` the window keeps its size.
    void showLiveImage(bool regionCopy, bool fitWindow = true);
    void showCachedImage(bool fitWindow = true);
    void showImage(Size size, bool fitWindow);
    void fitWindowToImage(Size size, bool notRender);

    /// Loads the tree stored with `entry` unless it is on screen already, keeping the tree of the
    /// live render aside the first time. The history's copy of the live render brings that tree
    /// back instead.
    void loadStoredTree(const ImgCacheRef& entry, PStream& tree);

    /// Answers whether the tree of `entry` is to be loaded, and keeps the live render's aside.
    /// The caller holds the tree lock.
    bool keepLiveTreeFor(const ImgCacheRef& entry);
    void restoreLiveTree();
    void keepTreeOnScreen();

    void rebuildChannelList();

    int getShownSlotCount() const;
    bool isComparing() const { return getShownSlotCount() > 0; }
    void onCompareModeChanged();
    void onCompareSlotChanged(int slot, int itemId);
    void onCompareImageLoaded(const ImgCacheRef& entry);
    void loadCompareSlot(int slot, int itemId);
    void layoutCompareSlots();

    CoreMembers& members;
    std::atomic<bool> rendering = false;
    std::atomic<bool> interactiveRender = false;
    std::atomic<bool> windowFitPending = false;
    std::atomic<int> updateNesting = 0;

    // GUI thread: the files that `loadImageFile` asked for, held until they arrive so that each
    // failure is reported even after a later load or a render took the view.
    std::vector<ImgCacheRef> requestedEntries;

    // The image last shown, which the view goes back to when the last file asked for gives no
    // image; the history file stands for a render that a load dropped. A render start on the
    // host's thread lets go of them.
    std::mutex fallbackLock;
    ImgCacheRef entryBeforeLoad;
    CharString fileBeforeLoad;

    // The tree that the live render used before a stored tree was loaded over it, and the image
    // whose stored tree is on screen. A leaf lock.
    std::mutex storedTreeLock;
    std::unique_ptr<JsonDocument> liveTree;
    std::weak_ptr<const ImgCacheEntry> storedTreeEntry;

    const std::unique_ptr<ViewContent> content;
    const std::unique_ptr<PixelProbe> pixelProbe;
    const std::unique_ptr<ImageCacheUpdateProc> updateProc;
    std::unique_ptr<Links> links; ///< Null while disconnected.
};

/// `beginUpdate` and `endUpdate` around a scope.
class UpdateBracket {
public:
    explicit UpdateBracket(RenderView& view) : view(view) { view.beginUpdate(); }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;
    ~UpdateBracket() { view.endUpdate(); }

private:
    RenderView& view;
};

} // namespace kelm
