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

/// A name in `folder` that carries the local time, and that neither a file there nor `taken` has.
ErrorChain generateHistoryImageName(const CharString& folder, std::span<const CharString> taken,
                                    CharString& fileName);

/// Writes the pixels of `image` and `layerTree` with everything else that `record` holds. An empty
/// `preview` is left out. The file is written under a temporary name and takes its own when it is
/// complete, so a failure leaves any earlier file of the name as it was.
ErrorChain writeHistoryFile(const CharString& fileName, const ImageFileData& record,
                            const TUtils::TNRegionData& image, const RGB24Image& preview,
                            std::span<const std::uint8_t> layerTree,
                            TUtils::ThreadManager& threads);

} // namespace kelm
