// The table of image types, for extension lookups and file dialogs.
#pragma once

#include "foundation/containers/table.h"

#include <span>

struct ImgTypeEntry {
    char exts[64]; ///< Lower case, without dots, separated by ";".
    char description[128];
};

/// The whole table. It lists the raw image format, which the library does not read, and omits DDS,
/// which it does.
std::span<const ImgTypeEntry> getImageTypes();

/// Makes `table` point at the rows of `getImageTypes`, in order.
void getImageTypeExtensions(TUtils::Table<const ImgTypeEntry*>& table);

/// The first row with an extension that begins with the text after the last dot of `path`, in any
/// case; -1 without one. `buffer`, which has `length` bytes, receives the row's first extension.
int getImageTypeByExtension(const char* path, char* buffer = nullptr, int length = 0);
