/*
 * Finds test images below a folder named by an environment variable, which is read again on each
 * call.
 */
#include "tests/support/corpus.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace kelm::test {

namespace fs = std::filesystem;

std::string corpusFolder()
{
    const char* folder = std::getenv("KELM_TEST_CORPUS");
    return folder && fs::is_directory(folder) ? folder : "";
}

std::string corpusPath(std::string_view name)
{
    return corpusFolder() + '/' + std::string(name);
}

std::vector<std::string> corpusFiles(std::string_view subfolder, std::string_view suffix)
{
    std::vector<std::string> paths;
    // Without this return, the empty folder name would make the walk start at the file system's
    // root.
    if (corpusFolder().empty())
        return paths;

    // A subfolder that does not exist is reported here, which gives an empty list instead of an
    // exception.
    std::error_code missing;
    for (const auto& entry : fs::recursive_directory_iterator(corpusPath(subfolder), missing)) {
        if (entry.is_regular_file() && entry.path().native().ends_with(suffix))
            paths.push_back(entry.path());
    }

    std::ranges::sort(paths);
    return paths;
}

} // namespace kelm::test
