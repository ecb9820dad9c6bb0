// Tests, makes, copies, moves, deletes and lists files by their UTF-8 names.
#pragma once

#include "foundation/containers/table.h"
#include "foundation/error_chain.h"

#include <cstdio>
#include <memory>

namespace TUtils {

/// The code of `createPath` when a file stands where a folder is needed.
constexpr int kErrorNotAFolder = 183;

/// True for files and folders alike.
bool fileExists(TextRef path);
bool isDirectory(TextRef path);

/// Null on failure, with the reason in `platform::lastError`. Keep the result in a `StdioFile`.
std::FILE* fopenUTF8(TextRef path, const char* mode);

struct StdioFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using StdioFile = std::unique_ptr<std::FILE, StdioFileCloser>;

/// Makes every missing folder of `path`, its last segment included.
ErrorChain createPath(TextRef path);

/// Overwrites an existing `target`.
ErrorChain copyFile(TextRef source, TextRef target);

/// Replaces an existing `target`; fails across volumes.
ErrorChain moveFile(TextRef source, TextRef target);

/// A missing file is no error.
ErrorChain deleteFile(TextRef path);

/// Moves a file or folder to the desktop's trash. On failure it stays where it is.
ErrorChain recycleFileOS(TextRef path);

/// The entries of a folder that match a pattern, in the system's order.
class FileList {
public:
    /// `pattern` is a literal folder followed by a name in which "*" and "?" are wildcards and case
    /// is ignored; "*.*" matches every name. Each item is that folder text followed by the name of
    /// a file or folder. False, with the list untouched, when nothing is found.
    bool listDirectory(TextRef pattern);

    /// Null when `index` is out of range.
    const char* getItem(int index) const;

    int count() const { return items.count(); }
    const CharString* begin() const { return items.begin(); }
    const CharString* end() const { return items.end(); }

    void free() { items.freeData(); }

private:
    Table<CharString> items;
};

} // namespace TUtils

/// Makes every missing folder of `path`; its last segment counts as one only with `lastIsFolder`.
TUtils::ErrorChain createPathImpl(TUtils::TextRef path, bool lastIsFolder);

TUtils::ErrorChain deleteFileImpl(TUtils::TextRef path, bool ignoreMissing);
