/*
 * Plays the part of the window's timers for a core's history: workers load thumbnails and images,
 * and this thread has to collect them before they show. The constructor, the saves and the renders
 * all end in `finishLoading`, so a test sees a settled history after each of them.
 */
#include "tests/support/core/history_folder.h"

#include "kelm2/core/cache/img_cache_manager.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/history/history_load_proc.h"
#include "tests/support/error_assertions.h"

#include <thread>

namespace kelm::test {

HistoryDriver::HistoryDriver(TestCore& host, const std::string& path)
    : history(host.members.history), props(host.members.userPreferences.history), driven(host)
{
    // The path comes first, so that the history is switched on with the right folder already set.
    props.path->setValue(path.c_str());
    props.historyEnabled->setValue(true);
    finishLoading();
}

void HistoryDriver::finishLoading()
{
    // Collecting may come too early, so it repeats until neither the cache nor the history is owed
    // anything. The yield lets the workers run meanwhile. The loop has no time limit.
    ImgCacheManager& cache = driven.members.imgCache;
    do {
        cache.finalizeLoading();
        history.finalizeLoading();
        std::this_thread::yield();
    } while (cache.hasPendingLoads() || history.getLoadProc().hasOutstandingReads());
}

HistoryItemRef HistoryDriver::save()
{
    // A failed save is reported but does not stop here, so the item returned may then be an older
    // one, or null.
    EXPECT_OK(history.saveCurrentToHistory());
    finishLoading();
    return getNewest();
}

HistoryItemRef HistoryDriver::saveRender(const TUtils::Color& color, int width, int height)
{
    driven.render(width, height, color);
    return save();
}

HistoryItemRef HistoryDriver::getNewest() const
{
    // The list runs from newest to oldest.
    const Table<HistoryItemRef> items = history.getItems();
    return items.empty() ? nullptr : items[0];
}

HistoryDriver::Bytes HistoryDriver::getThumbnailColor() const
{
    // Needs a history that is not empty and a thumbnail that has arrived, as after `save`.
    const TUtils::RGB24 pixel = *getNewest()->data->thumbnail->getPixels();
    return {pixel.r, pixel.g, pixel.b};
}

} // namespace kelm::test
