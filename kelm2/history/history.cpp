/*
 * Connects the history's items with the preferences, the layers, the loading thread, the render
 * view and the host. A thumbnail request goes to `loadProc`, its result waits there, and
 * `finalizeLoading` puts it into the item under `lock` and then tells the observers. Changes to
 * the folder or the display lead to a rescan, at once or through `rescanPending`. The operations
 * on an item start from a shared reference, which stays valid without the lock even if the item is
 * dropped meanwhile.
 */
#include "kelm2/history/history.h"

#include "foundation/streams/buf_stream.h"
#include "imagefiles/raw/raw_format.h"
#include "imagefiles/raw/single_tags.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/render/render_image_manager.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/history/history_load_proc.h"
#include "kelm2/layers/layer_manager.h"

namespace kelm {

History::History(CoreMembers& members)
    : members(members),
      props(members.userPreferences.history),
      loadProc(std::make_unique<HistoryImgDataLoadThreadProcedure>(
          members.layerManager, [this](const CharString& fileName, const ErrorChain& why) {
              reportUnreadable(fileName, why);
          }))
{
    PropertyObserver::attach(members.userPreferences);
    LayerObserver::attach(members.layerManager);
    loadProc->startThread(members.threadManager);

    props.requestProjectPath();
    scanHistoryFolder();
}

History::~History()
{
    // The destructor repeats an earlier `shutDown`, so its steps have to bear a second call.
    shutDown();
}

void History::shutDown()
{
    // The observers come off first, so that changes to preferences or layers start no rescan while
    // the thread is being stopped.
    PropertyObserver::detach();
    LayerObserver::detach();
    loadProc->stopThread();
}

/// A file is read again at each rescan, and its reason is told once.
void History::reportUnreadable(const CharString& fileName, const ErrorChain& why)
{
    const ErrorChain error = wrapError(why, "kelm::History", -1,
                                       "The history image \"%s\" cannot be read", fileName.ptr());
    {
        const std::scoped_lock guard(lock);
        // The key is the whole error text with the file name in it, so the same file is reported
        // again if it fails for another reason.
        if (!reportedProblems.insert(getErrorChainText(error).toStdString()).second)
            return;
    }
    // Comes after the block that holds `lock`, as the host may call back into the history.
    members.renderImage.tellHost(error);
}

void History::onPropertyChanged(PropertyOwner* owner, Property* property)
{
    if (owner == &props && props.isFolderProperty(property))
        scanHistoryFolder();
}

/// The thumbnails were read through the display correction, and so must be read again.
void History::displayProfileChanged(DisplayProfile profile)
{
    // `exchange` stores the new profile and returns the old one in a single step, so of several
    // calls with the same profile one triggers the rescan.
    if (lastDisplayProfile.exchange(profile) != profile)
        displayTransformChanged();
}

// In compare mode the flag leaves the work to the next `finalizeLoading`, which runs outside the
// layer's call.
void History::displayTransformChanged()
{
    // Ending compare mode can load a layer tree, and so delete the layer that is calling.
    if (getCompareMode() != CompareMode::Off)
        rescanPending = true;
    else
        scanHistoryFolder();
}

void History::queueThumbnailLoad(int id)
{
    const std::scoped_lock guard(lock);
    const auto found = itemsById.find(id);
    // An item with data needs no second read. `queue` runs under `lock`, so it must not call back
    // into a method that takes it.
    if (found != itemsById.end() && !found->second->data)
        loadProc->queue(id, found->second->fileName);
}

void History::finalizeLoading()
{
    // The rescan precedes the collecting because it gives new ids: results for the old ones then
    // have no item to go to.
    if (rescanPending)
        scanHistoryFolder();
    if (!loadProc->hasResults())
        return;

    std::vector<int> updatedIds;
    {
        const std::scoped_lock guard(lock);
        for (auto& [id, data] : loadProc->collect()) {
            if (setItemData(id, std::move(data)))
                updatedIds.push_back(id);
        }
    }
    // Told after the lock is released, since an observer that calls `findItem` or the like would
    // otherwise block on it.
    for (const int id : updatedIds)
        notify(&HistoryObserver::onItemUpdated, id);
}

ErrorChain History::setImageNote(int id, const CharString& note)
{
    const HistoryItemRef item = findItem(id);
    if (!item || !item->data)
        return {};
    // A failed write returns before the item is touched, so item and file keep agreeing.
    if (auto error = replaceImageFileNote(item->fileName, note))
        return wrapError(std::move(error), "kelm::History::setImageNote", -1,
                         "Cannot store the note in \"%s\"", item->fileName.ptr());

    // The cell shows what the file holds.
    HistoryItemData data = *item->data;
    data.note = CharString(cutToNote(note.view()));

    std::unique_lock guard(lock);
    // The item may have been removed while the file was written without the lock; then nobody is
    // told of an update.
    const bool stillListed = setItemData(id, std::move(data));
    guard.unlock();

    if (stillListed)
        notify(&HistoryObserver::onItemUpdated, id);
    return {};
}

void History::loadIntoFrameBuffer(int id)
{
    const HistoryItemRef item = findItem(id);
    if (!item)
        return;

    notify(&HistoryObserver::onItemShown, id);
    members.renderView.loadImageFile(item->fileName);
}

ErrorChain History::loadLayers(int id)
{
    const HistoryItemRef item = findItem(id);
    if (!item || item->fileName.empty())
        return {};

    PBufStream tree;
    // Both early returns come before `loadFromStream`, so a file that cannot be read or opened
    // leaves the present layer tree in place.
    if (auto error = readImageFileColorCorrectionsKELM2(item->fileName, tree))
        return error;
    if (auto error = tree.Open())
        return error;
    return members.layerManager.loadFromStream(tree);
}

bool History::canOpenScene(int id) const
{
    const auto data = findItemData(id);
    return data && !data->scenePath.empty() && !members.renderView.isRendering();
}

void History::openScene(int id)
{
    const auto data = findItemData(id);
    if (!data || !canOpenScene(id) || !members.hostListener)
        return;

    {
        const std::scoped_lock guard(lock);
        // The command carries no path, so the path must be stored before it is sent. The lock is
        // released in between, because `getSceneToOpen` takes it as well.
        sceneToOpen = data->scenePath;
    }
    members.sendToHost(HostCommand::OpenScene);
}

CharString History::getSceneToOpen() const
{
    const std::scoped_lock guard(lock);
    return sceneToOpen;
}

} // namespace kelm
