/*
 * Moves files, folders and links into a trash and checks both halves of the result: the item under
 * `files` and its `.trashinfo` record under `info`. `Trash` points the user's data folder into a
 * temporary folder, so the home trash starts empty for each test. `VolumeTrash` adds a second file
 * system, where the choice is between a trash shared by all users and one for the user alone.
 */
#include "platform/trash.h"

#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

namespace platform {
namespace {

using testing::ContainsRegex;
using testing::ElementsAre;
using testing::IsEmpty;

// The members depend on their order: the folder exists before the variable names a path in it, and
// is destroyed after the variable's guard.
class Trash : public testing::Test {
protected:
    const kelm::test::TempFolder folder;
    const kelm::test::ScopedEnv dataHome{"XDG_DATA_HOME", folder.path("data")};
};

TEST_F(Trash, KeepsTwoFilesOfOneNameWithTheirOrigins)
{
    ASSERT_EQ(moveToTrash(folder.write("a b/image.exr", "first").c_str()), 0);
    // A character of three bytes, a percent sign and a byte that is not valid UTF-8. The record
    // has to encode them byte by byte, as `%E5%9B%BE%25%FF`, or the path could not be restored.
    ASSERT_EQ(moveToTrash(folder.write("图%\xFF/image.exr", "second").c_str()), 0);

    EXPECT_THAT(folder.list("a b"), IsEmpty());
    EXPECT_EQ(folder.read("data/Trash/files/image.exr"), "first");
    EXPECT_EQ(folder.read("data/Trash/files/image.exr.2"), "second");
    EXPECT_THAT(folder.read("data/Trash/info/image.exr.trashinfo"),
                ContainsRegex("^\\[Trash Info]\nPath=/.*/a%20b/image.exr\n"
                              "DeletionDate=2[0-9]{3}-[0-9]{2}-[0-9]{2}T[0-9:]{8}\n$"));
    // The second file takes the suffix `.2` in both folders, so that item and record still match.
    EXPECT_THAT(folder.read("data/Trash/info/image.exr.2.trashinfo"),
                ContainsRegex("Path=/.*/%E5%9B%BE%25%FF/image.exr\n"));
}

TEST_F(Trash, TakesFoldersLinksAndTheLongestNames)
{
    folder.write("renders/a", "a");
    // The link is what goes to the trash. Its target has to stay, as the listing below shows.
    std::filesystem::create_symlink(folder.write("target", "kept"), folder.path("link"));

    // The slash at the end must not leave the item without a name: it still arrives as "renders".
    EXPECT_EQ(moveToTrash(folder.path("renders/").c_str()), 0);
    EXPECT_EQ(moveToTrash(folder.path("link").c_str()), 0);
    // 255 bytes is the longest name that common Linux file systems take. With the ten of
    // `.trashinfo` the record would need 265, so the name cannot be used whole.
    EXPECT_EQ(moveToTrash(folder.write(std::string(255, 'n'), "long").c_str()), 0);

    EXPECT_THAT(folder.list(), ElementsAre("data", "target"));
    EXPECT_EQ(folder.read("data/Trash/files/renders/a"), "a");
}

TEST_F(Trash, NeverOverwritesAFileThatHasLostItsRecord)
{
    // No record claims this name, so creating one succeeds and does not reveal the clash. The
    // item's own place has to be checked as well.
    folder.write("data/Trash/files/image", "orphan");
    ASSERT_EQ(moveToTrash(folder.write("image", "new").c_str()), 0);
    EXPECT_EQ(folder.read("data/Trash/files/image"), "orphan");
}

TEST_F(Trash, LeavesTheFileAndNoRecordOnFailure)
{
    EXPECT_EQ(moveToTrash(folder.path("missing").c_str()), ENOENT);

    // With a plain file in place of the `files` folder the move cannot work, and a record already
    // made for it must not stay behind.
    folder.write("data/Trash/files", "a file where a folder belongs");
    EXPECT_EQ(moveToTrash(folder.write("image", "pixels").c_str()), ENOTDIR);
    EXPECT_EQ(folder.read("image"), "pixels");
    EXPECT_THAT(folder.list("data/Trash/info"), IsEmpty());
}

// What stands at the place of the volume's shared trash before a file is deleted.
enum class SharedTrash { Sticky, Plain, LinkToSticky, None };

/// A volume other than that of the user's data, whose top folder the test may add a trash to.
class VolumeTrash : public Trash {
protected:
    void SetUp() override
    {
        struct stat top {};
        struct stat data {};
        // The two folders have to be on different devices, or the file would belong to the home
        // trash and the volume's rules would never apply.
        if (::stat(kTop, &top) < 0 || ::stat(folder.path().c_str(), &data) < 0 ||
            top.st_dev == data.st_dev || ::access(kTop, W_OK) < 0)
            GTEST_SKIP() << "No volume of its own at " << kTop;
        for (const std::string& path : {shared, ownFallback, linkTarget})
            if (std::filesystem::exists(std::filesystem::symlink_status(path)))
                GTEST_SKIP() << "Somebody has already made " << path;

        // Steers the new folder onto the volume. The variable is needed just while `volume` is
        // made, which is why that member is optional and filled here.
        const kelm::test::ScopedEnv temporary("TMPDIR", kTop);
        volume.emplace();
    }

    void TearDown() override
    {
        std::error_code ignored;
        for (const std::string& path : {shared, ownFallback, linkTarget})
            std::filesystem::remove_all(path, ignored);
    }

    void makeShared(SharedTrash kind) const
    {
        namespace fs = std::filesystem;
        const auto makeSticky = [](const std::string& path) {
            fs::create_directory(path);
            // Sets the mode outright, since the one given at creation is narrowed by the umask.
            fs::permissions(path, fs::perms::all | fs::perms::sticky_bit);
        };
        switch (kind) {
        case SharedTrash::Sticky:
            makeSticky(shared);
            break;
        case SharedTrash::Plain:
            fs::create_directory(shared);
            break;
        // What the link leads to would qualify by itself, so this case can be turned down just for
        // being a link.
        case SharedTrash::LinkToSticky:
            makeSticky(linkTarget);
            fs::create_directory_symlink(linkTarget, shared);
            break;
        case SharedTrash::None:
            break;
        }
    }

    static constexpr const char* kTop = "/dev/shm";
    const std::string user = std::to_string(::geteuid());
    const std::string shared = std::string(kTop) + "/.Trash";
    // For user 1000 this is `/dev/shm/.Trash-1000`, while that user's part of the shared trash is
    // `/dev/shm/.Trash/1000`. `shared` has to be declared before the two members that are built
    // from it.
    const std::string ownFallback = shared + '-' + user;
    const std::string linkTarget = shared + ".elsewhere";
    std::optional<kelm::test::TempFolder> volume;
};

TEST_F(VolumeTrash, UsesTheSharedTrashOnlyWhenItIsAStickyFolder)
{
    const struct {
        SharedTrash kind;
        const char* what;
        bool used;
    } cases[] = {
        {SharedTrash::Sticky, "sticky folder", true},
        {SharedTrash::Plain, "plain folder", false},
        {SharedTrash::LinkToSticky, "link to a sticky folder", false},
        {SharedTrash::None, "nothing", false},
    };
    for (const auto& [kind, what, used] : cases) {
        SCOPED_TRACE(what);
        // Clears the trash of the case before, or the next `image.exr` would be stored under
        // another name.
        TearDown();
        makeShared(kind);

        // The case's name is also the file's content, so a file left from another case cannot pass
        // for this one.
        const std::string file = volume->write("renders/image.exr", what);
        ASSERT_EQ(moveToTrash(file.c_str()), 0);

        const std::string trash = used ? shared + '/' + user : ownFallback;
        EXPECT_EQ(kelm::test::readFile(trash + "/files/image.exr"), what);
        // A volume's records leave out its top, so that they hold wherever it is mounted.
        const std::string relative = file.substr(std::string_view(kTop).size() + 1);
        // `/dev/shm/x/renders/image.exr` has to be recorded as `x/renders/image.exr`. The line
        // break before `Path=` rules out a longer key, and a leading slash would not match.
        EXPECT_THAT(kelm::test::readFile(trash + "/info/image.exr.trashinfo"),
                    ContainsRegex("\nPath=" + relative + "\n"));
        // Exactly 0700: a trash on a volume that others use is open to its owner alone.
        EXPECT_EQ(std::filesystem::status(trash).permissions(), std::filesystem::perms::owner_all);
    }
}

} // namespace
} // namespace platform
