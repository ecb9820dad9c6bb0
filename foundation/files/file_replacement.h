// Replaces a file by renaming a complete temporary file over it, so that a failure loses nothing.
#pragma once

#include "foundation/error_chain.h"
#include "platform/file.h"

#include <string_view>

namespace TUtils {

/// Makes or replaces the file at `path` with `contents`. On failure the old file is untouched and
/// the code is the system's.
ErrorChain replaceFile(TextRef path, std::string_view contents);

/// The steps of `replaceFile`, for a writer that needs a file of its own: `begin`, write and close
/// the file at `temporaryPath`, `commit`. Without a commit the temporary file is deleted.
///
/// The new file keeps the old one's permissions, and a symbolic link keeps pointing at it.
class FileReplacement {
public:
    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement() { discard(); }

    /// Makes an empty temporary file beside `path`. Fails when `path` could not be written. The
    /// leftovers of ended writers in the folder go first, unless the caller sweeps it itself.
    ErrorChain begin(TextRef path, platform::Leftovers leftovers = platform::Leftovers::Removed);

    const char* temporaryPath() const { return paths.temporary.c_str(); }

    /// `error` with the temporary file's name, which means nothing to the user, replaced by the
    /// target's. For an error met before the commit, or by it.
    ErrorChain namingTarget(const ErrorChain& error) const;

    /// Waits until the temporary file is on the disk, then renames it over the target.
    ErrorChain commit();

private:
    void discard();

    platform::ReplacementPaths paths;
};

} // namespace TUtils
