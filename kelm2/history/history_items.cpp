// The history's list of items: scanning the folder, adding, removing and trimming.
#include "kelm2/history/history.h"

#include "foundation/files/file_system.h"
#include "foundation/files/path.h"
#include "imagefiles/raw/ri_file.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/preferences/history_properties.h"
#include "kelm2/core/render/render_image_manager.h"
#include "kelm2/history/history_load_proc.h"
#include "platform/file.h"

#include <algorithm>
#include <limits>

namespace kelm {

namespace {

constexpr std::int64_t kMegabyte = 0x100000;

/// Sorted by bytes, which for the names that a save gives is oldest first.
std::vector<CharString> listImageFiles(const CharString& folder)
{
    TUtils::FileList entries;
    entries.listDirectory(TUtils::joinPath(folder, "*.tnimg"));

    std::vector<CharString> files(entries.begin(), entries.end());
    std::erase_if(files, [](const CharString& path) { return TUtils::isDirectory(path); });
    std::ranges::sort(files, {}, [](const CharString& path) { return path.view(); });
    return files;
}

/// What the limit needs of a file. Asked outside the lock, which is never held while a file is
/// touched.
struct Measure {
    std::int64_t bytes; ///< 0 for a file gone.
    bool isImage;
};

Measure measureFile(const CharString& path)
{
    return {std::max<std::int64_t>(platform::fileSize(path.ptr()), 0), startsAsRawImageFile(path)};
}

} // namespace

void History::scanHistoryFolder()
{
    rescanPending = false;
    notify(&HistoryObserver::onHistoryCleared);
    clearItems();

    if (replaceItemsFromFolder())
        notify(&HistoryObserver::onHistoryListChanged);
}

/// False when the history is off or has no folder.
bool History::replaceItemsFromFolder()
{
    const std::scoped_lock folderGuard(folderLock);
    const CharString folder = props.getHistoryFolder();
    const bool hasFolder = props.historyEnabled->getValue() && !folder.empty();

    // What a save that the process did not live to finish left behind.
    if (hasFolder)
        platform::removeLeftoverReplacements(folder.ptr());

    std::vector<CharString> files = hasFolder ? listImageFiles(folder) : std::vector<CharString>();
    for (const CharString& unfinished : unfinishedFiles)
        std::erase(files, unfinished);

    std::vector<Measure> measures;
    for (const CharString& file : files)
        measures.push_back(measureFile(file));

    // Another scan or a save may have added items since they were cleared.
    const std::scoped_lock guard(lock);
    dropAllItems();
    for (std::size_t index = 0; index < files.size(); ++index)
        loadProc->queue(appendItem(files[index], measures[index].bytes, measures[index].isImage),
                        files[index]);
    return hasFolder;
}

int History::addHistoryImg(const CharString& fileName)
{
    const Measure measure = measureFile(fileName);
    const std::scoped_lock guard(lock);
    return appendItem(fileName, measure.bytes, measure.isImage);
}

Table<HistoryItemRef> History::getItems() const
{
    const std::scoped_lock guard(lock);
    Table<HistoryItemRef> items;
    for (auto id = idsByAge.rbegin(); id != idsByAge.rend(); ++id)
        items.append(itemsById.at(*id));
    return items;
}

HistoryItemRef History::findItem(int id) const
{
    const std::scoped_lock guard(lock);
    const auto found = itemsById.find(id);
    return found == itemsById.end() ? nullptr : found->second;
}

std::shared_ptr<const HistoryItemData> History::findItemData(int id) const
{
    const HistoryItemRef item = findItem(id);
    return item ? item->data : nullptr;
}

ErrorChain History::removeHistoryImg(int id, bool recycle, bool force)
{
    const HistoryItemRef item = findItem(id);
    if (!item)
        return makeError("kelm::History::removeHistoryImg", -1, "History image ID not found");

    // The read is cancelled only afterwards, so that an item that stays still gets its thumbnail.
    ErrorChain error = recycle ? TUtils::recycleFileOS(item->fileName) : ErrorChain();
    if (!error || force) {
        const std::scoped_lock guard(lock);
        dropItem(id);
    }
    if (error)
        return wrapError(std::move(error), "kelm::History::removeHistoryImg", -1,
                         "Cannot move \"%s\" to the trash", item->fileName.ptr());
    return {};
}

ErrorChain History::removeHistoryImgs(const Table<int>& ids, bool recycle, bool force)
{
    if (ids.empty())
        return {};

    ErrorChain error;
    for (const int id : ids) {
        error = removeHistoryImg(id, recycle, force);
        if (error)
            break;
    }
    notify(&HistoryObserver::onHistoryListChanged);
    return error;
}

void History::trimHistory()
{
    constexpr const char* kWhere = "kelm::History::trimHistory";
    CharString moved;
    bool dropped = false;
    for (const HistoryItemRef& item : findItemsOverLimit()) {
        ErrorChain error = TUtils::recycleFileOS(item->fileName);
        if (error && TUtils::fileExists(item->fileName)) {
            // It stays listed, as it stays in the folder, and so do the newer ones: the next
            // save tries again.
            members.renderImage.tellHost(
                wrapError(std::move(error), kWhere, -1,
                          "The history image \"%s\" stays, though the history is over its limit",
                          item->fileName.ptr()));
            break;
        }
        {
            const std::scoped_lock guard(lock);
            dropItem(item->id);
        }
        dropped = true;
        if (!error)
            moved = formatString("%s%s\"%s\"", moved.ptr(), moved.empty() ? "" : ", ",
                                 item->fileName.ptr());
    }
    if (!moved.empty())
        members.renderImage.tellHost(
            makeError(kWhere, 0, "The history is kept under %d MB: moved to the trash %s",
                      std::max(props.maxSize->getValue(), 0), moved.ptr()));
    if (dropped)
        notify(&HistoryObserver::onHistoryListChanged);
}

/// Oldest first. Counts whole megabytes, so a folder less than one over the limit loses nothing.
/// The sizes are those of the listing, so the limit holds whether or not anybody collects the
/// reads. A file that is not known to be an image neither counts nor goes.
Table<HistoryItemRef> History::findItemsOverLimit() const
{
    // A loaded limit may be negative, and would then take even the file that was just saved.
    const int limit = std::max(props.maxSize->getValue(), 0);

    const std::scoped_lock guard(lock);
    Table<HistoryItemRef> over;
    std::int64_t excess = (listedBytes / kMegabyte - limit) * kMegabyte;
    for (std::size_t age = 0; excess > 0 && age < idsByAge.size(); ++age) {
        const HistoryItemRef oldest = itemsById.at(idsByAge[age]);
        if (oldest->isImage) {
            excess -= oldest->fileSize;
            over.append(oldest);
        }
    }
    return over;
}

void History::clearItems()
{
    {
        const std::scoped_lock guard(lock);
        dropAllItems();
    }
    resetCompareState();
}

int History::appendItem(const CharString& fileName, std::int64_t fileSize, bool isImage)
{
    const int id = nextId;
    nextId = (nextId + 1) % std::numeric_limits<int>::max();

    itemsById[id] =
        std::make_shared<const HistoryItem>(HistoryItem{id, fileName, nullptr, fileSize, isImage});
    idsByAge.push_back(id);
    if (isImage)
        listedBytes += fileSize;
    return id;
}

/// False for an id without an item.
bool History::setItemData(int id, HistoryItemData data)
{
    const auto found = itemsById.find(id);
    if (found == itemsById.end())
        return false;

    HistoryItem item = *found->second;
    if (data.fileSize >= 0) {
        if (item.isImage)
            listedBytes += data.fileSize - item.fileSize;
        item.fileSize = data.fileSize;
    }
    item.data = std::make_shared<const HistoryItemData>(std::move(data));
    found->second = std::make_shared<const HistoryItem>(std::move(item));
    return true;
}

void History::dropItem(int id)
{
    loadProc->cancel(id);
    const auto found = itemsById.find(id);
    if (found == itemsById.end())
        return;

    if (found->second->isImage)
        listedBytes -= found->second->fileSize;
    itemsById.erase(found);
    std::erase(idsByAge, id);
}

void History::dropAllItems()
{
    loadProc->cancelAll();
    itemsById.clear();
    idsByAge.clear();
    listedBytes = 0;
}

} // namespace kelm
