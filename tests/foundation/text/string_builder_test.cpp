/*
 * Tests building text in a caller's buffer or in owned memory, and writing integers into fixed
 * buffers. A builder moves to its own memory once the attached buffer is full, so pointers into
 * the old text may stop being current after an append.
 */
#include "foundation/text/string_builder.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace TUtils {
namespace {

TEST(StringBuilder, LeavesTheCallersBufferOnlyWhenItIsFull)
{
    char buffer[16] = "abc";
    StringBuilder builder;
    builder.attachBuffer(buffer, StringBuilder::Contents::Keep);
    // The text is now 3 + 4 + 5 + 3 = 15 characters, which with the terminator fills all 16 bytes.
    // One more character forces the move, and the caller's buffer keeps the old text.
    builder.appendInteger(-255).appendf("%05d", 7).appendN("xyz...", 3);
    EXPECT_EQ(builder.Data(), buffer);

    builder.append('!');
    EXPECT_EQ(builder.toCharString(), "abc-25500007xyz!");
    EXPECT_EQ(builder.capacity(), 1024);
    EXPECT_STREQ(buffer, "abc-25500007xyz");
}

TEST(StringBuilder, GrowsByGranularityAndFactor)
{
    // The larger of the request and 1.7 times the old capacity is rounded up to a multiple of 128:
    // 1.7 * 1024 is about 1741, giving 1792.
    StringBuilder builder(128, 1.7f);
    for (const auto& [asked, capacity] :
         {std::pair{1, 128}, {130, 256}, {1000, 1024}, {1030, 1792}}) {
        ASSERT_TRUE(builder.reserve(asked));
        EXPECT_EQ(builder.capacity(), capacity);
    }
    EXPECT_FALSE(builder.reserve(std::numeric_limits<std::int64_t>::max()));
}

TEST(StringBuilder, GivesANullStringOnlyWithoutABuffer)
{
    StringBuilder builder;
    builder.append("").append(nullptr).appendN(nullptr, 3);
    EXPECT_TRUE(builder.toCharString().isNull());

    // Clearing keeps the buffer, so the result is empty instead of null.
    builder.append("x").clear();
    EXPECT_EQ(builder.toCharString(), CharString(""));
}

TEST(StringBuilder, TakesItsOwnTextAsAPiece)
{
    StringBuilder builder;
    builder.initFromText("0123456789");
    std::string expected = "0123456789";
    for (int i = 0; i < 5; ++i) {
        // The piece lies in the builder's own memory, which may have to grow during the call.
        builder.append(builder.ptr());
        builder.appendf("<%s>", builder.ptr());
        expected += expected;
        expected += '<' + expected + '>';
    }
    EXPECT_EQ(builder.view(), expected);

    builder.initFromText(builder.ptr() + 1);
    EXPECT_EQ(builder.view(), expected.substr(1));
}

// The size includes the terminator, so 12345 in 4 bytes keeps "345", and the sign of -255 is
// dropped for lack of room. An unusable base gives an empty text. The smallest value has no
// positive counterpart in 64 bits and so needs care when negated.
TEST(FormatInteger, KeepsTheLowDigitsAndSignsOnlyDecimals)
{
    const struct {
        std::int64_t value;
        int base;
        int size;
        const char* text;
    } cases[] = {
        {-255, 16, 34, "FF"},
        {-255, 10, 4, "255"},
        {12345, 10, 4, "345"},
        {0, 2, 2, "0"},
        {0, 10, 1, ""},
        {5, 1, 34, ""},
        {std::numeric_limits<std::int64_t>::min(), 10, 34, "-9223372036854775808"},
    };
    for (const auto& [value, base, size, text] : cases) {
        std::vector<char> buffer(size, '!');
        formatInteger(value, buffer.data(), base, size);
        EXPECT_STREQ(buffer.data(), text);
    }
}

} // namespace
} // namespace TUtils
