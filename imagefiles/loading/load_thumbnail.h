// Reads the preview and the texts of a raw image file, without inflating any channel.
#pragma once

#include "foundation/error_chain.h"
#include "foundation/text/char_string.h"

#include <functional>
#include <memory>

class ColCor;

namespace kelm {

struct HistoryItemData;

/// The corrector for a preview whose pixels are in the colour space of that index; may be null.
using PreviewCorrection = std::function<std::shared_ptr<ColCor>(int colorSpace)>;

/// The preview is cut to the shape of the image and passed through the corrector that
/// `correction`, which may be empty, gives for the colour space that the file records, or for
/// linear sRGB where it records none. True when the file is sound and has one. What was read
/// before a failure stays in `data`, which is untouched when the file does not open; `failure`,
/// when given, receives why the file could not be opened or read whole, and is null otherwise.
bool loadThumbnail(TUtils::TextRef path, HistoryItemData& data, const PreviewCorrection& correction,
                   TUtils::ErrorChain* failure = nullptr);

} // namespace kelm
