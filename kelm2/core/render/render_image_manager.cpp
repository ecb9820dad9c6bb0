#include "kelm2/core/render/render_image_manager.h"

#include "foundation/debug_print.h"
#include "foundation/progress_callback.h"
#include "image/region_data.h"
#include "kelm2/core/api/core.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/output/raw_image_manager.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/history/history.h"
#include "platform/process.h"

#include <new>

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

/// A save that runs on this thread, in a list from the innermost out: a host's log may call back
/// from within it, and the save of another core may be under way further out.
struct SaveOnThread {
    const RenderImageManager* manager = nullptr;
    const SaveOnThread* outer = nullptr;
};

thread_local const SaveOnThread* savesOnThread = nullptr;

class [[nodiscard]] SavingScope {
public:
    explicit SavingScope(const RenderImageManager& manager) : save{&manager, savesOnThread}
    {
        savesOnThread = &save;
    }
    ~SavingScope() { savesOnThread = save.outer; }

    SavingScope(const SavingScope&) = delete;
    SavingScope& operator=(const SavingScope&) = delete;

private:
    const SaveOnThread save;
};

bool isSavingOnThisThread(const RenderImageManager& manager)
{
    for (const SaveOnThread* save = savesOnThread; save; save = save->outer) {
        if (save->manager == &manager)
            return true;
    }
    return false;
}

} // namespace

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

ErrorChain RenderImageManager::checkCaller(const char* name, Reach reach) const
{
    if (isSavingOnThisThread(*this))
        return makeError(name, -1,
                         "Called from within a save of the output file, on the saving thread; "
                         "refused. Call again once saveOutputFile has returned");
    if (reach == Reach::Layout && lock.isReadByThisThread())
        return makeError(name, -1,
                         "Called while the calling thread holds the image from lockImage; "
                         "refused. Call unlockImage first");
    return {};
}

void RenderImageManager::reportMisuse(const ErrorChain& error) const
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
        reportMisuse(makeError("setupImage", -1, "Refused an image of %d x %d pixels", setup.width,
                               setup.height));

    setupFlags = setup.flags;
    outputFileParams = setup.outputFile;
    colorSpaceIndex = setup.colorSpaceIndex;
    setHistoryFile({});

    Changes changes;
    {
        const WriteLock guard(lock);
        changes = fitImage(setup.width, setup.height, setup.channelList);
        if (regionData)
            regionData->setCoverageSource(setup.coverageSource);
    }
    finishSetup(changes, setup.rawAlongsideExr != 0);
}

RenderImageManager::Changes RenderImageManager::resizeImage(int newWidth, int newHeight,
                                                            const TUtils::ChannelList* channels)
{
    if (newWidth < 0 || newHeight < 0) {
        reportMisuse(makeError("resizeImage", -1, "Refused an image of %d x %d pixels", newWidth,
                               newHeight));
        return {.size = false, .channels = false, .image = false};
    }

    Changes changes;
    {
        const WriteLock guard(lock);
        changes = fitImage(newWidth, newHeight, channels);
    }
    finishSetup(changes, false);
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
    outputFile->createOutputFiles(setupFlags, outputFileParams, rawAlongsideExr, colorSpaceIndex);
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
}

bool RenderImageManager::wantsAutoSave() const
{
    const HistoryProperties& preferences = members.userPreferences.history;
    return preferences.historyEnabled->getValue() && preferences.autoSave->getValue() &&
           (!preferences.autoSaveCompleted->getValue() || members.history.isRenderCompleted());
}

void RenderImageManager::putRegion(const TNRegionData& bucket)
{
    bool stored = false;
    {
        const ReadLock guard(lock);
        stored = regionData != nullptr;
        if (stored) {
            const std::shared_lock delivering(deliveryLock);
            regionData->copyRegionFrom(bucket);
        }

        // A failing disk must not stop a render that is still good in memory; the save reports it.
        outputFile->setRegion(bucket).ignore();
    }

    if (stored)
        notify(&RenderImageManagerObserver::onPixelsUpdated);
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

    const WriteLock guard(lock);
    log = settings.log;
    return outputFile->resumeImageFile(settings, regionData.get(), channelList);
}

ErrorChain RenderImageManager::beginOutputFile(const OutputSettings& settings)
{
    const WriteLock guard(lock);
    notify(&RenderImageManagerObserver::onBeforeOpenOutput);
    return outputFile->beginRender(settings, regionData.get(), channelList);
}

ErrorChain RenderImageManager::saveOutputFile()
{
    const SavingScope saving(*this);
    const ReadLock guard(lock);
    notify(&RenderImageManagerObserver::onBeforeSaveOutput);
    if (!regionData || !outputFile->savesFromImage())
        return outputFile->saveImageFile(regionData.get(), channelList);

    // Buckets that arrive during the save wait only for the copy. Without room for one they wait
    // for the whole save instead.
    if (const auto picture = takePicture())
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

    const std::unique_lock stopped(deliveryLock);
    picture->copyRegionFrom(*regionData);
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
        reportMisuse(makeError("unlockImage", -1,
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
