/*
 * Exercises the stream interface on in-memory streams, then the helpers that copy from one stream
 * to another. The first group fixes what PStream builds on top of plain reads and writes: exact
 * transfers, length-prefixed texts and chained binary shortcuts. The second group shows where the
 * three memory streams differ in seeking, reopening and growth. The copy tests tell a short count,
 * which is a normal result, from a wrong size, which is an error.
 */
#include "foundation/streams/stream.h"

#include "foundation/streams/linear_map.h"
#include "foundation/streams/stream_copy.h"
#include "foundation/streams/variable_buf_stream.h"
#include "tests/support/error_assertions.h"
#include "tests/support/memory_streams.h"

#include <cmath>
#include <limits>

namespace kelm::test {
namespace {

using namespace std::string_literals;

TEST(Stream, ShortTransfersFailOnlyInTheExactForms)
{
    PBufStream stream = streamOf("12345");
    // The ninth byte stays zero, so whatever arrives can be compared as a C string.
    char buffer[9] = {};
    EXPECT_EQ(errorText(stream.ReadBuffer(buffer, 8)),
              "[PStream::ReadBuffer] -1: Expected 8 bytes, got 5");
    EXPECT_STREQ(buffer, "12345");

    ASSERT_OK(stream.Seek(1));
    // Four bytes are left after position 1. They are filled before the error is reported, so a
    // failed exact write still changes the stream.
    EXPECT_EQ(errorText(stream.WriteStr("abcdefghij")),
              "[PStream::WriteBuffer] -1: 4 of 10 bytes written");
    EXPECT_EQ(contentsOf(stream), "1abcd");
    EXPECT_EQ(errorText(stream.Truncate()), "[PStream::Truncate] -1: Not implemented");
}

// Layout: a two-byte little-endian length, then the characters without a terminator. The count
// covers both parts, so ten characters give 12.
TEST(Stream, PascalTextsHaveASixteenBitLength)
{
    PMemStream stream;
    int count = 0;
    ASSERT_OK(stream.WritePascalStr("", 0, count));
    EXPECT_EQ(count, 2);
    ASSERT_OK(stream.WritePascalStr("0123456789", 10, count));
    EXPECT_EQ(count, 12);
    // 65536 is one more than 16 bits can hold. The refusal comes before anything is written, as
    // the contents below show.
    EXPECT_TRUE(stream.WritePascalStr("", 65536, count));
    EXPECT_EQ(contentsOf(stream), "\0\0\x0A\0"s + "0123456789");

    char text[16] = "xxxxxxxxxxxxxxx";
    // ReadPascalStr does not take this value as a limit: ten characters are read although it is
    // below ten, so the caller must know the buffer is large enough. It adds no terminator either,
    // which leaves the x's visible behind the text.
    std::uint16_t length = 7;
    ASSERT_OK(stream.Seek(0));
    ASSERT_OK(stream.ReadPascalStr(text, length, count));
    EXPECT_EQ(length, 0);
    ASSERT_OK(stream.ReadPascalStr(text, length, count));
    EXPECT_STREQ(text, "0123456789xxxxx");
    EXPECT_EQ(count, 12);
    EXPECT_EQ(errorText(stream.ReadPascalStr(text, length, count)),
              "[PStream::ReadPascalStr] -1: expected 2 bytes, got 0");

    // For ReadPascalStr1 the length is the buffer size on entry and the text length on return. It
    // needs room for a terminator, so 10 is too short for ten characters and 11 is enough.
    length = 10;
    ASSERT_OK(stream.Seek(2));
    EXPECT_STREQ(stream.ReadPascalStr1(text, length, count).message(),
                 "Buffer length = 10 too short for 10 characters");
    length = 11;
    ASSERT_OK(stream.Seek(2));
    ASSERT_OK(stream.ReadPascalStr1(text, length, count));
    EXPECT_STREQ(text, "0123456789");
    EXPECT_EQ(length, 10);
}

TEST(Stream, PartlyWrittenPascalTextIsAnError)
{
    PBufStream stream = streamOf("12345");
    int written = 0;
    // The length takes two of the five bytes and leaves three for text. The message counts text
    // alone, while the output argument includes the length: 2 + 3 = 5.
    EXPECT_EQ(errorText(stream.WritePascalStr("abcdef", 6, written)),
              "[PStream::WritePascalStr] -1: 3 of 6 bytes written");
    EXPECT_EQ(written, 5);
}

TEST(Stream, ShortcutsAreLittleEndianAndKeepATargetThatCannotBeFilled)
{
    PMemStream stream;
    // writeInt8 keeps the low byte of 0x107, which is 7. The final 9 is there to leave one byte
    // for the four-byte read that must fail.
    stream.writeInt32(0x01020304).writeInt16(0x0506).writeInt8(0x107).writeFloat(1.0f).writeInt8(9);
    EXPECT_EQ(contentsOf(stream), "\4\3\2\1\6\5\7\0\0\x80\x3F\x09"s);

    std::int32_t word = 0;
    std::uint16_t half = 0;
    std::uint8_t byte = 0;
    float number = 0;
    std::int32_t cutOff = -1;
    ASSERT_OK(stream.Seek(0));
    // After the float a single byte remains, so the last read cannot be filled and cutOff keeps
    // its -1.
    stream.readInt32(word).readInt16(half).readInt8(byte).readFloat(number).readInt32(cutOff);
    EXPECT_EQ(std::tuple(word, half, byte, number, cutOff),
              std::tuple(0x01020304, 0x0506, 7, 1.0f, -1));
}

TEST(Stream, ViewRangeStoresPixelsBeforeValues)
{
    PMemStream stream;
    stream.writeFloat(10).writeFloat(110).writeFloat(2);
    const std::string threeFields = contentsOf(stream);

    // The data holds three floats, so lastOut keeps the 52 set here. The scale is still worked out
    // from it: (52 - 2) / (110 - 10) = 0.5.
    TUtils::LinearMap range{.lastOut = 52};
    streamOf(threeFields).readViewRange(range);
    EXPECT_EQ(std::tuple(range.firstIn, range.lastIn, range.firstOut, range.lastOut, range.scale),
              std::tuple(10.0f, 110.0f, 2.0f, 52.0f, 0.5f));

    PMemStream copy;
    // Writing adds lastOut as a fourth float, 52 being 0x42500000. The scale is not stored.
    EXPECT_EQ(contentsOf(copy.writeViewRange(range)), threeFields + "\0\0\x50\x42"s);
}

// To land three bytes before the end, PMemStream wants -3 and the two buffer streams want 3. Code
// that handles any PStream cannot assume one sign for SeekEnd.
TEST(MemoryStreams, EachHasItsOwnSignAndBoundsForSeeking)
{
    PBufStream fixed = streamOf("0123456789");
    PMemStream chained(4);
    PVariableBufStream variable(10, 0);
    ASSERT_OK(chained.WriteStr("0123456789"));
    ASSERT_OK(variable.WriteStr("0123456789"));

    const struct {
        PStream& stream;
        int threeBeforeEnd;
        const char* refusal;
    } cases[] = {
        {fixed, 3, "[PBufStream::Seek] -1: Seek position=33, buffer size=10"},
        {chained, -3, "[PMemStream::Seek] -1: Seek position = 33, stream size = 10"},
        {variable, 3, "[PVariableBufStream::Seek] -1: Seek position = 33, stream size = 32"},
    };
    for (const auto& [stream, threeBeforeEnd, refusal] : cases) {
        SCOPED_TRACE(refusal);
        EXPECT_OK(stream.Seek(10));
        EXPECT_OK(stream.SeekEnd(threeBeforeEnd));
        EXPECT_EQ(errorText(stream.Seek(33)), refusal);
        // From position 7 these reach -1, overflow when added, and overflow when negated. Each
        // must fail without moving the position.
        EXPECT_TRUE(stream.SeekOff(-8));
        EXPECT_TRUE(stream.SeekOff(std::numeric_limits<std::int64_t>::max()));
        EXPECT_TRUE(stream.SeekEnd(std::numeric_limits<std::int64_t>::min()));
        EXPECT_EQ(stream.Tell(), 7);
    }
    // In this stream the size follows the position: SeekEnd(3) turned ten written bytes into a
    // size of 7.
    EXPECT_EQ(variable.GetSize(), 7);
}

TEST(MemoryStreams, ChainedStreamRewindsOnOpenAndRefusesASecond)
{
    PMemStream stream(4);
    ASSERT_OK(stream.Open());
    ASSERT_OK(stream.WriteStr("12345678"));
    EXPECT_EQ(errorText(stream.Open()), "[PMemStream::Open] -1: Stream already opened");

    ASSERT_OK(stream.Close());
    // Reopening after Close goes back to the start and keeps the data.
    ASSERT_OK(stream.Open());
    EXPECT_EQ(readBytes(stream, 20), "12345678");
}

// Capacity comes in multiples of 1024 and must exceed the bytes held: 1023 fit in 1024, but 1024
// need 2048. A factor of 3 lifts 1024 to 3072 although 2048 would hold the 1029 bytes. With NaN,
// 8200 bytes get the nearest multiple, 9216, while 0.5 and -1 still grow further ahead, to 10240.
TEST(MemoryStreams, VariableBufferGrowsByGranuleAndFactor)
{
    const struct {
        float growth;
        int first, second;
        std::int64_t capacity;
    } cases[] = {
        {0, 1, 1022, 1024},     {0, 1, 1023, 2048},       {3, 1, 1028, 3072},
        {NAN, 8000, 200, 9216}, {0.5f, 8000, 200, 10240}, {-1, 8000, 200, 10240},
    };
    for (const auto& [growth, first, second, capacity] : cases) {
        const std::string bytes = randomBytes(first + second);
        PVariableBufStream stream(1024, growth);
        ASSERT_OK(stream.WriteBuffer(bytes.data(), first));
        ASSERT_OK(stream.WriteBuffer(&bytes[first], second));

        EXPECT_EQ(stream.getCapacity(), capacity) << growth;
        EXPECT_EQ(std::string(stream.bytes().begin(), stream.bytes().end()), bytes);
    }
}

TEST(StreamCopy, StopsAtTheCountTheSourcesEndOrTheFirstShortWrite)
{
    const struct {
        const char* end;
        int count, room;
        std::int64_t read, written;
    } cases[] = {
        {"nothing asked", 0, 20, 0, 0},
        {"count", 6, 20, 6, 6},
        {"source", 15, 20, 10, 10},
        {"destination", 10, 5, 8, 5},
    };
    for (const auto& row : cases) {
        PBufStream source = streamOf("0123456789");
        PBufStream destination = streamOf(std::string(row.room, '.'));
        std::int64_t read = -1;
        std::int64_t written = -1;
        // Pieces of four bytes explain the last row: 4 are read and written, 4 more are read, but
        // one fits. That leaves 8 read and 5 written, and no error.
        EXPECT_OK(TUtils::copyStreamData(destination, source, row.count, read, written, 4));

        EXPECT_EQ(std::pair(read, written), std::pair(row.read, row.written)) << row.end;
        EXPECT_EQ(contentsOf(destination).substr(0, written),
                  contentsOf(source).substr(0, written));
    }
}

TEST(StreamCopy, LoadsAWholeStreamAndClosesIt)
{
    for (const std::string& bytes : {randomBytes(70000), ""s}) {
        FakeStream source(bytes);
        ASSERT_OK(source.Open());
        // Starting at the end proves that the copy rewinds the source by itself.
        ASSERT_OK(source.SeekEnd(0));

        PBufStream destination = streamOf("old");
        ASSERT_OK(TUtils::copyStreamToBuffer(source, destination));
        EXPECT_EQ(contentsOf(destination), bytes);
        EXPECT_EQ(source.getOpenCount(), 0);
    }
}

TEST(StreamCopy, SourceThatMisstatesItsSizeLeavesTheBufferEmpty)
{
    const std::pair<std::int64_t, const char*> cases[] = {
        {-1, "Could not allocate -1 bytes"},
        {8, "Expected 8 bytes, got 5"},
    };
    for (const auto& [size, message] : cases) {
        FakeStream source("12345");
        // The claimed size replaces the real one of 5. A negative size fails at allocation and a
        // larger one at the read; in both cases the old contents are gone.
        source.claimedSize = size;
        PBufStream destination = streamOf("old");

        const auto error = TUtils::copyStreamToBuffer(source, destination);
        EXPECT_EQ(error.code(), -1);
        EXPECT_STREQ(error.message(), message);
        EXPECT_EQ(destination.GetSize(), 0);
    }
}

} // namespace
} // namespace kelm::test
