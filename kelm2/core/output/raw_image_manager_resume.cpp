// Picking up an interrupted render from its partial raw image file.
#include "kelm2/core/output/raw_image_manager.h"

#include "foundation/files/path.h"
#include "foundation/progress_callback.h"
#include "foundation/streams/file_stream.h"
#include "image/region_data.h"
#include "kelm2/core/facade/host_boundary.h"
#include "kelm2/core/output/bucket_file.h"
#include "kelm2/core/output/output_file_head.h"
#include "kelm2/core/output/resume_image_cb.h"
#include "platform/file.h"

#include <cerrno>

using kelm::ResumedBucket;
using kelm::ResumeHandler;
using kelm::ResumeImageCb;
using TUtils::ChannelList;
using TUtils::ErrorChain;
using TUtils::Table;
using TUtils::TNRegionData;

namespace {

bool hasPartialFile(const TUtils::CharString& name)
{
    // Opening a pipe for reading would wait for a writer.
    if (const platform::SystemError error = platform::checkReplacement(name.ptr());
        error == EINVAL || error == EISDIR)
        return false;

    PFileStream file;
    // `OpenFile` answers with a failure, hence the negation. A file shorter than its header, such
    // as an empty one, counts as absent, and the render starts afresh without an error.
    return !file.OpenFile(name, PFileStream::kRead) &&
           file.GetSize() >= std::int64_t{sizeof(RIFileHeader)};
}

ErrorChain makeChannelsError()
{
    return TUtils::makeError("RawImageManager::resumeImageFile", -1,
                             "The channels of the output file don't match the current ones");
}

ErrorChain announceBuckets(ResumeHandler& handler, const ResumeImageCb& survey,
                           const Table<ResumedBucket>& buckets,
                           const kelm::OutputFileParams& params)
{
    // With an output of 640 by 480 pixels, one bucket of 640 by 480 is the whole image, so the
    // host is told that nothing is left to render instead of being given a list.
    if (buckets.count() == 1 && buckets[0].width == params.width &&
        buckets[0].height == params.height) {
        handler.onImageComplete();
        return {};
    }

    // The tile information goes first, so that the handler has it when the list of buckets
    // arrives.
    handler.setTileInfo(survey.tileInfo);
    return handler.setCompletedBuckets(buckets, survey.hasRendererInfo);
}

ErrorChain loadPixels(RIFile& file, TNRegionData& image, const ChannelList* channels)
{
    kelm::LoadResumedImageCb loader(image);
    // The error is held back, not returned at once: the image has to get the host's channels even
    // after a failed load, because new buckets still go into it. The first error is the one
    // reported.
    auto error = kelm::withoutThrowing([&] { return file.ParseFile(loader); });

    // Buckets are paired with the image by channel index, so it has to follow the host's list.
    if (channels && image.setChannels(*channels) && !error)
        error = makeChannelsError();
    return error;
}

} // namespace

// Surveys the file, cuts off damage, lets the host accept the buckets and only then hands the open
// file to `stepFile`. Success does not mean that the render was resumed; `resumed` tells that.
ErrorChain RawImageManager::resumeFromPartialFile(const kelm::ResumeSettings& resume,
                                                  TNRegionData* image, const ChannelList* channels)
{
    if (!hasPartialFile(rawName))
        return {};

    const auto makeSurvey = [&] {
        return std::make_unique<ResumeImageCb>(params.width, params.height,
                                               kelm::kOutputFilePixelAspect, resume.region);
    };
    std::unique_ptr<ResumeImageCb> survey = makeSurvey();
    // Stays -1 unless a tag cannot be read; 0 and above is an offset in the file.
    std::int64_t damagedAt = -1;
    auto error = surveyPartialFile(*survey, damagedAt);

    // A file written whole gets its pixels from the image, where channels are matched by name.
    const bool isOnlyOutput = !finalFile && !wholeImageOutput;
    // Asked of the first survey and kept, since the survey may be replaced below.
    const bool wouldMisfile = channels && survey->wouldMisfile(*channels);
    if (!error && channels && survey->hasHead())
        error = survey->findChannelMismatch(*channels);
    // When this file is the only output, buckets in the wrong channels would spoil it, so resuming
    // fails. When another file is written from the image, the render goes on and just the writes
    // to this one are refused further down.
    if (!error && isOnlyOutput && wouldMisfile)
        error = makeChannelsError();
    // A file without a head gives no error but cannot be resumed either, and is closed below.
    const bool usable = !error && survey->hasHead();

    // What cannot be read goes, with all that follows it: those buckets are rendered again.
    if (usable && damagedAt >= 0) {
        RIFile& file = stepFile->getRawFile();
        error = file.cutOff(damagedAt);
        if (!error && log)
            log->logInfo("Resuming image file \"%s\": damaged data found and cut off",
                         rawName.ptr());
        // The first survey already holds the buckets before the damage. Parsing again into it
        // would mix two passes, so a fresh one reads the shortened file.
        survey = makeSurvey();
        if (!error)
            error = file.ParseFile(*survey);
    }

    const Table<ResumedBucket> buckets = survey->getCompleteBuckets();
    ResumeHandler* const handler = resume.handler;
    // The host is asked before the file is taken over, so that its refusal still leads to the
    // branch that closes the file.
    if (usable && !error && handler)
        error = announceBuckets(*handler, *survey, buckets, params);

    if (error || !usable) {
        // Gives the file its index back: it may well be the finished render of another image.
        stepFile->getRawFile().Close().ignore();
        return error;
    }

    // Takes the place of `create`: the file is already open for appending behind its stored
    // buckets.
    stepFile->adoptOpenFile(rawName);
    if (wouldMisfile)
        stepFile->refuseWrites(makeChannelsError());

    // Set before the steps that may still fail. From here on `beginRender` does not create the
    // file anew, and `resumeImageFile` does not announce a fresh start.
    resumed = true;
    if (handler && handler->wantsPixels()) {
        // Loaded early because the handler wants the pixels now; otherwise `beginRender` does it.
        // The additional resuming data is not offered in this case, and a failed load is kept in
        // `resumedPixelsError`.
        loadResumedPixels(image, channels);
        return {};
    }

    if (log)
        log->logInfo("Resuming image file \"%s\": %d completed buckets found", rawName.ptr(),
                     buckets.count());
    return handler ? offerResumingData(*handler, survey->resumingData) : ErrorChain();
}

/// Leaves the file open for appending, without what was only partly written. `damagedAt` becomes
/// the offset of a tag that could not be read.
ErrorChain RawImageManager::surveyPartialFile(ResumeImageCb& survey, std::int64_t& damagedAt)
{
    RIFile& file = stepFile->getRawFile();
    if (auto error = file.openForUpdate(rawName))
        return error;

    if (auto error = file.ReadInfoTags()) {
        // These two codes mean that the file ends in the middle of a tag, as after an interrupted
        // write, and what came before is still good. Any other error ends the attempt.
        if (error.code() != RIFile::kErrorReadingTag && error.code() != RIFile::kErrorSeekingTag)
            return error;
        if (log)
            log->logInfo("Resuming image file \"%s\": partially written data found and truncated",
                         rawName.ptr());
    }

    auto error = file.ParseFile(survey);
    // Looked at before the parser's own error: a refusal by the survey also stops the parsing and
    // must not be taken for damage that can be cut off.
    if (survey.error)
        return survey.error;
    if (error && file.getFailedTagOffset() >= 0) {
        // Reported as a success with an offset. With 4096, say, the caller cuts the file there and
        // keeps the buckets before it.
        damagedAt = file.getFailedTagOffset();
        return {};
    }
    return error;
}

ErrorChain RawImageManager::offerResumingData(ResumeHandler& handler, PStream& data)
{
    // Missing data is no error: the buckets are resumed all the same, and the log gets a warning.
    if (data.GetSize() == 0) {
        if (log)
            log->logWarning("Additional resuming data not found in resumed image");
        return {};
    }

    auto error = data.Open();
    if (!error) {
        error = handler.loadResumingData(data);
        // Closed also when the handler failed; an error in closing is dropped, so that the
        // handler's own is reported.
        data.Close().ignore();
    }
    if (error)
        return TUtils::wrapError(error, nullptr, error.code(),
                                 "Error loading additional resuming data from resumed image");

    if (log)
        log->logInfo("Additional resuming data loaded successfully from resumed image");
    return {};
}

void RawImageManager::loadResumedPixels(TNRegionData* image, const ChannelList* channels)
{
    if (!image || !hasRawStepFile() || resumedPixelsLoaded)
        return;

    // Set before the attempt, so that `beginRender` does not repeat a load that failed while
    // resuming.
    resumedPixelsLoaded = true;
    const ErrorChain error = loadPixels(stepFile->getRawFile(), *image, channels);
    if (!error)
        return;

    // Kept instead of returned, so that the render can go on; the member outlives this call and is
    // cleared by the next `resumeImageFile` or by `closeFiles`.
    resumedPixelsError = TUtils::wrapError(
        error, nullptr, -1, "Error loading resumed image \"%s\" to KELM", rawName.ptr());
    if (log)
        log->logError("Error loading resumed image \"%s\" to KELM: %s", rawName.ptr(),
                      getErrorChainText(error).ptr());
}
