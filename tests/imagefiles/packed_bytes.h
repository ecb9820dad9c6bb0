// Builds the bytes of files by hand, without any of the code that is being tested.
#pragma once

#include <zlib.h>

#include <string>
#include <type_traits>

namespace kelm::test {

/// Numbers become their little-endian bytes; strings stay as they are.
template <class... Values>
std::string packed(const Values&... values)
{
    std::string bytes;
    const auto append = [&]<class T>(const T& value) {
        if constexpr (std::is_same_v<T, std::string>)
            bytes += value;
        else
            bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    (append(values), ...);
    return bytes;
}

inline std::string zeroPadded(std::string bytes, std::size_t size)
{
    bytes.resize(size, '\0');
    return bytes;
}

inline std::string zlibStream(const std::string& bytes)
{
    uLongf size = compressBound(bytes.size());
    std::string stream(size, '\0');
    compress(reinterpret_cast<Bytef*>(stream.data()), &size,
             reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    stream.resize(size);
    return stream;
}

} // namespace kelm::test
