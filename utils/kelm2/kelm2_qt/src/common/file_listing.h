// Lists the files of a folder for a menu.
#pragma once

#include "foundation/vocabulary.h"

#include <span>
#include <vector>

namespace kelm {

/// The names in `folder` that match each of the wildcard patterns, all sorted without regard to
/// case. Empty when the folder cannot be read.
std::vector<CharString> listFileNames(const CharString& folder,
                                      std::span<const CharString> patterns);

} // namespace kelm
