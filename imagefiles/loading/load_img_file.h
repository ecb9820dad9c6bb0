// The one entry through which the frame buffer reads an image file of any kind.
#pragma once

#include "foundation/vocabulary.h"

namespace TUtils {
class ThreadManager;
}

namespace kelm {

class ImageFileData;

/// Empties `image` and fills it from the file, whose extension picks the reader. After a failure
/// it holds what was read until then; only an empty path leaves it untouched.
///
/// `threadManager` serves the raw format's reader, which makes a pool of its own when it is null.
/// Several threads may load at once, each into a record that nobody else is using.
ErrorChain loadImgFile(ImageFileData& image, const char* path,
                       TUtils::ThreadManager* threadManager = nullptr);

} // namespace kelm
