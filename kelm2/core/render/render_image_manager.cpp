#include "kelm2/core/render/render_image_manager.h"

#include "foundation/debug_print.h"
#include "foundation/progress_callback.h"
#include "foundation/threads/pumping.h"
#include "image/region_data.h"
#include "kelm2/core/api/core.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/output/raw_image_manager.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/history/history.h"
#include "platform/process.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace kelm {

namespace {

using TUtils::TNRegionData;

constexpr int kNoChannel = -1;

TUtils::Color toColor(const float* values)
{
    return values ? TUtils::Color{values[0], values[1], values[2]} : TUtils::Color{};
}

/// The render clears every buffer at once.
bool channelsFitInMemory(int width, int height, const TUtils::ChannelList& channels)
{
    double pixelBytes = 0;
    for (const TUtils::RegionChannelCallback* channel : channels) {
        if (channel && (channel->flags() & TUtils::kChannelNoBuffer) == 0)
            pixelBytes += TUtils::getDataTypeSize(channel->dataType());
    }
    return TUtils::fitsInMemory(pixelBytes * width * height);
}

/// The innermost host operation under way on this thread, of any core.
thread_local const RenderImageManager::Operation* operationsOnThread = nullptr;

const RenderImageManager::Operation* findOperationOnThisThread(const RenderImageManager& manager)
{
    for (const auto* operation = operationsOnThread; operation; operation = operation->outer) {
        if (&operation->manager == &manager)
            return operation;
    }
    return nullptr;
}

const char* describeType(TUtils::DataType type)
{
    using TUtils::DataType;
    switch (type) {
    case DataType::Float:
        return "float";
    case DataType::Color:
        return "colour";
    case DataType::Vector2:
        return "two-float vector";
    case DataType::Int:
        return "integer";
    case DataType::Vector:
        return "vector";
    case DataType::Rgba:
        return "RGBA";
    case DataType::None:
        break;
    }
    return "no type";
}

/// Buckets go into the image by index, so a bucket of another list would land in other channels.
ErrorChain checkBucketChannels(const TNRegionData& bucket, const TUtils::ChannelList& channels)
{
    const int count = std::min(bucket.getChannelCount(), static_cast<int>(channels.size()));
    for (int index = 0; index < count; ++index) {
        const TUtils::Channel& given = *bucket.getChannel(index);
        const TUtils::RegionChannelCallback* const expected = channels[index];
        if (!expected || given.callback == expected)
            continue;
        const CharString name = expected->name();
        if (given.type == expected->dataType() && given.name == name)
            continue;
        return makeError("putRegion", -1,
                         "Refused a bucket whose channel %d is \"%s\" (%s), where the image has "
                         "\"%s\" (%s)",
                         index, given.name.ptr(), describeType(given.type), name.ptr(),
                         describeType(expected->dataType()));
    }
    return {};
}

/// Whether two lists name the same channels, of the same types, in the same order. The callbacks
/// of `before` must still be alive, as they are until the render has finished.
bool sameChannels(const TUtils::ChannelList* before, const TUtils::ChannelList* after)
{
    if (!before || !after)
        return before == after;
    if (before->size() != after->size())
        return false;
    for (std::size_t index = 0; index < after->size(); ++index) {
        const TUtils::RegionChannelCallback* const was = (*before)[index];
        const TUtils::RegionChannelCallback* const is = (*after)[index];
        if (was != is &&
            (!was || !is || was->dataType() != is->dataType() || was->name() != is->name()))
            return false;
    }
    return true;
}

} // namespace

RenderImageManager::Operation::Operation(const RenderImageManager& manager, const char* name)
    : manager(manager), name(name), outer(operationsOnThread)
{
    operationsOnThread = this;
}

RenderImageManager::Operation::~Operation()
{
    operationsOnThread = outer;
}

RenderImageManager::RenderImageManager(CoreMembers& members)
    : members(members), outputFile(std::make_unique<RawImageManager>())
{}

RenderImageManager::~RenderImageManager()
{
    disconnectObservers();
}

void RenderImageManager::connectObservers()
{
    HistoryObserver::attach(members.history);
    RenderViewObserver::attach(members.renderView);
}

void RenderImageManager::disconnectObservers()
{
    HistoryObserver::detach();
    RenderViewObserver::detach();
}

ErrorChain RenderImageManager::checkCaller(const char* name, Reach reach, Needs needs) const
{
    if (const Operation* running = findOperationOnThisThread(*this))
        return makeError(name, -1,
                         "Called from within %s, by a callback on the same thread; refused. Call "
                         "again once %s has returned",
                         running->name, running->name);
    if (reach == Reach::Layout && lock.isReadByThisThread())
        return makeError(name, -1,
                         "Called while the calling thread holds the image from lockImage; "
                         "refused. Call unlockImage first");
    return checkStage(name, needs);
}

ErrorChain RenderImageManager::checkStage(const char* name, Needs needs) const
{
    const Stage now = stage;
    if (needs == Needs::Nothing)
        return {};
    if (now == Stage::None)
        return makeError(name, -1, "Called before any setupImage; refused. Set up the image first");
    if (needs == Needs::Setup)
        return {};
    if (now == Stage::Resumed && needs == Needs::Buckets)
        return makeError(name, -1,
                         "Called between resumeImageFile and beginOutputFile; refused. Open the "
                         "output file with beginOutputFile first");
    if (now == Stage::Finished)
        return makeError(name, -1,
                         "Called after renderFinished; refused. Begin the next render with "
                         "setupImage first");
    return {};
}

void RenderImageManager::tellHost(const ErrorChain& error) const
{
    const CharString text = TUtils::getErrorChainText(error);
    TUtils::debugPrint("%s\n", text.ptr());
    if (TUtils::ProgressCallback* const target = log)
        target->logErrorChain(error);
    else if (!platform::isDebuggerAttached())
        platform::writeErrorOutput(text.ptr());
}

void RenderImageManager::setupImage(const ImageSetup& setup)
{
    notify(&RenderImageManagerObserver::onBeforeSetup);
    members.history.setCompareMode(CompareMode::Off);

    // The host may have begun anew without finishing the last render.
    outputFile->closeFiles();
    outputFile->clearNames();

    if (setup.width < 0 || setup.height < 0)
        tellHost(makeError("setupImage", -1, "Refused an image of %d x %d pixels", setup.width,
                           setup.height));

    stage = Stage::SetUp;
    setupFlags = setup.flags;
    outputFileParams = setup.outputFile;
    rawFileBeside = setup.rawAlongsideExr != 0;
    filesKeptByResize = false;
    colorSpaceIndex = setup.colorSpaceIndex;
    setHistoryFile({});

    Changes changes;
    {
        const WriteLock guard(lock);
        changes = fitImage(setup.width, setup.height, setup.channelList);
        if (regionData)
            regionData->setCoverageSource(setup.coverageSource);
    }
    finishSetup(changes, rawFileBeside);
}

RenderImageManager::Changes RenderImageManager::resizeImage(int newWidth, int newHeight,
                                                            const TUtils::ChannelList* channels)
{
    if (newWidth < 0 || newHeight < 0) {
        tellHost(makeError("resizeImage", -1, "Refused an image of %d x %d pixels", newWidth,
                           newHeight));
        return {.size = false, .channels = false, .image = false};
    }

    // Resizing sets an image up, also between the renders of an interactive session. Within a
    // render, one to the same size and channels, as an interactive host makes at every change of
    // its camera, keeps the output files that are taking its buckets.
    const bool sameRender = stage != Stage::None && stage != Stage::Finished && newWidth == width &&
                            newHeight == height && sameChannels(channelList, channels);
    if (stage == Stage::None || stage == Stage::Finished)
        stage = Stage::SetUp;

    Changes changes;
    {
        const WriteLock guard(lock);
        changes = fitImage(newWidth, newHeight, channels);
    }
    filesKeptByResize = sameRender;
    if (!sameRender)
        finishSetup(changes, rawFileBeside);
    else if (changes.image)
        notify(&RenderImageManagerObserver::onSetupDone, changes.size, changes.channels);
    return changes;
}

RenderImageManager::Changes RenderImageManager::fitImage(int newWidth, int newHeight,
                                                         const TUtils::ChannelList* channels)
{
    channelList = channels;
    if (newWidth < 0 || newHeight < 0) {
        regionData.reset();
        width = 0;
        height = 0;
        return {};
    }
    width = newWidth;
    height = newHeight;

    Changes changes;
    try {
        const bool keepInMemory = (setupFlags & ImageSetup::kKeepInMemory) != 0;
        if (keepInMemory && channels && !channelsFitInMemory(newWidth, newHeight, *channels))
            throw std::bad_alloc();

        if (regionData) {
            changes.size =
                regionData->getWidth() != newWidth || regionData->getHeight() != newHeight;
            changes.channels = !channels || regionData->setChannels(*channels);
        }

        changes.image = changes.size || changes.channels || !keepInMemory;
        if (changes.image) {
            regionData = TUtils::recreateRegionData(newWidth, newHeight, colorSpaceIndex,
                                                    std::move(regionData), keepInMemory, channels);
        } else {
            regionData->setSetupValue(colorSpaceIndex);
        }
    } catch (...) {
        // Out of memory, or a channel callback threw. The render can still go to its output file.
        regionData.reset();
        changes = {};
    }
    return changes;
}

void RenderImageManager::finishSetup(Changes changes, bool rawAlongsideExr)
{
    if (changes.image)
        notify(&RenderImageManagerObserver::onSetupDone, changes.size, changes.channels);
    outputFile->createOutputFiles(width, height, setupFlags, outputFileParams, rawAlongsideExr,
                                  colorSpaceIndex);
}

void RenderImageManager::renderFinished()
{
    {
        const WriteLock guard(lock);
        if (regionData)
            regionData->dropChannelCallbacks();
    }

    if (wantsAutoSave())
        members.history.saveCurrentToHistory().ignore();

    notify(&RenderImageManagerObserver::onRenderFinished);
    outputFile->closeFiles();
    log = nullptr;
    stage = Stage::Finished;
}

bool RenderImageManager::wantsAutoSave() const
{
    const HistoryProperties& preferences = members.userPreferences.history;
    return preferences.historyEnabled->getValue() && preferences.autoSave->getValue() &&
           (!preferences.autoSaveCompleted->getValue() || members.history.isRenderCompleted());
}

ErrorChain RenderImageManager::putRegion(const TNRegionData& bucket)
{
    // The channels beyond the image's are left out, of the file as of the image.
    int channelCount = std::numeric_limits<int>::max();
    if (const TUtils::ChannelList* const channels = channelList) {
        if (auto error = checkBucketChannels(bucket, *channels))
            return error;
        channelCount = channels->count();
    }

    bool stored = false;
    {
        const ReadLock guard(lock);
        stored = regionData != nullptr;
        if (stored) {
            const std::shared_lock delivering(deliveryLock);
            regionData->copyRegionFrom(bucket);
        }

        // A failing disk must not stop a render that is still good in memory; the save reports it.
        outputFile->setRegion(bucket, channelCount).ignore();
    }

    if (stored)
        notify(&RenderImageManagerObserver::onPixelsUpdated);
    return {};
}

void RenderImageManager::putPixels(const float* color1, const float* color2, const Rect& rect,
                                   int channel1, int channel2)
{
    if (rect.isEmpty())
        return;

    {
        const ReadLock guard(lock);
        if (!regionData)
            return;
        const std::shared_lock delivering(deliveryLock);
        regionData->putRectPixels(rect.x0, rect.y0, rect.x1, rect.y1, toColor(color1),
                                  toColor(color2), color1 ? channel1 : kNoChannel,
                                  color2 ? channel2 : kNoChannel);
    }
    notify(&RenderImageManagerObserver::onPixelsUpdated);
}

void RenderImageManager::updateRect(const RegionRecord& region)
{
    notify(&RenderImageManagerObserver::onRectUpdated, region);
}

ErrorChain RenderImageManager::resumeImageFile(const ResumeSettings& settings)
{
    // Ahead of the lock: the layers answer under the tree's, whose holder may be waiting to read.
    notify(&RenderImageManagerObserver::onBeforeResume);

    // Without an output file a bucket has nothing to wait for.
    const WriteLock guard(lock);
    // The files that a resize kept open are begun anew, with the settings of now.
    if (std::exchange(filesKeptByResize, false))
        outputFile->createOutputFiles(width, height, setupFlags, outputFileParams, rawFileBeside,
                                      colorSpaceIndex);
    if ((setupFlags & ImageSetup::kWriteOutputFile) != 0)
        stage = Stage::Resumed;
    log = settings.log;
    return outputFile->resumeImageFile(settings, regionData.get(), channelList);
}

ErrorChain RenderImageManager::beginOutputFile(const OutputSettings& settings)
{
    const WriteLock guard(lock);

    // Opened again, the file would start afresh without the buckets that it has taken.
    if (stage == Stage::Open && (setupFlags & ImageSetup::kWriteOutputFile) != 0)
        return makeError("beginOutputFile", -1,
                         "Called again after the output file was opened; refused. Begin the next "
                         "render with setupImage first");
    stage = Stage::Open;
    notify(&RenderImageManagerObserver::onBeforeOpenOutput);
    return outputFile->beginRender(settings, regionData.get(), channelList);
}

ErrorChain RenderImageManager::saveOutputFile()
{
    const ReadLock guard(lock);
    notify(&RenderImageManagerObserver::onBeforeSaveOutput);
    if (!regionData || !outputFile->savesFromImage())
        return outputFile->saveImageFile(regionData.get(), channelList);

    // Buckets that arrive during the save wait only for the copy, through which the host goes on
    // pumping. Without room for one they wait for the whole save instead.
    if (const auto picture = TUtils::runPumping(log, [this] { return takePicture(); }))
        return outputFile->saveImageFile(picture.get(), channelList);
    const std::unique_lock stopped(deliveryLock);
    return outputFile->saveImageFile(regionData.get(), channelList);
}

std::unique_ptr<TNRegionData> RenderImageManager::takePicture() const
{
    auto picture = std::make_unique<TNRegionData>();
    picture->setRegion(regionData->getRegion());
    picture->setSetupValue(regionData->getSetupValue());
    picture->setRegionFlags(regionData->getRegionFlags());
    picture->setNumChannels(regionData->getChannelCount());
    for (int index = 0; index < regionData->getChannelCount(); ++index) {
        const TUtils::Channel& channel = *regionData->getChannel(index);
        picture->setChannel(index, channel.type, channel.alias, channel.name, channel.flags);
    }
    if (!picture->buffersFitInMemory())
        return nullptr;
    for (int index = 0; index < regionData->getChannelCount(); ++index) {
        if (!regionData->getChannelBuffer(index))
            continue;
        picture->allocateChannel(index);
        if (!picture->getChannelBuffer(index))
            return nullptr;
    }

    // Every pixel as it stands: the host's coverage decides what a copy into another image takes,
    // not what the image's own file holds.
    const TUtils::RegionRect rect = regionData->getRegion();
    const std::unique_lock stopped(deliveryLock);
    for (int index = 0; index < regionData->getChannelCount(); ++index) {
        if (const TUtils::ChunkedBuffer* const pixels = regionData->getChannelBuffer(index))
            picture->setChannelData(*pixels, rect.pixelCount(), index, rect.x0, rect.y0, rect.width,
                                    rect.height);
    }
    return picture;
}

ErrorChain RenderImageManager::closeOutputFile(bool close, int reason)
{
    if (!close && reason != TovanKELM2Core::kCloseReasonDiscard)
        unsavedRender = true;

    notify(&RenderImageManagerObserver::onCloseOutput);
    return outputFile->closeOutput(close);
}

TNRegionData* RenderImageManager::lockForReading()
{
    lock.lockRead();
    return regionData.get();
}

void RenderImageManager::unlockForReading()
{
    if (!lock.unlockRead())
        tellHost(makeError("unlockImage", -1,
                           "The calling thread holds no lock of lockImage; the unlock is "
                           "ignored"));
}

bool RenderImageManager::hasImage() const
{
    const ReadLock guard(lock);
    return regionData != nullptr;
}

bool RenderImageManager::hasUnsavedRender() const
{
    // A render that was never in memory cannot be saved or cleared, and must not block the view.
    return unsavedRender && hasImage();
}

void RenderImageManager::eraseImage()
{
    const ReadLock guard(lock);
    if (regionData)
        regionData->clearBuffers();
    unsavedRender = false;
    setHistoryFile({});
}

void RenderImageManager::dropImage()
{
    const WriteLock guard(lock);
    if (!guard) {
        TUtils::debugPrint("[RenderImageManager::dropImage] The calling thread reads the image, "
                           "which is kept\n");
        return;
    }
    regionData.reset();
    unsavedRender = false;
}

CharString RenderImageManager::getHistoryFile() const
{
    const std::scoped_lock guard(historyFileLock);
    return historyFile;
}

void RenderImageManager::setHistoryFile(const CharString& fileName)
{
    const std::scoped_lock guard(historyFileLock);
    historyFile = fileName;
}

void RenderImageManager::onImageSaved(const TNRegionData* image, const CharString& fileName)
{
    const ReadLock guard(lock);
    if (image != regionData.get())
        return;

    unsavedRender = false;
    setHistoryFile(fileName);
}

void RenderImageManager::onLoadImageFile(const CharString&)
{
    if (!members.renderView.showsRenderImage() || members.renderView.isRendering())
        return;

    // Only `onImageSaved` is proof that the render is safe on disk.
    if (unsavedRender)
        members.history.saveCurrentToHistory().ignore();
    if (!unsavedRender)
        dropImage();
}

} // namespace kelm
