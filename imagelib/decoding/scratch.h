// Working memory whose size a file dictates.
#pragma once

#include "imagelib/img_error.h"
#include "platform/memory.h"

#include <span>
#include <type_traits>

/// Starts as zeros, and a large one costs nothing until it is written. So a file that claims more
/// than it holds fails before its claim has taken any memory.
template <class T>
class Scratch {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    Scratch() = default;

    /// Throws `OutOfMemory`.
    explicit Scratch(std::int64_t elementCount) : count(static_cast<std::size_t>(elementCount))
    {
        if (count <= platform::physicalMemorySize() / sizeof(T))
            block = platform::allocateLargeBlock(count * sizeof(T));
        if (!block && count > 0)
            throw TUtils::ImgErrorCode::OutOfMemory;
    }

    T* data() const { return reinterpret_cast<T*>(block.get()); }
    std::size_t size() const { return block ? count : 0; }
    T* begin() const { return data(); }
    T* end() const { return data() + size(); }
    T& operator[](std::int64_t index) const { return data()[index]; }

private:
    platform::LargeBlock block;
    std::size_t count = 0;
};
