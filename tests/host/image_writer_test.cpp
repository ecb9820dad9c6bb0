/*
 * Checks how channel names turn into file names that do not collide, and which of the changes are
 * reported.
 */
#include "host/image_writer.h"

#include <gmock/gmock.h>

namespace kelm::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(ChannelFiles, EveryChannelGetsAFileOfItsOwnAndTheUserHearsOfEachNameChanged)
{
    const host::ChannelFileNames files = host::nameChannelFiles(
        "/renders/c.exr", {"light 1", "light_1", "Object ID", "light.1", "light_1_2", "日光"});
    // "light_1" and "light_1_2" keep the names they already have, so "light 1" has to take the
    // suffix _3 and "light.1" takes _4.
    EXPECT_THAT(files.paths, ElementsAre("/renders/c.light_1_3.exr", "/renders/c.light_1.exr",
                                         "/renders/c.Object_ID.exr", "/renders/c.light_1_4.exr",
                                         "/renders/c.light_1_2.exr", "/renders/c.日光.exr"));

    // "Object ID" only swaps its space for an underscore, which earns no notice.
    ASSERT_EQ(files.notices.size(), 2);
    EXPECT_THAT(files.notices[0].toStdString(),
                HasSubstr(R"("light 1" is saved as /renders/c.light_1_3.exr)"));
    EXPECT_THAT(files.notices[1].toStdString(),
                HasSubstr(R"("light.1" is saved as /renders/c.light_1_4.exr)"));
}

} // namespace
} // namespace kelm::test
