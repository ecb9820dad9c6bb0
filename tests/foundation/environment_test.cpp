/*
 * Checks that an environment variable is read once, at its first use, and that debug output
 * reaches the installed sink cut to a fixed length.
 */
#include "foundation/environment.h"

#include "foundation/debug_print.h"
#include "platform/process.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

namespace TUtils {
namespace {

using kelm::test::ScopedEnv;

TEST(EnvVariable, IsReadOnceAndTakesEmptyForUnset)
{
    constexpr const char* kName = "KELM_TEST_VARIABLE";
    const ScopedEnv empty(kName, "");
    EnvVariable early(kName, "default");
    // Made before the variable changes but first asked afterwards, so it shows that construction
    // does not read.
    EnvVariable late(kName, "default");
    EXPECT_EQ(early.getValue(), "default");
    EXPECT_TRUE(EnvVariable(kName).getValue().isNull());

    const ScopedEnv set(kName, "图\xFF");
    EXPECT_EQ(early.getValue(), "default");
    EXPECT_EQ(late.getValue(), "图\xFF");
}

TEST(DebugPrint, SendsACutLineToTheSink)
{
    // Static, because the sink is a plain function pointer and its lambda can capture nothing.
    static std::string received;
    const auto previous = platform::setDebugSink([](const char* text) { received = text; });
    debugPrint("%d%s", 7, std::string(5000, 'x').c_str());
    platform::setDebugSink(previous);

    // 4095 characters remain of 5001.
    EXPECT_EQ(received, "7" + std::string(4094, 'x'));
}

} // namespace
} // namespace TUtils
