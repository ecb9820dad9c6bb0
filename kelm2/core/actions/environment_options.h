// The options word of a new core, with the switches that the environment sets.
#pragma once

#include "kelm2/core/api/core_options.h"

namespace kelm {

/// 0, 1 or 2 when the variable's value begins with that digit, else `defaultValue`.
std::uint32_t readEnvTriState(const char* name, std::uint32_t defaultValue = 0);

CoreOptions readEnvironmentOptions();

} // namespace kelm
