// Finishing the output files at the end of a render.
#include "kelm2/core/output/raw_image_manager.h"

#include "foundation/files/file_replacement.h"
#include "foundation/progress_callback.h"
#include "foundation/threads/pumping.h"
#include "image/region_data.h"
#include "imagefiles/raw/ri_file_mt.h"
#include "kelm2/core/facade/host_boundary.h"
#include "kelm2/core/output/bucket_file.h"
#include "kelm2/core/output/output_file_head.h"

#include <cerrno>

using TUtils::ChannelList;
using TUtils::CharString;
using TUtils::ErrorChain;
using TUtils::TNRegionData;

namespace {

constexpr char kSaveImageFile[] = "RawImageManager::saveImageFile";

/// Only a regular file is replaced: a device, a pipe or a folder of that name stays as it is.
ErrorChain beginReplacement(TUtils::FileReplacement& replacement, const CharString& name)
{
    auto error = replacement.begin(name);
    return error ? kelm::describeOutputNameError(std::move(error), kSaveImageFile, name)
                 : ErrorChain();
}

void keepFirst(ErrorChain& first, ErrorChain next)
{
    if (!first)
        first = std::move(next);
}

/// The channels that the post effects fill once the buckets are in, over what the buckets held.
bool isPostEffectResult(const TUtils::Channel& channel)
{
    return channel.alias == TUtils::kAliasDenoiserResult ||
           channel.alias == TUtils::kAliasEffectsResult;
}

/// `image` with the pixels of its post effects' results only, which it lends; empty when it has
/// none of them.
std::unique_ptr<TNRegionData> lendPostEffectResults(const TNRegionData& image)
{
    auto results = std::make_unique<TNRegionData>();
    results->setRegion(image.getRegion());
    results->setSetupValue(image.getSetupValue());
    results->setNumChannels(image.getChannelCount());
    bool lent = false;
    for (int index = 0; index < image.getChannelCount(); ++index) {
        const TUtils::Channel& channel = *image.getChannel(index);
        results->setChannel(index, channel.type, channel.alias, channel.name, channel.flags);
        if (image.getChannelBuffer(index) && isPostEffectResult(channel)) {
            results->getChannel(index)->attachBuffer(*channel.buffer);
            lent = true;
        }
    }
    return lent ? std::move(results) : nullptr;
}

/// The host's log for a save that goes on whatever the log says: it passes on the pumps alone.
class PumpingOnly final : public TUtils::ProgressCallback {
public:
    explicit PumpingOnly(TUtils::ProgressCallback& log) : log(log) {}

    int isAborted() override { return 0; }
    void setAbort(int /*abort*/) override {}
    bool pumpsMessages() override { return log.pumpsMessages(); }
    void pumpMessages() override { log.pumpMessages(); }

private:
    TUtils::ProgressCallback& log;
};

} // namespace

ErrorChain RawImageManager::saveImageFile(TNRegionData* image, const ChannelList* channels)
{
    // Held while the host pumps, whose events may take the layer manager's lock after this one.
    // No deadlock follows: a holder of that lock waits for this one only through the image's
    // lock, behind a writer that wants this one, and the save holds the image's read lock
    // throughout, so no writer runs beside it.
    const std::scoped_lock guard(lock);
    if (!writesOutputFile())
        return {};
    if (outputName.empty())
        return TUtils::makeError(kSaveImageFile, -1,
                                 "No output file was named since the last setupImage, which drops "
                                 "the names of earlier renders: name it with the output pattern "
                                 "of the resume settings");

    const int abortState = getAbortState();
    const bool complete = isComplete(abortState);
    const ErrorChain stepError =
        stepFile ? TUtils::runPumping(log, [&] { return finishStepFile(image, complete); })
                 : ErrorChain();

    // Without the resumed buckets the image must not take the place of the file that has them.
    if (resumedPixelsError)
        return resumedPixelsError;

    ErrorChain finalError;
    bool finalWritten = false;
    if (wantsFinalFile(abortState, complete)) {
        finalError = saveFinalFile(image, channels);
        finalWritten = !finalError;
    }

    // Buckets that still come have the image only: their file is gone.
    if (finalWritten && hasRawStepFile() && stepFile->exists() && rawName == outputName)
        stepFile->refuseWrites(TUtils::makeError(
            kSaveImageFile, -2,
            "The image file \"%s\" was written whole by a save while the render went on",
            outputName.ptr()));

    // The image in memory has the buckets that the bucket file has missed.
    ErrorChain result = stepFile && !finalWritten ? stepFile->getDamage() : ErrorChain();
    keepFirst(result, stepError);
    keepFirst(result, finalError);
    if (result)
        return result;

    const bool written = finalWritten || (stepFile && stepFile->exists());
    if (!written && abortState == kCompleted)
        return TUtils::makeError(kSaveImageFile, -2,
                                 "The image file \"%s\" was not written: no bucket reached it",
                                 outputName.ptr());

    logOutcome(abortState, complete, finalWritten);
    return {};
}

bool RawImageManager::savesFromImage() const
{
    const std::scoped_lock guard(lock);
    return writesOutputFile() && (finalFile || wholeImageOutput);
}

ErrorChain RawImageManager::finishStepFile(const TNRegionData* image, bool complete)
{
    ErrorChain result;
    if (std::exchange(sceneInfoPending, false))
        result = stepFile->writeSceneInfo(settings.sceneInfo);

    // A progressive renderer writes into the image alone, which the file then takes whole.
    const bool pixelsInImageOnly =
        stepFile->isRaw() && !resumable && !wholeImageOutput && complete && !bucketsArrived;
    if ((wholeImageOutput && image && !resumable && !finalFile) || (pixelsInImageOnly && image)) {
        keepFirst(result, stepFile->writeRegion(*image));
    } else if (pixelsInImageOnly) {
        keepFirst(result,
                  TUtils::makeError(kSaveImageFile, -2,
                                    "The image file \"%s\" holds no pixels: no bucket "
                                    "came, and no image is kept in memory to take them from",
                                    rawName.ptr()));
    } else if (image && stepFile->isRaw() && !wholeImageOutput && complete) {
        // Every layout holds what the post effects made of the buckets: the buckets did not.
        if (const auto results = lendPostEffectResults(*image))
            keepFirst(result, stepFile->writeRegion(*results));
    }

    // In a resumable file the renderer information marks a render that has completed.
    const bool marksEnd = stepFile->isRaw() && (!resumable || complete);
    keepFirst(result, stepFile->close(marksEnd ? &settings.rendererInfo : nullptr));
    return result;
}

/// A checkpoint of a resumable render leaves its bucket file in place of an image written whole.
bool RawImageManager::wantsFinalFile(int abortState, bool complete) const
{
    if (!finalFile || !keepsImage())
        return false;
    if (!resumable)
        return abortState != kCancelled;
    return complete || (abortState == kCompleted && rawName != outputName);
}

/// The log says whether a render has ended well, and the bucket file of a resumable one whether
/// it has every pixel: a save before then is a checkpoint, after which the render goes on.
bool RawImageManager::isComplete(int abortState) const
{
    if (abortState != kCompleted)
        return false;
    if (!resumable || !hasRawStepFile())
        return true;

    const RIRenderRegion& region = settings.region;
    const TUtils::RegionRect area =
        region.mode == RIRenderRegion::kRegion
            ? TUtils::RegionRect(region.x, region.y, region.x + region.width,
                                 region.y + region.height)
            : TUtils::RegionRect(0, 0, params.width, params.height);
    return stepFile->covers(area);
}

ErrorChain RawImageManager::saveFinalFile(const TNRegionData* image, const ChannelList* channels)
{
    if (!image)
        return TUtils::makeError(kSaveImageFile, -1, "Missing region data");
    if (auto error = kelm::checkOutputResolution(kSaveImageFile, image, params))
        return error;

    // Written aside, so that a failure keeps the file of that name, the bucket file included.
    TUtils::FileReplacement replacement;
    if (auto error = beginReplacement(replacement, outputName))
        return error;

    // Only the raw file written by several threads stops when the host's log asks it to.
    const bool stoppable = finalRawFile && getAbortState() == kCompleted;
    const CharString target = replacement.temporaryPath();
    auto error = kelm::withoutThrowing([&] { return fillFinalFile(target, *image, channels); });
    keepFirst(error, TUtils::runPumping(log, [&] { return finalFile->Close(); }));
    if (error && stoppable && getAbortState() != kCompleted)
        return TUtils::makeError(kSaveImageFile, -1,
                                 "Saving image file \"%s\" was stopped: nothing was written, and "
                                 "an earlier file of that name is kept",
                                 outputName.ptr());
    if (error) {
        // The temporary file is gone and means nothing to the user.
        const int code = error.code();
        return TUtils::wrapError(TUtils::replaceInMessages(error, target.view(), outputName.view()),
                                 kSaveImageFile, code, "Error writing image file \"%s\".",
                                 outputName.ptr());
    }

    // The commit waits until the file is on the disk.
    if (auto cause = TUtils::runPumping(log, [&] { return replacement.commit(); }))
        return TUtils::wrapError(std::move(cause), kSaveImageFile, -3,
                                 "Could not rename \"%s\" to \"%s\"", target.ptr(),
                                 outputName.ptr());
    return {};
}

ErrorChain RawImageManager::fillFinalFile(const CharString& name, const TNRegionData& image,
                                          const ChannelList* channels)
{
    const kelm::OutputFileHead head{.params = params,
                                    .settings = settings,
                                    .image = &image,
                                    .hostChannels = channels,
                                    .isOpenExr = !finalRawFile,
                                    .withRendererInfo = true,
                                    .log = log};
    if (auto error = openImageFile(*finalFile, name, head))
        return error;
    if (auto error = finalFile->WTSceneInfo(settings.sceneInfo))
        return TUtils::wrapError(std::move(error), kSaveImageFile, -6, "Error writing scene info.");
    return writeWholeImage(image);
}

ErrorChain RawImageManager::writeWholeImage(const TNRegionData& image)
{
    if (!log)
        return finalFile->WTRegion(&image, -1, kRIColorCorrected, 0, nullptr);

    // What ended the render early must not end the saving of its image as well.
    PumpingOnly pumping(*log);
    TUtils::ProgressCallback* const progress =
        getAbortState() == kCompleted ? log : static_cast<TUtils::ProgressCallback*>(&pumping);

    log->setProgressText("Saving raw image file");
    log->progressBegin();
    auto error = finalRawFile ? finalRawFile->WTRegionMT(&image, -1, kRIColorCorrected, 0, progress)
                              : finalFile->WTRegion(&image, -1, kRIColorCorrected, 0, progress);
    log->progressEnd();
    return error;
}

/// A render that ended early hears what it left on disk, and that its output file is not complete.
void RawImageManager::logOutcome(int abortState, bool complete, bool finalWritten) const
{
    if (!log || (!complete && !reportIncomplete))
        return;

    if (complete) {
        log->logInfo("Successfully written image file \"%s\"\n", outputName.ptr());
        return;
    }

    const bool bucketFileLeft = stepFile && stepFile->exists();
    if (resumable && hasRawStepFile() && bucketFileLeft) {
        log->logInfo("Successfully written incomplete resumable image file \"%s\"", rawName.ptr());
        return;
    }

    if (bucketFileLeft)
        log->logInfo("Successfully written incomplete image file \"%s\"", rawName.ptr());
    const bool outputLeft = finalWritten || (bucketFileLeft && rawName == outputName);
    if (abortState != kCancelled || !outputLeft)
        log->logWarning("Cannot write complete output image file \"%s\"\n", outputName.ptr());
}
