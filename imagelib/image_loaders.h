// The front of the image library: the table of loaders, and the choice of one for a file.
#pragma once

#include "imagelib/img_buffer.h"
#include "imagelib/img_error.h"
#include "imagelib/img_info.h"

#include <span>
#include <string_view>

// Paths are UTF-8 and every `info` may be null. No loader throws or keeps any state, so several
// threads may load at once.

enum class ImgTypeId : std::int32_t { BMP, EXR, HDR, JPG, PIC, PNG, SGI, TGA, TIF, PSD, DDS };

struct ImgLoaderEntry {
    char exts[32]; ///< Upper case, with dots, separated by "|".

    /// Null for PSD, whose loader takes two names more.
    TUtils::ErrorChain (*loadFile)(const char* path, ImgBuffer& sink, ImgInfo* info);

    /// Reads only what `info` needs.
    TUtils::ErrorChain (*loadHeader)(const char* path, ImgInfo* info);

    /// Copies the SHA-1 text of the file's header into a buffer of more than 40 bytes; false when
    /// there is none. Null for formats without a place for one.
    bool (*getHash)(const char* path, char* buffer, int length);

    ImgTypeId typeId;
};

std::span<const ImgLoaderEntry> getImageLoaders();

/// Tries the loader of the path's extension and, when that fails, the one of the file's content.
/// The two names may be null; only `LoadPSDFile` uses them.
TUtils::ErrorChain LoadImageFile(const char* path, const char* layerName, const char* secondName,
                                 ImgBuffer& sink, ImgInfo* info = nullptr);

/// `LoadImageFile` without names.
TUtils::ErrorChain LoadImageFileBasic(const char* path, ImgBuffer& sink, ImgInfo* info = nullptr);

/// The row of `getImageLoaders` whose magic number the file carries; else -1, with the reason in
/// `error`, which may be null. DDS files are not recognised.
int detectImageTypeInternal(TUtils::ErrorChain* error, const char* path);

/// Whether `path` ends, in any case, in one of an entry's `exts`, and is longer than that.
bool matchExtensionList(std::string_view path, std::string_view exts);
