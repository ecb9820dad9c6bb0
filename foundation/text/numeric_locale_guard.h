// Keeps numbers in files independent of the user's locale.
#pragma once

#include "platform/numeric_locale.h"

namespace TUtils {

/// Put one around every `printf`, `scanf` or `strtod` of a fraction. It switches the calling thread
/// only, so each share of a pool job takes its own. The foundation's formatters need none.
using CNumericLocaleGuard = platform::ClassicNumericLocale;

} // namespace TUtils
