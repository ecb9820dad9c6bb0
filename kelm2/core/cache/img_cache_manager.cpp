/*
 * Loads image files on one background thread and shares each result among those who ask for the
 * same name. `requestLoad` finds or makes an entry, queues a request and wakes the thread, whose
 * passes call `loadNext`. That runs the loader outside `lock` and stores the image and error in
 * the entry; `finalizeLoading` then marks the entry as loaded and tells the observers. The name
 * table and the requests hold weak references, so an entry lives only as long as its users keep
 * it.
 */
#include "kelm2/core/cache/img_cache_manager.h"

#include "imagefiles/loading/image_file_data.h"
#include "kelm2/core/display/update_proc_base.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kelm {

namespace {

/// What a failed load leaves that nobody can show: cleared channels are no picture.
bool holdsNoPixels(const ImageFileData& image)
{
    return !image.pixelsStored || image.getChannelCount() == 0 || image.getRegion().isEmpty();
}

// Counts the capacity of the buffers, which can exceed the pixels in use; a channel without a
// buffer adds nothing.
std::size_t countPixelBytes(const TUtils::TNRegionData& image)
{
    std::size_t bytes = 0;
    for (int channel = 0; channel < image.getChannelCount(); ++channel) {
        if (const TUtils::ChunkedBuffer* buffer = image.getChannelBuffer(channel))
            bytes += static_cast<std::size_t>(buffer->capacity() * buffer->getElementSize());
    }
    return bytes;
}

} // namespace

class ImgCacheManager::LoadThread final : public KELMCImageUpdateProcBase {
public:
    explicit LoadThread(ImgCacheManager& cache) : cache(cache) {}
    // Stops here and not in the base class, because a running pass needs the `runPass` override
    // and `cache`, which are gone once this destructor ends.
    ~LoadThread() override { stopThread(); }

    const char* getName() override { return "KELM Image Loading Thread"; }

private:
    bool runPass() override { return cache.loadNext(); }

    ImgCacheManager& cache;
};

ImgCacheManager::ImgCacheManager(TUtils::ThreadManager& threadManager, ImageLoader loader)
    : threadManager(threadManager),
      loader(std::move(loader)),
      loadThread(std::make_unique<LoadThread>(*this))
{
    // Started in the body, when all the members that `loadNext` uses exist.
    startLoadingThread();
}

ImgCacheManager::~ImgCacheManager()
{
    stopLoadingThread();
}

void ImgCacheManager::setLoader(ImageLoader newLoader)
{
    const std::scoped_lock guard(lock);
    // `loadNext` copies the loader under the same lock, so a load that is under way finishes with
    // the old one.
    loader = std::move(newLoader);
}

void ImgCacheManager::startLoadingThread()
{
    // The wake lets the thread find requests that stayed queued while it was stopped.
    if (loadThread->startThread(threadManager))
        loadThread->wake();
}

void ImgCacheManager::stopLoadingThread()
{
    loadThread->stopThread();
}

ImgCacheRef ImgCacheManager::requestLoad(const CharString& fileName)
{
    std::shared_ptr<ImgCacheEntry> entry;
    {
        // The loads of entries that nobody holds any more would otherwise pile up here while the
        // thread is busy with a long one.
        const std::scoped_lock guard(lock);
        std::erase_if(entries, [](const auto& named) { return named.second.expired(); });
        // Only queued requests may go: `loadNext` still holds an iterator to one that is loading,
        // and `finalizeLoading` removes the loaded ones.
        std::erase_if(requests, [](const LoadRequest& request) {
            return request.state == LoadRequest::State::Queued && request.entry.expired();
        });

        // An unknown name gets an empty weak pointer here, so it takes the same path as a name
        // whose entry has expired since the sweep above.
        std::weak_ptr<ImgCacheEntry>& known = entries[fileName.toStdString()];
        entry = known.lock();
        if (entry)
            return entry;

        entry = std::make_shared<ImgCacheEntry>(fileName);
        requests.push_back({entry});
        known = entry;
    }

    loadThread->wake();
    // Called after the lock is released, since an observer may call back into the cache and the
    // mutex is not recursive.
    notify(&ImgCacheObserver::onLoadQueued, ImgCacheRef(entry));
    return entry;
}

void ImgCacheManager::finalizeLoading()
{
    // Strong references, collected under the lock, keep the entries alive until their observers
    // have been told without it.
    std::vector<ImgCacheRef> finished;
    {
        const std::scoped_lock guard(lock);
        requests.remove_if([&](const LoadRequest& request) {
            if (request.state != LoadRequest::State::Loaded)
                return false;

            if (const auto entry = request.entry.lock()) {
                entry->loaded = true;
                finished.push_back(entry);
            }
            return true;
        });
    }

    for (const ImgCacheRef& entry : finished)
        notify(&ImgCacheObserver::onLoadFinished, entry);
}

bool ImgCacheManager::hasPendingLoads() const
{
    const std::scoped_lock guard(lock);
    return std::ranges::any_of(requests, [](const LoadRequest& request) {
        // A running load counts even when its entry has expired; the others count only while
        // somebody holds theirs.
        return request.state == LoadRequest::State::Loading || !request.entry.expired();
    });
}

void ImgCacheManager::waitUntilIdle() const
{
    loadThread->waitUntilIdle();
}

bool ImgCacheManager::isIdle() const
{
    return loadThread->isIdle();
}

WorkerBacklog ImgCacheManager::getBacklog() const
{
    WorkerBacklog backlog;
    const std::scoped_lock guard(lock);
    for (const LoadRequest& request : requests) {
        if (request.state != LoadRequest::State::Loaded)
            ++backlog.queued;
        else if (!request.entry.expired())
            ++backlog.unclaimed;
    }
    for (const auto& [name, known] : entries) {
        if (const auto entry = known.lock(); entry && entry->image)
            backlog.heldBytes += countPixelBytes(*entry->image);
    }
    return backlog;
}

/// Works the first queued request; false when there is none.
bool ImgCacheManager::loadNext()
{
    std::unique_lock guard(lock);
    // The list keeps this iterator valid while other threads add or remove other requests during
    // the load.
    const auto request =
        std::ranges::find(requests, LoadRequest::State::Queued, &LoadRequest::state);
    if (request == requests.end())
        return false;

    std::shared_ptr<ImgCacheEntry> entry = request->entry.lock();
    if (!entry) {
        requests.erase(request);
        // True although nothing was loaded, because more requests may be queued behind this one.
        return true;
    }

    // The load holds no reference, so the entry still goes with its last user.
    const CharString fileName = std::exchange(entry, nullptr)->getFileName();
    // A copy, so that `setLoader` can replace the member while this load runs unlocked.
    const ImageLoader load = loader;
    request->state = LoadRequest::State::Loading;
    guard.unlock();

    std::unique_ptr<ImageFileData> image;
    ErrorChain error;
    try {
        image = std::make_unique<ImageFileData>();
        error = load(*image, fileName.ptr(), &threadManager);
    } catch (...) {
        error = makeError("kelm::ImgCacheManager", -1, "Cannot load \"%s\"", fileName.ptr());
    }
    // A failed load keeps the pixels that it did get, next to its error.
    if (error && image && holdsNoPixels(*image))
        image.reset();

    // Readers do not look at these two until `finalizeLoading` marks the entry as loaded.
    guard.lock();
    // Set even when the entry has expired, so that `finalizeLoading` clears the request away.
    request->state = LoadRequest::State::Loaded;
    entry = request->entry.lock();
    if (entry) {
        entry->image = std::move(image);
        entry->error = std::move(error);
    }
    // Unlocked by hand, because `entry` is destroyed before `guard`: if its last user has just
    // left, the image is freed here without holding up other threads.
    guard.unlock();
    return true;
}

} // namespace kelm
