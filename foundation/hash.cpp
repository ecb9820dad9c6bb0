#include "foundation/hash.h"

#include <array>
#include <bit>
#include <cstring>

// Debian builds the library's public entry with debug scrambling, which changes every value. This
// one is exported beside it, but has no header.
namespace farmhashxo {
std::uint64_t Hash64(const char* data, std::size_t length);
}

std::uint64_t TUtils::hash64(const void* data, std::size_t length)
{
    return farmhashxo::Hash64(static_cast<const char*>(data), length);
}

namespace kelm {
namespace {

static_assert(std::endian::native == std::endian::little);

/// The three words a, b and c, whose roles rotate from round to round.
using State = std::array<std::uint32_t, 3>;

/// Adds up to one state's worth of bytes; missing ones count as zero.
void absorb(State& state, const std::byte* bytes, std::size_t count)
{
    State words{};
    std::memcpy(words.data(), bytes, count);
    for (std::size_t i = 0; i < state.size(); ++i)
        state[i] += words[i];
}

void mix(State& state)
{
    auto& [a, b, c] = state;
    for (const int rotation : {4, 6, 8, 16, 19, 4}) {
        a = (a - c) ^ std::rotl(c, rotation);
        c += b;
        state = {b, c, a};
    }
}

std::uint32_t finish(State state)
{
    auto& [a, b, c] = state;
    for (const int rotation : {14, 11, 25, 16, 4, 14, 24}) {
        c = (c ^ b) - std::rotl(b, rotation);
        state = {b, c, a};
    }
    return b; // The word that the last round changed.
}

} // namespace

std::uint32_t lookup3Hash(const void* data, std::size_t length)
{
    const std::uint32_t seed = 0xdeadbeef + static_cast<std::uint32_t>(length);
    if (length == 0)
        return seed;

    State state{seed, seed, seed};
    const auto* bytes = static_cast<const std::byte*>(data);
    for (; length > sizeof state; length -= sizeof state, bytes += sizeof state) {
        absorb(state, bytes, sizeof state);
        mix(state);
    }
    absorb(state, bytes, length);
    return finish(state);
}

} // namespace kelm
