/*
 * Checks the EXR stream classes through real files in a temporary folder: positions, contents, and
 * the Iex::IoExc exceptions that carry their failures.
 */
#include "imagelib/exr/exr_streams.h"
#include "tests/support/error_assertions.h"
#include "tests/support/temp_folder.h"

#include <IexBaseExc.h>
#include <gmock/gmock.h>

namespace kelm::test {
namespace {

auto throwsIoError(const char* prefix)
{
    return testing::ThrowsMessage<Iex::IoExc>(testing::StartsWith(prefix));
}

TEST(ExrStreams, ReadingTellsTheEndAndThrowsBeyondIt)
{
    const TempFolder folder;
    const std::string path = folder.write("file", "abcdef");

    // A read returns false when it ends exactly at the last byte, here 3 + 3 of 6, and throws when
    // bytes are missing: after seekg(4) two are left for a request of three.
    for (const int bufferSize : {0, 4, kExrStreamBufferSize}) {
        EXRInputStream stream(path.c_str(), bufferSize);
        char bytes[4] = {};
        EXPECT_TRUE(stream.read(bytes, 3));
        EXPECT_EQ(stream.tellg(), 3u);
        EXPECT_FALSE(stream.read(bytes, 3));
        EXPECT_STREQ(bytes, "def");

        stream.seekg(4);
        EXPECT_THAT([&] { stream.read(bytes, 3); }, throwsIoError("EXR file read failed (["));
        EXPECT_THAT([&] { stream.seekg(~0ull); }, throwsIoError("Seek input  EXR file failed (["));
    }
}

TEST(ExrStreams, AnUnclosedOutputStreamStillWritesWhatItHolds)
{
    const TempFolder folder;
    const std::string path = folder.write("file", "a longer, older file");
    {
        // The scope ends without close(), so the destructor has to finish the file before readFile
        // opens it.
        EXROutputStream stream(path.c_str());
        stream.write("abcdef", 6);
        stream.seekp(1);
        stream.write("X", 1);
        EXPECT_EQ(stream.tellp(), 2u);
    }
    EXPECT_EQ(readFile(path), "aXcdef");
}

TEST(ExrStreams, CloseAnswersAFailureThatWasSwallowed)
{
    const TempFolder folder;
    EXROutputStream stream(folder.path("file").c_str());
    EXPECT_THAT([&] { stream.seekp(~0ull); }, throwsIoError("Seek output EXR file failed (["));
    // This write follows the failed seek, yet close() must still return true.
    stream.write("abc", 3);
    EXPECT_TRUE(stream.close());
}

} // namespace
} // namespace kelm::test
