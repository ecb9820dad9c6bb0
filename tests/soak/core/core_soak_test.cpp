// The core under everything at once, without a window.
#include "kelm2/core/view/render_view.h"
#include "tests/support/core/soak.h"

namespace kelm::test {
namespace {

TEST(CoreSoak, EndsWithoutGrowth)
{
    const HistoryFolders folders;
    TestCore host;
    host.members.renderView.setViewSize(320, 200);

    Soak(host, folders.folder).run([] {}, [] {});
}

} // namespace
} // namespace kelm::test
