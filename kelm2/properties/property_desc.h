// What declares a property: its name, its texts, its flags and the variable it is bound to.
#pragma once

#include "foundation/vocabulary.h"

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

namespace kelm {

enum PropertyFlags : std::uint32_t {
    PROPERTY_NOT_IN_PANEL = 0x1,        ///< The panel builds no editor row.
    PROPERTY_HIDDEN = 0x2,              ///< The row is hidden.
    PROPERTY_INT_RADIO = 0x4,           ///< Items as radio buttons, or as an exclusive submenu.
    PROPERTY_INT_COMBO = 0x8,           ///< Items as a combo box.
    PROPERTY_INT_COMMAND = 0x10,        ///< A button or menu action; the value 0 disables it.
    PROPERTY_ROLLOUT_HORIZONTAL = 0x20, ///< The rollout opens a horizontal group of rows.
    PROPERTY_NOT_SAVED = 0x40,          ///< Left out of the owner's JSON form.
    PROPERTY_DISABLED = 0x80,           ///< The row is disabled; a text is also read-only.
    PROPERTY_ROLLOUT_STATEFUL = 0x100,  ///< The rollout uses its enable and collapsed properties.
    PROPERTY_ROLLOUT_SCROLL = 0x200,    ///< The rollout's rows sit in a scroll area.
    PROPERTY_ROLLOUT_PLAIN = 0x400,     ///< The horizontal group is not styled as a group box.
    PROPERTY_KEEP_ON_RESET = 0x800,     ///< Spared by a reset of all properties.
};

/// A label or description on its way into a property. A plain C string is translated by the
/// owner; `inContext` adds a context to the look-up, and `verbatim` skips it. A `CharString` is
/// text from outside the program, such as a channel's name, and is never translated.
struct PropertyText {
    PropertyText() = default;
    PropertyText(const char* text) : source(text) {}
    PropertyText(CharString text) : shown(std::move(text)) {}

    const char* source = nullptr; ///< To be translated; borrowed.
    const char* context = nullptr;
    CharString shown; ///< Used when there is no `source`.
};

inline PropertyText verbatim(const char* text)
{
    return CharString(text);
}

inline PropertyText inContext(const char* text, const char* context)
{
    PropertyText result(text);
    result.context = context;
    return result;
}

/// The first argument of every add operation, which copies the texts. Label and description may
/// be left out: `{"radius", "Radius"}`, `{"preset", "Preset", PROPERTY_INT_COMBO}`.
struct PropertyDesc {
    PropertyDesc(const char* name, std::uint32_t flags = 0) : name(name), flags(flags) {}

    PropertyDesc(const char* name, PropertyText label, std::uint32_t flags = 0)
        : name(name), label(std::move(label)), flags(flags)
    {}

    PropertyDesc(const char* name, PropertyText label, PropertyText description,
                 std::uint32_t flags = 0)
        : name(name), label(std::move(label)), description(std::move(description)), flags(flags)
    {}

    const char* name; ///< The identifier and JSON key.
    PropertyText label;
    PropertyText description; ///< The tooltip.
    std::uint32_t flags;
};

/// Limits for an editor; setting a value never clamps to them. Unlimited by default.
template <class T>
struct PropertyRange {
    T min = std::numeric_limits<T>::lowest();
    T max = std::numeric_limits<T>::max();

    bool operator==(const PropertyRange&) const = default;
};

/// The variable, if any, that receives a copy of each value of a property. It is written under
/// the owner's value lock, so other threads read it through `PropertyOwner::snapshot`, or it is
/// an atomic.
template <class T>
class PropertyBinding {
public:
    PropertyBinding(std::nullptr_t = nullptr) {}
    PropertyBinding(T* variable) : variable(variable), writer(&writeAs<T>) {}

    template <std::same_as<T> Value>
    PropertyBinding(std::atomic<Value>* variable)
        : variable(variable), writer(&writeAs<std::atomic<Value>>)
    {}

    /// The host's records keep their switches in 32-bit integers.
    PropertyBinding(std::int32_t* variable) requires std::same_as<T, bool>
        : variable(variable), writer(&writeAs<std::int32_t>)
    {}

    void write(const T& value) const
    {
        if (variable)
            writer(variable, value);
    }

private:
    template <class Variable>
    static void writeAs(void* variable, const T& value)
    {
        *static_cast<Variable*>(variable) = value;
    }

    void* variable = nullptr;
    void (*writer)(void*, const T&) = nullptr;
};

} // namespace kelm
