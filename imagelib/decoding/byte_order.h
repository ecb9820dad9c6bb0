// Reads unaligned integers of either byte order.
#pragma once

#include <cstdint>

/// `size` is at most `sizeof(T)`.
template <class T>
constexpr T loadLittleEndian(const std::uint8_t* bytes, int size = sizeof(T))
{
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= std::uint64_t{bytes[i]} << (8 * i);
    return static_cast<T>(value);
}

template <class T>
constexpr T loadBigEndian(const std::uint8_t* bytes)
{
    std::uint64_t value = 0;
    for (unsigned i = 0; i < sizeof(T); ++i)
        value = value << 8 | bytes[i];
    return static_cast<T>(value);
}

/// Four characters as `loadBigEndian` reads them from a file.
constexpr std::uint32_t fourCC(const char (&text)[5])
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | static_cast<std::uint8_t>(text[i]);
    return value;
}
