// The JSON types by name only, for headers that pass them by reference.
#pragma once

#include <rapidjson/fwd.h>

namespace kelm {

using JsonValue = rapidjson::Value;
using JsonDocument = rapidjson::Document;
using JsonAllocator = rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;

} // namespace kelm
