// What the history pane shows of one image file.
#pragma once

#include "foundation/text/char_string.h"
#include "image/rgb24_image.h"

#include <cstdint>
#include <memory>

namespace kelm {

/// A plain value; copies share the thumbnail.
struct HistoryItemData {
    std::shared_ptr<const RGB24Image> thumbnail; ///< Null without a preview, and never empty.

    TUtils::CharString scenePath;
    TUtils::CharString note;

    int imageWidth = 0;
    int imageHeight = 0;
    int renderTimeMs = 0;
    TUtils::CharString renderTimeText;

    /// Why the file could not be read whole, in words; empty when it could.
    TUtils::CharString problem;

    bool hasRendererSettings = false;
    std::int64_t fileSize = 0; ///< In bytes; -1 when the file went during the read.
};

/// "1h 2m 5.5s", without leading units that are zero. Empty for 0 ms or less.
TUtils::CharString formatRenderTime(int milliseconds);

} // namespace kelm
