/*
 * Covers conversion between UTF-8 and UTF-16, first through DualString and then into fixed
 * buffers, and Base64 decoding. The conversion has to be reversible for any bytes, so invalid ones
 * are carried through as marked pairs instead of being replaced.
 */
#include "foundation/text/encoding.h"

#include <gtest/gtest.h>

#include <cstring>

namespace TUtils {
namespace {

TEST(Encoding, ConvertsBothWaysAndKeepsInvalidBytes)
{
    // A byte that cannot be decoded becomes 0xDBC0 followed by 0xDC00 plus the byte, so FF gives
    // 0xDCFF. Valid text that would produce such a pair itself is escaped byte by byte, or the way
    // back would be ambiguous. A lone surrogate passes as a single unit.
    const struct {
        const char* what;
        const char* bytes;
        std::u16string units;
    } cases[] = {
        {"empty", "", u""},
        {"each length", "a\xC3\xA9图\xF0\x9F\x98\x80", {'a', 0xE9, 0x56FE, 0xD83D, 0xDE00}},
        {"last code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"lone surrogate", "\xED\xA0\x80", {0xD800}},
        {"byte FF", "\xFF", {0xDBC0, 0xDCFF}},
        {"overlong", "\xC0\x80", {0xDBC0, 0xDCC0, 0xDBC0, 0xDC80}},
        {"ends early", "\xE5\x9Bz", {0xDBC0, 0xDCE5, 0xDBC0, 0xDC9B, 'z'}},
        {"looks like an escape",
         "\xF4\x80\x81\x81",
         {0xDBC0, 0xDCF4, 0xDBC0, 0xDC80, 0xDBC0, 0xDC81, 0xDBC0, 0xDC81}},
        {"beyond Unicode",
         "\xF4\x90\x80\x80",
         {0xDBC0, 0xDCF4, 0xDBC0, 0xDC90, 0xDBC0, 0xDC80, 0xDBC0, 0xDC80}},
    };
    for (const auto& [what, bytes, units] : cases) {
        EXPECT_EQ(DualString::fromUTF8(bytes).wide(), units) << what;
        EXPECT_EQ(DualString::fromWide(units.c_str()).toCharString(), CharString(bytes)) << what;
    }
    EXPECT_EQ(DualString::fromUTF8(nullptr).wide(), nullptr);
}

TEST(Encoding, NeverWritesPartOfACharacter)
{
    char16_t units[3] = {1, 1, 1};
    // The pair is left out whole and a zero follows the "a"; the buffer starts as ones to make
    // that zero visible.
    EXPECT_EQ(utf8ToUtf16("a\xF0\x9F\x98\x80", units, 3), 1);
    EXPECT_EQ(units[1], 0);
    EXPECT_EQ(utf8ToUtf16("abcd", units, 3), 3);

    char bytes[3] = {1, 1, 1};
    EXPECT_EQ(utf16ToUtf8(u"a图", bytes, 3), 1);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(utf16ToUtf8(u"图a", bytes, 3), 3);
}

TEST(Base64, DecodesWholeGroups)
{
    char bytes[6];
    EXPECT_EQ(base64Decode("+/09TQ==", 8, bytes, 6), 4);
    // The padding places are written as zeros. Room for whole groups is therefore needed, and two
    // bytes are too few for "TWE=" below.
    EXPECT_EQ(std::memcmp(bytes, "\xFB\xFD\x3DM\0\0", 6), 0);
    EXPECT_EQ(base64Decode("-_09", 4, bytes, 3, '-', '_', '.'), 3);
    EXPECT_EQ(std::memcmp(bytes, "\xFB\xFD\x3D", 3), 0);

    EXPECT_EQ(base64Decode("====", 4, bytes, 6), 0);
    EXPECT_EQ(base64Decode("TWFuTW", 6, bytes, 6), -1);
    EXPECT_EQ(base64Decode("TWE=", 4, bytes, 2), -1);
    EXPECT_EQ(base64Decode("TWE=", -4, bytes, 6), -1);
}

} // namespace
} // namespace TUtils
