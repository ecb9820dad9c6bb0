/*
 * Pins the text rules for cleaning, normalizing, splitting and joining paths and for changing an
 * extension. cleanPath edits its argument in place, while the other functions return their result.
 * The tables mix drive letters, network paths, rooted and relative paths, because the first
 * segment decides what a '..' may remove.
 */
#include "foundation/files/path.h"

#include <gtest/gtest.h>

namespace TUtils {
namespace {

TEST(Path, CleansDotSegments)
{
    // The first segment acts as a root that '..' cannot remove, so C:/../d gives C:/d and even
    // abc/../d gives abc/d. Leading '..' segments pile up instead: in ../a/../../b the second '..'
    // cancels a and the third stays, which gives ../../b. A '..' that ends the path right after a
    // first segment is kept, as in a/.. here.
    const std::pair<const char*, const char*> cases[] = {
        {"C:/a/b/../c", "C:/a/c"},
        {"C:/a/./b", "C:/a/b"},
        {"C:/../d", "C:/d"},
        {"C:/a/../../x", "C:/x"},
        {"C:/a/b/../../../../c", "C:/c"},
        {"abc/../d", "abc/d"},
        {"a/../../x", "a/x"},
        {"../x", "../x"},
        {"../../x", "../../x"},
        {"../a/../../b", "../../b"},
        {"./a/../b", "./b"},
        {"./../x", "./../x"},
        {"C:/a/.../x", "C:/a/.../x"},
        {"C:/a/..b/../x", "C:/a/..b/x"},
        {"//srv/share/../x", "//srv/x"},
        {"C:/a/b/..", "C:/a"},
        {"C:/a/..", "C:"},
        {"C:/a/../..", "C:/.."},
        {"a/..", "a/.."},
        {"C:/a/b/.", "C:/a/b"},
        {"C:/a/b/", "C:/a/b"},
        {"C:/", "C:"},
        {"./", "."},
        {"/", "/"},
        {"/a/..", "/"},
        {"/../x", "/x"},
        {"/.", "/"},
        {"//../x", "//x"},
    };
    for (const auto& [input, result] : cases) {
        CharString path = input;
        cleanPath(path);
        EXPECT_EQ(path, result) << input;
    }
}

TEST(Path, NormalizesSeparators)
{
    EXPECT_EQ(normalizePath("C:/dir//sub\\\\file.txt"), "C:/dir/sub/file.txt");
    // Two separators at the start survive in any mix of slashes, since they mark a network path;
    // later runs shrink to one and the trailing one goes.
    EXPECT_EQ(normalizePath("\\/server\\share\\"), "//server/share");
    EXPECT_EQ(normalizePath(nullptr), CharString(""));
}

TEST(Path, Splits)
{
    const struct {
        const char* path;
        const char* directory;
        const char* name;
        const char* extension;
        bool absolute;
    } cases[] = {
        {"C:\\dir\\scene.x", "C:/dir", "scene.x", "x", true},
        {"C:\\dir\\", "C:", "dir", nullptr, true},
        {"/a", "/", "a", nullptr, true},
        {"/", "/", "", nullptr, true},
        {"a.b/archive.tar.gz", "a.b", "archive.tar.gz", "gz", false},
        {"a.b/c", "a.b", "c", nullptr, false},
        {"name.", nullptr, "name.", "", false},
        {"", nullptr, "", nullptr, false},
    };
    for (const auto& [path, directory, name, extension, absolute] : cases) {
        EXPECT_STREQ(getDirectory(path).ptrOrNull(), directory) << path;
        EXPECT_STREQ(getFileName(path).ptrOrNull(), name) << path;
        EXPECT_STREQ(getFileExtension(path).ptrOrNull(), extension) << path;
        EXPECT_EQ(isAbsolutePath(path), absolute) << path;
    }
}

TEST(Path, Joins)
{
    EXPECT_EQ(joinPath("/", "a"), "/a");
    // An absolute second path replaces the first one, with or without a drive letter.
    EXPECT_EQ(joinPath("/out", "/tmp/x.exr"), "/tmp/x.exr");
    EXPECT_EQ(joinPath("C:\\out", "D:\\x.exr"), "D:/x.exr");
    // The joined path is cleaned as well: the '..' takes away sub.
    EXPECT_EQ(joinPath("/out/sub/", "..\\img.exr"), "/out/img.exr");
    EXPECT_EQ(joinPath(nullptr, "a//b"), "a/b");
    EXPECT_EQ(joinPath("a/", ""), "a");
}

TEST(Path, ReplacesOnlyAnExtensionThatIsThere)
{
    EXPECT_EQ(replaceExtension("/a/img.exr", "tnimg"), "/a/img.tnimg");
    // A null extension removes the last one together with its dot.
    EXPECT_EQ(replaceExtension("/a/img.1.exr", nullptr), "/a/img.1");
    // A dot in a directory name, at the start of the name or at its end marks no extension. Such a
    // path comes back as it was given, backslashes included.
    for (const char* unchanged : {"C:\\a.b\\img", ".hidden", "a/.hidden", "name.", "x", ""})
        EXPECT_EQ(replaceExtension(unchanged, "exr"), unchanged);
}

} // namespace
} // namespace TUtils
