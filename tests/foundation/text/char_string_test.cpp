/*
 * Tests a string whose copies share one text until one of them is written, along with bounded
 * copying and sorting. The main risks are a write that shows through in another copy, a source
 * that points into the string being changed, and a text released by several threads. Null and
 * empty are separate values throughout, so results are compared through ptrOrNull where that
 * matters.
 */
#include "foundation/text/char_string.h"

#include <gmock/gmock.h>

#include <thread>
#include <vector>

namespace TUtils {
namespace {

TEST(CharString, TellsNullFromEmpty)
{
    const CharString null;
    EXPECT_TRUE(areStringsEqual(null, CharString(nullptr)));
    EXPECT_FALSE(areStringsEqual(null, ""));
    EXPECT_FALSE(areStringsEqual("Abc", "abc"));
    EXPECT_EQ(getStringData(null), nullptr);
    EXPECT_STREQ(null.ptr(), "");
    EXPECT_TRUE(concatStrings(null, null).isNull());
    EXPECT_FALSE(concatStrings(null, "").isNull());
}

// Each write runs on a string that shares its text and on one that does not, since the two may
// take different paths. A length of zero gives null rather than empty, and assignStringN stops at
// the terminator even if asked for 9.
TEST(CharString, WritesLeaveCopiesAlone)
{
    const struct {
        void (*write)(CharString&);
        const char* result;
    } cases[] = {
        {[](CharString& string) { appendString(string, "x"); }, "abcdx"},
        {[](CharString& string) { assignString(string, "xy"); }, "xy"},
        {[](CharString& string) { assignStringN(string, "uvwxyz", 3); }, "uvw"},
        {[](CharString& string) { assignStringN(string, "uv", 9); }, "uv"},
        {[](CharString& string) { assignStringN(string, "uv", 0); }, nullptr},
        {[](CharString& string) { setStringLength(string, 6, '.'); }, "abcd.."},
        {[](CharString& string) { setStringLength(string, 6, 0); }, "abcd"},
        {[](CharString& string) { setStringLength(string, 2, '.'); }, "ab"},
        {[](CharString& string) { setStringLength(string, 0, '.'); }, nullptr},
        {[](CharString& string) { *reserveString(string, 3, true) = 'x'; }, "xbc"},
    };
    for (const auto& [write, result] : cases) {
        const CharString original = "abcd";
        CharString shared = original;
        CharString unshared = "abcd";
        // Without this the strings might not share at all, and the test would prove nothing.
        ASSERT_EQ(shared.ptr(), original.ptr());

        write(shared);
        write(unshared);
        EXPECT_STREQ(shared.ptrOrNull(), result);
        EXPECT_STREQ(unshared.ptrOrNull(), result);
        EXPECT_EQ(original, "abcd");
    }
}

TEST(CharString, TakesItsOwnTextAsASource)
{
    CharString string = "0123456789";
    for (int i = 0; i < 10; ++i)
        string += string;
    ASSERT_EQ(string.length(), 10240u);

    // Ten doublings of 10 characters make 10240, so this source is the string's own last eight.
    // The old text must stay readable until the copy is done.
    assignString(string, string.ptr() + 10232);
    EXPECT_EQ(string, "23456789");
    assignStringN(string, string.ptr() + 1, 3);
    appendString(string, string.ptr() + 1);
    EXPECT_EQ(string, "34545");
}

TEST(CharString, CopiesAreWrittenAndReleasedOnOtherThreads)
{
    // Declared before the shared string, so it is destroyed and joined after it. The original can
    // thus be released while threads still use their copies.
    std::vector<std::jthread> threads;
    const CharString shared = "text";
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([shared] {
            for (int round = 0; round < 2000; ++round)
                ASSERT_EQ(shared + "!", "text!");
        });
    }
}

TEST(BoundedCopy, CutsAndTerminates)
{
    // Without a terminator in its five bytes there is no end to append to, so the first call
    // returns 0. Later results count the terminator: "hel" gives 4, and the added "d" gives 2.
    char buffer[5] = {'f', 'u', 'l', 'l', '!'};
    EXPECT_EQ(appendStringBounded(buffer, "x", 5), 0);
    EXPECT_EQ(copyStringBounded(buffer, "hello", 0), 0);
    EXPECT_EQ(copyStringBounded(buffer, "hello", 4), 4);
    EXPECT_EQ(appendStringBounded(buffer, "def", 5), 2);
    EXPECT_STREQ(buffer, "held");
}

TEST(SortStringsNoCase, SortsAnInclusiveRangeWithNullFirst)
{
    CharString items[] = {"z", "b", "", "D", {}, "ab", "_", "A", "0"};
    // Both bounds are included, so "z" at 0 and the last "0" stay in place. The underscore sorts
    // before A, which means letters are compared in lower case.
    sortStringsNoCase(items, 1, 7);
    EXPECT_THAT(items, testing::ElementsAre("z", CharString(), CharString(""), "_", "A", "ab", "b",
                                            "D", "0"));
}

} // namespace
} // namespace TUtils
