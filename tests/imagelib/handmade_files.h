// The headers of image files, built byte by byte.
#pragma once

#include "tests/imagelib/loader_fixture.h"

#include <map>

namespace kelm::test {

/// The pixels follow the palette.
inline std::string bmpHeader(int width, int height, int bits, const std::string& palette = {},
                             int headerSize = 40, int compression = 0)
{
    const int paletteSize = static_cast<int>(palette.size());
    // The pixel offset counts the 14-byte file header, the info header and the palette: 14 + 40 +
    // 0 = 54 by default. Palette entries take 4 bytes each, hence the division for the colour
    // count.
    return "BM" + packed(0, 0, 14 + headerSize + paletteSize) +
           zeroPadded(packed(headerSize, width, height, short{1}, short(bits), compression, 0, 0, 0,
                             paletteSize / 4),
                      static_cast<std::size_t>(headerSize)) +
           palette;
}

struct TGAMap {
    int first = 0;
    int length = 0;
    int bits = 0;
};

inline std::string tgaHeader(int type, int width, int height, int depth, int descriptor = 0x20,
                             TGAMap map = {})
{
    // The casts choose each field's width. The plain 0 is an int whose four bytes cover both
    // 16-bit origins, which brings the header to 18 bytes.
    return bytesOf({0, map.length > 0, type}) +
           packed(short(map.first), short(map.length), char(map.bits), 0, short(width),
                  short(height), char(depth), char(descriptor));
}

inline std::string sgiHeader(int storage, int sampleBytes, int width, int height, int channels)
{
    return zeroPadded(bigEndian16(474) + bytesOf({storage, sampleBytes, 0, 3}) +
                          bigEndian16(width) + bigEndian16(height) + bigEndian16(channels),
                      512);
}

inline std::string picHeader(int width, int height, std::initializer_list<int> packets)
{
    return zeroPadded(bigEndian32(0x5380F634), 88) +
           zeroPadded("PICT" + bigEndian16(width) + bigEndian16(height), 16) + bytesOf(packets);
}

inline std::string ddsHeader(int width, int height, int flags, const std::string& fourCC,
                             int bits = 0, std::array<std::uint32_t, 4> masks = {})
{
    // The pixel format must start at byte 76, and a short fourCC is padded to keep the bit count
    // and masks behind it in place.
    return zeroPadded(zeroPadded("DDS " + packed(124, 0, height, width), 76) +
                          packed(32, flags, zeroPadded(fourCC, 4), bits, masks),
                      128);
}

/// A little-endian file of one strip. Every tag is written as 32-bit numbers.
inline std::string tiffFile(int width, int height, std::map<int, std::vector<int>> tags,
                            const std::string& strip)
{
    const int stripSize = static_cast<int>(strip.size());
    // insert() keeps a tag that the caller already gave, so these four are only defaults. The
    // strip directly follows the 8-byte header, hence offset 8.
    tags.insert({{256, {width}}, {257, {height}}, {273, {8}}, {279, {stripSize}}});

    std::string values = strip;
    std::string directory = packed(short(tags.size()));
    for (const auto& [tag, numbers] : tags) {
        const int count = static_cast<int>(numbers.size());
        // A list is referred to by its offset, which is taken before its numbers are appended. The
        // map supplies the tags in the ascending order that TIFF asks for.
        directory += packed(short(tag), short{4}, count,
                            count == 1 ? numbers[0] : 8 + static_cast<int>(values.size()));
        for (const int number : numbers)
            values += packed(number);
    }
    // With a 200-byte strip and seven tags of one number each, values has 228 bytes and the
    // directory starts at 236. The last 0 says that no further directory follows.
    return "II" + packed(short{42}, 8 + static_cast<int>(values.size()), values, directory, 0);
}

inline std::string psdHeader(int width, int height, int channels, int depth, int mode)
{
    return zeroPadded("8BPS" + bigEndian16(1), 12) + bigEndian16(channels) + bigEndian32(height) +
           bigEndian32(width) + bigEndian16(depth) + bigEndian16(mode);
}

} // namespace kelm::test
