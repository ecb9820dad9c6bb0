/*
 * Switches to a locale with a decimal comma and checks which code still prints a point. The guard
 * covers its own thread and scope, while the formatting helpers need no guard around them.
 */
#include "foundation/text/numeric_locale_guard.h"

#include "foundation/error_chain.h"
#include "foundation/text/string_builder.h"
#include "tests/support/german_locale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace TUtils {
namespace {

std::string printHalf()
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    return text;
}

// One test, because compiling the locale takes a second or two.
TEST(NumericLocale, GuardsAndFormattersUseAPointWhileTheProcessKeepsItsComma)
{
    const kelm::test::GermanLocale german;
    // If the comma were missing here, the checks below would pass without showing anything.
    ASSERT_EQ(printHalf(), "0,5");
    {
        const CNumericLocaleGuard outer;
        {
            const CNumericLocaleGuard inner;
            EXPECT_EQ(printHalf(), "0.5");
        }
        // The end of the inner guard must restore the outer one's state, not the comma.
        EXPECT_EQ(printHalf(), "0.5");
        EXPECT_EQ(std::strtod("0.5", nullptr), 0.5);
        std::thread([] { EXPECT_EQ(printHalf(), "0,5"); }).join();
    }
    EXPECT_EQ(printHalf(), "0,5");

    char buffer[16];
    formatToBuffer(buffer, sizeof buffer, "%.1f", 0.5);
    EXPECT_STREQ(buffer, "0.5");
    EXPECT_EQ(formatString("%.1f", 0.5), "0.5");
    EXPECT_EQ(StringBuilder().appendf("%.1f", 0.5).view(), "0.5");
    EXPECT_STREQ(makeError("test", 1, "%.1f", 0.5).message(), "0.5");
    EXPECT_EQ(getWinErrorText(2), "(2) No such file or directory");
    EXPECT_EQ(printHalf(), "0,5");
}

} // namespace
} // namespace TUtils
