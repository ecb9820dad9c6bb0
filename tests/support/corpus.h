// The optional folder of third-party images that KELM_TEST_CORPUS names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelm::test {

/// Empty when there is no corpus.
std::string corpusFolder();

/// The path of `name` inside the corpus.
std::string corpusPath(std::string_view name);

/// The sorted paths of the files at any depth below `subfolder` whose names end in `suffix`.
std::vector<std::string> corpusFiles(std::string_view subfolder = {}, std::string_view suffix = {});

} // namespace kelm::test

#define SKIP_WITHOUT_CORPUS()                                                                      \
    if (::kelm::test::corpusFolder().empty())                                                      \
    GTEST_SKIP() << "KELM_TEST_CORPUS names no folder"
