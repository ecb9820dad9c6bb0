/*
 * Runs the file functions against a real temporary folder: making paths, copying, moving, listing,
 * trashing and replacing files. Most tests check both the error that comes back and what is left
 * on disk, since a failed operation must neither lose the old content nor leave temporary files
 * behind. The user's data folder is redirected wherever a file is really trashed, so that it lands
 * in the test's own folder.
 */
#include "foundation/files/file_system.h"

#include "foundation/files/file_replacement.h"
#include "tests/support/error_assertions.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

namespace TUtils {
namespace {

using kelm::test::errorText;
using kelm::test::readFile;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

class FileSystem : public testing::Test {
protected:
    /// The matching names, each of which must come with the pattern's folder.
    static std::vector<std::string> list(const std::string& prefix, const char* pattern)
    {
        FileList files;
        const bool found = files.listDirectory(prefix + pattern);
        // The result must say whether anything matched, and an index just past the end must give
        // null.
        EXPECT_EQ(found, files.count() > 0);
        EXPECT_EQ(files.getItem(files.count()), nullptr);

        std::vector<std::string> names;
        for (const CharString& path : files) {
            EXPECT_TRUE(path.view().starts_with(prefix)) << path;
            names.emplace_back(path.view().substr(prefix.size()));
        }
        return names;
    }

    const kelm::test::TempFolder folder;
};

TEST_F(FileSystem, WorksInALongPathWithAwkwardBytes)
{
    const kelm::test::ScopedEnv dataHome("XDG_DATA_HOME", folder.path("data"));
    // More than 300 bytes in all, with a backslash, spaces, brackets and a byte that is not valid
    // UTF-8, though each name stays below the limit of 255.
    const std::string deep =
        folder.path(std::string(200, 'a') + "\\渲染 [1] \xFF/" + std::string(100, 'b') + '/');

    // Only the part up to the last slash is made into folders, so "first" does not come into
    // being.
    ASSERT_OK(createPathImpl(deep + "first", false));
    EXPECT_TRUE(isDirectory(deep));
    EXPECT_FALSE(fileExists(deep + "first"));

    ASSERT_OK(replaceFile(deep + "first", "pixels"));
    // Longer than what is copied over it, so a copy that did not cut the old file would leave a
    // tail behind "pixels".
    ASSERT_OK(replaceFile(deep + "second", "a longer old text"));
    ASSERT_OK(copyFile(deep + "first", deep + "second"));
    ASSERT_OK(moveFile(deep + "second", deep + "图\xFF"));
    EXPECT_THAT(list(deep, "*"), UnorderedElementsAre("first", "图\xFF"));

    char text[16] = {};
    const StdioFile file(fopenUTF8(deep + "图\xFF", "rb"));
    ASSERT_TRUE(file);
    EXPECT_STREQ(std::fgets(text, sizeof text, file.get()), "pixels");

    EXPECT_OK(deleteFile(deep + "图\xFF"));
    EXPECT_OK(recycleFileOS(deep + "first"));
    EXPECT_THAT(list(deep, "*"), ElementsAre());
    EXPECT_EQ(folder.read("data/Trash/files/first"), "pixels");

    // A trash that cannot take the file is named with the cause.
    const kelm::test::TempFolder other;
    const kelm::test::ScopedEnv otherHome("XDG_DATA_HOME", other.path("data"));
    // The name "files" exists, so making that folder counts as done, and the failure comes only
    // when the image is moved below a regular file: code 20, ENOTDIR.
    other.write("data/Trash/files", "a file where a folder belongs");
    const std::string image = other.write("image", "");
    EXPECT_EQ(errorText(recycleFileOS(image)),
              "[TUtils::recycleFileOS] 20: \"" + image + "\" cannot be moved to the trash \"" +
                  other.path("data/Trash") +
                  "\" | [TUtils::recycleFileOS] 20: (20) Not a directory");
}

TEST_F(FileSystem, ListsByPattern)
{
    for (const char* name : {"A.KELML", "b.kelml2", ".hidden", "..x", "[1]", "1", "图", "a\\b"})
        folder.write(name, "");
    ASSERT_OK(createPath(folder.path("folder.kelml")));

    const std::string prefix = folder.path() + '/';
    // The case of letters does not matter, the whole extension must match, and folders are listed
    // like files.
    EXPECT_THAT(list(prefix, "*.kelml"), UnorderedElementsAre("A.KELML", "folder.kelml"));
    // Brackets stand for themselves and are no character set, or this would find "1".
    EXPECT_THAT(list(prefix, "[1]"), ElementsAre("[1]"));
    // A question mark takes one character, not one byte: "图" has three bytes.
    EXPECT_THAT(list(prefix, "?"), UnorderedElementsAre("1", "图"));
    // "*.*" also finds names without a dot. "..x" and the name with a backslash are in no list.
    EXPECT_THAT(list(prefix, "*.*"), UnorderedElementsAre("A.KELML", "b.kelml2", ".hidden", "[1]",
                                                          "1", "图", "folder.kelml"));
    EXPECT_THAT(list(prefix + "missing/", "*"), ElementsAre());
}

TEST_F(FileSystem, NamesTheFolderThatCannotBeMade)
{
    const std::string file = folder.write("file", "");
    // The message names the first part of the path that cannot serve as a folder, not the whole
    // path.
    EXPECT_EQ(errorText(createPath(file + "/a/b")),
              "[createPathImpl] 183: " + file + "/ already exists, but is not a valid directory");

    // One byte more than a single name may have.
    const std::string tooLong = folder.path(std::string(256, 'n'));
    EXPECT_EQ(errorText(createPath(tooLong + "/a")),
              "[createPathImpl] 36: " + tooLong + "/ (36) File name too long");

    EXPECT_EQ(errorText(createPath(nullptr)), "[createPathImpl] -1: Empty string argument");
    // PATH_MAX is 4096 with the terminator, so a path of 4096 characters is one too long.
    EXPECT_EQ(errorText(createPath(std::string(4096, '/'))),
              "[createPathImpl] -1: Path length exceeds MAX_PATH");
    EXPECT_OK(createPath("/"));
}

TEST_F(FileSystem, FailuresCarryTheSystemsCodeAndLoseNothing)
{
    const std::string file = folder.write("file", "pixels");
    const std::string missing = folder.path("missing");

    EXPECT_EQ(errorText(copyFile(missing, file)), "[TUtils::copyFile] 2: " + missing);
    EXPECT_EQ(errorText(moveFile(missing, file)), "[TUtils::moveFile] 2: " + missing);
    // The same file under another spelling. Opening it as the target would empty the source, so
    // the copy must be refused first; the check of the content below covers all three failures.
    EXPECT_EQ(copyFile(file, folder.path("./file")).code(), EINVAL);
    EXPECT_EQ(readFile(file), "pixels");

    // deleteFile takes a missing file for success, whereas deleteFileImpl reports it.
    EXPECT_OK(deleteFile(missing));
    EXPECT_EQ(errorText(deleteFileImpl(missing, false)),
              "[deleteFileImpl] 2: (2) No such file or directory");
    EXPECT_EQ(errorText(recycleFileOS("")), "[TUtils::recycleFileOS] -1: Empty string argument");
    EXPECT_EQ(recycleFileOS(missing).code(), ENOENT);
}

TEST_F(FileSystem, AReplacementKeepsLinksAndPermissions)
{
    namespace fs = std::filesystem;
    // Mode 0720, which a newly created file would hardly get by itself, so finding it afterwards
    // shows that it was carried over.
    constexpr fs::perms kUnusual = fs::perms::owner_all | fs::perms::group_write;
    const std::string target = folder.write("store/settings", "old");
    fs::permissions(target, kUnusual);
    fs::create_symlink(target, folder.path("link"));

    ASSERT_OK(replaceFile(folder.path("link"), "new"));
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), kUnusual);
    // No temporary file may remain beside the target, which is where the link leads.
    EXPECT_THAT(folder.list("store"), ElementsAre("settings"));

    // A link to no file yet is written through, as opening it would do, and stays a link.
    fs::create_symlink("store/later", folder.path("later"));
    // Two links in a row, "chain" to "later" to "store/later", each relative to the folder that
    // holds it.
    fs::create_symlink("later", folder.path("chain"));
    ASSERT_OK(replaceFile(folder.path("chain"), "new"));
    EXPECT_EQ(readFile(folder.path("store/later")), "new");
    EXPECT_TRUE(fs::is_symlink(folder.path("later")) && fs::is_symlink(folder.path("chain")));
}

TEST_F(FileSystem, AReplacementRemovesWhatEndedWritersLeftInItsFolder)
{
    FileReplacement own;
    ASSERT_OK(own.begin(folder.path("image")));

    // ".kelm-<machine>-<process>-<start>-<serial>.tmp": a restart may take the same process
    // number, never the same start. No process number reaches 4194305. Older writers named no
    // start.
    std::string stem = std::filesystem::path(own.temporaryPath()).filename();
    // Takes the name apart from its end: first the serial goes, then the start and the process are
    // read off, and ".kelm-<machine>-" remains, dash included, to build other names from.
    stem.resize(stem.rfind('-'));
    const std::string start = stem.substr(stem.rfind('-') + 1);
    stem.resize(stem.rfind('-'));
    const std::string process = stem.substr(stem.rfind('-') + 1);
    stem.resize(stem.rfind('-') + 1);
    const auto name = [&](const std::string& writer) { return stem + writer + "-7.tmp"; };

    // The writer is this very process, so its file must stay.
    const std::string running = name(process + '-' + start);
    // Without a start, a process number that is in use is enough to keep the file.
    const std::string runningWithoutStart = name(process);
    // Whether a process of another machine still runs cannot be told here, so its file stays
    // although the number is impossible.
    const std::string elsewhere = ".kelm-another_machine-4194305-1-0.tmp";
    const std::string unrelated = ".kelm-notes.tmp";
    // Of these seven, the last three belong to writers that have ended: two with the impossible
    // number, and one with this process's number but another start.
    for (const std::string& leftover :
         {running, runningWithoutStart, elsewhere, unrelated, name("4194305-1"), name("4194305"),
          name(process + '-' + std::to_string(std::stoull(start) + 1))})
        folder.write(leftover, "half");

    // Replacing any file in the folder does the clearing. The temporary file of `own`, still in
    // progress, must survive it.
    ASSERT_OK(replaceFile(folder.path("settings"), "new"));
    EXPECT_THAT(folder.list(),
                UnorderedElementsAre(running, runningWithoutStart, elsewhere, unrelated, "settings",
                                     std::filesystem::path(own.temporaryPath()).filename()));
}

TEST_F(FileSystem, AnAbandonedOrRefusedReplacementLeavesNoTrace)
{
    const std::string path = folder.write("settings", "old");
    {
        // Leaves the scope without a commit, which has to remove the half-written file and keep
        // the old one.
        FileReplacement replacement;
        ASSERT_OK(replacement.begin(path));
        kelm::test::writeFile(replacement.temporaryPath(), "half");
    }
    EXPECT_EQ(replaceFile(folder.path("missing/settings"), "new").code(), ENOENT);
    // The target is a folder.
    EXPECT_EQ(replaceFile(folder.path(), "new").code(), EISDIR);
    EXPECT_EQ(replaceFile("", "new").code(), ENOENT);

    // Only a regular file is replaced, and a pipe is never opened, which would wait for a reader.
    ASSERT_EQ(::mkfifo(folder.path("pipe").c_str(), 0600), 0);
    EXPECT_EQ(replaceFile(folder.path("pipe"), "new").code(), EINVAL);
    EXPECT_EQ(replaceFile("/dev/null", "new").code(), EINVAL);

    EXPECT_EQ(readFile(path), "old");
    // The exact list shows that none of the refused replacements left a temporary file.
    EXPECT_THAT(folder.list(), UnorderedElementsAre("settings", "pipe"));
}

} // namespace
} // namespace TUtils
