// Reading a curve record so that a refused one leaves the stream where it was.
#pragma once

#include "foundation/streams/stream.h"

#include <cstdint>

namespace TUtils::Bezier {

/// Answers what `read` makes of `stream`. When that is empty, the stream goes back to where the
/// read began, so that the caller may try another form or read on past the record.
template <typename Read>
auto readOrRewind(PStream& stream, Read read)
{
    const std::int64_t start = stream.Tell();
    auto result = read(stream);
    if (!result)
        stream.Seek(start).ignore();
    return result;
}

} // namespace TUtils::Bezier
