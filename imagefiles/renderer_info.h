// The table of texts that describes the renderer behind an image.
#pragma once

#include "foundation/containers/string_map.h"

/// The key under which every renderer-information table names the build that made it.
inline constexpr char kRendererRevisionKey[] = "tovanrevision";

/// Revision, date and time of this build. A constant, so that written files are reproducible.
inline constexpr char kRendererRevision[] = "30045 May  2 2020 01:21:29";

/// A new renderer-information table, holding only the revision entry. Insertion keeps the first
/// value of a key, so the revision found in a file never replaces this one.
TUtils::StringMap initRendererInfoTable();
