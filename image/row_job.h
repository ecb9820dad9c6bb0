// The base of every job that divides a range of rows among the pool's threads.
#pragma once

#include "foundation/threads/thread_manager.h"

#include <atomic>

/// A subclass overrides the share's `run`, and keeps the other one in sight with
/// `using MTCreateCCPreviewBase::run`.
class MTCreateCCPreviewBase : public TUtils::MultiThreaded {
public:
    struct RowRange {
        int first;
        int end; ///< Exclusive.
    };

    /// The job covers rows `top` up to, not including, `bottom`. `callback` may be null.
    MTCreateCCPreviewBase(int left, int top, int right, int bottom,
                          TUtils::ProgressCallback* callback)
        : x0(left), y0(top), x1(right), y1(bottom), progressCallback(callback)
    {}

    int run(std::atomic<int>& stop, std::atomic<int>& shareProgress, int shareIndex,
            int shareCount) override = 0;

    /// Runs `getJobCount()` shares on `threads` and waits for them. Without a pool, or when one
    /// share is enough, it runs on the calling thread. Returns the stop code.
    int run(TUtils::ThreadManager* threads);

    /// The columns that are read, which tell how much work a row is.
    virtual int getFirstSourceColumn() const { return x0; }
    virtual int getLastSourceColumn() const { return x1; }

    /// Equal bands from the top; the last share also takes the remainder.
    RowRange getChunkRange(int shareIndex, int shareCount) const;

    /// As many shares as there are threads, so long as each gets two rows and about 4096 pixels.
    int getJobCount() const;

protected:
    /// Whether the stop code or the progress callback ends the job. Ask before each row.
    bool shouldStop(const std::atomic<int>& stop) const;

    int x0;
    int y0;
    int x1;
    int y1;
    TUtils::ProgressCallback* progressCallback;
};
