// The two byte hashes of the system.
#pragma once

#include <cstddef>
#include <cstdint>

namespace TUtils {

/// FarmHash's 64-bit hash. Its values are not meant to be stored.
std::uint64_t hash64(const void* data, std::size_t length);

} // namespace TUtils

namespace kelm {

/// The little-endian lookup3 hash with initial value 0. It decides the order of a `StringMap`'s
/// entries, and with that their order in written files.
std::uint32_t lookup3Hash(const void* data, std::size_t length);

} // namespace kelm
