// Loads image files in the background, once each, and shares them among their users.
#pragma once

#include "foundation/observed.h"
#include "foundation/vocabulary.h"
#include "kelm2/core/cache/img_cache_entry.h"
#include "kelm2/core/display/update_proc_base.h"

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace TUtils {
class ThreadManager;
}

namespace kelm {

/// No lock of the cache is held during a hook.
class ImgCacheObserver : public BaseObserver<ImgCacheObserver> {
public:
    /// On the requesting thread. Somebody must call `finalizeLoading` until no load is pending.
    virtual void onLoadQueued(const ImgCacheRef& /*entry*/) {}

    /// From `finalizeLoading`: the entry has its image, or its error.
    virtual void onLoadFinished(const ImgCacheRef& /*entry*/) {}
};

/// Fills `image` from the file. Runs on the cache's thread.
using ImageLoader = std::function<ErrorChain(ImageFileData& image, const char* fileName,
                                             TUtils::ThreadManager* threadManager)>;

/// Every operation may be called from any thread.
class ImgCacheManager final : public Observed<ImgCacheObserver> {
public:
    /// Starts the loading thread on `threadManager`, which is borrowed.
    ImgCacheManager(TUtils::ThreadManager& threadManager, ImageLoader loader);
    ~ImgCacheManager() override;

    /// For the loads that begin from now on.
    void setLoader(ImageLoader newLoader);

    /// Stopping waits for the file that is being loaded; the others stay queued.
    void startLoadingThread();
    void stopLoadingThread();

    /// The entry of that name, compared byte for byte. A new one is queued for loading; one that
    /// exists is returned as it is, even when its load failed or the file has changed.
    [[nodiscard]] ImgCacheRef requestLoad(const CharString& fileName);

    /// GUI thread: hands the finished loads to their entries and tells the observers.
    void finalizeLoading();

    /// Whether a load is queued, running, or waiting for `finalizeLoading`.
    bool hasPendingLoads() const;

    /// Returns once the loading thread has worked off every request, or is stopped.
    void waitUntilIdle() const;
    bool isIdle() const;

    /// The loads that wait or run, those that wait for `finalizeLoading`, and the pixels of the
    /// entries that somebody holds.
    WorkerBacklog getBacklog() const;

private:
    class LoadThread;

    struct LoadRequest {
        enum class State { Queued, Loading, Loaded };

        std::weak_ptr<ImgCacheEntry> entry;
        State state = State::Queued;
    };

    bool loadNext();

    TUtils::ThreadManager& threadManager;

    mutable std::mutex lock; ///< A leaf.
    ImageLoader loader;
    std::unordered_map<std::string, std::weak_ptr<ImgCacheEntry>> entries;
    std::list<LoadRequest> requests; ///< In the order of asking.

    const std::unique_ptr<LoadThread> loadThread;
};

} // namespace kelm
