/*
 * Checks the compressing memory stream against Python's zlib in both directions, so that an error
 * shared by its own two halves cannot go unnoticed. One ZMemStreamImpl offers two views: data
 * written to plain comes out compressed in packed, and compressed data put into packed is inflated
 * by reading plain. The fixture's compress and load run these two paths with the opens and closes
 * they need. The later tests build on them for damaged data, seeking, repeated closing and a full
 * destination.
 */
#include "foundation/streams/zmem_stream.h"

#include "tests/support/error_assertions.h"
#include "tests/support/memory_streams.h"
#include "tests/support/run_program.h"

namespace kelm::test {
namespace {

// The expression can use the name data, which holds the bytes sent through standard input. The
// result returns through standard output as raw bytes.
std::string pythonZlib(const std::string& expression, std::string_view data)
{
    return runPython("import sys, zlib\ndata = sys.stdin.buffer.read()\n"
                     "sys.stdout.buffer.write(zlib." +
                         expression + ")",
                     {}, data);
}

class ZMemStream : public testing::Test {
protected:
    /// Writes in pieces on both sides of the size at which staging ends.
    std::string compress(std::string_view data)
    {
        EXPECT_OK(plain.Open());
        while (!data.empty()) {
            // When the data runs out in the middle of a round, the remaining pieces are empty, so
            // zero-length writes are covered too.
            for (const std::size_t size : {1500, 1500, 1500, 2047, 2048, 1, 3'000'000}) {
                const std::string_view piece = data.substr(0, size);
                EXPECT_OK(plain.WriteBuffer(piece.data(), std::ssize(piece)));
                data.remove_prefix(piece.size());
            }
        }
        // Closing completes the compressed data, so it has to come before packed is read.
        EXPECT_OK(plain.Close());

        PMemStream copy(1 << 20);
        std::int64_t copied = 0;
        EXPECT_OK(packed.Open());
        // One byte more than exists is asked for, to show that reaching the end is not an error
        // and that the count is the real size.
        EXPECT_OK(zlib.copyToStream(copy, packed.GetSize() + 1, copied));
        EXPECT_EQ(copied, packed.GetSize());
        return contentsOf(copy);
    }

    // Puts ready-made compressed bytes into packed and opens plain for reading. It may be called
    // again on the same object, even after a failed read, and then replaces the earlier data.
    void load(std::string_view compressed)
    {
        PBufStream source = streamOf(compressed);
        std::int64_t written = 0;
        EXPECT_OK(packed.Open());
        EXPECT_OK(zlib.write(source, std::ssize(compressed) + 1, written));
        EXPECT_EQ(written, std::ssize(compressed));
        EXPECT_OK(plain.Open());
    }

    // Must stay above the two references, which are initialised from it in declaration order.
    ZMemStreamImpl zlib;
    PStream& plain = zlib.getZStream();
    PStream& packed = zlib.getMemoryStream();
};

TEST_F(ZMemStream, PythonInflatesChunkAfterChunk)
{
    // Random bytes hardly compress and so give megabytes of output, while the repeated letter
    // shrinks to very little. The comparison sits inside EXPECT_TRUE so that a failure does not
    // print the data.
    for (const std::string& data : {randomBytes(10'000'000), std::string(9000, 'a')})
        EXPECT_TRUE(pythonZlib("decompress(data)", compress(data)) == data) << data.size();
}

TEST_F(ZMemStream, InflatesChunkAfterChunkFromPython)
{
    for (const std::string& data : {randomBytes(5'000'000), std::string(9000, 'a')}) {
        load(pythonZlib("compress(data)", data));

        std::string result;
        // The first three counts add up to 8192, so the next read starts at a round offset. The
        // last asks for more than is left and must return just the rest.
        for (const int count : {100, 5000, 3092, 2048, 1, 6'000'000})
            result += readBytes(plain, count);
        EXPECT_TRUE(result == data) << data.size();
        EXPECT_EQ(plain.GetSize(), std::ssize(data));
        EXPECT_TRUE(plain.IsEOF());
        EXPECT_TRUE(packed.IsEOF());
    }
}

// The last four bytes of zlib data are a checksum. With a total of 2 MiB + 2, two of them lie
// before the 2 MiB mark and two after it. A read of exactly the data's size must still take them
// in, or neither stream would report its end.
TEST_F(ZMemStream, ExactReadFindsTheEndWhenTheChecksumLiesInTwoBlocks)
{
    // Stored data grows by a fixed amount, which the first attempt measures.
    constexpr std::size_t kTwoBytesPastABlock = (2 << 20) + 2;
    std::string data(kTwoBytesPastABlock - 100, 'a');
    // Level 0 stores the data without compressing it. The size is corrected by however far the
    // first attempt missed the target, and the assertion below confirms the result.
    data.resize(data.size() + kTwoBytesPastABlock - pythonZlib("compress(data, 0)", data).size());
    load(pythonZlib("compress(data, 0)", data));
    ASSERT_EQ(packed.GetSize(), kTwoBytesPastABlock);

    EXPECT_TRUE(readBytes(plain, std::ssize(data)) == data);
    EXPECT_TRUE(plain.IsEOF());
    EXPECT_TRUE(packed.IsEOF());
}

TEST_F(ZMemStream, RefusesDamagedDataAndRecovers)
{
    const std::string data = randomBytes(5000);
    const std::string good = compress(data);
    std::string flipped = good;
    flipped[100] ^= 1;

    // Missing input, whether all of it or the last ten bytes, ends in Z_BUF_ERROR. Extra bytes
    // after a complete stream are refused as well, although all 5000 data bytes could be inflated.
    const std::pair<std::string, const char*> cases[] = {
        {"", "inflate() failed with Z_BUF_ERROR"},
        {good.substr(0, good.size() - 10), "inflate() failed with Z_BUF_ERROR"},
        {good + "tail", "unexpected end of stream"},
        {flipped, "inflate() failed with Z_DATA_ERROR"},
    };
    for (const auto& [bytes, reason] : cases) {
        load(bytes);
        std::string buffer = data;
        EXPECT_EQ(errorText(plain.ReadBuffer(buffer.data(), 5000)),
                  std::string("[ZMemStreamImpl::inflateData] -999: Corrupted zlib stream: ") +
                      reason);
    }

    load(good);
    EXPECT_EQ(readBytes(plain, 5000), data);
}

TEST_F(ZMemStream, SeeksByInflatingAndStopsAtTheEnd)
{
    const std::string data = randomBytes(20000);
    load(compress(data));

    ASSERT_OK(plain.Seek(10000));
    EXPECT_EQ(readBytes(plain, 10), data.substr(10000, 10));
    // The read ended at 10010, so this leads to 5010. Compressed data cannot be followed
    // backwards, so going back means inflating again from the start.
    ASSERT_OK(plain.SeekOff(-5000));
    EXPECT_EQ(readBytes(plain, 10), data.substr(5010, 10));
    EXPECT_FALSE(plain.IsEOF());

    // Seeking past the end succeeds and stops at 20000, so callers have to look at Tell to notice.
    ASSERT_OK(plain.Seek(30000));
    EXPECT_EQ(plain.Tell(), 20000);
    EXPECT_TRUE(plain.IsEOF());
}

TEST_F(ZMemStream, ClosingAgainOrAfterReadingBackKeepsTheData)
{
    const std::string data = randomBytes(20000);
    const std::string compressed = compress(data);

    ASSERT_OK(packed.Open());
    // compress has already closed plain. Another close, here or after reading, must not add a
    // second ending to the compressed data.
    ASSERT_OK(plain.Close());
    EXPECT_EQ(contentsOf(packed), compressed);

    ASSERT_OK(plain.Open());
    EXPECT_EQ(readBytes(plain, 100), data.substr(0, 100));
    ASSERT_OK(plain.Close());
    EXPECT_EQ(contentsOf(packed), compressed);
}

TEST_F(ZMemStream, CopyIntoTooLittleRoomFails)
{
    // Writing to packed directly skips compression, so these ten bytes are copied as they are.
    ASSERT_OK(packed.WriteStr("0123456789"));
    ASSERT_OK(packed.Open());

    PBufStream destination = streamOf("....");
    std::int64_t copied = 0;
    EXPECT_EQ(errorText(zlib.copyToStream(destination, 10, copied)),
              "[PStream::WriteBuffer] -1: 4 of 10 bytes written");
}

} // namespace
} // namespace kelm::test
