// The desktop's trash, as freedesktop.org lays it out.
#pragma once

#include "platform/file.h"

#include <string>

namespace platform {

/// Moves a file or folder to the trash of its own file system, from where the user can restore it.
/// On failure it stays where it is; nothing is ever deleted. `trashFolder`, when given, receives
/// the trash's folder as soon as it is known, so that a failure can name it.
[[nodiscard]] SystemError moveToTrash(const char* path, std::string* trashFolder = nullptr);

} // namespace platform
