// A raw image file that compresses and inflates its channels on several threads.
#pragma once

#include "imagefiles/raw/job_queue.h"
#include "imagefiles/raw/ri_file.h"

#include <memory>
#include <mutex>
#include <vector>

/// Still used by one thread at a time; workers run only inside `ParseFile` and `WTRegionMT`.
class RIFileMT : public RIFile {
public:
    /// Borrows `threadManager`, or makes a pool of its own for null. A `threadCount` of 0 or less
    /// means `TUtils::getNumThreads`.
    explicit RIFileMT(TUtils::ThreadManager* threadManager = nullptr, int threadCount = 0);
    ~RIFileMT() override;

    /// Calls `setImageData` from several threads at once. Every block is delivered before the next
    /// tag of another kind.
    TUtils::ErrorChain ParseFile(RIFileCallback& callback) override;

    /// `WTRegion` with a channel to a thread. The tags stand in the order in which they finish.
    TUtils::ErrorChain WTRegionMT(const TUtils::TNRegionData* region, int channel, int flags,
                                  int extra, TUtils::ProgressCallback* progress);

private:
    class RIFileJobProc;
    class RegionWriteJob;
    struct JobSlot;

    TUtils::ErrorChain walkInParallel(RIFileCallback& callback);
    TUtils::ErrorChain queueChannelTag(RITagHeader tag, RIFileCallback& callback);
    int decodeChannelJob(int slot);

    void writeChannelJob(const RIChannelSource& source, int worker);
    TUtils::ErrorChain WTChanMT(int worker, const RIChannelSource& source);
    TUtils::ErrorChain compressTag(const ChannelTag& tag, ZMemStreamImpl& compressor) const;
    TUtils::ErrorChain appendTag(const ChannelTag& tag, ZMemStreamImpl& compressor);

    void recordError(TUtils::ErrorChain error);
    bool hasFailed() const;
    TUtils::ErrorChain takeError();

    const int threadCount;

    JobQueue jobQueue;
    std::unique_ptr<JobQueue::JobGroup> jobGroup;
    std::vector<std::unique_ptr<JobSlot>> jobSlots;
    RIFileCallback* visitor = nullptr; ///< Of the running `ParseFile`.

    std::vector<std::unique_ptr<ZMemStreamImpl>> compressors; ///< One for each writer thread.
    std::mutex fileLock; ///< Keeps the tags of the writer threads apart.

    mutable std::mutex errorLock;
    TUtils::ErrorChain firstError; ///< Of a worker; guarded by `errorLock`.
};
