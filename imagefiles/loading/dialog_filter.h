// The file filter of the dialog that loads an image into the frame buffer.
#pragma once

#include "foundation/containers/table.h"
#include "imagelib/img_type_entry.h"

#include <span>

/// Zero-terminated texts, a description and its patterns in turn, ended by an empty text: the raw
/// image format, `imageTypes`, the progressive-resume format, and all of them together.
TUtils::Table<char> buildImageFileDialogFilter(std::span<const ImgTypeEntry> imageTypes);
