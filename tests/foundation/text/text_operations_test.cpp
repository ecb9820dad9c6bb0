/*
 * Checks wildcard matching and the splitting, replacing and comparing of strings against fixed
 * results. The wildcard cases sit in one table that a single loop walks. The split and replace
 * tests carry one table, string or buffer from call to call, so each expectation there depends on
 * the calls before it and the order must stay.
 */
#include "foundation/text/text_operations.h"

#include "foundation/text/wildcard.h"

#include <gmock/gmock.h>

namespace TUtils {
namespace {

using testing::ElementsAre;

TEST(Wildcard, MatchesByItsFlags)
{
    // Without escapes, a backslash in the pattern stands for itself. The first star of `*\*` can
    // then take "dir/sub", because the forward slash does not count as a separator here.
    constexpr int kPath = kWildcardPathName | kWildcardNoEscape;
    // A `]` right after `[` and a `-` right before the closing `]` stand for themselves, and a `[`
    // that is never closed is an ordinary character. The last row has many stars and no `b` in its
    // text, so a matcher that retries each star in turn would need exponential time to answer.
    const struct {
        const char* pattern;
        const char* text;
        int flags;
        bool matches;
    } cases[] = {
        {"*.exr", "a.exr.exr", 0, true},
        {"*.exr", "a.exr2", 0, false},
        {"*.EXR", "a.exr", 0, false},
        {"*.EX[P-S]", "a.exr", kWildcardIgnoreCase, true},
        {"tovanInfo/?*", "tovanInfo/", 0, false},
        {"tovanInfo/?*", "tovanInfo/x", 0, true},
        {"[!a]bc", "abc", 0, false},
        {"[^a-c]", "d", 0, true},
        {"[]a-]", "]", 0, true},
        {"[]a-]", "-", 0, true},
        {"[ab", "[ab", 0, true},
        {"\\*", "*", 0, true},
        {"\\*", "a", 0, false},
        {"\\*", "\\a", kWildcardNoEscape, true},
        {"a\\", "a\\", 0, true},
        {"dir*", "dir\\file", 0, true},
        {"dir*", "dir\\file", kWildcardPathName, false},
        {"dir[!a]file", "dir\\file", kWildcardPathName, false},
        {"*\\*", "dir/sub\\file", kPath, true},
        {"*", ".hidden", kWildcardPeriod, false},
        {"a\\?b", "a\\.b", kPath | kWildcardPeriod, false},
        {"a\\.*", "a\\.b", kPath | kWildcardPeriod, true},
        {"d?r", "dir\\file", kWildcardLeadingDir, true},
        {"dir\\file", "dir", kPath | kWildcardPrefixDirs, true},
        {"dir\\file", "di", kPath | kWildcardPrefixDirs, false},
        {"*??", "图", kWildcardUTF8, false},
        {"?.exr", "图.exr", kWildcardUTF8, true},
        {"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 0, false},
    };
    for (const auto& [pattern, text, flags, matches] : cases)
        EXPECT_EQ(wildcardMatch(pattern, text, flags), matches ? 0 : 1) << pattern << ' ' << text;

    EXPECT_TRUE(matchesWildcard("A*", "ab", false));
    // A null text matches nothing, not even a lone star.
    EXPECT_FALSE(matchesWildcard("*", nullptr, true));
}

TEST(SplitString, TreatsEmptyPiecesAndOldEntriesByItsFlags)
{
    const CharString null;
    const CharString empty = "";
    Table<CharString> pieces = {"old"};

    // Empty input adds nothing and leaves "old" in place even without kSplitAppend, which the next
    // expectation relies on.
    EXPECT_EQ(splitString("", ";", pieces), 0);
    // Each character of the second argument is a separator by itself. The result counts the pieces
    // added, 2, and not the table's size, 3.
    EXPECT_EQ(splitString("a;,b;", ";,", pieces, kSplitAppend), 2);
    EXPECT_THAT(pieces, ElementsAre("old", "a", "b"));
    // The separator at the end yields one more empty piece, hence four.
    EXPECT_EQ(splitString("a;;b;", ";", pieces, kSplitKeepEmpty), 4);
    EXPECT_THAT(pieces, ElementsAre("a", null, "b", null));
    EXPECT_EQ(splitString(";x y", ";", pieces, kSplitKeepEmpty | kSplitAllocateEmpty), 2);
    EXPECT_THAT(pieces, ElementsAre(empty, "x y"));
    // The input is an element of the very table that receives the pieces, so it must be read
    // before that table is cleared.
    EXPECT_EQ(splitString(pieces[1], " ", pieces), 2);
    EXPECT_THAT(pieces, ElementsAre("x", "y"));
}

TEST(Replace, NeverSearchesReplacedTextAndStaysInItsBuffer)
{
    CharString string = "aXbXc";
    // The search goes on behind the inserted text; starting again inside it would find X forever.
    replaceAll(string, "X", "XX");
    replaceAll(string, "", "never");
    // A null replacement deletes what is found.
    replaceAll(string, "b", nullptr);
    EXPECT_EQ(string, "aXXXXc");

    // Seven bytes hold six characters and the terminator. The full result "a;;b;;c" has seven
    // characters, so its last one is cut.
    char buffer[7] = "a;b;c";
    replaceInBuffer(buffer, sizeof buffer, ";", ";;");
    EXPECT_STREQ(buffer, "a;;b;;");
    replaceInBuffer(buffer, sizeof buffer, ";;", " ");
    EXPECT_STREQ(buffer, "a b ");
}

TEST(CompareStringsN, ComparesSignedBytesAndAlwaysTheFirst)
{
    EXPECT_EQ(compareStringsN("abc", "abd", 2), 0);
    EXPECT_EQ(compareStringsN("abc", "abd", 3), -1);
    EXPECT_EQ(compareStringsN("ab", "ab", 9), 0);
    // Even a length of 0 compares the first characters, unlike strncmp.
    EXPECT_EQ(compareStringsN("b", "a", 0), 1);
    // As a signed byte 0xFF is -1 and sorts before 'a'; as an unsigned one it would sort after it.
    EXPECT_LT(compareStringsN("\xFF", "a", 1), 0);
}

} // namespace
} // namespace TUtils
