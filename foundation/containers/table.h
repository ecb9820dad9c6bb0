// The growable array of the system's interfaces.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <memory>
#include <span>
#include <utility>

namespace TUtils {

/// How many elements a table grows by; with 0 or less it doubles.
struct GrowStep {
    int elements = 0;
};

/// A contiguous array with value semantics; it converts to `std::span`. Not locked.
///
/// It never throws: an operation that cannot get memory returns false and changes nothing, and a
/// copy that cannot get memory is empty.
template <class T>
class Table {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    Table() = default;
    explicit Table(GrowStep growStep) : step(growStep.elements) {}
    explicit Table(std::span<const T> values) { copyFrom(values.data(), values.size()); }
    Table(std::initializer_list<T> values) { copyFrom(values.begin(), values.size()); }
    Table(const Table& other) : step(other.step) { copyFrom(other.data(), other.size()); }
    Table(Table&& other) noexcept : step(other.step) { swap(other); }
    ~Table() { freeData(); }

    Table& operator=(const Table& other)
    {
        Table(other).swap(*this);
        return *this;
    }

    Table& operator=(Table&& other) noexcept
    {
        Table(std::move(other)).swap(*this);
        return *this;
    }

    int count() const { return used; }
    std::size_t size() const { return static_cast<std::size_t>(used); }
    int capacity() const { return allocated; }
    bool empty() const { return used == 0; }

    T* data() { return buffer; }
    const T* data() const { return buffer; }
    T* begin() { return buffer; }
    const T* begin() const { return buffer; }
    T* end() { return buffer + used; }
    const T* end() const { return buffer + used; }

    T& operator[](std::size_t index) { return buffer[index]; }
    const T& operator[](std::size_t index) const { return buffer[index]; }
    T& front() { return buffer[0]; }
    const T& front() const { return buffer[0]; }
    T& back() { return buffer[used - 1]; }
    const T& back() const { return buffer[used - 1]; }

    /// Sets the *count*, growing the buffer to exactly that or else by the grow step. New elements
    /// of a plain type are not set. Shrinking keeps the buffer.
    bool reserve(int newCount, bool exact)
    {
        if (newCount < 0 || !makeRoom(newCount, exact))
            return false;

        if (newCount > used)
            std::uninitialized_default_construct(end(), buffer + newCount);
        else
            std::destroy(buffer + newCount, end());
        used = newCount;
        return true;
    }

    /// Sets the count; new elements are copies of `value`.
    bool resize(int newCount, T value = T())
    {
        if (newCount < 0 || !makeRoom(newCount, false))
            return false;

        if (newCount > used)
            std::uninitialized_fill(end(), buffer + newCount, value);
        else
            std::destroy(buffer + newCount, end());
        used = newCount;
        return true;
    }

    /// `value` may be an element of this table.
    bool append(T value)
    {
        if (used == kMaxCount || !makeRoom(used + 1, false))
            return false;

        std::construct_at(end(), std::move(value));
        ++used;
        return true;
    }

    /// Inserts before `index`, which may equal the count.
    bool insert(int index, T value)
    {
        if (!append(std::move(value)))
            return false;

        std::rotate(begin() + index, end() - 1, end());
        return true;
    }

    /// Removes one element and keeps the order of the others.
    void removeAt(int index)
    {
        std::move(begin() + index + 1, end(), begin() + index);
        removeLast();
    }

    void removeLast() { std::destroy_at(buffer + --used); }

    /// Removes the elements that `predicate` accepts and returns how many there were.
    template <class Predicate>
    int removeIf(Predicate predicate)
    {
        T* const kept = std::remove_if(begin(), end(), predicate);
        const int removed = static_cast<int>(end() - kept);
        std::destroy(kept, end());
        used -= removed;
        return removed;
    }

    /// The index of the first element equal to `value`, or -1.
    template <class Value>
    int indexOf(const Value& value) const
    {
        const T* const found = std::find(begin(), end(), value);
        return found == end() ? -1 : static_cast<int>(found - begin());
    }

    template <class Value>
    bool contains(const Value& value) const
    {
        return indexOf(value) >= 0;
    }

    /// Removes every element and keeps the buffer.
    void clear()
    {
        std::destroy(begin(), end());
        used = 0;
    }

    /// Removes every element and frees the buffer; the grow step stays.
    void freeData()
    {
        clear();
        std::free(std::exchange(buffer, nullptr));
        allocated = 0;
    }

    void swap(Table& other) noexcept
    {
        std::swap(used, other.used);
        std::swap(step, other.step);
        std::swap(allocated, other.allocated);
        std::swap(buffer, other.buffer);
    }

    bool operator==(const Table& other) const
    {
        return std::equal(begin(), end(), other.begin(), other.end());
    }

private:
    static constexpr int kMaxCount = std::numeric_limits<int>::max();

    int grownCapacity(int wanted) const
    {
        std::int64_t grown = allocated > 0 ? allocated : wanted;
        if (step > 0)
            grown = std::int64_t{wanted} + step - wanted % step;
        while (grown < wanted)
            grown *= 2;
        return static_cast<int>(std::min<std::int64_t>(grown, kMaxCount));
    }

    bool makeRoom(int wanted, bool exact)
    {
        return wanted <= allocated || moveToNewBuffer(exact ? wanted : grownCapacity(wanted));
    }

    bool moveToNewBuffer(int newCapacity)
    {
        static_assert(alignof(T) <= alignof(std::max_align_t));

        T* const moved =
            static_cast<T*>(std::malloc(sizeof(T) * static_cast<unsigned>(newCapacity)));
        if (!moved)
            return false;

        std::uninitialized_move(begin(), end(), moved);
        std::destroy(begin(), end());
        std::free(std::exchange(buffer, moved));
        allocated = newCapacity;
        return true;
    }

    void copyFrom(const T* values, std::size_t valueCount)
    {
        if (valueCount == 0 || valueCount > kMaxCount ||
            !makeRoom(static_cast<int>(valueCount), true))
            return;

        std::uninitialized_copy_n(values, valueCount, buffer);
        used = static_cast<int>(valueCount);
    }

    int used = 0;
    int step = 0;
    int allocated = 0;
    T* buffer = nullptr;
};

} // namespace TUtils
