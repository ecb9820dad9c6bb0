// The desktop's trash, as freedesktop.org lays it out.
#pragma once

#include "platform/file.h"

namespace platform {

/// Moves a file or folder to the trash of its own file system, from where the user can restore it.
/// On failure it stays where it is; nothing is ever deleted.
[[nodiscard]] SystemError moveToTrash(const char* path);

} // namespace platform
