/*
 * Chooses a time-based name for a history image and writes the image under it. The name is only
 * found unused, not reserved, so the caller passes in the names it has already given out. Writing
 * goes through one raw file object in a fixed sequence: description, pixels, optional preview,
 * then the byte streams. The first error ends the sequence and is returned. The note is put in
 * once the file is closed, and the commit that gives the file its final name comes last.
 */
#include "kelm2/history/history_file.h"

#include "foundation/files/file_replacement.h"
#include "foundation/files/path.h"
#include "image/region_data.h"
#include "image/rgb24_image.h"
#include "imagefiles/loading/image_file_data.h"
#include "imagefiles/raw/ri_file_mt.h"
#include "imagefiles/raw/single_tags.h"
#include "platform/clock.h"
#include "platform/file.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kelm {

namespace {

// A pause outlasts the millisecond that a name carries, so the next try normally gets a different
// name. Ten failed tries take at least 50 ms, because the last one sleeps too.
constexpr int kNamingAttempts = 10;
constexpr std::chrono::milliseconds kNamingPause{5};

constexpr int kBitDepth = 32;
constexpr int kAllChannels = -1;

/// Bytes that go into the file as they are.
struct StreamTag {
    std::span<const std::uint8_t> bytes;
    ErrorChain (RIFile::*write)(const void* bytes, int count);
    const char* failure;
};

/// Every field has a fixed width, so that the names sort by time.
CharString formatFileName(const platform::LocalTime& time)
{
    // Zero padding keeps byte order equal to time order: millisecond 7 becomes 007 and sorts
    // before 042, where a bare 7 would sort after 42.
    return TUtils::formatString("kelmHistory_%04i_%02i_%02i_%02i_%02i_%02i_%03i.tnimg", time.year,
                                time.month, time.day, time.hour, time.minute, time.second,
                                time.millisecond);
}

// Keeps the cause and adds the step that failed. The message goes in through "%s", so a percent
// sign in it is not read as a format.
ErrorChain failed(ErrorChain cause, const char* message)
{
    return wrapError(std::move(cause), "kelm::History::saveHistoryImage", -1, "%s", message);
}

ErrorChain writeDescription(RIFile& file, const ImageFileData& record,
                            const TUtils::TNRegionData& image)
{
    const OutputSettings& settings = record.outputSettings;

    if (auto error = file.WriteHeader(kBitDepth))
        return failed(error, "Failed to write header");
    if (auto error = file.WTResolution(image.getWidth(), image.getHeight(), record.pixelAspect))
        return failed(error, "Failed to write resolution");
    if (auto error = file.WTRenderRegion(settings.region))
        return failed(error, "Failed to write region");
    if (auto error = file.WTCameraInfo(settings.camera))
        return failed(error, "Failed to write camera info");
    // The colour space comes from the image being written, not from the scene info in the record,
    // so the tag matches the pixels beside it.
    if (auto error = file.WTSceneInfo(settings.sceneInfo.withColorSpace(image.getSetupValue())))
        return failed(error, "Failed to write scene info");
    if (auto error = file.WTTovanInfo(settings.rendererInfo))
        return failed(error, "Failed to write Tovan info");
    if (auto error = file.WTExtraAttributes(settings.extraAttributes))
        return failed(error, "Failed to write extra attributes");
    return {};
}

ErrorChain writePixels(RIFileMT& file, const TUtils::TNRegionData& image, const RGB24Image& preview)
{
    if (auto error = file.WTChannelInfo(&image))
        return failed(error, "Failed to write channels");
    if (auto error = file.WTRegionMT(&image, kAllChannels, 0, 0, nullptr))
        return failed(error, "Failed to write image data");

    // The pixels are already written here, so an empty preview is a success and merely leaves its
    // tag out.
    if (preview.isEmpty())
        return {};
    if (auto error = file.WTPreview(preview.getPixels(), preview.getWidth(), preview.getHeight()))
        return failed(error, "Failed to write preview");
    return {};
}

ErrorChain writeStreams(RIFile& file, const ImageFileData& record,
                        std::span<const std::uint8_t> layerTree)
{
    // The entries are written in the order listed. A new stream needs just a row here, provided
    // that its writer is an RIFile member taking a pointer and an int count.
    const StreamTag tags[] = {
        {record.stamp.bytes(), &RIFile::WTStamp, "Failed to write stamp"},
        {record.overlayTexts.bytes(), &RIFile::WTOverlayTexts, "Failed to write overlay texts"},
        {record.rendererSettings.bytes(), &RIFile::WTTovanSettings,
         "Failed to write Tovan Settings"},
        {record.gpuRendererSettings.bytes(), &RIFile::WTTovanRTSettings,
         "Failed to write Tovan GPU Settings"},
        {record.colorCorrections.bytes(), &RIFile::WTColorCorrections,
         "Failed to write Color Corrections"},
        {layerTree, &RIFile::WTColorCorrectionsKELM2, "Failed to write KELM2 Color Corrections"},
    };

    for (const auto& [bytes, write, failure] : tags) {
        // An empty stream leaves no tag at all, rather than one of length zero.
        if (bytes.empty())
            continue;
        if (auto error = (file.*write)(bytes.data(), static_cast<int>(bytes.size())))
            return failed(error, failure);
    }
    return {};
}

} // namespace

ErrorChain generateHistoryImageName(const CharString& folder, std::span<const CharString> taken,
                                    CharString& fileName)
{
    for (int attempt = 0; attempt < kNamingAttempts; ++attempt) {
        const CharString path = TUtils::joinPath(folder, formatFileName(platform::localTime()));
        // `taken` is compared with the joined path, so its entries must be full paths built from
        // the same folder, not bare names. A missing folder counts as not free and uses up all the
        // tries before the error; `fileName` is assigned on success alone.
        const bool free = platform::isFolder(folder.ptr()) && !platform::pathExists(path.ptr()) &&
                          std::ranges::find(taken, path) == taken.end();
        if (free) {
            fileName = path;
            return {};
        }
        std::this_thread::sleep_for(kNamingPause);
    }
    return makeError("generateHistoryImageName", -1, "Failed to generate temporary file name.");
}

ErrorChain writeHistoryFile(const CharString& fileName, const ImageFileData& record,
                            const TUtils::TNRegionData& image, const RGB24Image& preview,
                            std::span<const std::uint8_t> layerTree, TUtils::ThreadManager& threads)
{
    // Written aside and renamed when complete, so that no crash leaves half a file to be listed.
    TUtils::FileReplacement replacement;
    if (auto error = replacement.begin(fileName))
        return failed(error, "Failed to create file");

    const CharString temporary = replacement.temporaryPath();
    // Declared after `replacement`, so on an early return the file object is destroyed first and
    // the replacement after it.
    RIFileMT file(&threads);
    if (auto error = file.Create(temporary))
        return failed(error, "Failed to create file");

    if (auto error = writeDescription(file, record, image))
        return error;
    if (auto error = writePixels(file, image, preview))
        return error;
    if (auto error = writeStreams(file, record, layerTree))
        return error;

    // Closed explicitly so that a failure here is reported and stops the commit. It also has to
    // precede the note, which is put in through the path and not through this object.
    if (auto error = file.Close())
        return failed(error, "Failed to close the file");
    // Done on the temporary file, so the final name does not appear before the note is in.
    if (auto error = replaceImageFileNote(temporary, record.note))
        return error;
    if (auto error = replacement.commit())
        return failed(error, "Failed to rename the file");
    return {};
}

} // namespace kelm
