/*
 * Tests PBufferedStream and the memory stream against a plain string, then the buffered stream's
 * windows and errors in small fixed cases. RandomWalk writes and later reads with random sizes and
 * seeks, keeping its own model and position in step with the stream. The fixed cases use a window
 * of 16 bytes over a FakeStream, which records transfers and fails on demand, so counts and
 * positions can be worked out by hand.
 */
#include "foundation/streams/buffered_stream.h"

#include "foundation/streams/file_stream.h"
#include "tests/support/error_assertions.h"
#include "tests/support/memory_streams.h"

#include <random>

namespace kelm::test {
namespace {

using Mode = PBufferedStream::Mode;

/// Does random things to a stream and to a plain string, and expects the two to agree.
class RandomWalk {
public:
    // Expects an empty stream at position 0, as the model begins that way, and leaves the model
    // filled for read().
    void write(PStream& stream)
    {
        for (int step = 0; step < kSteps; ++step) {
            const std::string bytes = randomBytes(upTo(40), step);
            ASSERT_OK(stream.WriteBuffer(bytes.data(), std::ssize(bytes)));
            // Overwrites what lies at the position and appends whatever reaches past the end, just
            // as a write in the middle of a stream does.
            model.replace(position, bytes.size(), bytes);
            position += std::ssize(bytes);
            ASSERT_EQ(stream.IsEOF(), position == std::ssize(model)) << step;
            // A failed ASSERT inside wander() returns from that function alone; this wrapper ends
            // the walk too.
            ASSERT_NO_FATAL_FAILURE(wander(stream));
        }
    }

    // Expects the stream to hold the model and to stand at its start.
    void read(PStream& stream)
    {
        position = 0;
        for (int step = 0; step < kSteps; ++step) {
            const int count = 1 + upTo(40);
            // substr shortens at the end of the model, so a read past the end must return just the
            // bytes that are left.
            const std::string expected = model.substr(position, count);
            ASSERT_EQ(readBytes(stream, count), expected) << step;
            position += std::ssize(expected);
            ASSERT_EQ(stream.IsEOF(), position == std::ssize(model)) << step;
            ASSERT_NO_FATAL_FAILURE(wander(stream));
        }
    }

    std::string model;

private:
    static constexpr int kSteps = 3000;

    // The limit is included, so upTo(9) == 0 holds about one time in ten.
    int upTo(std::size_t limit) { return static_cast<int>(random() % (limit + 1)); }

    void wander(PStream& stream)
    {
        const std::int64_t size = std::ssize(model);
        // back is no larger than the position, and the position no larger than the size, so none
        // of the seeks below lands before the start.
        const std::int64_t back = upTo(std::min<std::int64_t>(position, 20));

        switch (upTo(9)) {
        case 0:
            position = upTo(size);
            ASSERT_OK(stream.Seek(position));
            break;
        case 1:
        case 2:
            position -= back;
            ASSERT_OK(stream.SeekOff(-back));
            break;
        case 3:
            position = size - back;
            ASSERT_OK(stream.SeekEnd(-back));
            break;
        default:
            break;
        }

        if (upTo(9) == 0) {
            ASSERT_EQ(stream.GetSize(), size);
        }
        if (upTo(9) == 0) {
            ASSERT_OK(stream.Flush());
        }
        ASSERT_EQ(stream.Tell(), position);
    }

    // The fixed seed repeats the same sequence of steps in each run.
    std::mt19937 random{7};
    std::int64_t position = 0;
};

TEST(BufferedStream, RandomTransfersAndSeeksMatchAPlainArray)
{
    PMemStream inner(1000);
    RandomWalk walk;
    {
        // The block ends the writer's life before the comparison, because its last window reaches
        // inner no later than its destruction.
        PBufferedStream writer(Mode::Writing, &inner, 16);
        walk.write(writer);
    }
    ASSERT_EQ(contentsOf(inner), walk.model);

    PBufferedStream reader(Mode::Reading, &inner, 16);
    walk.read(reader);
}

TEST(MemoryStreams, RandomTransfersAndSeeksMatchAPlainArray)
{
    PMemStream stream(1000);
    RandomWalk walk;
    walk.write(stream);
    ASSERT_EQ(contentsOf(stream), walk.model);

    // After the writes the position may be anywhere, and read() counts from 0, so Open has to
    // bring the stream back to its start.
    ASSERT_OK(stream.Open());
    walk.read(stream);
}

TEST(BufferedStream, WritesWholeWindowsAndKeepsTheRestUntilFlushed)
{
    FakeStream inner;
    PBufferedStream stream(Mode::Writing, &inner, 16);
    ASSERT_OK(stream.WriteBuffer(randomBytes(40).data(), 40));
    // Of the 40 bytes, two windows of 16 go out at once and the remaining 8 wait for the flush.
    EXPECT_EQ(inner.writeCounts, (std::vector{16, 16}));

    ASSERT_OK(stream.Flush());
    EXPECT_EQ(inner.writeCounts, (std::vector{16, 16, 8}));
}

TEST(BufferedStream, ReadsAlignedWindowsAndSeeksInsideThemForFree)
{
    const std::string bytes = randomBytes(40);
    FakeStream inner(bytes);
    PBufferedStream stream(Mode::Reading, &inner, 16);

    // Position 20 lies in the window that starts at 16, so the first read fetches from there.
    // Going back to 17 stays inside it, and the next fetch is at 32. Of the 30 bytes asked for,
    // the 23 up to the end arrive.
    ASSERT_OK(stream.Seek(20));
    EXPECT_EQ(readBytes(stream, 8), bytes.substr(20, 8));
    ASSERT_OK(stream.Seek(17));
    EXPECT_EQ(readBytes(stream, 30), bytes.substr(17));
    EXPECT_EQ(inner.readPositions.at(0), 16);
    EXPECT_EQ(inner.readPositions.at(1), 32);
}

TEST(BufferedStream, ReadAfterASeekBeforeTheStartFails)
{
    FakeStream inner(randomBytes(40));
    PBufferedStream stream(Mode::Reading, &inner, 16);
    // An error counts as true, so this line and the read below both expect a failure; the read
    // must not carry on from the old position.
    EXPECT_TRUE(stream.Seek(-5));

    char byte = 0;
    EXPECT_TRUE(stream.ReadValue(byte));
}

TEST(BufferedStream, FailingTransferCountsTheBytesMovedSoFar)
{
    FakeStream inner(randomBytes(40));
    char buffer[40] = {};
    int count = -1;

    PBufferedStream stream(Mode::Reading, &inner, 16);
    // These 6 bytes bring in a window of 16 and leave 10 in it. The next read takes those 10 and
    // fails on fetching more, so its count is 10.
    ASSERT_OK(stream.ReadBuffer(buffer, 6));
    inner.readError = TUtils::makeError("disk", 5);
    EXPECT_EQ(stream.Read(buffer, 30, count).code(), 5);
    EXPECT_EQ(count, 10);

    stream.attach(Mode::Writing, &inner, 16);
    inner.writeError = TUtils::makeError("disk", 28);
    // The first 16 bytes fill the window and count as moved, although passing that window on
    // fails.
    EXPECT_EQ(stream.Write(buffer, 40, count).code(), 28);
    EXPECT_EQ(count, 16);
}

TEST(BufferedStream, WindowLostInGetSizeIsReportedByClose)
{
    FakeStream inner;
    inner.writeError = TUtils::makeError("write", 28);
    inner.closeError = TUtils::makeError("close", 5);

    PBufferedStream stream(Mode::Writing, &inner, 16);
    ASSERT_OK(stream.WriteStr("lost"));
    // GetSize returns a size and has no way to return the failed write, so the error is kept for
    // Close, which puts its own error in front of it.
    stream.GetSize();
    EXPECT_EQ(errorText(stream.Close()), "[close] 5 | [write] 28");
}

TEST(BufferedStream, FullDiskFailsTheClose)
{
    PFileStream file;
    // Linux fails each write to /dev/full with error 28, no space left. The four bytes fit in the
    // window, so the failure first shows on Close, which must still close the file.
    ASSERT_OK(file.OpenFile("/dev/full", PFileStream::kWrite, PFileStream::kShareWrite));

    PBufferedStream stream(Mode::Writing, &file, 16);
    ASSERT_OK(stream.WriteStr("lost"));
    EXPECT_EQ(stream.Close().code(), 28);
    EXPECT_EQ(file.getOpenCount(), 0);
}

TEST(BufferedStream, IsUnusableUntilAttached)
{
    PBufferedStream stream;
    EXPECT_EQ(errorText(stream.WriteStr("x")), "[PBufferedStream::Write] -1: Not initialized");
    EXPECT_EQ(errorText(stream.SeekOff(1)), "[PBufferedStream::Seek] -1: Not initialized");
    // Without an inner stream there is no error to return here, so size and open count are simply
    // 0.
    EXPECT_EQ(stream.GetSize(), 0);
    EXPECT_EQ(stream.getOpenCount(), 0);
}

} // namespace
} // namespace kelm::test
