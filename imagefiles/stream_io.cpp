/*
 * Splits a transfer of 64-bit length into pieces whose size fits an int, and stops at the first
 * piece that fails, with the earlier ones already transferred.
 */
#include "imagefiles/stream_io.h"

#include <algorithm>

namespace {

// Fits an int, whose limit is one byte below 2 GiB; 2.5 GiB go as 1, 1 and 0.5 GiB.
constexpr std::int64_t kLargestTransfer = 1 << 30;

int transferSize(std::int64_t remaining)
{
    return static_cast<int>(std::min(remaining, kLargestTransfer));
}

} // namespace

std::int64_t bytesLeft(PStream& stream)
{
    const std::int64_t position = stream.Tell();
    // A position past the end gives a negative difference, which becomes 0.
    return position < 0 ? 0 : std::max<std::int64_t>(stream.GetSize() - position, 0);
}

TUtils::ErrorChain readBytes(PStream& stream, void* destination, std::int64_t count)
{
    for (std::int64_t done = 0; done < count; done += kLargestTransfer) {
        if (auto error = stream.ReadBuffer(static_cast<char*>(destination) + done,
                                           transferSize(count - done)))
            return error;
    }
    return {};
}

TUtils::ErrorChain writeBytes(PStream& stream, const void* source, std::int64_t count)
{
    for (std::int64_t done = 0; done < count; done += kLargestTransfer) {
        if (auto error = stream.WriteBuffer(static_cast<const char*>(source) + done,
                                            transferSize(count - done)))
            return error;
    }
    return {};
}
