// The render history: earlier renders on disk, and which of them are being compared.
#pragma once

#include "foundation/observed.h"
#include "foundation/vocabulary.h"
#include "imagefiles/loading/history_item_data.h"
#include "kelm2/core/api/geometry.h"
#include "kelm2/history/compare_state.h"
#include "kelm2/history/history_observer.h"
#include "kelm2/layers/layer_observer.h"
#include "kelm2/properties/property_observer.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelm {

struct CoreMembers;
class HistoryImgDataLoadThreadProcedure;
class HistoryProperties;
class ImageFileData;
class ShownImage;

/// One image in the history. It never changes once it has been handed out.
struct HistoryItem {
    int id = kNoHistoryItem;
    CharString fileName;                         ///< The full path.
    std::shared_ptr<const HistoryItemData> data; ///< Null until the file has been read.

    /// In bytes, as the folder gave it when the item was listed, and then as the read found it.
    std::int64_t fileSize = 0;

    /// Whether the file began as an image of the history's own when it was listed. Only such files
    /// count against the size limit, and only they are trimmed.
    bool isImage = false;
};

using HistoryItemRef = std::shared_ptr<const HistoryItem>;

/// May be called from any thread. No lock of the history is held while an observer or the host is
/// told. An operation on an id without an item does nothing, unless it says otherwise.
class History : public Observed<HistoryObserver>, private PropertyObserver, private LayerObserver {
public:
    /// Starts the loading thread.
    explicit History(CoreMembers& members);
    ~History() override;

    /// Stops following the preferences and the layers, and waits for the loading thread to leave.
    void shutDown();

    // The list

    /// Lists the history folder anew. That gives new ids, empties the slots and ends compare mode.
    void scanHistoryFolder();

    /// Adds a file as the newest item and returns its id. Observers are not told.
    int addHistoryImg(const CharString& fileName);

    /// Newest first.
    Table<HistoryItemRef> getItems() const;

    /// Null for an id without an item.
    HistoryItemRef findItem(int id) const;

    /// Null as well while the item's file has not been read.
    std::shared_ptr<const HistoryItemData> findItemData(int id) const;

    /// With `recycle` the file goes to the trash; if that fails the item stays, unless `force` is
    /// set, and the error is returned either way. An unknown id is an error. Observers are not
    /// told.
    ErrorChain removeHistoryImg(int id, bool recycle, bool force);

    /// Stops at the first error, and tells the observers once.
    ErrorChain removeHistoryImgs(const Table<int>& ids, bool recycle, bool force);

    /// Moves the oldest images to the trash until the images fit "max_size", and tells the host
    /// which went and which could not.
    void trimHistory();

    /// Drops all items, empties the slots and ends compare mode. The files stay.
    void clearItems();

    // Thumbnails

    /// Has the item's file read before those that were asked for earlier, unless it has been read.
    void queueThumbnailLoad(int id);

    /// Hands finished reads to their items. The window calls it from its timer; it takes no lock
    /// when there is nothing to do.
    void finalizeLoading();

    HistoryImgDataLoadThreadProcedure& getLoadProc() { return *loadProc; }

    // Using an item

    /// Stores the note in the item's file, and only then in the item, which must have been read.
    ErrorChain setImageNote(int id, const CharString& note);

    /// Asks the render view to show the item.
    void loadIntoFrameBuffer(int id);

    /// Replaces the layer tree by the one in the item's file.
    ErrorChain loadLayers(int id);

    /// Whether the item names its scene and no render is in progress.
    bool canOpenScene(int id) const;

    /// Asks the host to open the item's scene.
    void openScene(int id);

    // Saving

    /// Saves the image that the view shows as a new item. A failed write leaves no file, and is
    /// reported to the host as well.
    ErrorChain saveCurrentToHistory();

    /// Writes `image`, or for null the record's own, with the record's metadata and a preview made
    /// through the present layer tree.
    ErrorChain saveHistoryImage(const CharString& fileName, const ImageFileData& record,
                                const TUtils::TNRegionData* image = nullptr) const;

    /// Writes every item's file anew and rescans. A file for which that fails stays as it was.
    void resaveHistory();

    // Comparing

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

    // The host's settings

    /// Whether the host can open the scene of an item.
    bool isOpenSceneEnabled() const { return openSceneEnabled; }
    void setOpenSceneEnabled(bool enabled) { openSceneEnabled = enabled; }

    /// The scene file that the host was last asked to open; null before that.
    CharString getSceneToOpen() const;

    /// Whether the host reported the render as complete, which auto-save may wait for.
    bool isRenderCompleted() const { return renderCompleted; }
    void setRenderCompleted(bool completed) { renderCompleted = completed; }

private:
    void onPropertyChanged(PropertyOwner* owner, Property* property) override;
    void displayProfileChanged(DisplayProfile profile) override;
    void displayTransformChanged() override;

    bool replaceItemsFromFolder();
    void reportUnreadable(const CharString& fileName, const ErrorChain& why);
    Table<HistoryItemRef> findItemsOverLimit() const;
    void resetCompareState();

    // Under `lock`.
    int appendItem(const CharString& fileName, std::int64_t fileSize, bool isImage);
    bool setItemData(int id, HistoryItemData data);
    void dropItem(int id);
    void dropAllItems();

    ErrorChain reserveFile(const CharString& folder, CharString& fileName);
    ErrorChain writeShownImage(const ShownImage& shown, const CharString& fileName) const;
    int adoptFile(const CharString& fileName);
    void abandonFile(const CharString& fileName);
    void resaveFile(const CharString& fileName) const;

    CoreMembers& members;
    HistoryProperties& props;
    const std::unique_ptr<HistoryImgDataLoadThreadProcedure> loadProc;

    /// Held while the folder is listed, and while a save makes or hands over its file, so that a
    /// scan neither reads an unfinished file nor lists one twice. It comes before `lock`.
    std::mutex folderLock;
    std::vector<CharString> unfinishedFiles; ///< Guarded by `folderLock`.

    /// Guards the fields below it that are not atomic. Never held while a file is touched.
    mutable std::mutex lock;
    int nextId = 0;
    std::unordered_map<int, HistoryItemRef> itemsById;
    std::deque<int> idsByAge;     ///< Oldest first.
    std::int64_t listedBytes = 0; ///< The sum of the images' `fileSize`, which the limit holds.
    std::set<std::string> reportedProblems; ///< Each file with its reason, told once.
    CompareState compare;
    CharString sceneToOpen;

    std::atomic<bool> openSceneEnabled = false;
    std::atomic<bool> renderCompleted = false;
    std::atomic<DisplayProfile> lastDisplayProfile = DisplayProfile::None;
    std::atomic<bool> rescanPending = false;
};

} // namespace kelm
