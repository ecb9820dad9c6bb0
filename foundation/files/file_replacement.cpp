#include "foundation/files/file_replacement.h"

namespace TUtils {
namespace {

constexpr const char* kWhere = "TUtils::replaceFile";
constexpr platform::OpenOptions kForWriting{.access = platform::FileAccess::Write};

platform::SystemError writeContents(const char* path, std::string_view contents)
{
    platform::File file;
    if (const platform::SystemError error = file.open(path, kForWriting))
        return error;

    std::size_t written = 0;
    if (const platform::SystemError error = file.write(contents.data(), contents.size(), written))
        return error;
    return file.close();
}

/// Without this a power cut could leave the new name on a file whose bytes never arrived.
platform::SystemError flushToDisk(const char* path)
{
    platform::File file;
    if (const platform::SystemError error = file.open(path, kForWriting))
        return error;
    return file.flush();
}

} // namespace

ErrorChain replaceFile(TextRef path, std::string_view contents)
{
    FileReplacement replacement;
    if (auto error = replacement.begin(path))
        return error;

    if (const platform::SystemError error = writeContents(replacement.temporaryPath(), contents))
        return makeSystemError(kWhere, error);
    return replacement.commit();
}

ErrorChain FileReplacement::begin(TextRef path, platform::Leftovers leftovers)
{
    discard();
    if (const platform::SystemError error =
            platform::createReplacement(path.ptr(), paths, leftovers))
        return makeSystemError(kWhere, error);
    return {};
}

ErrorChain FileReplacement::commit()
{
    platform::SystemError error = flushToDisk(temporaryPath());
    if (!error)
        error = platform::renameFile(temporaryPath(), paths.target.c_str());
    if (error)
        return makeSystemError(kWhere, error);

    paths = {};
    return {};
}

ErrorChain FileReplacement::namingTarget(const ErrorChain& error) const
{
    return replaceInMessages(error, paths.temporary, paths.target);
}

void FileReplacement::discard()
{
    if (!paths.temporary.empty())
        platform::deleteFile(temporaryPath());
    paths = {};
}

} // namespace TUtils
