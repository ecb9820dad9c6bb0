// An open TIFF file and its tags.
#pragma once

#include "foundation/files/file_system.h"

#include <tiffio.h>

#include <memory>
#include <optional>
#include <string>

/// libtiff prints nothing about this file; its other users in the process are left as they are.
class TIFFFile {
public:
    TIFFFile() = default;
    TIFFFile(const TIFFFile&) = delete;
    TIFFFile& operator=(const TIFFFile&) = delete;

    /// False, with the reason in `platform::lastError`, or in `firstError` when libtiff rejects
    /// the content.
    bool open(const char* path);

    /// A palette image whose colour map is missing, which libtiff would read as grey.
    bool lacksColorMap() const { return paletteWithoutMap; }

    /// libtiff's first complaint about the file, empty while it has none.
    const std::string& firstError() const { return complaint; }

    TIFF* get() const { return tiff.get(); }
    std::int64_t size() const { return fileSize; }

    /// `T` is the type in which libtiff keeps the tag.
    template <class T>
    std::optional<T> find(ttag_t tag) const
    {
        T value{};
        return TIFFGetField(get(), tag, &value) ? std::optional(value) : std::nullopt;
    }

    /// A tag for which libtiff has a default.
    template <class T>
    T getOrDefault(ttag_t tag) const
    {
        T value{};
        TIFFGetFieldDefaulted(get(), tag, &value);
        return value;
    }

    /// What the first sample beyond the colour holds; `EXTRASAMPLE_UNSPECIFIED` where the file does
    /// not say.
    int firstExtraSample() const;

private:
    TUtils::StdioFile file;
    std::unique_ptr<TIFF, decltype(&TIFFCleanup)> tiff{nullptr, TIFFCleanup};
    std::int64_t fileSize = 0;
    std::string complaint;
    bool paletteWithoutMap = false;
};
