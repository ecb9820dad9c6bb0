// The names under which a debugger or a profiler finds the core's long-lived threads.
#include "kelm2/core/analysis/image_analysis_manager.h"
#include "kelm2/core/cache/img_cache_manager.h"
#include "kelm2/core/display/image_cache_update_proc.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/history/history.h"
#include "kelm2/history/history_load_proc.h"
#include "kelm2/layers/effects/post_effects_manager.h"
#include "tests/support/core/test_core.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace kelm::test {
namespace {

/// What the system keeps of the names of this process's threads.
std::set<std::string> listThreadNames()
{
    std::set<std::string> names;
    // Linux has a folder here for each thread of the process, and the `comm` file in it holds the
    // thread's name. Threads with equal names become one entry of the set.
    for (const auto& thread : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(thread.path() / "comm"), name);
        names.insert(name);
    }
    return names;
}

class Listener : public ImageAnalysisObserver {
public:
    ~Listener() override { detach(); }

private:
    void onAnalysisBegin(int, int) override {}
    void onAnalysisLayer(const Layer*, const TUtils::Color*, const TUtils::Color*, int, int, int,
                         int) override
    {}
    void onAnalysisEnd(bool) override {}
};

TEST(WorkerNames, EachLongLivedThreadCarriesItsOwnName)
{
    TestCore host;
    CoreMembers& members = host.members;
    members.renderView.enableUpdateThreads(true);
    // Declared after the host, so it is destroyed first and detaches while the analysis manager
    // still exists.
    Listener listener;

    // Each thread takes its name before its first pass, so a wake and its pass are enough.
    const auto passOf = [](KELMCImageUpdateProcBase& thread) {
        // The thread is captured by reference, which holds because the core outlives the table
        // below.
        return [&thread] {
            thread.wake();
            thread.waitUntilIdle();
        };
    };
    const struct {
        const char* name;
        std::function<void()> runPass;
    } threads[] = {
        {"KELMC_ImageUpdate_Thread", passOf(members.renderView.getUpdateProc())},
        {"KELMC_PostEffectsUpdate_Thread", passOf(members.postEffects.getUpdateProc())},
        {"ImageAnalysisThread",
         [&] {
             listener.attach(members.imageAnalysis);
             members.imageAnalysis.waitUntilIdle();
         }},
        {"KELM History Data Loading Thread", passOf(members.history.getLoadProc())},
        {"KELM Image Loading Thread", [&] { members.imgCache.waitUntilIdle(); }},
    };
    // The passes come before the listing, since a thread that has not yet run may still lack its
    // name.
    for (const auto& thread : threads)
        thread.runPass();

    const std::set<std::string> names = listThreadNames();
    for (const auto& thread : threads) {
        // Linux keeps 15 characters of a thread's name, so "KELMC_ImageUpdate_Thread" is looked up
        // as "KELMC_ImageUpda". The five names still differ after the cut, and a new one must
        // differ from them within its first 15 characters to be told apart.
        const std::string kept = std::string(thread.name).substr(0, 15);
        EXPECT_THAT(names, testing::Contains(kept)) << thread.name;
    }
}

} // namespace
} // namespace kelm::test
