// Renders the preview that a history file carries.
#pragma once

#include "kelm2/core/api/geometry.h"

class ColCor;

namespace TUtils {
class ThreadManager;
class TNRegionData;
} // namespace TUtils

namespace kelm {

class RGB24Image;

/// No thumbnail is wider or higher.
inline constexpr int kMaxThumbnailSize = 512;

/// The RGB channel of `image`, as large as fits `box` and at least one pixel; magenta for an image
/// without one, and empty without memory. `corrector` may be null. The layers apply as on the
/// screen, and the display correction is left to whoever shows the thumbnail, so that it applies
/// once.
RGB24Image makeThumbnail(TUtils::ThreadManager* threads, const TUtils::TNRegionData& image,
                         Size box, ColCor* corrector);

} // namespace kelm
