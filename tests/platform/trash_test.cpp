#include "platform/trash.h"

#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <filesystem>

namespace platform {
namespace {

using testing::ContainsRegex;
using testing::ElementsAre;
using testing::IsEmpty;

class Trash : public testing::Test {
protected:
    const kelm::test::TempFolder folder;
    const kelm::test::ScopedEnv dataHome{"XDG_DATA_HOME", folder.path("data")};
};

TEST_F(Trash, KeepsTwoFilesOfOneNameWithTheirOrigins)
{
    ASSERT_EQ(moveToTrash(folder.write("a b/image.exr", "first").c_str()), 0);
    ASSERT_EQ(moveToTrash(folder.write("图%\xFF/image.exr", "second").c_str()), 0);

    EXPECT_THAT(folder.list("a b"), IsEmpty());
    EXPECT_EQ(folder.read("data/Trash/files/image.exr"), "first");
    EXPECT_EQ(folder.read("data/Trash/files/image.exr.2"), "second");
    EXPECT_THAT(folder.read("data/Trash/info/image.exr.trashinfo"),
                ContainsRegex("^\\[Trash Info]\nPath=/.*/a%20b/image.exr\n"
                              "DeletionDate=2[0-9]{3}-[0-9]{2}-[0-9]{2}T[0-9:]{8}\n$"));
    EXPECT_THAT(folder.read("data/Trash/info/image.exr.2.trashinfo"),
                ContainsRegex("Path=/.*/%E5%9B%BE%25%FF/image.exr\n"));
}

TEST_F(Trash, TakesFoldersLinksAndTheLongestNames)
{
    folder.write("renders/a", "a");
    std::filesystem::create_symlink(folder.write("target", "kept"), folder.path("link"));

    EXPECT_EQ(moveToTrash(folder.path("renders/").c_str()), 0);
    EXPECT_EQ(moveToTrash(folder.path("link").c_str()), 0);
    EXPECT_EQ(moveToTrash(folder.write(std::string(255, 'n'), "long").c_str()), 0);

    EXPECT_THAT(folder.list(), ElementsAre("data", "target"));
    EXPECT_EQ(folder.read("data/Trash/files/renders/a"), "a");
}

TEST_F(Trash, NeverOverwritesAFileThatHasLostItsRecord)
{
    folder.write("data/Trash/files/image", "orphan");
    ASSERT_EQ(moveToTrash(folder.write("image", "new").c_str()), 0);
    EXPECT_EQ(folder.read("data/Trash/files/image"), "orphan");
}

TEST_F(Trash, LeavesTheFileAndNoRecordOnFailure)
{
    EXPECT_EQ(moveToTrash(folder.path("missing").c_str()), ENOENT);

    folder.write("data/Trash/files", "a file where a folder belongs");
    EXPECT_EQ(moveToTrash(folder.write("image", "pixels").c_str()), ENOTDIR);
    EXPECT_EQ(folder.read("image"), "pixels");
    EXPECT_THAT(folder.list("data/Trash/info"), IsEmpty());
}

} // namespace
} // namespace platform
