/*
 * Collects the bare file names for each wildcard pattern in turn and then sorts them as one list.
 */
#include "utils/kelm2/kelm2_qt/src/common/file_listing.h"

#include "foundation/files/file_system.h"
#include "foundation/files/path.h"

namespace kelm {

std::vector<CharString> listFileNames(const CharString& folder,
                                      std::span<const CharString> patterns)
{
    std::vector<CharString> names;
    for (const CharString& pattern : patterns) {
        TUtils::FileList files;
        files.listDirectory(TUtils::joinPath(folder, pattern));
        // A name that two patterns match is added twice.
        for (const CharString& path : files)
            names.push_back(TUtils::getFileName(path));
    }

    // The last index is inclusive, so an empty list would pass -1.
    if (!names.empty())
        TUtils::sortStringsNoCase(names.data(), 0, static_cast<int>(names.size()) - 1);
    return names;
}

} // namespace kelm
