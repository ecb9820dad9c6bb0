/*
 * Runs the frame-name builders over tables of patterns and exact results. makeFrameFileName and
 * replaceMarkInFileName write into a buffer whose size the caller passes, so a table row also
 * fixes where a long name is cut; expandFramePattern returns its text, and formatIntegerField is
 * checked for both the field and the count it returns.
 */
#include "foundation/files/frame_names.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace TUtils {
namespace {

TEST(FrameNames, NumbersTheMarksOrTheEndOfTheName)
{
    // A '#' counts as a mark in the last path segment alone, so /o#t keeps its own. Without a mark
    // the number goes before the extension, and dot puts a '.' in front of it unless one is there.
    // Width 0 drops the number.
    const struct {
        const char* pattern;
        int width;
        bool dot;
        int size;
        const char* name;
    } cases[] = {
        {"/o#t/img#.exr", 4, true, 64, "/o#t/img0007.exr"},
        {"img##.exr", 2, false, 64, "img0707.exr"},
        {"/o#t/img.exr", 4, false, 64, "/o#t/img0007.exr"},
        {"img.exr", 4, true, 64, "img.0007.exr"},
        {"img..exr", 1, true, 64, "img.7.exr"},
        {"a.b/img", 2, true, 64, "a.b/img07"},
        {"img#.exr", 0, true, 64, "img.exr"},
        {"img.exr", 0, true, 64, "img.exr"},
        {"img.exr", 4, false, 9, "img0007."},
        {"img#.exr", std::numeric_limits<int>::max(), false, 6, "img00"},
        {nullptr, 4, false, 64, ""},
    };
    for (const auto& [pattern, width, dot, size, name] : cases) {
        // The '!' filling leaves no null in the buffer, so the comparison relies on the terminator
        // that the call writes. With size 9, img0007.exr is cut to the eight characters "img0007."
        // and a null.
        std::vector<char> output(size, '!');
        makeFrameFileName(pattern, width, 7, output.data(), size, dot);
        EXPECT_STREQ(output.data(), name);
    }

    char output[16];
    // With the last argument true, the mark at the start gets no dot, the one after 'a' gets one,
    // and the one after '.' needs none.
    EXPECT_TRUE(replaceMarkInFileName(output, sizeof output, "#a#.#", "#", "7", true));
    EXPECT_STREQ(output, "7a.7.7");
}

TEST(FrameNames, ExpandsPlaceholders)
{
    // A width given with % is a maximum as well as a minimum, and the sign counts in it: %03d
    // keeps the low digits 345 of 12345 but just -45 of -12345. A huge width stops at twelve
    // places. %u shows -42 as 2^32 - 42. Text that is not exactly a placeholder, such as <Frame>
    // or %%d, stays as it is.
    const struct {
        const char* pattern;
        int frame;
        const char* name;
    } cases[] = {
        {"a<frame>_<frame4>_<frame04>.exr", 12, "a12_  12_0012.exr"},
        {"%d_%3i_%05D_%u_%03U", 12, "12_ 12_00012_12_012"},
        {"%05d_%5d_%d_%u", -42, "-0042_  -42_-42_4294967254"},
        {"%03d", 12345, "345"},
        {"%03d", -12345, "-45"},
        {"%d", std::numeric_limits<int>::min(), "-2147483648"},
        {"%099999999999d", 1, "000000000001"},
        {"a%%d<frames><Frame><frame4%s%0", 12, "a%%d<frames><Frame><frame4%s%0"},
        {nullptr, 12, ""},
    };
    for (const auto& [pattern, frame, name] : cases)
        EXPECT_STREQ(expandFramePattern(pattern, frame).ptrOrNull(), name);

    char field[4];
    // The returned 3 counts the characters before the terminator, which takes the last place of
    // the four-char array.
    EXPECT_EQ(formatIntegerField(-12345, field, 0, false, 3), 3);
    EXPECT_STREQ(field, "-45");
}

} // namespace
} // namespace TUtils
