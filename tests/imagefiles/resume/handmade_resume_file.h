// A progressive renderer's resume file, built byte by byte.
#pragma once

#include "image/color.h"
#include "tests/imagefiles/packed_bytes.h"

#include <array>
#include <vector>

namespace kelm::test {

// Copies the memory of the elements as it stands, so T must be trivially copyable and free of
// padding.
template <class T>
std::string bytesOf(const std::vector<T>& values)
{
    return {reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T)};
}

/// A colour channel and an id channel.
struct Sums {
    explicit Sums(std::size_t count) : counts(count), weights(count), colors(count), votes(count) {}

    std::vector<int> counts;
    std::vector<float> weights;
    std::vector<TUtils::Color> colors;
    // Two pairs of an id and its votes for each entry.
    std::vector<std::array<int, 4>> votes;
};

struct Encoding {
    int blockVersion = 4;
    bool compressed = false;

    /// Compressed, an array is cut into blocks that ignore its elements.
    std::string array(const std::string& bytes) const
    {
        if (!compressed)
            return bytes;

        std::string blocks;
        // 23 divides none of the element sizes 4, 12 and 16, so blocks end inside elements: 48
        // bytes of colours become 23, 23 and 2. Each block follows its compressed size, and an
        // empty array gives no block.
        for (std::size_t start = 0; start < bytes.size(); start += 23) {
            const std::string stream = zlibStream(bytes.substr(start, 23));
            blocks += packed(std::ssize(stream), stream);
        }
        return blocks;
    }

    // The header is the same with or without records, so it does not tell a reader whether they
    // follow. Version 4 adds count / 8 + 1 bytes after the counts, 5 for 36 entries. Each channel
    // starts with its element size.
    std::string block(const Sums& sums, bool records) const
    {
        const std::size_t count = sums.counts.size();
        return packed(blockVersion, compressed ? 6 : 2, count, 2) +
               array(std::string(records ? count * 36 : 0, 'r')) + array(bytesOf(sums.counts)) +
               array(std::string(blockVersion == 4 ? count / 8 + 1 : 0, '\0')) +
               array(bytesOf(sums.weights)) + packed(12, array(bytesOf(sums.colors))) +
               packed(16, array(bytesOf(sums.votes)));
    }
};

inline constexpr Encoding kEncodings[] = {{3, false}, {4, false}, {3, true}, {4, true}};

inline std::string poolHeader(int radius, int width, int height)
{
    return packed(3, 0, 0, 0, 0, radius, width, height);
}

inline std::string carriedChannels(int secondIndex, int secondType)
{
    // Both channel indices come first, then both types, rather than one pair after another.
    return packed(4, std::int64_t{0}, 0, 2, 0, secondIndex, 2, secondType);
}

/// The sections of a file: a 4 x 3 image whose 2 x 2 buffer lies at (2, 1).
struct Sections {
    // The 64-bit 5 is the number of bytes to skip, the size of the literal with its terminator.
    std::string header = packed(3, 2, 4, 3, 2.0f, std::int64_t{5}, "skip");
    std::string channels =
        packed(2, 0, 2, 126, 0, zeroPadded("RGB color", 64), 1, 4, 7, 0, std::string(64, 'n'));
    std::string place = packed(3, 0, 0, 0, 2, 1, 0);
    std::string pool = poolHeader(0, 2, 2);
    std::string carried = carriedChannels(1, 4);
    std::string blocks = Encoding().block(Sums(4), true);

    std::string bytes() const { return header + channels + place + pool + carried + blocks; }
};

} // namespace kelm::test
