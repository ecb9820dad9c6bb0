/*
 * Turns strings into streams and back, and backs a stream that logs its transfers and can be told
 * to fail them.
 */
#include "tests/support/memory_streams.h"

#include "tests/support/error_assertions.h"

#include <random>

namespace kelm::test {

PBufStream streamOf(std::string_view bytes)
{
    PBufStream stream;
    EXPECT_OK(stream.assign(bytes.data(), std::ssize(bytes)));
    return stream;
}

std::string readBytes(PStream& stream, int count)
{
    std::string bytes(count, '\0');
    int read = 0;
    EXPECT_OK(stream.Read(bytes.data(), count, read));
    // Cuts off the zeros that a short read leaves: with 10 bytes asked for and 4 read, the string
    // has 4.
    bytes.resize(read);
    return bytes;
}

std::string contentsOf(PStream& stream)
{
    EXPECT_OK(stream.Seek(0));
    return readBytes(stream, static_cast<int>(stream.GetSize()));
}

std::string randomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    // Each byte keeps the low 8 bits of its own 32-bit draw.
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

FakeStream::FakeStream(std::string_view bytes)
{
    EXPECT_OK(memory.WriteBuffer(bytes.data(), static_cast<int>(bytes.size())));
    // The write left the position behind the bytes, and the first `Read` has to start at the
    // front.
    EXPECT_OK(memory.Seek(0));
}

TUtils::ErrorChain FakeStream::Write(const void* source, int count, int& written)
{
    // Logged before the outcome is known, so a write refused by `writeError` counts too.
    writeCounts.push_back(count);
    written = 0;
    return writeError ? writeError : memory.Write(source, count, written);
}

TUtils::ErrorChain FakeStream::Read(void* destination, int count, int& read)
{
    // Taken before the read, which moves the position.
    readPositions.push_back(memory.Tell());
    read = 0;
    return readError ? readError : memory.Read(destination, count, read);
}

} // namespace kelm::test
