// Choosing, naming and opening the output files, and what goes into them during the render.
#include "kelm2/core/output/raw_image_manager.h"

#include "foundation/files/frame_names.h"
#include "foundation/files/path.h"
#include "foundation/progress_callback.h"
#include "foundation/streams/stream.h"
#include "foundation/text/text_operations.h"
#include "imagefiles/exr/exr_file.h"
#include "imagefiles/raw/ri_file_mt.h"
#include "kelm2/core/output/bucket_file.h"
#include "kelm2/core/output/output_file_head.h"

#include <array>

using kelm::BucketFile;
using kelm::OutputFileKind;
using TUtils::ChannelList;
using TUtils::CharString;
using TUtils::ErrorChain;
using TUtils::TNRegionData;

namespace {

// An empty pattern gives an empty name, which `beginRender` takes to mean that no file is opened.
// Otherwise the frame number comes from the pattern itself or, when that has none and
// `addFrameNumber` is set, from `makeFrameFileName`.
CharString makeOutputFileName(const CharString& pattern, const kelm::ResumeSettings& resume)
{
    if (pattern.empty())
        return {};

    CharString name = TUtils::expandFramePattern(pattern, resume.frame);
    // Compared before the tags go and the path is normalised. Compared later, "a.<reName>.exr"
    // would differ from its result "a.exr" and pass for a name that has its frame number.
    const bool hasFrameNumber = name != pattern;

    // The form with the dot has to go first: "a.<reName>.exr" becomes "a.exr", while removing the
    // bare tag first would leave "a..exr".
    TUtils::replaceAll(name, ".<reName>", "");
    TUtils::replaceAll(name, "<reName>", "");
    name = TUtils::normalizePath(name);
    if (!resume.addFrameNumber || hasFrameNumber)
        return name;

    // More than any path may have, so that a name is never cut into that of another file.
    std::array<char, 8192> numbered{};
    TUtils::makeFrameFileName(name, resume.frameDigits, resume.frame, numbered.data(),
                              static_cast<int>(numbered.size()), resume.dotBeforeFrame != 0);
    return numbered.data();
}

// The corrections are set before the file is handed out, so that they stand before anything is
// written to it. The file is returned whether or not it takes them.
template <class File, class... Arguments>
std::unique_ptr<File> makeCorrectedFile(const kelm::OutputColorCorrections& corrections,
                                        Arguments... arguments)
{
    auto file = std::make_unique<File>(arguments...);
    file->setColorCorrections(corrections.enabled != 0, corrections.count, corrections.correctors)
        .ignore();
    return file;
}

} // namespace

RawImageManager::RawImageManager() = default;
RawImageManager::~RawImageManager() = default;

void RawImageManager::createOutputFiles(int width, int height, std::uint32_t flags,
                                        const kelm::OutputFileParams& newParams,
                                        bool rawAlongsideExr, int newColorSpace)
{
    const std::scoped_lock guard(lock);
    // The log of the last render must not be used for this one; `resumeImageFile` brings the new
    // one. Until then `getAbortState` answers `kCompleted`.
    log = nullptr;
    imageWidth = width;
    imageHeight = height;
    setupFlags = flags;
    params = newParams;
    colorSpace = newColorSpace;
    // Set before the early return, so that `closeFiles` also drops the host's renderer information
    // after a render without an output file.
    renderSetUp = true;
    if (!writesOutputFile()) {
        // Needed here too: it makes `setRegion` ignore the buckets instead of sending them by the
        // last route.
        updateBucketRoute();
        return;
    }

    const bool exr = params.kind == OutputFileKind::OpenExr;
    if (params.kind == OutputFileKind::RawImage || (exr && rawAlongsideExr))
        createRawStepFile();
    // Has to follow the raw step file. When no image is kept, the tiled file made here takes the
    // place of a raw one in `stepFile`; when one is kept, the raw step file stays beside the
    // OpenEXR file in `finalFile`.
    if (exr)
        createExrFile();
    updateBucketRoute();
}

// `setRegion` sees just the copy made here, so this has to run after a change to the setup flags,
// `wholeImageOutput`, `resumable`, `stepFile` or `finalFile`.
void RawImageManager::updateBucketRoute()
{
    const std::scoped_lock routeGuard(routeLock);
    // A raw render with `wholeImageOutput` drops its buckets, but if it is also resumable they
    // still go to `stepFile`. An OpenEXR file made from the image, with no raw one beside it,
    // drops them as well. With output wanted and neither file there, buckets are not ignored and
    // `setRegion` reports an error.
    bucketsIgnored =
        !writesOutputFile() || (wholeImageOutput && !resumable) || (!stepFile && finalFile);
    bucketFile = stepFile;
}

void RawImageManager::createRawStepFile()
{
    // `rawName` may still be empty or that of the last render, since `resumeImageFile` sets it
    // later. `create` and `adoptOpenFile` are therefore given the name again.
    stepFile =
        std::make_shared<BucketFile>(makeCorrectedFile<RIFile>(params.colorCorrections), rawName);
}

void RawImageManager::createExrFile()
{
    const auto compression = static_cast<ExrCompression>(params.exrCompression);
    // Without an image in memory there is nothing to write at the end, so the tiles have to go out
    // as they are rendered. This file gets no colour corrections, data window mode or region
    // origin.
    if (!keepsImage()) {
        auto file = std::make_unique<ExrFile>(ExrFile::Kind::Tiled);
        file->setCompression(compression);
        file->setColorSpace(colorSpace);
        stepFile = std::make_shared<BucketFile>(std::move(file), rawName);
        return;
    }

    const auto kind = params.exrMultiPart ? ExrFile::Kind::MultiPart : ExrFile::Kind::ScanLine;
    auto file = makeCorrectedFile<ExrFile>(params.colorCorrections, kind);
    file->setCompression(compression);
    file->setDataWindowMode(static_cast<ExrDataWindowMode>(params.exrDataWindowMode));
    file->setRegionOrigin(params.exrRegionOriginX, params.exrRegionOriginY);
    finalFile = std::move(file);
    // The assignment above destroyed the file that this may have pointed to, and the new one is
    // not raw.
    finalRawFile = nullptr;
}

void RawImageManager::createRawFinalFile()
{
    auto file = makeCorrectedFile<RIFileMT>(params.colorCorrections);
    // Taken before the move, which leaves `file` null. `finalFile` owns the object, so the two
    // have to change together.
    finalRawFile = file.get();
    finalFile = std::move(file);
}

// Runs after `createOutputFiles`, whose `params` and `stepFile` decide the names and whether there
// is a file to resume. A failure to resume still leaves names and route ready for a render.
ErrorChain RawImageManager::resumeImageFile(const kelm::ResumeSettings& resume, TNRegionData* image,
                                            const ChannelList* channels)
{
    // Held while the host's log and handler are called. They may call back on this thread, which
    // the recursive lock allows.
    const std::scoped_lock guard(lock);
    log = resume.log;
    // Without an image there is nothing to write whole, so the request is dropped and the buckets
    // keep their way to the file.
    wholeImageOutput = image && resume.wholeImageOutput;
    resumable = resume.resumable != 0;
    reportIncomplete = resume.reportIncomplete != 0;
    resumeRegion = resume.region;

    const CharString name = makeOutputFileName(resume.outputPattern, resume);
    {
        // Always taken after `lock`, as in `clearNames`; the opposite order in another place could
        // deadlock. The getters take this one alone.
        const std::scoped_lock nameGuard(nameLock);
        outputName = name;
        secondName = makeOutputFileName(resume.secondOutputPattern, resume);
    }

    // A raw file beside an OpenEXR one has a name of its own, which no reader takes for the other.
    rawName = name;
    if (params.kind == OutputFileKind::OpenExr && hasRawStepFile() && !name.empty()) {
        rawName = TUtils::replaceExtension(name, "tnimg");
        // "beauty.exr" gives "beauty.tnimg" for the raw file. A name that already ends so comes
        // back unchanged, and "beauty.tnimg" then gives "beauty.tnimg.tnimg", or both files would
        // share one name.
        if (rawName == name)
            rawName += ".tnimg";
    }

    resumed = false;
    resumedPixelsLoaded = false;
    resumedPixelsError.clear();
    // An image written whole is written whole also when its file cannot be resumed.
    const auto routeBuckets = [&] {
        // An OpenEXR file that is written whole is already in `finalFile` and stays; just a raw
        // render needs one made here.
        if (wholeImageOutput && !finalFile)
            createRawFinalFile();
        updateBucketRoute();
    };
    if (resumable && hasRawStepFile()) {
        if (auto error = resumeFromPartialFile(resume, image, channels)) {
            routeBuckets();
            // `resumed` may be set although there is an error, when the host's additional data
            // failed to load after the file was taken over. The render then does not start afresh,
            // and the warning would be wrong.
            if (log && !resumed)
                log->logWarning("Cannot resume image file \"%s\": %s; the render starts afresh",
                                rawName.ptr(), error.message());
            return TUtils::wrapError(std::move(error), nullptr, -1,
                                     "Error resuming image file \"%s\"", rawName.ptr());
        }
    }

    routeBuckets();
    return {};
}

// Takes the settings, checks region, names and size, and creates the step file last, so that a
// failed check leaves what is on disk unopened. A resumed render stops before the creation.
ErrorChain RawImageManager::beginRender(const kelm::OutputSettings& newSettings,
                                        TNRegionData* image, const ChannelList* channels)
{
    const std::scoped_lock guard(lock);
    bucketsArrived = false;
    settings = newSettings;
    settings.sceneInfo = newSettings.sceneInfo.withColorSpace(colorSpace);
    // The host's table came through `setTovanInfo`, perhaps before this call, and would be lost
    // under the settings just copied.
    if (hostRendererInfo)
        settings.rendererInfo = *hostRendererInfo;
    if (auto error = takeRenderRegion()) {
        // The route is already set, so buckets may still come; the step file has to turn them down
        // with the same cause.
        if (stepFile)
            stepFile->refuseWrites(error);
        return error;
    }

    // Before anything opens them, so that a pipe there cannot hold up every render thread.
    if (writesOutputFile()) {
        // For a raw render both names are the same; for a raw file beside an OpenEXR one they
        // differ, and each could be a pipe.
        for (const CharString& name : {outputName, rawName}) {
            if (auto error = name.empty()
                                 ? ErrorChain()
                                 : kelm::checkOutputName("RawImageManager::beginRender", name))
                return error;
        }
    }

    if (resumed) {
        // The step file is already open with the stored buckets, and creating it again would lose
        // them. Nothing is loaded here if the handler had the pixels loaded earlier.
        loadResumedPixels(image, channels);
        return {};
    }

    // Also a file written whole, or bucket by bucket without the image: what the file would hold
    // is not the image.
    if (writesOutputFile() && !outputName.empty() && (stepFile || finalFile)) {
        if (auto error = kelm::checkOutputResolution("RawImageManager::beginRender", imageWidth,
                                                     imageHeight, params))
            return error;
    }

    // An image written whole leaves the file of its name alone until it is complete; only a
    // resumable render has its buckets on the way.
    if (!writesOutputFile() || outputName.empty() || !stepFile ||
        (wholeImageOutput && (!keepsImage() || !resumable)))
        return {};

    // A step file that is not raw is the tiled OpenEXR file, made when no image is kept.
    const bool tiledExr = !stepFile->isRaw();
    if (tiledExr && resumable && log)
        log->logWarning("A tiled OpenEXR file cannot be resumed: \"%s\" is written from the start",
                        rawName.ptr());
    // A resumable file describes its channels by the host's list, not by the image, because a
    // later resume compares the stored channels with that list.
    if (auto error = stepFile->create(rawName, {.params = params,
                                                .settings = settings,
                                                .image = resumable ? nullptr : image,
                                                .hostChannels = channels,
                                                .isOpenExr = tiledExr,
                                                .withRendererInfo = tiledExr,
                                                .log = log}))
        return error;

    // A file cut off before the host describes its scene still says what its pixels are in.
    if (colorSpace == TUtils::kColorSpaceRaw || settings.sceneInfo.getColorSpace() != colorSpace)
        return {};
    // The file is open now, so nothing is left waiting. `addSceneInfoToImageFile` may still write
    // the host's own description later.
    sceneInfoPending = false;
    if (auto error = stepFile->writeSceneInfo(settings.sceneInfo))
        return TUtils::wrapError(std::move(error), "RawImageManager::beginRender", -6,
                                 "Error writing scene info.");
    return {};
}

/// A host may name the region of its render in the resume settings alone; two regions that
/// differ would leave a file that never resumes.
ErrorChain RawImageManager::takeRenderRegion()
{
    // The whole image counts as "not named". A region in the output settings therefore stands when
    // the resume settings name none, and just two named regions can clash.
    if (resumeRegion.mode == RIRenderRegion::kWholeImage || resumeRegion == settings.region)
        return {};
    if (settings.region.mode == RIRenderRegion::kWholeImage) {
        settings.region = resumeRegion;
        return {};
    }

    const auto describe = [](const RIRenderRegion& region) {
        return TUtils::formatString("(%d, %d) of %d x %d pixels", region.x, region.y, region.width,
                                    region.height);
    };
    return TUtils::makeError("RawImageManager::beginRender", -1,
                             "The render region of the output settings, %s, differs from that of "
                             "the resume settings, %s; no output file is written",
                             describe(settings.region).ptr(), describe(resumeRegion).ptr());
}

ErrorChain RawImageManager::setRegion(const TNRegionData& bucket, int channelCount)
{
    // The copy keeps the file alive while this bucket is written, even if `closeFiles` drops it
    // meanwhile. Writing happens outside `routeLock`, so that render threads do not queue here.
    std::shared_ptr<BucketFile> file;
    {
        const std::scoped_lock routeGuard(routeLock);
        if (bucketsIgnored)
            return {};
        file = bucketFile;
    }
    // Tested before it is stored: once it is set, the threads merely read it and do not keep
    // taking its cache line from one another.
    if (!bucketsArrived.load(std::memory_order_relaxed))
        bucketsArrived.store(true, std::memory_order_relaxed);
    return file ? file->writeRegion(bucket, channelCount)
                : kelm::makeNoFileError("RawImageManager::setRegion");
}

ErrorChain RawImageManager::closeOutput(bool close)
{
    const std::scoped_lock guard(lock);
    // For a render that was not resumed this does nothing and succeeds, whatever `close` says.
    return stepFile && resumed && close ? stepFile->close() : ErrorChain();
}

void RawImageManager::closeFiles()
{
    const std::scoped_lock guard(lock);
    // Cleared before the route is updated below, which then finds no output wanted and ignores
    // late buckets.
    setupFlags = 0;
    stepFile.reset();
    finalFile.reset();
    // The route holds a reference of its own to the step file. This releases it, so that the file
    // goes now or with the last bucket still on its way.
    updateBucketRoute();
    finalRawFile = nullptr;
    sceneInfoPending = false;
    resumedPixelsError.clear();
    resumeRegion = {};

    // What the host set between two renders is for the next one.
    if (std::exchange(renderSetUp, false))
        hostRendererInfo.reset();

    // The host lends these for one render.
    params.colorCorrections = {};
    log = nullptr;
}

void RawImageManager::clearNames()
{
    const std::scoped_lock guard(lock);
    rawName.clear();

    const std::scoped_lock nameGuard(nameLock);
    outputName.clear();
    secondName.clear();
}

ErrorChain RawImageManager::addSceneInfoToImageFile(const RISceneInfo& sceneInfo)
{
    const std::scoped_lock guard(lock);
    // A cancelled render that can be resumed keeps the scene information it has.
    if (resumable && getAbortState() == kCancelled)
        return {};

    settings.sceneInfo = sceneInfo.withColorSpace(colorSpace);
    if (!writesOutputFile() || !stepFile)
        return {};

    // Marks information that came too early for the file. `beginRender` clears the mark when it
    // writes the scene information itself.
    sceneInfoPending = !stepFile->isOpen();
    if (auto error = stepFile->writeSceneInfo(settings.sceneInfo))
        return TUtils::wrapError(std::move(error), "RawImageManager::addSceneInfoToImageFile", -6,
                                 "Error writing scene info.");
    return {};
}

ErrorChain RawImageManager::writeResumingData(PStream& data)
{
    // A stream of 3145728 bytes is logged as 3.00 MB.
    constexpr double kBytesPerMegabyte = 1 << 20;

    const std::scoped_lock guard(lock);
    if (!resumable || resumed || !hasRawStepFile())
        return {};

    if (auto error = stepFile->writeResumingData(data))
        return TUtils::wrapError(std::move(error), "RawImageManager::writeResumingData", -1,
                                 "Error writing resuming data to resumable image file \"%s\"",
                                 rawName.ptr());
    if (log)
        log->logInfo("Successfully written resuming data (%.2f MB) to resumable image file \"%s\"",
                     static_cast<double>(data.GetSize()) / kBytesPerMegabyte, rawName.ptr());
    return {};
}

void RawImageManager::setTileInfo(const kelm::TileInfo& tileInfo)
{
    const std::scoped_lock guard(lock);
    // Has to come after `createOutputFiles`, which replaces all of `params`.
    params.tileInfo = tileInfo;
}

void RawImageManager::setTovanInfo(const TUtils::StringMap& table)
{
    const std::scoped_lock guard(lock);
    // Kept twice: in the settings for a render that has begun, and here for `beginRender`, which
    // replaces those settings.
    hostRendererInfo = table;
    settings.rendererInfo = table;
    if (!stepFile || stepFile->isRaw() || !stepFile->isOpen())
        return;

    // A raw file takes it when it is closed, an OpenEXR one with its header.
    if (auto error = stepFile->writeRendererInfo(table); error && log)
        log->logWarning("The renderer information does not reach \"%s\": %s", rawName.ptr(),
                        error.message());
}

CharString RawImageManager::getOutputFileName() const
{
    const std::scoped_lock guard(nameLock);
    return outputName;
}

CharString RawImageManager::getSecondOutputFileName() const
{
    const std::scoped_lock guard(nameLock);
    return secondName;
}

bool RawImageManager::hasRawStepFile() const
{
    return stepFile && stepFile->isRaw();
}

int RawImageManager::getAbortState() const
{
    // Without a log nobody can abort, so the render counts as completed.
    return log ? log->isAborted() : kCompleted;
}
