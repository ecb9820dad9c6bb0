/*
 * Runs PFileStream on real files inside a TempFolder and compares error texts, sizes and file
 * contents. Each test makes its own folder and streams, so no state passes between them. Failed
 * opens are checked first, then how OpenFile and Create treat old and missing files, then sharing
 * between two streams, and last 64-bit offsets.
 */
#include "foundation/streams/file_stream.h"

#include "tests/support/error_assertions.h"
#include "tests/support/memory_streams.h"
#include "tests/support/temp_folder.h"

namespace kelm::test {
namespace {

TEST(FileStream, FailureToOpenNamesTheOperationAndLeavesItClosed)
{
    const TempFolder folder;
    PFileStream file;
    EXPECT_EQ(errorText(file.Open()), "[PFileStream::Open] -1: Empty file name");
    EXPECT_EQ(errorText(file.Create("")), "[PFileStream::Create] -1: Empty file name");
    // The system error number 2 shows up both as the error code and inside the text, while an
    // empty name is refused with -1.
    EXPECT_EQ(errorText(file.OpenFile(folder.path("missing"), PFileStream::kRead)),
              "[PFileStream::Open] 2: (2) No such file or directory");
    EXPECT_EQ(errorText(file.Create(folder.path("missing/file"))),
              "[PFileStream::Create] 2: (2) No such file or directory");

    EXPECT_EQ(file.getOpenCount(), 0);
    EXPECT_EQ(file.GetSize(), -1);
    EXPECT_EQ(PFileStream::getFileSizeByName(folder.path("missing")), -1);
}

// OpenFile keeps the old bytes unless kCreateAlways is set, so X overwrites the first one and
// gives "Xld", even with kAppend. Create empties the file, except that kAppend makes it write at
// the end. In both calls kCreateNew wins over the flag beside it: the old file makes the call fail
// and stays "old".
TEST(FileStream, FlagsDecideWhatBecomesOfAnOldFile)
{
    enum class Call { Open, Create };
    const struct {
        Call call;
        int flags;
        bool makesMissingFile;
        const char* afterWritingX;
    } cases[] = {
        {Call::Open, PFileStream::kOpenExisting | PFileStream::kSequentialScan, false, "Xld"},
        {Call::Open, PFileStream::kAppend, false, "Xld"},
        {Call::Open, PFileStream::kOpenAlways, true, "Xld"},
        {Call::Open, PFileStream::kCreateAlways, true, "X"},
        {Call::Open, PFileStream::kCreateNew | PFileStream::kCreateAlways, true, "old"},
        {Call::Create, PFileStream::kOpenExisting, true, "X"},
        {Call::Create, PFileStream::kAppend, true, "oldX"},
        {Call::Create, PFileStream::kOpenAlways | PFileStream::kWriteThrough, true, "X"},
        {Call::Create, PFileStream::kCreateNew | PFileStream::kAppend, true, "old"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        const auto openAndWrite = [&](const std::string& path) {
            PFileStream file;
            const auto error =
                row.call == Call::Create
                    ? file.Create(path, row.flags)
                    : file.OpenFile(path, PFileStream::kWrite, PFileStream::kShareRead, row.flags);
            return !error && !file.WriteStr("X");
        };

        const TempFolder folder;
        EXPECT_EQ(openAndWrite(folder.path("new")), row.makesMissingFile);
        // The result is ignored because the kCreateNew rows are meant to fail here; the contents
        // tell the outcome.
        openAndWrite(folder.write("old", "old"));
        EXPECT_EQ(folder.read("old"), row.afterWritingX);
    }
}

TEST(FileStream, FileBeingReadCannotBeEmptied)
{
    const TempFolder folder;
    const std::string path = folder.write("image", "pixels");
    PFileStream reader;
    PFileStream other;
    ASSERT_OK(reader.OpenFile(path, PFileStream::kRead));

    EXPECT_OK(other.OpenFile(path, PFileStream::kRead));
    // The refusal has to come before the file is emptied, or the first reader would lose "pixels".
    EXPECT_TRUE(other.Create(path));
    EXPECT_EQ(readBytes(reader, 100), "pixels");
    EXPECT_TRUE(reader.IsEOF());
}

TEST(FileStream, SeeksAndTruncatesBeyondFourGibibytes)
{
    // The cast comes before the shift because 5 << 30 does not fit in a 32-bit int.
    constexpr std::int64_t kFar = (std::int64_t(5) << 30) + 3;
    const TempFolder folder;
    // The relative path is over 300 bytes long and mixes a subfolder, non-ASCII text, brackets and
    // a byte that is not valid UTF-8.
    const std::string name = std::string(200, 'a') + '/' + std::string(100, 'b') + "渲染[1]\xFF";
    const std::string path = folder.write(name, "");

    PFileStream file;
    ASSERT_OK(file.Create(path));
    ASSERT_OK(file.Seek(kFar));
    ASSERT_OK(file.WriteStr("0123456789"));
    // The end is at kFar + 10, so -6 leads to kFar + 4 and Truncate cuts there, keeping "0123".
    // Going back 3 then leaves "123" to read.
    ASSERT_OK(file.SeekEnd(-6));
    ASSERT_OK(file.Truncate());
    EXPECT_EQ(file.GetSize(), kFar + 4);

    ASSERT_OK(file.SeekOff(-3));
    EXPECT_EQ(file.Tell(), kFar + 1);
    EXPECT_EQ(readBytes(file, 10), "123");
    ASSERT_OK(file.Close());
    EXPECT_EQ(PFileStream::getFileSizeByName(path), kFar + 4);
}

} // namespace
} // namespace kelm::test
