/*
 * Parses the 26 bytes at the start of a PSD file and refuses values outside the limits, so that
 * later code can multiply sides, channels and depth without checking them again.
 */
#include "imagelib/psd/psd_header.h"

#include "imagelib/decoding/byte_order.h"

namespace {

// With this limit a row of 32-bit samples is at most 960000 bits, which fits an `int`.
constexpr int kLongestSide = 30000;
constexpr int kMostChannels = 56;

bool isWithin(int value, int most)
{
    return value >= 1 && value <= most;
}

} // namespace

int PSDHeader::baseChannels() const
{
    switch (mode) {
    case PSDColorMode::Bitmap:
    case PSDColorMode::Grayscale:
    case PSDColorMode::Indexed:
    case PSDColorMode::Duotone:
        return 1;
    case PSDColorMode::RGB:
    case PSDColorMode::Lab:
        return 3;
    case PSDColorMode::CMYK:
    case PSDColorMode::Multichannel:
        return 4;
    }
    // A mode from the file that is not in the enum ends here, and the 0 makes `parsePSDHeader`
    // refuse the header.
    return 0;
}

std::optional<PSDHeader> parsePSDHeader(std::span<const std::uint8_t> bytes)
{
    // The size is tested first, as the reads after it assume all 26 bytes.
    if (bytes.size() < PSDHeader::kSize ||
        loadBigEndian<std::uint32_t>(bytes.data()) != fourCC("8BPS") ||
        loadBigEndian<std::uint16_t>(&bytes[4]) != 1)
        return std::nullopt;

    const PSDHeader header{.channels = loadBigEndian<std::uint16_t>(&bytes[12]),
                           .height = loadBigEndian<std::int32_t>(&bytes[14]),
                           .width = loadBigEndian<std::int32_t>(&bytes[18]),
                           .depth = loadBigEndian<std::uint16_t>(&bytes[22]),
                           .mode = PSDColorMode{loadBigEndian<std::uint16_t>(&bytes[24])}};

    const int depth = header.depth;
    // The sides are read as signed numbers, so one with its top bit set is negative and fails as
    // well.
    const bool valid =
        isWithin(header.width, kLongestSide) && isWithin(header.height, kLongestSide) &&
        isWithin(header.channels, kMostChannels) &&
        (depth == 1 || depth == 8 || depth == 16 || depth == 32) && header.baseChannels() > 0;
    return valid ? std::optional(header) : std::nullopt;
}
