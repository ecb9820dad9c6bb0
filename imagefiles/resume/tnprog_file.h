// Reads the image out of a progressive renderer's resume file (".tnprog").
#pragma once

#include "foundation/error_chain.h"
#include "foundation/text/char_string.h"

class RIFileCallback;

namespace TUtils {

/// Hands `callback` the resolution and the channels, then the pixels, a row of a channel at a time.
/// Its answers are ignored. No row is delivered from a damaged file.
ErrorChain loadTNProgFile(TextRef path, RIFileCallback& callback);

} // namespace TUtils
