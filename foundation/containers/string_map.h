// The foundation's two maps to strings: keyed by text and by a 64-bit number.
#pragma once

#include "foundation/containers/bounded_probe_table.h"
#include "foundation/hash.h"
#include "foundation/text/char_string.h"

#include <cstdint>
#include <string_view>

namespace TUtils {

struct TextKeyHash {
    std::uint32_t operator()(std::string_view key) const
    {
        return kelm::lookup3Hash(key.data(), key.size());
    }
};

struct UInt64KeyHash {
    std::uint32_t operator()(std::uint64_t key) const
    {
        return kelm::lookup3Hash(&key, sizeof key);
    }
};

/// Keys compare byte for byte. Walk it with `for (const auto& [key, value] : map)`.
using StringMap = BoundedProbeTable<CharString, CharString, TextKeyHash>;

using UInt64StringMap = BoundedProbeTable<std::uint64_t, CharString, UInt64KeyHash>;

} // namespace TUtils
