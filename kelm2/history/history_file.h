// The name and the contents of a file in the history folder.
#pragma once

#include "foundation/vocabulary.h"

#include <cstdint>
#include <span>

namespace TUtils {
class ThreadManager;
class TNRegionData;
} // namespace TUtils

namespace kelm {

class ImageFileData;
class RGB24Image;

/// Reserves a name that carries the local time, by making an empty file of it in `folder`.
ErrorChain generateHistoryImageName(const CharString& folder, CharString& fileName);

/// Writes the pixels of `image` and `layerTree` with everything else that `record` holds. An empty
/// `preview` is left out. A failure leaves the file half written.
ErrorChain writeHistoryFile(const CharString& fileName, const ImageFileData& record,
                            const TUtils::TNRegionData& image, const RGB24Image& preview,
                            std::span<const std::uint8_t> layerTree,
                            TUtils::ThreadManager& threads);

} // namespace kelm
