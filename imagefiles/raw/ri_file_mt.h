// A raw image file that compresses and inflates its channels on several threads.
#pragma once

#include "imagefiles/raw/job_queue.h"
#include "imagefiles/raw/ri_file.h"

#include <atomic>
#include <mutex>
#include <vector>

class RIBlockInflater;

/// Still used by one thread at a time; workers run only inside `ParseFile` and `WTRegionMT`.
class RIFileMT : public RIFile {
public:
    /// Borrows `threadManager`, or makes a pool of its own for null. A `threadCount` of 0 or less
    /// means `TUtils::getNumThreads`.
    explicit RIFileMT(TUtils::ThreadManager* threadManager = nullptr, int threadCount = 0);
    ~RIFileMT() override;

    /// Calls `setImageData` from several threads at once. Every block is delivered before the next
    /// tag of another kind, and after the earlier blocks that cover any of its pixels.
    TUtils::ErrorChain ParseFile(RIFileCallback& callback) override;

    /// `WTRegion` with a channel to a thread. The tags stand in the order in which they finish.
    TUtils::ErrorChain WTRegionMT(const TUtils::TNRegionData* region, int channel, int flags,
                                  int extra, TUtils::ProgressCallback* progress);

private:
    class RIFileJobProc;
    class RegionWriteJob;

    TUtils::ErrorChain parseWithWorkers(RIFileCallback& callback);
    TUtils::ErrorChain walkInParallel();
    TUtils::ErrorChain queueChannelTag(RITagHeader tag);
    void waitForOverlappingJobs(const RITagHeader& tag);
    TUtils::ErrorChain decodeChannelJob(int slot);

    void writeChannelJob(const RIChannelSource& source, int worker);
    TUtils::ErrorChain WTChanMT(int worker, const RIChannelSource& source);
    TUtils::ErrorChain compressTag(const ChannelTag& tag, ZMemStreamImpl& deflater) const;
    TUtils::ErrorChain appendTag(const ChannelTag& tag, ZMemStreamImpl& deflater);

    void recordError(TUtils::ErrorChain error);
    bool hasFailed() const;
    TUtils::ErrorChain takeError();

    const int threadCount;

    JobQueue jobQueue;
    JobQueue::JobGroup jobGroup;
    std::vector<RIBlockInflater> jobSlots;
    std::vector<std::atomic<bool>> slotsInFlight; ///< Set until the slot's block is delivered.
    RIFileCallback* visitor = nullptr;            ///< Of the running `ParseFile`.

    std::vector<ZMemStreamImpl> compressors; ///< One for each writer thread.
    std::mutex fileLock;                     ///< Keeps the tags of the writer threads apart.

    mutable std::mutex errorLock;
    TUtils::ErrorChain firstError; ///< Of a worker; guarded by `errorLock`.
};
