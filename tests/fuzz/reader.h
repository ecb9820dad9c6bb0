// A parser of outside bytes, as the fuzzer sees it.
#pragma once

#include "foundation/vocabulary.h"

#include <span>
#include <string>
#include <vector>

namespace kelm::test {

/// The same bytes in memory and in a file with the reader's extension.
struct FuzzInput {
    std::string bytes;
    const char* path;
};

using Seeds = std::vector<std::string>;

struct Reader {
    enum class Form { Binary, Text };

    const char* name;

    /// Also picks the seeds from the corpus.
    const char* extension;

    /// Reads the input, and uses once whatever has loaded. A refusal is no finding.
    void (*read)(const FuzzInput& input);

    /// Sound inputs. `path` has the extension, and is free for a writer to use.
    Seeds (*makeSeeds)(const std::string& path);

    Form form = Form::Binary;
};

std::span<const Reader> getImageReaders();
std::span<const Reader> getRenderReaders();
std::span<const Reader> getSettingsReaders();
std::span<const Reader> getMenuReaders(); ///< The only ones with a window.

/// Aborts, which the fuzzer takes for a finding, unless `holds`.
void require(bool holds, const char* what);
void requireOk(const ErrorChain& error);

/// A JSON file without indentation, which would draw most of the mutations.
std::string readCompactly(const std::string& path);

} // namespace kelm::test
