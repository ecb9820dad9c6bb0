// How the host names its output files and picks up an interrupted render.
#pragma once

#include "foundation/vocabulary.h"
#include "imagefiles/image_records.h"
#include "kelm2/core/api/image_setup.h"

#include <cstdint>

class PStream;

namespace TUtils {
class ProgressCallback;
}

namespace kelm {

/// A bucket that a partial output file holds, in image pixels; `x1` and `y1` are exclusive.
struct ResumedBucket {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t reserved = 0;
    std::int32_t blockCount = 0; ///< How many of its channels the file holds.
};

/// Implemented and owned by the host. It is called from within `resumeImageFile`, and only when a
/// partial file of the same image was found.
class ResumeHandler {
public:
    /// The buckets that need not be rendered again, in no particular order. An error fails the
    /// resume, and the render starts afresh.
    virtual ErrorChain setCompletedBuckets(const Table<ResumedBucket>& buckets,
                                           bool hasRendererInfo) = 0;

    /// The bucket grid of the partial file, all zero when it names none. Comes before the buckets.
    virtual void setTileInfo(const TileInfo& tileInfo) = 0;

    /// What the interrupted render gave to `writeResumingData`, open for reading.
    virtual ErrorChain loadResumingData(PStream& data) = 0;

    /// The file already holds the whole image. Comes in place of the grid and the buckets.
    virtual void onImageComplete() = 0;

    /// Answer true to have the file's pixels loaded into the image at once; the resuming data is
    /// then not offered.
    virtual bool wantsPixels() = 0;

protected:
    ~ResumeHandler() = default;
};

/// The argument of `TovanKELM2Core::resumeImageFile`. A switch is on when it is not 0.
struct ResumeSettings {
    std::int32_t frame = 0;

    /// Write the image in one piece when it is saved, not bucket by bucket. Needs the image in
    /// memory.
    std::int32_t wholeImageOutput = 0;

    /// UTF-8 names, in which frame placeholders are filled and "<reName>" is dropped. An empty
    /// first name means no file; the second is only resolved, for `getSecondOutputFileName`.
    CharString outputPattern;
    CharString secondOutputPattern;

    /// Give the frame number, in `frameDigits` digits, also to a name without a placeholder.
    std::int32_t addFrameNumber = 0;
    std::int32_t frameDigits = 4;

    /// Put a dot in front of an added frame number.
    std::int32_t dotBeforeFrame = 0;

    /// Go on from a partial file when there is one, and write this render so that it can be
    /// resumed in turn.
    std::int32_t resumable = 0;

    /// Log what became of the file of a render that did not complete.
    std::int32_t reportIncomplete = 1;

    ResumeHandler* handler = nullptr;

    /// Receives the messages about the files and tells whether the render was aborted. May be
    /// null; otherwise it must live until the render has finished.
    TUtils::ProgressCallback* log = nullptr;

    /// A partial file is resumed only when it was rendered with this region.
    RIRenderRegion region;
};

} // namespace kelm
