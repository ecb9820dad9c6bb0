// Makes the foundation's everyday types usable without qualification inside `kelm`.
#pragma once

#include "foundation/containers/shared_array.h"
#include "foundation/containers/string_map.h"
#include "foundation/containers/table.h"
#include "foundation/error_chain.h"
#include "foundation/text/char_string.h"

namespace kelm {

using TUtils::CharString;
using TUtils::ErrorChain;
using TUtils::formatString;
using TUtils::makeError;
using TUtils::pushError;
using TUtils::SharedArray;
using TUtils::StringMap;
using TUtils::Table;
using TUtils::TextRef;
using TUtils::wrapError;

} // namespace kelm
