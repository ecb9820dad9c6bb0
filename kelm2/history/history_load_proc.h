// The thread that reads the thumbnails and texts of history files.
#pragma once

#include "foundation/vocabulary.h"
#include "imagefiles/loading/history_item_data.h"
#include "kelm2/core/display/update_proc_base.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace kelm {

class LayerManager;

/// Reads one file at a time, the newest request first, and keeps each result until it is collected.
/// Any thread.
class HistoryImgDataLoadThreadProcedure final : public KELMCImageUpdateProcBase {
public:
    struct Result {
        int id;               ///< `kNoHistoryItem` for a read that was cancelled while it ran.
        HistoryItemData data; ///< Partly empty when the file is damaged.
    };

    /// Told on the loading thread of each file that cannot be read whole, with the reason.
    using ProblemReport = std::function<void(const CharString& fileName, const ErrorChain& why)>;

    /// Borrows `layers`, whose display correction the thumbnails pass through.
    explicit HistoryImgDataLoadThreadProcedure(LayerManager& layers, ProblemReport report = {})
        : layers(layers), report(std::move(report))
    {}
    ~HistoryImgDataLoadThreadProcedure() override { stopThread(); }

    const char* getName() override { return "KELM History Data Loading Thread"; }

    /// A request that still waits moves to the front; one that the thread has taken stays as it is.
    void queue(int id, const CharString& fileName);

    /// Neither waits for the running read.
    void cancel(int id);
    void cancelAll();

    /// Takes no lock.
    bool hasResults() const { return resultsWaiting; }

    std::vector<Result> collect();

    /// Whether any read is waiting, running or not yet collected.
    bool hasOutstandingReads() const;

    /// The reads that wait, and the results that nobody has collected.
    WorkerBacklog getBacklog() const override;

private:
    struct Request {
        int id;
        CharString fileName;
    };

    bool runPass() override;
    std::optional<CharString> takeRequest();
    void finishRequest(HistoryItemData data);

    LayerManager& layers;
    const ProblemReport report;

    mutable std::mutex lock;     ///< Guards all below, and is not held while a file is read.
    std::deque<Request> pending; ///< The front is served first.
    std::optional<int> runningId;
    std::vector<Result> results;
    std::atomic<bool> resultsWaiting = false;
};

} // namespace kelm
