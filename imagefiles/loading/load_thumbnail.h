// Reads the preview and the texts of a raw image file, without inflating any channel.
#pragma once

#include "foundation/text/char_string.h"

class ColCor;

namespace kelm {

struct HistoryItemData;

/// The preview is cut to the shape of the image and passed through `corrector`, which may be null.
/// True when the file is sound and has one. What was read before a failure stays in `data`, which
/// is untouched when the file does not open.
bool loadThumbnail(TUtils::TextRef path, HistoryItemData& data, ColCor* corrector);

} // namespace kelm
