#include "imagefiles/loading/load_img_file.h"

#include "foundation/streams/stream_copy.h"
#include "imagefiles/exr/exr_file.h"
#include "imagefiles/loading/image_file_data.h"
#include "imagefiles/loading/img_buffer_region_data.h"
#include "imagefiles/loading/read_region_data_cb.h"
#include "imagefiles/raw/ri_file_mt.h"
#include "imagefiles/raw/single_tags.h"
#include "imagefiles/resume/tnprog_file.h"
#include "imagelib/image_loaders.h"
#include "imagelib/img_type_entry.h"
#include "platform/file.h"

#include <new>
#include <string_view>

using TUtils::ImgErrorCode;
using TUtils::makeImageError;
using TUtils::makeImgError;

namespace kelm {

namespace {

constexpr const char* kWhere = "kelm::loadImgFile";

ErrorChain loadResumeFile(ImageFileData& image, const char* path)
{
    ReadRegionDataCb callback(image, nullptr, nullptr, nullptr, false);
    ErrorChain error = TUtils::loadTNProgFile(path, callback);
    image.pixelsStored = callback.hasStoredPixels();
    if (error)
        return error;

    image.pixelAspect = callback.pixelAspect;
    return {};
}

ErrorChain loadThroughLibrary(ImageFileData& image, const char* path)
{
    ImgBufferRegionRuns sink(image);
    ErrorChain error = LoadImageFileBasic(path, sink);
    image.pixelsStored = sink.hasStoredPixels();
    image.warnings = sink.takeWarnings();
    return error;
}

/// Reads a format that holds render channels and what is known about the render. `asRendered`
/// takes the RGB channel as rendered where a raw file also holds it through the layers.
ErrorChain loadRender(ImageFileData& image, const char* path, RIFileBase& reader,
                      bool asRendered = true)
{
    // Such a file may well open, but no reader finds a header in it.
    if (!platform::checkRegularFile(path) && platform::fileSize(path) == 0)
        return makeImageError(kWhere, ImgErrorCode::BadFormat, "File \"%s\" is empty", path);
    if (auto error = reader.open(path))
        return TUtils::wrapError(std::move(error), nullptr,
                                 static_cast<int>(ImgErrorCode::CannotOpen), "%s",
                                 TUtils::getImgErrorText(ImgErrorCode::CannotOpen));

    OutputSettings& settings = image.outputSettings;
    ReadRegionDataCb callback(image, &settings.camera, &settings.region, &settings.sceneInfo,
                              asRendered);
    ErrorChain error = reader.ParseFile(callback);
    image.pixelsStored = callback.hasStoredPixels();
    image.warnings = std::move(callback.warnings);
    if (error && !image.pixelsStored)
        return error;

    // A reader that goes on past a refused block would leave channels without their pixels.
    if (!image.buffersFitInMemory())
        return makeImgError(ImgErrorCode::OutOfMemory);

    // What was read before a failure is shown as it was stored, and the failure is reported.
    image.pixelAspect = callback.pixelAspect;
    TUtils::copyStreamToBuffer(callback.stampData, image.stamp).ignore();
    TUtils::copyStreamToBuffer(callback.overlayTexts, image.overlayTexts).ignore();
    settings.rendererInfo = callback.rendererInfo;
    settings.extraAttributes = callback.extraAttributes;

    if (error)
        return error;
    return reader.Close() ? makeImgError(ImgErrorCode::CannotOpen) : ErrorChain();
}

/// Goes on after a failure; the newest comes first in the result.
ErrorChain readSingleTags(ImageFileData& image, const char* path)
{
    ErrorChain errors;
    copyErrorChain(errors, readImageFileColorCorrections(path, image.colorCorrections));
    copyErrorChain(errors, readImageFileTovanSettings(path, image.rendererSettings));
    copyErrorChain(errors, readImageFileTovanRTSettings(path, image.gpuRendererSettings));
    copyErrorChain(errors, readImageFileColorCorrectionsKELM2(path, image.layerTree));

    char note[kRINoteSize] = {};
    copyErrorChain(errors, readImageFileNote(path, note, sizeof note));
    image.note = note;
    return errors;
}

ErrorChain loadByExtension(ImageFileData& image, const char* path,
                           TUtils::ThreadManager* threadManager)
{
    char extension[6] = {};
    if (getImageTypeByExtension(path, extension, sizeof extension) < 0) {
        if (std::string_view(path).ends_with(".tnprog"))
            return loadResumeFile(image, path);
        return makeImageError(kWhere, ImgErrorCode::Unsupported,
                              "Image file format not supported for file \"%s\"", path);
    }

    const std::string_view type = extension;
    if (type == "tnimg") {
        // The render as rendered goes with the layer tree that the file carries, to be applied
        // again. A saved picture without one is shown as it was saved, through the layers. What
        // this read misses, as in a cut file, the reads of the single tags report.
        PBufStream tree;
        readImageFileColorCorrectionsKELM2(path, tree).ignore();
        const bool hasTree = tree.GetSize() > 0;

        RIFileMT reader(threadManager);
        ErrorChain error = loadRender(image, path, reader, hasTree);

        // A render that ended before its first bucket left only the head: not a black picture.
        if (!image.pixelsStored && !error)
            return makeImageError(kWhere, ImgErrorCode::BadFormat, "File \"%s\" holds no pixels",
                                  path);
        if (!image.pixelsStored)
            return error;

        // The tags of a cut file that lie before the cut are whole; the cut is what is reported.
        ErrorChain tagErrors = readSingleTags(image, path);
        return error ? std::move(error) : std::move(tagErrors);
    }
    if (type == "exr") {
        ExrFile reader(ExrFile::Kind::ScanLine);
        return loadRender(image, path, reader);
    }
    return loadThroughLibrary(image, path);
}

} // namespace

ErrorChain loadImgFile(ImageFileData& image, const char* path, TUtils::ThreadManager* threadManager)
{
    if (!path || !*path)
        return makeImageError(kWhere, ImgErrorCode::CannotOpen, "Empty file name");

    try {
        image.clear();
        return loadByExtension(image, path, threadManager);
    } catch (const std::bad_alloc&) {
        return makeImgError(ImgErrorCode::OutOfMemory);
    }
}

} // namespace kelm
