// The display update thread: keeps 8-bit images of the view up to date and hands them over.
#pragma once

#include "kelm2/core/display/display_image.h"
#include "kelm2/core/display/update_proc_base.h"
#include "kelm2/history/compare_state.h"

#include <array>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace kelm {

struct CoreMembers;
class RenderView;

/// Requests may come from any thread and never wait for a pass. Those that arrive during one are
/// worked together by the next; a young pass is given up for them, and an old one is shown first.
///
/// Slot 0 is the shown image and 1 to 4 are the compare slots. Each has an image of its own, except
/// that empty compare slots share that of slot 0.
class ImageCacheUpdateProc final : public KELMCImageUpdateProcBase {
public:
    ImageCacheUpdateProc(CoreMembers& members, RenderView& view);
    ~ImageCacheUpdateProc() override;

    const char* getName() override { return "KELMC_ImageUpdate_Thread"; }

    /// With `force` the running pass is given up whatever its age.
    void requestFullUpdate(bool force = false);
    void requestSlotUpdate(int slot);

    /// Pixels of the shown image have changed; the corners may come in any order.
    void addDirtyRect(const Rect& imageRect);

    /// The compare split has moved: the images are put together again, but not rebuilt.
    void requestRecompose();

    void discardRequests();

    void setBackgroundColor(TUtils::RGB24 color);

    /// Rectangles and slots that wait, and the images that the thread keeps.
    WorkerBacklog getBacklog() const override;

private:
    static constexpr int kSlotCount = kCompareSlotCount + 1;
    using SlotBits = std::bitset<kSlotCount>;

    struct Requests {
        SlotBits dirtySlots;
        std::vector<Rect> dirtyRects; ///< Worked from the back.
        bool splitMoved = false;
    };

    /// Which slots are shown, and from which image.
    struct Layout {
        int getFirstSlot() const { return mode == CompareMode::Off ? 0 : 1; }
        int getLastSlot() const { return getCompareSlotCount(mode); }

        bool operator==(const Layout&) const = default;

        CompareMode mode = CompareMode::Off;
        std::array<int, kSlotCount> imageOfSlot{};
    };

    struct UpdateRequest;

    template <class Change>
    void submit(bool force, Change change);

    bool runPass() override;
    void interruptWaits() override;
    UpdateRequest takeRequests();
    void selectWork(UpdateRequest& request);
    void putBack(const UpdateRequest& request);

    void updateSlot(UpdateRequest& request, int slot);
    void rebuildSlot(UpdateRequest& request, int slot);
    void patchLiveImage(UpdateRequest& request, int slot);
    void compose(const UpdateRequest& request);
    bool prepare(DisplayImage& target, const Rect& rect, TUtils::RGB24 color, bool force);
    void handOver(const DisplayImage& image, const UpdateRequest& request);
    void noteImageBytes();

    CoreMembers& members;
    RenderView& view;

    mutable std::mutex requestLock;
    std::condition_variable urgentRequest;
    Requests pending;           ///< Guarded by `requestLock`.
    TUtils::RGB24 background{}; ///< Guarded by `requestLock`.

    // The thread's own.
    std::array<DisplayImage, kSlotCount> slotImages;
    DisplayImage composite;
    RGB24Image scratch;
    Layout lastLayout;
    bool compositeStale = false;
    bool handOverOwed = false; ///< An aborted pass changed an image that nobody has seen yet.
    std::chrono::steady_clock::time_point lastHandOver;
    std::atomic<std::size_t> imageBytes = 0; ///< Those of the images above, after each pass.
};

} // namespace kelm
