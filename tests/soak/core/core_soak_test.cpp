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
    host.core.enableUpdateThreads(true); // As the window would: post effects and analysis too.

    Soak(host, folders.folder).run([] {}, [] {});
}

} // namespace
} // namespace kelm::test
