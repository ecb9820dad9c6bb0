// A folder that lives as long as a test, and whole files as strings of bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelm::test {

/// Made empty under the system's temporary folder, and removed with all that it then holds.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    /// Absolute, without a trailing separator.
    const std::string& path() const { return root; }

    /// The path of `name` inside the folder; nothing is made.
    std::string path(std::string_view name) const;

    /// Writes a file, making the folders on its way, and answers its path.
    std::string write(std::string_view name, std::string_view bytes) const;

    std::string read(std::string_view name) const;

    /// The sorted names of the entries of the folder, or of a folder inside it.
    std::vector<std::string> list(std::string_view subfolder = {}) const;

private:
    std::string root;
};

// Both fail the running test when the system refuses.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view bytes);

} // namespace kelm::test
