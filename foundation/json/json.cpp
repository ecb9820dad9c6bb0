#include "foundation/json/json.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <system_error>

namespace kelm::json {
namespace {

/// The conversion's own "nothing" stands for a missing member too.
template <class Result>
Result convertMember(const JsonValue& object, const char* name, Result (*convert)(const JsonValue&))
{
    const JsonValue* member = findMember(object, name);
    return member ? convert(*member) : Result();
}

} // namespace

std::optional<bool> toBool(const JsonValue& value)
{
    return value.IsBool() ? std::optional(value.GetBool()) : std::nullopt;
}

std::optional<int> toInt(const JsonValue& value)
{
    return value.IsInt() ? std::optional(value.GetInt()) : std::nullopt;
}

std::optional<float> toFloat(const JsonValue& value)
{
    // The midpoint between the largest float and the next step; anything below rounds to a float.
    constexpr double kOverflow = 0x1.ffffffp127;

    const auto number = toDouble(value);
    if (!number || std::abs(*number) >= kOverflow)
        return std::nullopt;
    return static_cast<float>(*number);
}

std::optional<double> toDouble(const JsonValue& value)
{
    if (!value.IsNumber() || !std::isfinite(value.GetDouble()))
        return std::nullopt;
    return value.GetDouble();
}

JsonValue makeFloat(float value)
{
    if (!std::isfinite(value))
        return JsonValue();

    // A reader takes the decimal as a double and then as a float: the double is kept only when
    // that gives `value` back.
    char digits[32];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), value);
    double shortest = 0.0;
    const bool parsed = written.ec == std::errc() &&
                        std::from_chars(digits, written.ptr, shortest).ec == std::errc();
    return JsonValue(parsed && static_cast<float>(shortest) == value ? shortest
                                                                     : static_cast<double>(value));
}

const char* toText(const JsonValue& value)
{
    return value.IsString() ? value.GetString() : nullptr;
}

std::span<const JsonValue> toElements(const JsonValue& value)
{
    if (!value.IsArray())
        return {};
    return {value.Begin(), value.Size()};
}

const JsonValue* findMember(const JsonValue& object, const char* name)
{
    if (!object.IsObject() || !name)
        return nullptr;

    const auto member = object.FindMember(name);
    return member != object.MemberEnd() ? &member->value : nullptr;
}

const JsonValue* findObject(const JsonValue& object, const char* name)
{
    const JsonValue* member = findMember(object, name);
    return member && member->IsObject() ? member : nullptr;
}

const JsonValue* findArray(const JsonValue& object, const char* name)
{
    const JsonValue* member = findMember(object, name);
    return member && member->IsArray() ? member : nullptr;
}

std::optional<bool> getBool(const JsonValue& object, const char* name)
{
    return convertMember(object, name, toBool);
}

std::optional<int> getInt(const JsonValue& object, const char* name)
{
    return convertMember(object, name, toInt);
}

std::optional<float> getFloat(const JsonValue& object, const char* name)
{
    return convertMember(object, name, toFloat);
}

std::optional<double> getDouble(const JsonValue& object, const char* name)
{
    return convertMember(object, name, toDouble);
}

const char* getText(const JsonValue& object, const char* name)
{
    return convertMember(object, name, toText);
}

std::span<const JsonValue> getElements(const JsonValue& object, const char* name)
{
    return convertMember(object, name, toElements);
}

JsonValue makeText(const char* text, JsonAllocator& allocator)
{
    return JsonValue(text ? text : "", allocator);
}

void addMember(JsonValue& object, const char* name, JsonValue&& value, JsonAllocator& allocator)
{
    object.AddMember(makeText(name, allocator), std::move(value), allocator);
}

void addMember(JsonValue& object, const char* name, const char* text, JsonAllocator& allocator)
{
    addMember(object, name, makeText(text, allocator), allocator);
}

} // namespace kelm::json
