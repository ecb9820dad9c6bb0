// The render history: earlier renders on disk, and which of them are being compared.
#pragma once

#include "foundation/observed.h"
#include "foundation/vocabulary.h"
#include "kelm2/core/api/geometry.h"
#include "kelm2/history/compare_state.h"
#include "kelm2/history/history_observer.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace kelm {

struct CoreMembers;

/// One image in the history. It never changes once it has been handed out.
struct HistoryItem {
    CharString fileName; ///< The full path.
};

/// May be called from any thread.
class History : public Observed<HistoryObserver> {
public:
    explicit History(CoreMembers& members);

    /// Adds a file as the newest item and returns its id. Observers are not told.
    int addHistoryImg(const CharString& fileName);

    /// Null for an id without an item.
    std::shared_ptr<const HistoryItem> findItem(int id) const;

    /// Hands finished thumbnail reads to their items. The window calls it from its timer.
    void finalizeLoading();

    /// Saves the image that the view shows as a new item.
    ErrorChain saveCurrentToHistory();

    /// Mode and slots as they were at one moment.
    CompareState getCompareState() const;
    CompareMode getCompareMode() const { return getCompareState().mode; }

    /// Leaves the slots as they are.
    void setCompareMode(CompareMode mode);

    /// Puts an item into slot 1 to 4; with `toggle`, an item that is already there leaves it. The
    /// item leaves every other slot, unless `keep` is set. An unknown slot or id changes nothing.
    void setCompareSlot(int slot, int id, bool keep, bool toggle);

    /// The part of `rect` that a slot covers around the split point, with ordered corners; all
    /// zero for a slot that the mode does not show. With compare off, A and B cover everything.
    static Rect getCompareRect(const Rect& rect, int splitX, int splitY, CompareMode mode,
                               int slot);

    /// The same, with the split point as fractions of `rect`.
    static Rect getCompareRectAt(const Rect& rect, float fractionX, float fractionY,
                                 CompareMode mode, int slot);

    /// Whether the host can open the scene of an item.
    bool isOpenSceneEnabled() const { return openSceneEnabled; }
    void setOpenSceneEnabled(bool enabled) { openSceneEnabled = enabled; }

    /// The scene file that the host was last asked to open; null before that.
    CharString getSceneToOpen() const;

    /// Whether the host reported the render as complete, which auto-save may wait for.
    bool isRenderCompleted() const { return renderCompleted; }
    void setRenderCompleted(bool completed) { renderCompleted = completed; }

private:
    CoreMembers& members;

    /// Guards the fields below it that are not atomic. Never held during a hook.
    mutable std::mutex lock;
    int nextId = 0;
    std::map<int, std::shared_ptr<const HistoryItem>> itemsById;
    CompareState compare;
    CharString sceneToOpen;

    std::atomic<bool> openSceneEnabled = false;
    std::atomic<bool> renderCompleted = false;
};

} // namespace kelm
