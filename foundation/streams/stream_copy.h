// Copying from one stream to another.
#pragma once

#include "foundation/streams/stream.h"

class PBufStream;

namespace TUtils {

/// Copies up to `count` bytes between the positions of two open streams, in pieces of
/// `bufferSize` (32 KiB for 0, 32 MiB at most). A source that ends early or a destination that
/// fills up ends the copy without an error: compare `bytesWritten` with what was expected.
ErrorChain copyStreamData(PStream& destination, PStream& source, std::int64_t count,
                          std::int64_t& bytesRead, std::int64_t& bytesWritten, int bufferSize = 0);

/// Opens or rewinds `source`, loads all of it and closes it, even when it was open on entry.
/// `destination` is left with its position at the end, or empty when the loading fails.
ErrorChain copyStreamToBuffer(PStream& source, PBufStream& destination);

} // namespace TUtils
