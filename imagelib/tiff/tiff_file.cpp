#include "imagelib/tiff/tiff_file.h"

#include "imagelib/decoding/loader_support.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>

namespace {

/// Answers that the message is dealt with, which keeps it from the process-wide handlers.
int dropMessage(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

/// Keeps the first error in the `std::string` that `kept` points to.
int keepFirstError(TIFF*, void* kept, const char*, const char* format, va_list arguments)
{
    auto& text = *static_cast<std::string*>(kept);
    if (text.empty()) {
        char buffer[512];
        std::vsnprintf(buffer, sizeof buffer, format, arguments);
        text = buffer;
    }
    return 1;
}

/// Reads the Photometric tag of the first directory as the file stores it, since libtiff reads a
/// palette image without its colour map as grey. Nothing when the file does not say.
std::optional<std::uint16_t> readStoredPhotometric(std::FILE* file)
{
    std::array<unsigned char, 20> bytes{};
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(bytes.data(), 1, 16, file) != 16)
        return std::nullopt;

    const bool little = bytes[0] == 'I' && bytes[1] == 'I';
    if (!little && (bytes[0] != 'M' || bytes[1] != 'M'))
        return std::nullopt;
    const auto number = [little](const unsigned char* at, int size) {
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i)
            value |= std::uint64_t{at[little ? i : size - 1 - i]} << (8 * i);
        return value;
    };

    // Classic files count in 16 bits and point in 32; big ones use 64 bits for both.
    const bool big = number(&bytes[2], 2) == 43;
    const int wide = big ? 8 : 4;
    const std::uint64_t directory = big ? number(&bytes[8], 8) : number(&bytes[4], 4);
    if (directory > std::uint64_t{std::numeric_limits<long>::max()} ||
        std::fseek(file, static_cast<long>(directory), SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, big ? 8 : 2, file) != (big ? 8u : 2u))
        return std::nullopt;

    const std::uint64_t entries = std::min<std::uint64_t>(number(bytes.data(), big ? 8 : 2), 4096);
    const std::size_t entrySize = 4 + 2 * static_cast<std::size_t>(wide);
    for (std::uint64_t entry = 0; entry < entries; ++entry) {
        if (std::fread(bytes.data(), 1, entrySize, file) != entrySize)
            return std::nullopt;
        if (number(bytes.data(), 2) != TIFFTAG_PHOTOMETRIC)
            continue;
        const std::uint64_t type = number(&bytes[2], 2);
        if (type != TIFF_SHORT && type != TIFF_LONG)
            return std::nullopt;
        return static_cast<std::uint16_t>(number(&bytes[4 + wide], type == TIFF_SHORT ? 2 : 4));
    }
    return std::nullopt;
}

} // namespace

bool TIFFFile::open(const char* path)
{
    file = openFileWithRetry(path, "rb");
    if (!file)
        return false;
    fileSize = sizeOfFile(file.get());
    const std::optional<std::uint16_t> photometric = readStoredPhotometric(file.get());
    std::fseek(file.get(), 0, SEEK_SET);

    // Flushing brings the descriptor, which libtiff reads, back to the stream's position.
    std::fflush(file.get());

    const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(
        TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepFirstError, &complaint);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), dropMessage, nullptr);

    // "m": a mapped file that another process truncates would kill the host.
    tiff.reset(TIFFFdOpenExt(fileno(file.get()), path, "rm", options.get()));
    errno = 0;
    paletteWithoutMap = tiff && photometric == PHOTOMETRIC_PALETTE &&
                        find<std::uint16_t>(TIFFTAG_PHOTOMETRIC) != PHOTOMETRIC_PALETTE;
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
