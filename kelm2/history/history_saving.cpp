// Saving the shown image into the history, and writing the history's files anew.
#include "kelm2/history/history.h"

#include "foundation/files/file_system.h"
#include "foundation/streams/mem_stream.h"
#include "foundation/streams/stream_copy.h"
#include "imagefiles/loading/image_file_data.h"
#include "imagefiles/loading/load_img_file.h"
#include "kelm2/core/api/core.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/output/shared_output_settings.h"
#include "kelm2/core/preferences/history_properties.h"
#include "kelm2/core/view/shown_image.h"
#include "kelm2/history/history_file.h"
#include "kelm2/history/history_load_proc.h"
#include "kelm2/history/make_thumbnail.h"
#include "kelm2/layers/layer_manager.h"

namespace kelm {

namespace {

/// Answers a copy of what the record then holds: other threads share a cached record, and may touch
/// its tree only under the layer lock. A tree that cannot be written leaves the earlier one.
std::vector<std::uint8_t> storeLayerTree(const LayerManager& layers, ImageFileData& record)
{
    const auto guard = layers.lockTree();
    PMemStream stream;
    PBufStream tree;
    if (!stream.Open() && !layers.saveToStream(stream) && !TUtils::copyStreamToBuffer(stream, tree))
        record.layerTree = std::move(tree);

    const auto bytes = record.layerTree.bytes();
    return {bytes.begin(), bytes.end()};
}

ErrorChain writeWithPreview(CoreMembers& members, const CharString& fileName,
                            const ImageFileData& record, const TUtils::TNRegionData& image,
                            std::span<const std::uint8_t> layerTree)
{
    const auto corrector =
        members.layerManager.createTreeCorrector(image, CorrectorScope::WholeTree);
    const RGB24Image preview = makeThumbnail(
        &members.threadManager, image, {kMaxThumbnailSize, kMaxThumbnailSize}, corrector.get());
    return writeHistoryFile(fileName, record, image, preview, layerTree, members.threadManager);
}

/// Made when it is missing, as the user's other folders are.
ErrorChain makeFolder(const CharString& folder)
{
    constexpr const char* kWhere = "kelm::History::saveCurrentToHistory";
    if (folder.empty())
        return makeError(kWhere, -1, "Missing destination folder");
    if (auto error = TUtils::createPath(folder))
        return wrapError(std::move(error), kWhere, -1, "Cannot make the history folder \"%s\"",
                         folder.ptr());
    return {};
}

} // namespace

ErrorChain History::saveCurrentToHistory()
{
    constexpr const char* kWhere = "kelm::History::saveCurrentToHistory";
    if (!props.historyEnabled->getValue())
        return makeError(kWhere, -1, "History disabled");

    props.requestProjectPath();
    const CharString folder = props.getHistoryFolder();
    if (auto error = makeFolder(folder)) {
        members.sendToHost(HostCommand::HistorySaveFailed);
        return error;
    }

    ShownImage shown(members.renderView);
    if (!shown)
        return makeError(kWhere, -1, "No region data available");

    CharString fileName;
    if (auto error = reserveFile(folder, fileName))
        return error;

    if (auto error = writeShownImage(shown, fileName)) {
        abandonFile(fileName);
        shown.release(); // The host may answer by setting an image up.
        members.sendToHost(HostCommand::HistorySaveFailed);
        return error;
    }

    const int id = adoptFile(fileName);
    trimHistory();
    queueThumbnailLoad(id);
    notify(&HistoryObserver::onImageSaved, shown.get(), fileName);
    return {};
}

ErrorChain History::reserveFile(const CharString& folder, CharString& fileName)
{
    const std::scoped_lock guard(folderLock);
    if (auto error = generateHistoryImageName(folder, unfinishedFiles, fileName))
        return error;

    unfinishedFiles.push_back(fileName);
    return {};
}

/// An image from a file keeps its own metadata; the live render gets the core's.
ErrorChain History::writeShownImage(const ShownImage& shown, const CharString& fileName) const
try {
    ImageFileData liveRecord;
    if (shown.isRenderImage()) {
        liveRecord.pixelAspect = members.core.getPixelAspect();
        liveRecord.outputSettings = members.outputSettings.copy();
    }

    ImageFileData& record = shown.isRenderImage() ? liveRecord : *shown.getCacheEntry()->getImage();
    const auto layerTree = storeLayerTree(members.layerManager, record);
    return writeWithPreview(members, fileName, record, *shown, layerTree);
} catch (const std::exception& exception) {
    return makeError("kelm::History::saveCurrentToHistory", -1, "%s", exception.what());
}

int History::adoptFile(const CharString& fileName)
{
    const std::scoped_lock guard(folderLock);
    std::erase(unfinishedFiles, fileName);
    return addHistoryImg(fileName);
}

/// The name stays free: a failed write leaves no file of it.
void History::abandonFile(const CharString& fileName)
{
    const std::scoped_lock guard(folderLock);
    std::erase(unfinishedFiles, fileName);
}

ErrorChain History::saveHistoryImage(const CharString& fileName, const ImageFileData& record,
                                     const TUtils::TNRegionData* image) const
{
    if (fileName.empty())
        return makeError("kelm::History::saveHistoryImage", -1, "Missing file name");

    const TUtils::TNRegionData& pixels = image ? *image : record;
    return writeWithPreview(members, fileName, record, pixels, record.layerTree.bytes());
}

void History::resaveHistory()
{
    // A file cannot be written while it is being read, and the scan reads them all again.
    loadProc->cancelAll();
    loadProc->waitUntilIdle();

    for (const HistoryItemRef& item : getItems())
        resaveFile(item->fileName);
    scanHistoryFolder();
}

/// A file of which only a part loads stays as it is, since written again it would look whole.
void History::resaveFile(const CharString& fileName) const
{
    const CharString backup = TUtils::formatString("%s.bkp", fileName.ptr());
    ImageFileData record;
    const bool ready = !TUtils::copyFile(fileName, backup) &&
                       !loadImgFile(record, fileName.ptr(), &members.threadManager);

    if (ready && saveHistoryImage(fileName, record))
        TUtils::moveFile(backup, fileName).ignore();
    else
        TUtils::deleteFile(backup).ignore();
}

} // namespace kelm
