// Image files that end in an error after a given number of their rows.
#pragma once

#include <string>

namespace kelm::test {

/// A run-length SGI of 2 x 2 grey pixels, stored bottom row first. The first `goodRows` rows are
/// mid grey; the runs of the others reach past the end of the file.
inline std::string sgiWithRunsPastTheEnd(int goodRows)
{
    const auto bigEndian16 = [](int value) {
        return std::string{static_cast<char>(value >> 8), static_cast<char>(value)};
    };
    const auto bigEndian32 = [&](int value) {
        return bigEndian16(value >> 16) + bigEndian16(value);
    };

    constexpr int kHeaderBytes = 512;
    constexpr int kGoodRow = kHeaderBytes + 16;
    constexpr int kCutRow = kGoodRow + 2;
    std::string file = bigEndian16(474) + "\x01\x01" + bigEndian16(3) + bigEndian16(2) +
                       bigEndian16(2) + bigEndian16(1);
    file.resize(kHeaderBytes, '\0');
    for (int row = 0; row < 2; ++row)
        file += bigEndian32(row < goodRows ? kGoodRow : kCutRow);
    file += bigEndian32(2) + bigEndian32(2);

    // A run of two 0x80, then two literal values of which one is there.
    return file + std::string("\x02\x80\x82\x40", 4);
}

} // namespace kelm::test
