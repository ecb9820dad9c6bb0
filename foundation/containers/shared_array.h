// An array handle whose copies share one buffer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace TUtils {

/// A reference-counted array of plain values; it converts to `std::span`. Handles may be copied and
/// released on any thread, but the elements are not protected, and a write shows in every copy.
///
/// An array that could not get its memory is empty, so trust `size()` and not the size asked for.
template <class T>
class SharedArray {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    /// Frees memory that belongs to another party.
    using Deleter = void (*)(void* data, std::size_t bytes, void* userData);

    SharedArray() = default;

    /// `length` elements, zeroed or default-constructed.
    explicit SharedArray(std::size_t length)
    {
        if (allocate(length) && !std::is_trivially_default_constructible_v<T>)
            std::uninitialized_default_construct_n(elements, length);
    }

    /// A new array holding a copy of `values`.
    explicit SharedArray(std::span<const T> values)
    {
        if (allocate(values.size()))
            std::uninitialized_copy_n(values.data(), values.size(), elements);
    }

    /// Shares another party's memory. The last handle calls `deleter`, unless that is null.
    SharedArray(T* memory, std::size_t length, Deleter deleter, void* userData = nullptr)
    {
        adopt(memory, length, deleter, userData);
    }

    SharedArray(const SharedArray& other) noexcept
        : elements(other.elements), control(other.control), used(other.used)
    {
        if (control)
            control->references.fetch_add(1, std::memory_order_relaxed);
    }

    SharedArray(SharedArray&& other) noexcept { swap(other); }

    SharedArray& operator=(SharedArray other) noexcept
    {
        swap(other);
        return *this;
    }

    ~SharedArray() { release(); }

    /// Lets go of the buffer and leaves this handle empty.
    void release()
    {
        if (control && control->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroy();
        elements = nullptr;
        control = nullptr;
        used = 0;
    }

    int count() const { return static_cast<int>(used); }
    std::size_t size() const { return used; }
    bool empty() const { return used == 0; }

    T* data() { return elements; }
    const T* data() const { return elements; }
    T* begin() { return elements; }
    const T* begin() const { return elements; }
    T* end() { return elements + used; }
    const T* end() const { return elements + used; }

    T& operator[](std::size_t index) { return elements[index]; }
    const T& operator[](std::size_t index) const { return elements[index]; }

    void swap(SharedArray& other) noexcept
    {
        std::swap(elements, other.elements);
        std::swap(control, other.control);
        std::swap(used, other.used);
    }

private:
    struct Control {
        std::atomic<int> references;
        Deleter deleter;
        void* userData;
    };

    bool allocate(std::size_t length)
    {
        static_assert(std::is_trivially_destructible_v<T>);

        if (length == 0 || length > std::numeric_limits<int>::max())
            return false;

        T* const memory = static_cast<T*>(std::calloc(length, sizeof(T)));
        const Deleter deleter = [](void* data, std::size_t, void*) { std::free(data); };
        return memory && adopt(memory, length, deleter, nullptr);
    }

    bool adopt(T* memory, std::size_t length, Deleter deleter, void* userData)
    {
        control = new (std::nothrow) Control{1, deleter, userData};
        if (!control) {
            if (deleter)
                deleter(memory, length * sizeof(T), userData);
            return false;
        }

        elements = memory;
        used = length;
        return true;
    }

    // Out of line, or GCC takes two handles of one buffer for a use after free.
    [[gnu::noinline]] void destroy()
    {
        if (control->deleter)
            control->deleter(elements, used * sizeof(T), control->userData);
        delete control;
    }

    T* elements = nullptr;
    Control* control = nullptr;
    std::size_t used = 0;
};

} // namespace TUtils
