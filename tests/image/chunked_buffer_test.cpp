/*
 * Tests a buffer that keeps equal-sized elements in several chunks. A layout gives the element
 * size and the bytes per chunk, and resize() adjusts it so that image rows are not split. Other
 * tests copy runs between buffers and streams whose chunk borders do not coincide, so that a run
 * has to be cut in different places on each side.
 */
#include "image/chunked_buffer.h"

#include "foundation/streams/buf_stream.h"
#include "tests/support/error_assertions.h"
#include "tests/support/test_image.h"

#include <gmock/gmock.h>

#include <numeric>

namespace kelm::test {
namespace {

using namespace TUtils;
using testing::ElementsAre;

/// The integers from 0 on, in chunks of `perChunk`.
ChunkedBuffer counting(int count, int perChunk)
{
    ChunkedBuffer buffer;
    // The layout must be set first, because reserve() fails on a buffer without one.
    buffer.setLayout(4, perChunk * 4);
    EXPECT_TRUE(buffer.reserve(count));
    for (int i = 0; i < count; ++i)
        *buffer.element<int>(i) = i;
    return buffer;
}

std::vector<int> valuesOf(const ChunkedBuffer& buffer)
{
    std::vector<int> values(buffer.size());
    buffer.copyAllTo(values.data(), buffer.size());
    return values;
}

TEST(ChunkedBuffer, CutsChunksDownToWholeRows)
{
    // 682 rows of 49,152 bytes fit below this limit, and 4096 rows then need 7 chunks. A row above
    // the limit gets a chunk to itself. For rows of 24 bytes the minimum of 64 is raised to three
    // rows, 72 bytes.
    constexpr std::int64_t kLimit = ChunkedBuffer::kChunkLimit;
    const struct {
        const char* what;
        int width, height, elementSize;
        std::int64_t wish, chunkBytes;
        int chunkCount;
    } cases[] = {
        {"one pixel gets the smallest chunk", 1, 1, 4, kLimit, 64, 1},
        {"a small image is one chunk", 100, 10, 12, kLimit, 12000, 1},
        {"682 rows to a chunk", 4096, 4096, 12, kLimit, 33'521'664, 7},
        {"a row above the limit", 3'000'000, 2, 12, kLimit, 36'000'000, 2},
        {"the smallest chunk must not split a row", 2, 10, 12, 30, 72, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChunkedBuffer buffer;
        ASSERT_TRUE(buffer.resize(c.width * c.height, c.elementSize, c.wish, c.width));
        EXPECT_EQ(buffer.getChunkBytes(), c.chunkBytes);
        EXPECT_EQ(buffer.getChunkCount(), c.chunkCount);
        EXPECT_TRUE(buffer.holdsRows(c.width, c.height));
    }
}

TEST(ChunkedBuffer, ReusesChunksOnlyWhileRowsStayWhole)
{
    ChunkedBuffer buffer;
    // 400 bytes of 4-byte elements make 100 elements to a chunk.
    ASSERT_TRUE(buffer.resize(400, 4, 400, 20));
    *buffer.element<int>(0) = 7;

    // 100 elements are four rows of 25, so the chunks and their contents stay, although 150 to a
    // chunk were asked for.
    ASSERT_TRUE(buffer.resize(500, 4, 600, 25));
    EXPECT_EQ(buffer.getElementsPerChunk(), 100);
    EXPECT_EQ(*buffer.element<int>(0), 7);

    // Rows of 30 do not divide 100, so the layout is redone with the requested 120, which is four
    // rows.
    ASSERT_TRUE(buffer.resize(300, 4, 480, 30));
    EXPECT_EQ(buffer.getElementsPerChunk(), 120);
}

TEST(ChunkedBuffer, RefusesImpossibleSizes)
{
    ChunkedBuffer buffer;
    // No layout has been set yet.
    EXPECT_FALSE(buffer.reserve(1));
    EXPECT_FALSE(buffer.resize(-1, 4, 1024, 1));
    EXPECT_FALSE(buffer.resize(std::int64_t{1} << 31, 4, 1024, 1));
    EXPECT_FALSE(buffer.resize(10, 0, 1024, 1));
    // The count alone is acceptable, but the total would be 2^50 bytes.
    EXPECT_FALSE(buffer.resize(1 << 30, 1 << 20, ChunkedBuffer::kChunkLimit, 1));
    EXPECT_FALSE(buffer.isAllocated());

    EXPECT_TRUE(buffer.resize(100, 4, 128, 0)) << "a row width of 0 counts as 1";
}

TEST(ChunkedBuffer, CopiesAcrossTheChunksOfBothSides)
{
    const ChunkedBuffer source = counting(100, 16);
    ChunkedBuffer target = counting(100, 25);
    std::vector<int> expected = valuesOf(target);

    // Source chunks end at multiples of 16 and target chunks at multiples of 25.
    target.copyElements(20, source, 13, 60);
    std::iota(expected.begin() + 20, expected.begin() + 80, 13);
    EXPECT_EQ(valuesOf(target), expected);

    ChunkedBuffer wider;
    ASSERT_TRUE(wider.resize(100, 8, 1024, 1));
    // Copies with a different element size, or with a run that leaves either buffer, are dropped
    // whole and not shortened.
    target.copyElements(0, wider, 0, 10);
    target.copyElements(95, source, 0, 6);
    target.copyElements(0, source, 95, 6);
    target.copyElements(-1, source, 50, 6);
    EXPECT_EQ(valuesOf(target), expected);
}

TEST(ChunkedBuffer, ColorRunOfRgbaDropsTheAlpha)
{
    ChunkedBuffer buffer;
    ASSERT_TRUE(buffer.resize(8, 16, 64, 1));
    for (int i = 0; i < 8; ++i)
        *buffer.element<ColorRgba>(i) = {Color(i, 10 + i, 20 + i), -1.0f};

    Color run[2];
    // Four elements fill a chunk, so this run of two crosses into the second.
    buffer.readColorRun(run, 3, 2);
    EXPECT_THAT(run, ElementsAre(Color(3, 13, 23), Color(4, 14, 24)));
}

TEST(ChunkedBuffer, MovesRunsThroughStreams)
{
    const ChunkedBuffer source = counting(60, 16);
    PBufStream stream;
    ASSERT_OK(stream.allocate(40 * 4));
    std::int64_t moved = 0;
    ASSERT_OK(source.write(stream, 5, 40, moved));
    EXPECT_EQ(moved, 40);

    ChunkedBuffer target = counting(60, 17);
    std::vector<int> expected = valuesOf(target);
    std::iota(expected.begin() + 10, expected.begin() + 50, 5);
    ASSERT_OK(stream.Seek(0));
    ASSERT_OK(target.read(stream, 10, 40, moved));
    EXPECT_EQ(moved, 40);
    EXPECT_EQ(valuesOf(target), expected);

    // The stream holds 40 integers. Two chunks of 17 take 136 bytes, and 24 of the next 44 remain:
    // 34 + 6 = 40 elements moved.
    ASSERT_OK(stream.Seek(0));
    EXPECT_EQ(errorText(target.read(stream, 0, 45, moved)),
              "[TUtils::DornTable::read] -1: Expected 44 bytes, got only 24");
    EXPECT_EQ(moved, 40);

    // The source has 16 to a chunk: after 128 bytes there is room for 32 of the next 52, which
    // again makes 40.
    ASSERT_OK(stream.Seek(0));
    EXPECT_EQ(errorText(source.write(stream, 0, 45, moved)),
              "[TUtils::DornTable::write] -1: 32 of 52 bytes written");
    EXPECT_EQ(moved, 40);

    EXPECT_TRUE(target.read(stream, 59, 2, moved)) << "a run that leaves the buffer";
    EXPECT_OK(ChunkedBuffer().write(stream, 0, 0, moved));
}

} // namespace
} // namespace kelm::test
