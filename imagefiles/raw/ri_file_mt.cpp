/*
 * Reads and writes compressed raw image files with several threads, while access to the stream
 * itself stays serial. When reading, the calling thread walks the tags and loads each wanted
 * channel payload into a job slot; workers inflate the slots and hand the pixels to the visitor.
 * When writing, each worker compresses its channel in memory and takes `fileLock` just to append
 * the finished tag. Workers report failures through `firstError`, which the calling thread
 * collects once they are done. Where threads cannot help, the work goes to the single-threaded
 * base class.
 */
#include "imagefiles/raw/ri_file_mt.h"

#include "foundation/progress_callback.h"
#include "foundation/streams/zmem_stream.h"
#include "imagefiles/raw/block_inflater.h"
#include "imagefiles/raw/tag_cursor.h"
#include "imagefiles/ri_file_callback.h"
#include "imagefiles/stream_io.h"

#include <limits>

using TUtils::ErrorChain;
using TUtils::makeError;
using TUtils::wrapError;

namespace {

constexpr char kParseFile[] = "RIFileMT::ParseFile";
constexpr char kWTRegionMT[] = "RIFileMT::WTRegionMT";
constexpr char kWTChanMT[] = "RIFileMT::WTChanMT";

/// Keeps a queue running for a scope, and lets its jobs finish on every way out.
class RunningQueue {
public:
    RunningQueue(JobQueue& queue, JobQueue::JobGroup& group, int workers)
        : queue(queue), group(group)
    {
        queue.start(workers, workers + 1);
    }

    RunningQueue(const RunningQueue&) = delete;
    RunningQueue& operator=(const RunningQueue&) = delete;

    ~RunningQueue()
    {
        // Jobs use the file object, its slots and the visitor, so all of them must have ended
        // before the queue stops and the caller goes on.
        queue.waitGroup(group);
        queue.stop();
    }

private:
    JobQueue& queue;
    JobQueue::JobGroup& group;
};

bool overlaps(const RIChannelBlock& first, const RIChannelBlock& second)
{
    // Compares half-open ranges in 64 bits, so that start plus length cannot overflow. Ranges 0 to
    // 64 and 64 to 128 only touch: 64 < 0 + 64 is false, so they do not overlap. An empty range
    // overlaps nothing.
    const auto overlapsAlong = [](std::int64_t start, std::int64_t length, std::int64_t otherStart,
                                  std::int64_t otherLength) {
        return length > 0 && otherLength > 0 && start < otherStart + otherLength &&
               otherStart < start + length;
    };
    return first.channelIndex == second.channelIndex &&
           overlapsAlong(first.x, first.width, second.x, second.width) &&
           overlapsAlong(first.y, first.height, second.y, second.height);
}

} // namespace

class RIFileMT::RIFileJobProc final : public JobProc {
public:
    // One shared instance is enough because it has no state; the file arrives through the `data`
    // pointer given to `submit`.
    static RIFileJobProc& instance()
    {
        static RIFileJobProc procedure;
        return procedure;
    }

    int run(int /*worker*/, int slot, void* data) override
    {
        auto& file = *static_cast<RIFileMT*>(data);
        ErrorChain error;
        try {
            error = file.decodeChannelJob(slot);
        } catch (...) {
            error = makeError(kParseFile, -105, "setImageData() failed");
        }
        // The release pairs with the acquire in `waitForOverlappingJobs`: once the walking thread
        // sees false, the job's calls to the visitor are complete and visible to it.
        file.slotsInFlight[static_cast<std::size_t>(slot)].store(false, std::memory_order_release);
        file.recordError(error);
        return error.code();
    }
};

// Turns each index of the parallel loop into one channel. The thread index is passed on because it
// selects the compressor.
class RIFileMT::RegionWriteJob final : public TUtils::MultiThreadedFor {
public:
    RegionWriteJob(RIFileMT& file, std::span<const RIChannelSource> channels)
        : file(file), channels(channels)
    {}

    void processItem(int index, std::atomic<int>&, int threadIndex, int) override
    {
        file.writeChannelJob(channels[static_cast<std::size_t>(index)], threadIndex);
    }

private:
    RIFileMT& file;
    std::span<const RIChannelSource> channels;
};

// A count of zero or less means as many threads as `getNumThreads` reports. Without a thread
// manager `WTRegionMT` falls back to the single-threaded path.
RIFileMT::RIFileMT(TUtils::ThreadManager* threadManager, int threadCount)
    : threadCount(threadCount > 0 ? threadCount : TUtils::getNumThreads()),
      jobGroup(RIFileJobProc::instance())
{
    jobQueue.setThreadManager(threadManager);
}

RIFileMT::~RIFileMT() = default;

void RIFileMT::recordError(ErrorChain error)
{
    if (!error)
        return;

    const std::scoped_lock guard(errorLock);
    // Later errors are dropped, so the one reported is the first to be recorded, which need not
    // belong to the first tag in the file.
    if (!firstError)
        firstError = std::move(error);
}

bool RIFileMT::hasFailed() const
{
    const std::scoped_lock guard(errorLock);
    return static_cast<bool>(firstError);
}

ErrorChain RIFileMT::takeError()
{
    const std::scoped_lock guard(errorLock);
    // Leaves `firstError` empty, so that the next operation does not stop over an error already
    // reported.
    return std::exchange(firstError, {});
}

ErrorChain RIFileMT::ParseFile(RIFileCallback& callback)
{
    if (threadCount == 1)
        return RIFile::ParseFile(callback);
    if (!isOpen())
        return makeError(kParseFile, -106, "File not opened");

    if (auto error = readHeader())
        return finishWalk(
            wrapError(std::move(error), kParseFile, -107, "Error reading raw image header"));
    if (header.magic != RIFileHeader::kMagic)
        return finishWalk(makeError(kParseFile, -108, "Raw image: unknown magic"));
    // The jobs exist to inflate payloads, so an uncompressed file goes to the base class, which
    // seeks back and reads the header again itself.
    if (!header.isCompressed())
        return RIFile::ParseFile(callback);

    // By the time this returns, the queue has waited for its jobs, so `takeError` below also sees
    // a failure in the very last one.
    auto walkError = parseWithWorkers(callback);

    // A job's tag lies before the one at which the walk stopped.
    auto jobError = takeError();
    return finishWalk(jobError ? jobError : walkError);
}

ErrorChain RIFileMT::parseWithWorkers(RIFileCallback& callback)
{
    const RunningQueue running(jobQueue, jobGroup, threadCount);
    if (jobQueue.getWorkerCount() == 0)
        return RIFile::ParseFile(callback);

    // Slots are kept from one parse to the next, with their buffers. Atomics can be neither copied
    // nor moved, so a new vector replaces the old one instead of a resize. Both vectors must have
    // one element for each slot of the queue.
    if (std::ssize(jobSlots) != jobQueue.getSlotCount()) {
        const auto count = static_cast<std::size_t>(jobQueue.getSlotCount());
        jobSlots = std::vector<RIBlockInflater>(count);
        slotsInFlight = std::vector<std::atomic<bool>>(count);
    }
    // Must be set before the walk, since the jobs call the visitor through this pointer.
    visitor = &callback;
    return walkInParallel();
}

/// Also ends, with success, once a job has failed.
ErrorChain RIFileMT::walkInParallel()
{
    RITagCursor cursor(*stream);
    while (cursor.hasTag() && !hasFailed()) {
        RITagHeader tag;
        if (auto error = cursor.seek())
            return error;
        if (auto error = cursor.read(tag))
            return error;

        // A size below that of the header leaves no valid payload size to work with, so such a tag
        // takes the ordinary way through `ParseTag`.
        if (tag.isChannelData() && tag.size >= RITagHeader::kSize) {
            if (auto error = queueChannelTag(tag))
                return error;
            continue;
        }

        // Other tags are handled on this thread with no job running, so the visitor gets them
        // after all the pixels that precede them in the file.
        jobQueue.waitGroup(jobGroup);
        if (hasFailed())
            break;
        if (auto error = ParseTag(tag, *visitor))
            return error;
    }
    // A job's failure is left for `ParseFile` to fetch with `takeError`. The end of the file is
    // judged only if the walk was not broken off.
    return hasFailed() ? ErrorChain() : checkWalkEnd(cursor);
}

// Runs on the walking thread, the only one that reads the stream. Returning early for a skipped
// tag is fine, because the cursor seeks to the next tag by itself. `parseTag` may be called here
// while workers are inside `setImageData`, so the visitor has to allow for that.
ErrorChain RIFileMT::queueChannelTag(RITagHeader tag)
{
    if (!tag.selectColorCopy(*visitor))
        return {};

    // Asked here and not in the job, so that the payload of a skipped tag is never read.
    const RIFileCallback::TagAction action = visitor->parseTag(tag);
    if (action == RIFileCallback::TagAction::kStop)
        return makeError(kParseFile, -101, "parseTag() requested stop processing");
    if (action == RIFileCallback::TagAction::kSkip)
        return {};

    if (const std::int64_t left = bytesLeft(*stream); left < tag.payloadSize())
        return makeError(kParseFile, -1, "Reading compressed data: expected %u bytes, got %lli",
                         tag.payloadSize(), static_cast<long long>(left));

    // Has to come before the slot is loaded, because it compares the new block with the tags that
    // the busy slots hold.
    waitForOverlappingJobs(tag);
    const int slot = jobQueue.acquireSlot();
    auto error = jobSlots[static_cast<std::size_t>(slot)].load(*stream, tag);
    if (error) {
        // The slot was never submitted, so no job will give it back.
        jobQueue.releaseSlot(slot);
        return error;
    }
    // Set before `submit`, or a quick job could clear the flag first and leave it set for good.
    // Relaxed order is enough, as the walking thread is also the one that reads it.
    slotsInFlight[static_cast<std::size_t>(slot)].store(true, std::memory_order_relaxed);
    jobQueue.submit(jobGroup, slot, this);
    return {};
}

/// Blocks that cover the same pixels of a channel reach the visitor in file order, so that the
/// last one wins as with a single thread. Blocks side by side never wait here.
void RIFileMT::waitForOverlappingJobs(const RITagHeader& tag)
{
    const RIChannelBlock next = tag.block();
    for (std::size_t slot = 0; slot < jobSlots.size(); ++slot) {
        if (slotsInFlight[slot].load(std::memory_order_acquire) &&
            overlaps(jobSlots[slot].getTag().block(), next)) {
            jobQueue.waitGroup(jobGroup);
            return;
        }
    }
}

// Runs on a worker and touches only its own slot and the visitor. Several workers may call
// `setImageData` at once, but for blocks that do not overlap within a channel. A block that
// inflates to too few pixels is an error and does not reach the visitor.
ErrorChain RIFileMT::decodeChannelJob(int slot)
{
    RIBlockInflater& inflater = jobSlots[static_cast<std::size_t>(slot)];
    TUtils::ChunkedBuffer block;
    const RIBlockInflater::Result result = inflater.inflateInto(block);
    if (result.zlibCode != 0)
        return makeError(kParseFile, -102, "uncompress() failed (%i).", result.zlibCode);
    if (!result.filledBlock)
        return inflater.describeShortBlock(result, kParseFile, -103);

    const RIChannelBlock shape = inflater.getTag().block();
    if (!visitor->setImageData(block, shape.width * shape.height, shape.channelIndex, shape.x,
                               shape.y, shape.width, shape.height, shape.flags, shape.extra))
        return makeError(kParseFile, -105, "setImageData() failed");
    return {};
}

ErrorChain RIFileMT::WTRegionMT(const TUtils::TNRegionData* region, int channel, int flags,
                                int extra, TUtils::ProgressCallback* progress)
{
    TUtils::ThreadManager* const threads = jobQueue.getThreadManager();
    if (!region || threadCount == 1 || !threads || !header.isCompressed())
        return WTRegion(region, channel, flags, extra, progress);

    const std::vector<RIChannelSource> channels = listChannels(*region, flags, extra);
    const auto count = static_cast<int>(channels.size());
    // One compressor for each thread index, so that workers never share one. They stay for the
    // next region.
    compressors.resize(static_cast<std::size_t>(threadCount));
    if (progress) {
        progress->setProgressTotal(count);
        progress->setProgress(0);
    }

    RegionWriteJob job(*this, channels);
    const int stopCode = job.run(threads, count, threadCount, progress, progress != nullptr);

    // A recorded error comes before an abort, since it means that the file may be damaged and must
    // be closed. After an abort the file stays open.
    if (auto error = takeError())
        return abandonRegion(kWTRegionMT, std::move(error));

    const bool aborted = progress && progress->checkAbort() != 0;
    if (stopCode == RegionWriteJob::kFailed && !aborted)
        return abandonRegion(kWTRegionMT, {});
    if (stopCode != 0 || aborted)
        return makeError(kWTRegionMT, -1, "Saving file was aborted. File partially saved.");
    return {};
}

void RIFileMT::writeChannelJob(const RIChannelSource& source, int worker)
{
    // Channels without pixels are those not to be written. After a failure the remaining items do
    // nothing, as the file will be given up.
    if (source.pixels && !hasFailed())
        recordError(WTChanMT(worker, source));
}

ErrorChain RIFileMT::WTChanMT(int worker, const RIChannelSource& source)
{
    if (!stream)
        return makeError(kWTChanMT, -1, "No file stream");

    std::vector<ChannelTag> tags;
    if (auto error = planChannelTags(kWTChanMT, "No buffer channel.", source, tags))
        return error;

    ZMemStreamImpl& deflater = compressors[static_cast<std::size_t>(worker)];
    // The lock is taken for each tag separately, so tags of other channels may come between the
    // two of a corrected channel.
    for (const ChannelTag& tag : tags) {
        if (auto error = compressTag(tag, deflater))
            return error;
        if (auto error = appendTag(tag, deflater))
            return error;
    }
    return {};
}

ErrorChain RIFileMT::compressTag(const ChannelTag& tag, ZMemStreamImpl& deflater) const
{
    PStream& zStream = deflater.getZStream();
    if (auto error = zStream.Open())
        return wrapError(std::move(error), kWTChanMT, -3,
                         "Failed to open compressed stream for tag %i", tag.number());

    std::int64_t written = 0;
    auto cause = writeBlockForCompression(tag, zStream, written);
    // Closing is part of the writing, and its error is handled like one from the pixels. `written`
    // counts bytes before compression, which is why it is compared with `byteCount`.
    if (!cause)
        cause = zStream.Close();
    if (cause)
        return wrapError(std::move(cause), kWTChanMT, -2,
                         "Error writing data into compressed memory stream for tag %i",
                         tag.number());
    if (written != tag.byteCount)
        return makeError(kWTChanMT, -1, "Could not write %lld bytes (only %lld written) for tag %i",
                         static_cast<long long>(tag.byteCount), static_cast<long long>(written),
                         tag.number());

    // The compressed bytes are complete now; opening the memory stream makes them ready for
    // `appendTag` to read.
    if (auto error = deflater.getMemoryStream().Open())
        return wrapError(std::move(error), kWTChanMT, -4,
                         "Failed to open compressed memory stream for tag %i", tag.number());
    return {};
}

ErrorChain RIFileMT::appendTag(const ChannelTag& tag, ZMemStreamImpl& deflater)
{
    // The tag's 32-bit size includes its header, so the payload may have at most 4294967295 bytes
    // less that header. The check comes before anything is written, so an oversized tag leaves the
    // file as it was.
    constexpr long long kLargestPayload =
        std::numeric_limits<std::uint32_t>::max() - RITagHeader::kSize;

    const long long size = deflater.getMemoryStream().GetSize();
    if (size > kLargestPayload)
        return makeError(kWTChanMT, -2, "Compressed data is more than %lld bytes (%lld) for tag %i",
                         kLargestPayload, size, tag.number());

    // Held over header and payload together, since another worker's bytes between them would break
    // the chain of tags. It also guards the index, to which `WriteTagHeader` adds an entry.
    const std::scoped_lock guard(fileLock);
    if (auto error = WriteTagHeader(tag.type, size, tag.parameters()))
        return wrapError(std::move(error), kWTChanMT, -1, "Error writing tag header for tag %i.",
                         tag.number());

    std::int64_t copied = 0;
    if (auto error = deflater.copyToStream(*stream, size, copied))
        return wrapError(std::move(error), kWTChanMT, -1, "Error writing data buffer for tag %i",
                         tag.number());
    if (copied != size)
        return makeError(kWTChanMT, -1, "Written %lli bytes, expected %lli for tag %i",
                         static_cast<long long>(copied), size, tag.number());
    return {};
}
