#include "tests/support/german_locale.h"

#include "tests/support/run_program.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <clocale>

namespace kelm::test {

GermanLocale::GermanLocale() : previous(std::setlocale(LC_ALL, nullptr))
{
    constexpr const char* kName = "de_DE.UTF-8";

    static const TempFolder folder;
    static const ProgramResult compiled =
        runProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", folder.path(kName)});
    EXPECT_TRUE(compiled.succeeded()) << compiled;

    // Only for this call: while the variable is set, the C library leaks in every `newlocale`.
    const ScopedEnv searchPath("LOCPATH", folder.path());
    EXPECT_NE(std::setlocale(LC_ALL, kName), nullptr);
}

GermanLocale::~GermanLocale()
{
    std::setlocale(LC_ALL, previous.c_str());
}

} // namespace kelm::test
