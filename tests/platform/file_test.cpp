/*
 * Runs `File` and the free functions beside it against real files, folders, pipes and devices in a
 * temporary folder. Failures are compared as `errno` values, with 0 for success, plus one error of
 * the platform layer's own for paths that are not regular files. The cases cover how a file is
 * opened, who may share it, offsets beyond 32 bits and a disk without room.
 */
#include "platform/file.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

using kelm::test::TempFolder;

constexpr OpenOptions kCreate{.access = FileAccess::ReadWrite,
                              .disposition = FileDisposition::CreateAlways};

TEST(File, FollowsItsDisposition)
{
    // One row for each disposition: the result for a missing file, the result for a present one,
    // and what the present one holds afterwards.
    const struct {
        FileDisposition disposition;
        SystemError whenMissing;
        SystemError whenPresent;
        const char* contentsAfter;
    } cases[] = {
        {FileDisposition::OpenExisting, ENOENT, 0, "old"},
        {FileDisposition::OpenAlways, 0, 0, "old"},
        {FileDisposition::CreateAlways, 0, 0, ""},
        {FileDisposition::CreateNew, 0, EEXIST, "old"},
    };
    for (const auto& [disposition, whenMissing, whenPresent, contentsAfter] : cases) {
        SCOPED_TRACE(static_cast<int>(disposition));
        // A new folder for each row, or the file that one row creates as "missing" would be
        // present for the next.
        const TempFolder folder;
        const OpenOptions options{.access = FileAccess::Write, .disposition = disposition};

        EXPECT_EQ(File().open(folder.path("missing").c_str(), options), whenMissing);
        EXPECT_EQ(File().open(folder.write("present", "old").c_str(), options), whenPresent);
        // Nothing is written through the handle, so an empty file here was emptied by the open
        // itself. `CreateNew` fails with `EEXIST` and has to leave "old" alone.
        EXPECT_EQ(folder.read("present"), contentsAfter);
    }
}

TEST(File, RefusesFolders)
{
    const TempFolder folder;
    File file;
    EXPECT_EQ(file.open(folder.path().c_str(), {}), EISDIR);
    EXPECT_FALSE(file.isOpen());

    // The stdio variant returns no error code: it gives null and leaves the reason in `lastError`.
    EXPECT_EQ(openStdioFile(folder.path().c_str(), "rb"), nullptr);
    EXPECT_EQ(lastError(), EISDIR);
}

TEST(File, ReadersShareAndAWriterIsRefusedBeforeItEmptiesTheFile)
{
    const TempFolder folder;
    const std::string path = folder.write("image", "pixels");

    File reader;
    ASSERT_EQ(reader.open(path.c_str(), {}), 0);
    EXPECT_EQ(File().open(path.c_str(), {}), 0);

    File writer;
    // `kCreate` empties a present file, so the refusal has to come before the truncation, or the
    // reader would lose its pixels to an open that failed.
    EXPECT_EQ(writer.open(path.c_str(), kCreate), EWOULDBLOCK);
    EXPECT_EQ(folder.read("image"), "pixels");

    reader.close();
    ASSERT_EQ(writer.open(path.c_str(), kCreate), 0);
    // With a writer inside, a reader with the default sharing is refused, and one that agrees to
    // share with writers gets in.
    EXPECT_EQ(reader.open(path.c_str(), {}), EWOULDBLOCK);
    EXPECT_EQ(reader.open(path.c_str(), {.share = FileShare::ReadWrite}), 0);
}

TEST(File, SeeksAndTruncatesBeyondFourGibibytes)
{
    // 5 GiB, or 5,368,709,120, which does not fit in 32 bits. The operand is 64 bits wide before
    // the shift, which would overflow an `int`.
    constexpr std::int64_t kFar = std::int64_t{5} << 30;
    const TempFolder folder;
    const std::string path = folder.path("sparse");

    File file;
    std::size_t done = 0;
    ASSERT_EQ(file.open(path.c_str(), kCreate), 0);
    ASSERT_EQ(file.seek(kFar, SeekOrigin::Begin), 0);
    ASSERT_EQ(file.write("abcd", 4, done), 0);
    // The four bytes end at kFar + 4. One back from the end is kFar + 3, and `truncate` cuts at
    // the current position, so "d" goes and "abc" stays.
    ASSERT_EQ(file.seek(-1, SeekOrigin::End), 0);
    ASSERT_EQ(file.truncate(), 0);
    EXPECT_EQ(file.size(), kFar + 3);
    EXPECT_EQ(fileSize(path.c_str()), kFar + 3);

    char tail[8];
    // From kFar + 3 back to kFar + 1, where "bc" is left. The read asks for 8 bytes, gets 2 and
    // still returns 0: the end of the file shows in `done`, not as an error.
    ASSERT_EQ(file.seek(-2, SeekOrigin::Current), 0);
    ASSERT_EQ(file.read(tail, sizeof tail, done), 0);
    EXPECT_EQ(std::string_view(tail, done), "bc");
    EXPECT_EQ(file.tell(), kFar + 3);
}

TEST(File, OnlyARegularFileIsReadAndNothingElseIsWaitedOn)
{
    const TempFolder folder;
    const std::string pipe = folder.path("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string link = folder.path("link");
    // The link leads to a device, so the check has to judge what a path leads to and not the link
    // itself.
    ASSERT_EQ(::symlink("/dev/zero", link.c_str()), 0);

    // With a writer on the pipe, a reader that opened it would wait for its bytes, not for `open`.
    const int writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);

    for (const std::string& path : {pipe, link, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        File file;
        EXPECT_EQ(file.open(path.c_str(), {}), kErrorNotRegularFile);
        EXPECT_EQ(file.open(path.c_str(), {.access = FileAccess::ReadWrite}), kErrorNotRegularFile);
        EXPECT_FALSE(file.isOpen());

        EXPECT_EQ(openStdioFile(path.c_str(), "rb"), nullptr);
        EXPECT_EQ(lastError(), kErrorNotRegularFile);
        EXPECT_EQ(checkRegularFile(path.c_str()), kErrorNotRegularFile);
        EXPECT_EQ(errorText(kErrorNotRegularFile), "Not a regular file");
    }
    ::close(writer);

    // A writer never waits for a reader either.
    EXPECT_EQ(File().open(pipe.c_str(), {.access = FileAccess::Write}), kErrorNotRegularFile);
    EXPECT_EQ(checkRegularFile(folder.path().c_str()), EISDIR);
    EXPECT_EQ(checkRegularFile(folder.write("file", "x").c_str()), 0);
}

TEST(File, ReportsAFullDisk)
{
    File file;
    // A device does open for writing alone, unlike `/dev/zero` above, which was to be read.
    ASSERT_EQ(file.open("/dev/full", {.access = FileAccess::Write,
                                      .disposition = FileDisposition::CreateAlways}),
              0);

    // Starts at a wrong value to show that a failed write sets the count too.
    std::size_t done = 99;
    EXPECT_EQ(file.write("abcd", 4, done), ENOSPC);
    EXPECT_EQ(done, 0u);
}

} // namespace
} // namespace platform
