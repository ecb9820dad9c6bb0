#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kelm::test {

namespace fs = std::filesystem;

TempFolder::TempFolder() : root(fs::canonical(fs::temp_directory_path()) / "kelm-test-XXXXXX")
{
    if (!mkdtemp(root.data()))
        throw std::runtime_error("Cannot make " + root);
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

std::string TempFolder::path(std::string_view name) const
{
    return root + '/' + std::string(name);
}

std::string TempFolder::write(std::string_view name, std::string_view bytes) const
{
    std::string file = path(name);
    fs::create_directories(fs::path(file).parent_path());
    writeFile(file, bytes);
    return file;
}

std::string TempFolder::read(std::string_view name) const
{
    return readFile(path(name));
}

std::vector<std::string> TempFolder::list(std::string_view subfolder) const
{
    std::vector<std::string> names;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(path(subfolder), missing))
        names.push_back(entry.path().filename());

    std::ranges::sort(names);
    return names;
}

std::string readFile(const std::string& path)
{
    const std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.is_open()) << "Cannot read " << path;

    std::ostringstream bytes;
    bytes << file.rdbuf();
    return std::move(bytes).str();
}

void writeFile(const std::string& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    file.close();
    EXPECT_TRUE(file.good()) << "Cannot write " << path;
}

} // namespace kelm::test
