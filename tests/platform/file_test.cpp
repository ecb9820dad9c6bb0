#include "platform/file.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace platform {
namespace {

using kelm::test::TempFolder;

constexpr OpenOptions kCreate{.access = FileAccess::ReadWrite,
                              .disposition = FileDisposition::CreateAlways};

TEST(File, FollowsItsDisposition)
{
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
        const TempFolder folder;
        const OpenOptions options{.access = FileAccess::Write, .disposition = disposition};

        EXPECT_EQ(File().open(folder.path("missing").c_str(), options), whenMissing);
        EXPECT_EQ(File().open(folder.write("present", "old").c_str(), options), whenPresent);
        EXPECT_EQ(folder.read("present"), contentsAfter);
    }
}

TEST(File, RefusesFolders)
{
    const TempFolder folder;
    File file;
    EXPECT_EQ(file.open(folder.path().c_str(), {}), EISDIR);
    EXPECT_FALSE(file.isOpen());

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
    EXPECT_EQ(writer.open(path.c_str(), kCreate), EWOULDBLOCK);
    EXPECT_EQ(folder.read("image"), "pixels");

    reader.close();
    ASSERT_EQ(writer.open(path.c_str(), kCreate), 0);
    EXPECT_EQ(reader.open(path.c_str(), {}), EWOULDBLOCK);
    EXPECT_EQ(reader.open(path.c_str(), {.share = FileShare::ReadWrite}), 0);
}

TEST(File, SeeksAndTruncatesBeyondFourGibibytes)
{
    constexpr std::int64_t kFar = std::int64_t{5} << 30;
    const TempFolder folder;
    const std::string path = folder.path("sparse");

    File file;
    std::size_t done = 0;
    ASSERT_EQ(file.open(path.c_str(), kCreate), 0);
    ASSERT_EQ(file.seek(kFar, SeekOrigin::Begin), 0);
    ASSERT_EQ(file.write("abcd", 4, done), 0);
    ASSERT_EQ(file.seek(-1, SeekOrigin::End), 0);
    ASSERT_EQ(file.truncate(), 0);
    EXPECT_EQ(file.size(), kFar + 3);
    EXPECT_EQ(fileSize(path.c_str()), kFar + 3);

    char tail[8];
    ASSERT_EQ(file.seek(-2, SeekOrigin::Current), 0);
    ASSERT_EQ(file.read(tail, sizeof tail, done), 0);
    EXPECT_EQ(std::string_view(tail, done), "bc");
    EXPECT_EQ(file.tell(), kFar + 3);
}

TEST(File, ReportsAFullDisk)
{
    File file;
    ASSERT_EQ(file.open("/dev/full", kCreate), 0);

    std::size_t done = 99;
    EXPECT_EQ(file.write("abcd", 4, done), ENOSPC);
    EXPECT_EQ(done, 0u);
}

} // namespace
} // namespace platform
