/*
 * Loads history thumbnails on a worker thread and holds them for collection. A request waits in
 * `pending`, is marked by `runningId` while its file is read, and ends in `results` until collect
 * takes it. The lock covers these moves but not the read, so callers can queue or cancel
 * meanwhile. Cancelling a running read does not stop it but strips its id.
 */
#include "kelm2/history/history_load_proc.h"

#include "image/region_data.h"
#include "imagefiles/loading/load_thumbnail.h"
#include "kelm2/history/compare_state.h"
#include "kelm2/layers/layer_manager.h"

#include <algorithm>
#include <utility>

namespace kelm {

void HistoryImgDataLoadThreadProcedure::queue(int id, const CharString& fileName)
{
    {
        const std::scoped_lock guard(lock);
        // An empty `runningId` equals no id, and a cancelled read no longer matches its old one,
        // so that id can be queued again at once.
        if (runningId == id || std::ranges::find(results, id, &Result::id) != results.end())
            return;

        std::erase_if(pending, [id](const Request& request) { return request.id == id; });
        // Ids queued as 1, 2, 3 are read as 3, 2, 1.
        pending.push_front({id, fileName});
    }
    wake();
}

void HistoryImgDataLoadThreadProcedure::cancel(int id)
{
    const std::scoped_lock guard(lock);
    std::erase_if(pending, [id](const Request& request) { return request.id == id; });
    std::erase_if(results, [id](const Result& result) { return result.id == id; });
    if (runningId == id)
        runningId = kNoHistoryItem;
}

void HistoryImgDataLoadThreadProcedure::cancelAll()
{
    const std::scoped_lock guard(lock);
    pending.clear();
    results.clear();
    // Tests whether a read is running, not its id, so id 0 counts too. The optional must stay
    // filled, because finishRequest dereferences it.
    if (runningId)
        runningId = kNoHistoryItem;
}

std::vector<HistoryImgDataLoadThreadProcedure::Result> HistoryImgDataLoadThreadProcedure::collect()
{
    const std::scoped_lock guard(lock);
    // Cleared under the same lock that takes the results, so a read finishing later sets it again.
    resultsWaiting = false;
    return std::exchange(results, {});
}

bool HistoryImgDataLoadThreadProcedure::hasOutstandingReads() const
{
    const std::scoped_lock guard(lock);
    return !pending.empty() || runningId || !results.empty();
}

WorkerBacklog HistoryImgDataLoadThreadProcedure::getBacklog() const
{
    const std::scoped_lock guard(lock);
    return {.queued = pending.size(), .unclaimed = results.size()};
}

bool HistoryImgDataLoadThreadProcedure::runPass()
{
    const std::optional<CharString> fileName = takeRequest();
    if (!fileName)
        return false;

    HistoryItemData data;
    ErrorChain failure;
    try {
        // The display correction of an image in that colour space, as the view would make it.
        const auto correction = [&](int colorSpace) -> std::shared_ptr<ColCor> {
            TUtils::TNRegionData preview;
            preview.setSetupValue(colorSpace);
            return layers.createTreeCorrector(preview, CorrectorScope::DisplayOnly);
        };
        loadThumbnail(*fileName, data, correction, &failure);
    } catch (const std::exception& exception) {
        // Turned into an ordinary failure so that finishRequest still runs; otherwise `runningId`
        // would stay set and the read would count as outstanding.
        failure = makeError("kelm::loadThumbnail", -1, "%s", exception.what());
    }
    if (failure) {
        data.problem = getErrorMessages(failure);
        if (report)
            report(*fileName, failure);
    }
    finishRequest(std::move(data));
    return true;
}

std::optional<CharString> HistoryImgDataLoadThreadProcedure::takeRequest()
{
    const std::scoped_lock guard(lock);
    if (pending.empty())
        return std::nullopt;

    // Leaving the queue and becoming the running read happen under one lock, so
    // hasOutstandingReads cannot miss the request in between.
    const Request request = std::move(pending.front());
    pending.pop_front();
    runningId = request.id;
    return request.fileName;
}

void HistoryImgDataLoadThreadProcedure::finishRequest(HistoryItemData data)
{
    const std::scoped_lock guard(lock);
    results.push_back({*std::exchange(runningId, std::nullopt), std::move(data)});
    resultsWaiting = true;
}

} // namespace kelm
