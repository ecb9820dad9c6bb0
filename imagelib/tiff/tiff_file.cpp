#include "imagelib/tiff/tiff_file.h"

#include "imagelib/decoding/loader_support.h"

#include <cerrno>

namespace {

/// Answers that the message is dealt with, which keeps it from the process-wide handlers.
int dropMessage(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

} // namespace

bool TIFFFile::open(const char* path)
{
    file = openFileWithRetry(path, "rb");
    if (!file)
        return false;
    fileSize = sizeOfFile(file.get());

    // Flushing brings the descriptor, which libtiff reads, back to the stream's position.
    std::fflush(file.get());

    const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(
        TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), dropMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), dropMessage, nullptr);

    // "m": a mapped file that another process truncates would kill the host.
    tiff.reset(TIFFFdOpenExt(fileno(file.get()), path, "rm", options.get()));
    errno = 0;
    return tiff != nullptr;
}

int TIFFFile::firstExtraSample() const
{
    std::uint16_t count = 0;
    const std::uint16_t* kinds = nullptr;
    return TIFFGetField(get(), TIFFTAG_EXTRASAMPLES, &count, &kinds) && count > 0
               ? kinds[0]
               : EXTRASAMPLE_UNSPECIFIED;
}
