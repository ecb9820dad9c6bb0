// Runs the independent programs that make and judge files for the tests.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace kelm::test {

struct ProgramResult {
    int exitCode = -1;  ///< 127 when there is no such program.
    std::string output; ///< Standard output, byte for byte.
    std::string errors; ///< Standard error.

    bool succeeded() const { return exitCode == 0; }
};

/// For `ASSERT_TRUE(result.succeeded()) << result`.
std::ostream& operator<<(std::ostream& stream, const ProgramResult& result);

/// Runs a program found on the search path, with its arguments as they stand, and waits for it.
ProgramResult runProgram(const std::vector<std::string>& command, std::string_view input = {});

/// Runs a python3 script, which finds `arguments` from `sys.argv[1]` on, and answers its output.
/// Fails the running test when the script does.
std::string runPython(const std::string& script, const std::vector<std::string>& arguments = {},
                      std::string_view input = {});

} // namespace kelm::test
