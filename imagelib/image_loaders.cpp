/*
 * Loads an image with the loader that the path's extension names and, if that fails or there is
 * none, with the one that the file's first bytes point to. Both searches go through one constant
 * table, and a row index is what the functions pass between them. An empty error chain means
 * success throughout. PSD takes a branch of its own, as its loader needs two names more.
 */
#include "imagelib/image_loaders.h"

#include "imagelib/decoding/loader_support.h"
#include "imagelib/formats/bmp_loader.h"
#include "imagelib/formats/dds_loader.h"
#include "imagelib/formats/exr_loader.h"
#include "imagelib/formats/hdr_loader.h"
#include "imagelib/formats/jpeg_loader.h"
#include "imagelib/formats/pic_loader.h"
#include "imagelib/formats/png_loader.h"
#include "imagelib/formats/sgi_loader.h"
#include "imagelib/formats/tga_loader.h"
#include "imagelib/magic_numbers.h"
#include "imagelib/psd/psd_loader.h"
#include "imagelib/tiff/tiff_loader.h"

#include <algorithm>
#include <array>

using TUtils::ErrorChain;
using TUtils::ImgErrorCode;
using TUtils::makeImageError;

namespace {

// The first matching row wins. Row numbers reach callers through `detectImageTypeInternal` and are
// used with `getImageLoaders`, so both must keep to this one array.
constexpr ImgLoaderEntry imageLoaders[] = {
    {".PNG", LoadPNGFile, LoadPNGHeader, nullptr, ImgTypeId::PNG},
    {".TGA", LoadTGAFile, LoadTGAHeader, nullptr, ImgTypeId::TGA},
    {".JPG|.JPEG|.JPE", LoadJPGFile, LoadJPGHeader, nullptr, ImgTypeId::JPG},
    {".BMP", LoadBMPFile, LoadBMPHeader, nullptr, ImgTypeId::BMP},
    {".EXR", LoadEXRFile, LoadEXRHeader, GetEXRFileSHA1, ImgTypeId::EXR},
    {".HDR", LoadHDRFile, LoadHDRHeader, nullptr, ImgTypeId::HDR},
    {".SGI|.RGB|.RGBA", LoadSGIFile, LoadSGIHeader, nullptr, ImgTypeId::SGI},
    {".PIC", LoadPICFile, LoadPICHeader, nullptr, ImgTypeId::PIC},
    {".TIF|.TIFF", LoadTIFFile, LoadTIFHeader, GetTIFFileSHA1, ImgTypeId::TIF},
    {".PSD", nullptr, LoadPSDHeader, nullptr, ImgTypeId::PSD},
    {".DDS", LoadDDSFile, LoadDDSHeader, nullptr, ImgTypeId::DDS},
};

/// -1 when no row matches.
int findLoader(auto matches)
{
    const auto* found = std::ranges::find_if(imageLoaders, matches);
    return found == std::end(imageLoaders) ? -1 : static_cast<int>(found - imageLoaders);
}

// Writes `type` only on success.
ErrorChain detectImageType(const char* path, ImgTypeId& type)
{
    constexpr const char* kWhere = "detectImageTypeInternal";
    if (!path || !*path)
        return makeImageError(kWhere, ImgErrorCode::CannotOpen, "No filename provided!");

    const TUtils::StdioFile file = openFileWithRetry(path, "rb");
    if (!file)
        return makeOpenError(kWhere, path);

    // A file shorter than the buffer will do: only the bytes really read are examined, and just a
    // read of nothing counts as failure.
    std::array<std::uint8_t, 1024> head{};
    const std::size_t size = std::fread(head.data(), 1, head.size(), file.get());
    if (size == 0)
        return makeImageError(kWhere, ImgErrorCode::ReadFailed, "Failed to read the header!");

    const auto recognised = recogniseImageType({head.data(), size});
    if (!recognised)
        return makeImageError(kWhere, ImgErrorCode::BadFormat,
                              "The file is in no format that can be read.");

    type = *recognised;
    return {};
}

} // namespace

std::span<const ImgLoaderEntry> getImageLoaders()
{
    return imageLoaders;
}

ErrorChain LoadImageFile(const char* path, const char* layerName, const char* secondName,
                         ImgBuffer& sink, ImgInfo* info)
{
    // Puts every field back to its default except `reserved`, whose default is 1, so that a failed
    // load leaves no values of an earlier file.
    if (info)
        *info = {.reserved = 0};
    if (!path || !TUtils::fileExists(path))
        return makeImageError("LoadImageFile", ImgErrorCode::CannotOpen,
                              "Failed to open file: no such file");

    const auto loadWith = [&](int row) {
        const ImgLoaderEntry& loader = imageLoaders[row];
        // The PSD row has a null `loadFile`, so it must never reach the other branch.
        return loader.typeId == ImgTypeId::PSD
                   ? LoadPSDFile(path, layerName, secondName, sink, info)
                   : loader.loadFile(path, sink, info);
    };

    ErrorChain error;
    const int namedRow = findLoader(
        [&](const ImgLoaderEntry& loader) { return matchExtensionList(path, loader.exts); });
    if (namedRow >= 0) {
        error = loadWith(namedRow);
        if (!error)
            return {};
    }

    ErrorChain detectionError;
    const int detectedRow = detectImageTypeInternal(&detectionError, path);
    if (detectedRow < 0) {
        // The named loader's own error says more than that the content is of no known format.
        const bool unrecognised =
            detectionError.code() == static_cast<int>(ImgErrorCode::BadFormat);
        // Without a named row `error` is empty and would read as success, so the detection error
        // goes out. It also wins when the file could not be opened or read.
        return namedRow >= 0 && unrecognised ? std::move(error) : std::move(detectionError);
    }
    // Where the content leads to the loader that has just failed, its error stands and it does not
    // run again.
    return detectedRow == namedRow ? error : loadWith(detectedRow);
}

ErrorChain LoadImageFileBasic(const char* path, ImgBuffer& sink, ImgInfo* info)
{
    return LoadImageFile(path, nullptr, nullptr, sink, info);
}

int detectImageTypeInternal(ErrorChain* error, const char* path)
{
    ImgTypeId type{};
    if (auto reason = detectImageType(path, type)) {
        if (error)
            *error = std::move(reason);
        return -1;
    }
    // Every type that can be recognised needs a table row: a -1 from here would leave `error`
    // unset, and `LoadImageFile` could return that as success.
    return findLoader([&](const ImgLoaderEntry& loader) { return loader.typeId == type; });
}

bool matchExtensionList(std::string_view path, std::string_view exts)
{
    while (!exts.empty()) {
        // For the last extension `find` gives npos, and `substr` then takes all that is left.
        const std::string_view extension = exts.substr(0, exts.find('|'));
        // The length test also keeps the subtraction below from wrapping around. For "a.jpeg",
        // ".JPG" is compared with "jpeg" and fails, then ".JPEG" with ".jpeg" and matches.
        if (path.size() > extension.size() &&
            std::ranges::equal(path.substr(path.size() - extension.size()), extension, {},
                               TUtils::toLowerASCII, TUtils::toLowerASCII))
            return true;
        // The last extension has no "|" after it, and removing more than is left would be
        // undefined.
        exts.remove_prefix(std::min(extension.size() + 1, exts.size()));
    }
    return false;
}
