// The JSON document model, with readers that are safe on any input. For source files only.
#pragma once

#include "foundation/json/json_fwd.h"
#include "foundation/json/json_io.h"
#include "foundation/text/char_string.h"

#include <rapidjson/document.h>

#include <concepts>
#include <optional>
#include <span>

/// RapidJSON's own accessors assert on a missing member or a wrong type. These answer "nothing".
namespace kelm::json {

std::optional<bool> toBool(const JsonValue& value);

/// An integer in the signed 32-bit range; 2.0 is none.
std::optional<int> toInt(const JsonValue& value);

/// Any number that is finite as a float.
std::optional<float> toFloat(const JsonValue& value);

/// Any finite number.
std::optional<double> toDouble(const JsonValue& value);

/// Null for anything but a text. The characters belong to the document.
const char* toText(const JsonValue& value);

/// Empty for anything but an array.
std::span<const JsonValue> toElements(const JsonValue& value);

/// The first member called `name`. Null when there is none, or when `object` is no object.
const JsonValue* findMember(const JsonValue& object, const char* name);
const JsonValue* findObject(const JsonValue& object, const char* name);
const JsonValue* findArray(const JsonValue& object, const char* name);

// `findMember`, then the conversion of the same type.
std::optional<bool> getBool(const JsonValue& object, const char* name);
std::optional<int> getInt(const JsonValue& object, const char* name);
std::optional<float> getFloat(const JsonValue& object, const char* name);
std::optional<double> getDouble(const JsonValue& object, const char* name);
const char* getText(const JsonValue& object, const char* name);
std::span<const JsonValue> getElements(const JsonValue& object, const char* name);

/// The shortest decimal that reads back as `value`: 0.2f is written 0.2, where the float's own
/// double would give 0.20000000298023224. Null for a NaN or an infinity, which JSON cannot hold.
JsonValue makeFloat(float value);

/// A value that holds its own copy of `text`; null gives the empty text.
JsonValue makeText(const char* text, JsonAllocator& allocator);

/// Appends a member to `object`, which must be one. Names and texts are copied.
void addMember(JsonValue& object, const char* name, JsonValue&& value, JsonAllocator& allocator);
void addMember(JsonValue& object, const char* name, const char* text, JsonAllocator& allocator);

template <class T>
requires std::integral<T> || std::floating_point<T>
void addMember(JsonValue& object, const char* name, T value, JsonAllocator& allocator)
{
    if constexpr (std::same_as<T, float>)
        addMember(object, name, makeFloat(value), allocator);
    else
        addMember(object, name, JsonValue(value), allocator);
}

} // namespace kelm::json
