/*
 * Checks the chain of errors that a failure gathers on its way up: its order, its texts, its
 * copies and its use from several threads. New errors go in front of their causes, and a chain
 * that shares links with another must stay as it was when the other grows. The last test covers
 * the formatting into a fixed buffer.
 */
#include "foundation/error_chain.h"

#include "platform/file.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace TUtils {
namespace {

TEST(ErrorChain, ReadsNewestFirst)
{
    ErrorChain chain = wrapError(makeError("Read", 5, "%d bytes", 40), "", -1);
    const ErrorChain shared = chain;
    // A null source leaves the brackets out, while the empty one above prints "[]". The copy made
    // before this push must not see it.
    pushError(chain, nullptr, 7, "top");

    EXPECT_EQ(getErrorChainText(chain), "7: top | [] -1 | [Read] 5: 40 bytes");
    EXPECT_EQ(getErrorChainText(shared), "[] -1 | [Read] 5: 40 bytes");
    EXPECT_EQ(getErrorChainText({}), "No error");
    EXPECT_EQ(getErrorCode(chain, 0), 7);
    EXPECT_EQ(getErrorCode(chain, 2), 5);
    // Index 0 is the newest error, and an index past the oldest gives 0.
    EXPECT_EQ(getErrorCode(chain, 3), 0);
}

TEST(ErrorChain, CutsLongMessages)
{
    const ErrorChain chain = makeError("test", 0, "%s", std::string(600, 'x').c_str());
    EXPECT_TRUE(chain) << "code 0 is still a failure";
    EXPECT_EQ(chain.message(), std::string(510, 'x'));
}

TEST(ErrorChain, CopiesGoInFrontInTheirOrder)
{
    const ErrorChain source = wrapError(makeError("Y", 2, "y"), "X", 1);
    ErrorChain chain = makeError("Z", 3);

    copyErrorChain(chain, source);
    copyErrorChain(chain, {});
    EXPECT_EQ(getErrorChainText(chain), "[X] 1 | [Y] 2: y | [Z] 3");
    EXPECT_EQ(getErrorChainText(source), "[X] 1 | [Y] 2: y");

    ErrorChain doubled = source;
    // Source and target are the same chain here, and its links are also shared with `source`,
    // which must not grow.
    copyErrorChain(doubled, doubled);
    EXPECT_EQ(getErrorChainText(doubled), "[X] 1 | [Y] 2: y | [X] 1 | [Y] 2: y");
    EXPECT_EQ(getErrorChainText(source), "[X] 1 | [Y] 2: y");
}

TEST(ErrorChain, NeverShowsACutPieceInABuffer)
{
    const ErrorChain chain = wrapError(makeError("Inner", 2, "why"), "A", 1);
    const struct {
        int size;
        const char* text;
    } cases[] = {
        {1, ""},
        {4, ""},
        {5, "[A] "},
        {6, "[A] 1"},
        {8, "[A] 1 |"},
        {16, "[A] 1 | "},
        {22, "[A] 1 | [Inner] "},
        {23, "[A] 1 | [Inner] 2: why"},
    };
    for (const auto& [size, text] : cases) {
        // The filler makes sure that the terminator was written by the function.
        std::vector<char> buffer(size, '!');
        formatErrorChain(chain, buffer.data(), size);
        EXPECT_STREQ(buffer.data(), text) << size;
    }

    char small[4];
    formatErrorChain({}, small, sizeof small);
    EXPECT_STREQ(small, "No ");
}

TEST(ErrorChain, SaysTheCauseOfAFailureInWords)
{
    const ErrorChain notRegular = wrapError(makeSystemError("Open", platform::kErrorNotRegularFile),
                                            nullptr, 1, "cannot open file");
    // The middle error has an empty message, which the joined messages below must skip.
    const ErrorChain missing = wrapError(wrapError(makeSystemError("Open", 2), "Read", 1, "%s", ""),
                                         nullptr, 1, "cannot open file");

    EXPECT_EQ(getErrorChainText(notRegular), "1: cannot open file | [Open] Not a regular file");
    char buffer[64];
    formatErrorChain(notRegular, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "1: cannot open file | [Open] Not a regular file");

    EXPECT_EQ(getErrorMessages(notRegular), "cannot open file: Not a regular file");
    EXPECT_EQ(getErrorMessages(missing), "cannot open file: (2) No such file or directory");
    // Equal messages in a row are shown once.
    EXPECT_EQ(getErrorMessages(wrapError(makeError("A", 1, "same"), "B", 2, "same")), "same");
    EXPECT_EQ(getErrorMessages({}), "");
}

TEST(ErrorChain, IsSharedBetweenThreads)
{
    std::vector<std::jthread> threads;
    // Destroyed before the threads are joined, so the last reference may be dropped on any of
    // them.
    const ErrorChain cause = makeError("cause", 1);
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([cause] {
            for (int round = 0; round < 2000; ++round)
                ASSERT_EQ(getErrorCode(wrapError(cause, "effect", 2), 1), 1);
        });
    }
}

TEST(FormatToBuffer, ReportsACutText)
{
    char buffer[5];
    EXPECT_EQ(formatToBuffer(buffer, 5, "%s", "abcd"), 4);
    // The text and its terminator need 5 bytes. With 4 the result is -1 and "abc" is kept, and a
    // size of 0 leaves the buffer untouched.
    EXPECT_EQ(formatToBuffer(buffer, 4, "%s", "abcd"), -1);
    EXPECT_EQ(formatToBuffer(buffer, 0, "%s", "x"), 0);
    EXPECT_STREQ(buffer, "abc");
}

} // namespace
} // namespace TUtils
