/*
 * Loads the built library as a host does, with `dlopen` and `dlsym`, and checks its exports, its
 * two pairs of make and delete functions, and what a close leaves behind. The headers lend the
 * signatures through `decltype`, while the calls go through the pointers that were looked up.
 */
#include "foundation/threads/thread_pool.h"
#include "kelm2/core/api/core.h"
#include "tests/support/run_program.h"
#include "utils/kelm2/kelm2_qt/src/api/ui.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace kelm::test {
namespace {

TEST(Library, ExportsExactlyItsFourFunctions)
{
    // `nm` sorts by name, so the whole listing can be compared as one string, and a fifth exported
    // symbol fails the test as surely as a lost one.
    const ProgramResult symbols =
        runProgram({"nm", "-D", "--defined-only", "--format=just-symbols", KELM_LIBRARY});

    ASSERT_TRUE(symbols.succeeded()) << symbols;
    EXPECT_EQ(symbols.output, "deleteKELM2Core\ndeleteKELM2QTUI\nnewKELM2Core\nnewKELM2QTUI\n");
}

TEST(Library, MakesACoreButNoUserInterfaceWithoutAQtApplication)
{
    void* const library = dlopen(KELM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // `Function` is deduced from the pointer passed in, so the cast takes the type that the header
    // declares.
    const auto find = [&]<class Function>(const char* name, Function*& function) {
        function = reinterpret_cast<Function*>(dlsym(library, name));
    };

    decltype(newKELM2Core)* newCore = nullptr;
    decltype(deleteKELM2Core)* deleteCore = nullptr;
    decltype(newKELM2QTUI)* newUI = nullptr;
    decltype(deleteKELM2QTUI)* deleteUI = nullptr;
    find("newKELM2Core", newCore);
    find("deleteKELM2Core", deleteCore);
    find("newKELM2QTUI", newUI);
    find("deleteKELM2QTUI", deleteUI);

    // The core gets a bare pointer to the pool, which therefore has to outlive it.
    const std::unique_ptr<TUtils::ThreadManager> pool(TUtils::newWinThreadManager());
    TovanKELM2Core* const core = newCore(pool.get());
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(newUI(core), nullptr);

    // Takes the null that `newUI` has just returned, so a host may pass its result on unchecked.
    deleteUI(nullptr);
    deleteCore(core);
    dlclose(library);
}

TEST(Library, StaysInMemoryWhenTheHostClosesIt)
{
    void* const library = dlopen(KELM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto newCore = reinterpret_cast<decltype(newKELM2Core)*>(dlsym(library, "newKELM2Core"));
    const auto deleteCore =
        reinterpret_cast<decltype(deleteKELM2Core)*>(dlsym(library, "deleteKELM2Core"));

    // The core's threads are the pool's, and may still be leaving its code when it is deleted.
    const std::unique_ptr<TUtils::ThreadManager> pool(TUtils::newWinThreadManager());
    deleteCore(newCore(pool.get()));
    ASSERT_EQ(dlclose(library), 0) << dlerror();

    // `RTLD_NOLOAD` loads nothing: it yields a handle only if the library is still mapped. That
    // handle is a new reference, hence the second close.
    void* const again = dlopen(KELM_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(again, nullptr) << "a closed library was unmapped";
    if (again)
        dlclose(again);
}

} // namespace
} // namespace kelm::test
