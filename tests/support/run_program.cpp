#include "tests/support/run_program.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

namespace kelm::test {
namespace {

std::string quoteForShell(const std::string& word)
{
    std::string result = "'";
    for (const char character : word)
        result += character == '\'' ? std::string("'\\''") : std::string(1, character);
    return result + '\'';
}

} // namespace

std::ostream& operator<<(std::ostream& stream, const ProgramResult& result)
{
    return stream << "exit code " << result.exitCode << '\n' << result.output << result.errors;
}

ProgramResult runProgram(const std::vector<std::string>& command, std::string_view input)
{
    const TempFolder folder;

    std::string line;
    for (const std::string& word : command)
        line += quoteForShell(word) + ' ';
    line += "<" + quoteForShell(folder.write("input", input));
    line += " >" + quoteForShell(folder.path("output"));
    line += " 2>" + quoteForShell(folder.path("errors"));

    const int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, folder.read("output"),
            folder.read("errors")};
}

std::string runPython(const std::string& script, const std::vector<std::string>& arguments,
                      std::string_view input)
{
    std::vector<std::string> command = {"python3", "-c", script};
    command.insert(command.end(), arguments.begin(), arguments.end());

    ProgramResult result = runProgram(command, input);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    return std::move(result.output);
}

} // namespace kelm::test
