// Stream transfers with the 64-bit lengths that image files need.
#pragma once

#include "foundation/streams/stream.h"

#include <cstdint>

/// Deflate cannot pack more bytes than this into one, which bounds what a file can hold.
inline constexpr std::int64_t kMaxDeflateRatio = 1032;

/// The bytes between the stream's position and its end; 0 when it cannot tell.
std::int64_t bytesLeft(PStream& stream);

/// `PStream::ReadBuffer` for any length.
TUtils::ErrorChain readBytes(PStream& stream, void* destination, std::int64_t count);

/// `PStream::WriteBuffer` for any length.
TUtils::ErrorChain writeBytes(PStream& stream, const void* source, std::int64_t count);
