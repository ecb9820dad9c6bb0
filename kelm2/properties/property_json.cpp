// The JSON form of a property owner.
#include "kelm2/properties/property_owner.h"

#include "foundation/json/json.h"
#include "foundation/streams/mem_stream.h"
#include "kelm2/properties/curves/bezier_json_serializer.h"
#include "platform/process.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace kelm {

namespace {

// Shares one flat object with the property names, so no property may bear this name.
constexpr const char* kVersionKey = "version";

/// JSON has no word for NaN or infinity, and the writer would stop at one and lose the rest of the
/// document. Null is skipped on reading.
JsonValue writeNumber(double number)
{
    return std::isfinite(number) ? JsonValue(number) : JsonValue();
}

// Red, green and blue in that order; alpha is left out, and reading leaves it as the default has
// it.
JsonValue writeColor(const TUtils::Color& color, JsonAllocator& allocator)
{
    JsonValue components(rapidjson::kArrayType);
    for (const float component : {color.r, color.g, color.b})
        components.PushBack(json::makeFloat(component), allocator);
    return components;
}

JsonValue writeCurves(const MultiCurveBezier& curves, JsonAllocator& allocator)
{
    JsonValue object;
    BezierJsonSerializer(&allocator).serializeAsJson(object, curves).ignore();
    return object;
}

// Each case asks `as` for the class of the id just switched on, so the pointer is not null.
JsonValue writeValue(const Property& property, JsonAllocator& allocator)
{
    switch (property.getTypeId()) {
    case PT_BOOL:
        return JsonValue(property.as<PropertyBool>()->getValue());
    case PT_INT:
        return JsonValue(property.as<PropertyInt>()->getValue());
    case PT_FLOAT:
        return json::makeFloat(property.as<PropertyFloat>()->getValue());
    case PT_DOUBLE:
        return writeNumber(property.as<PropertyDouble>()->getValue());
    case PT_COLOR:
        return writeColor(property.as<PropertyColor>()->getValue(), allocator);
    case PT_STRING:
        return json::makeText(property.as<PropertyString>()->getValue().ptr(), allocator);
    case PT_CURVE:
        return writeCurves(property.as<PropertyCurve>()->getValue(), allocator);
    case PT_ROLLOUT:
    case PT_IMAGE:
        break;
    }
    return JsonValue();
}

// Decides on writing only: `fromJSON` does not ask it, so a member that names an unsaved property
// is still read.
bool isSaved(const Property& property)
{
    const auto* text = property.as<PropertyString>();
    return !property.hasFlag(PROPERTY_NOT_SAVED) && property.getTypeId() != PT_ROLLOUT &&
           property.getTypeId() != PT_IMAGE && !(text && text->getKind() == SK_INFO);
}

/// A boolean, a 32-bit integer or a finite floating number.
std::optional<double> readNumber(const JsonValue& value)
{
    if (value.IsBool())
        return value.GetBool() ? 1.0 : 0.0;
    // `IsInt` covers the signed 32-bit range only, so 3000000000 without a fraction is no number
    // here and gives the caller's fallback, while 3000000000.0 passes as a double.
    if (value.IsInt() || value.IsDouble())
        return json::toDouble(value);
    return std::nullopt;
}

bool readValue(const JsonValue& value, bool fallback)
{
    return readNumber(value).value_or(fallback) != 0;
}

int readValue(const JsonValue& value, int fallback)
{
    using Limits = std::numeric_limits<int>;
    // A double holds each 32-bit integer exactly, and the cut is towards zero: 2.9 gives 2 and
    // -2.9 gives -2. The range is checked before the cast, which is undefined outside it, so
    // 3000000000.0 gives the fallback, not the largest int.
    const double whole = std::trunc(readNumber(value).value_or(fallback));
    return whole >= Limits::min() && whole <= Limits::max() ? static_cast<int>(whole) : fallback;
}

float readValue(const JsonValue& value, float fallback)
{
    return readJsonFloat(value, fallback);
}

double readValue(const JsonValue& value, double fallback)
{
    return readNumber(value).value_or(fallback);
}

TUtils::Color readValue(const JsonValue& value, TUtils::Color color)
{
    const auto components = json::toElements(value);
    // Components fall back one by one and extra ones are ignored: [0.5, "x"] over a default of (1,
    // 1, 1) gives (0.5, 1, 1).
    for (int i = 0; i < 3 && i < std::ssize(components); ++i)
        color[i] = readJsonFloat(components[i], color[i]);
    return color;
}

CharString readValue(const JsonValue& value, const CharString& fallback)
{
    return value.IsString() ? CharString(value.GetString()) : fallback;
}

// The type of the default picks the `readValue` overload, and an unreadable value becomes that
// default, not the current value. Nothing is announced here, because `fromJSON` announces the
// whole load once.
template <class Class>
void readInto(Class& property, const JsonValue& value)
{
    property.assign(readValue(value, property.getDefault()), false);
}

/// On standard error, since a setting that a file could not give is the user's to see.
void logHeldBack(const Property& property, double loaded, double kept)
{
    platform::writeErrorOutput(
        TUtils::formatString("kelm: %s \"%s\": %.9g is out of range, %.9g is kept",
                             property.getOwner()->getTypeName(), property.getName().ptr(), loaded,
                             kept)
            .ptr());
}

/// Within the spin box's limits, as the panel holds a typed number.
template <class T, PropertyType kType>
T holdToLimits(const NumberProperty<T, kType>& property, T value)
{
    // Loading has to do this itself, because storing a value does not clamp it: with limits of 0
    // to 100, 150 gives 100.
    const auto [min, max] = property.getSpinBoxRange();
    return value < min ? min : (value > max ? max : value);
}

/// One of the choices of an integer that has any, as a combo box or radio buttons offer them;
/// any other value gives the default.
int holdToChoices(const PropertyInt& property, int value)
{
    const auto items = property.getEnumItems();
    const auto isChoice = [](const PropertyEnumItem& item) {
        return item.value != PropertyEnumItem::kHeading;
    };
    const auto isValue = [&](const PropertyEnumItem& item) {
        return isChoice(item) && item.value == value;
    };
    // An integer without choices, or with headings alone, takes any value. With choices 0, 1 and
    // 5, a 3 gives the default and not the nearest choice.
    if (std::ranges::none_of(items, isChoice) || std::ranges::any_of(items, isValue))
        return value;
    return property.getDefault();
}

template <class T, PropertyType kType>
void readNumberInto(NumberProperty<T, kType>& property, const JsonValue& value)
{
    // An unreadable value is already the default here, so it is logged only if the limits or
    // choices then move it.
    const T loaded = readValue(value, property.getDefault());
    T kept = holdToLimits(property, loaded);
    // The choices come after the limits and have the last word. The cast holds because
    // `readProperty` passes a `PropertyInt` for this type id.
    if constexpr (kType == PT_INT)
        kept = holdToChoices(static_cast<const PropertyInt&>(property), kept);

    if (kept != loaded)
        logHeldBack(property, loaded, kept);
    property.assign(kept, false);
}

/// What cannot be read stays a default curve.
void readInto(PropertyCurve& property, const JsonValue& value)
{
    MultiCurveBezier curves;
    if (value.IsString()) {
        PMemStream stream;
        decodeBase64ValueToStream(value, stream);
        curves.serializeLoad(stream, true).ignore();
    } else {
        BezierJsonSerializer().serializeFromJson(curves, value).ignore();
    }
    property.setValue(curves);
}

// For a curve the plain `readInto` wins over the template, which could not compile for a class
// without `getDefault` and `assign`.
void readProperty(Property& property, const JsonValue& value)
{
    switch (property.getTypeId()) {
    case PT_BOOL:
        return readInto(*property.as<PropertyBool>(), value);
    case PT_INT:
        return readNumberInto(*property.as<PropertyInt>(), value);
    case PT_FLOAT:
        return readNumberInto(*property.as<PropertyFloat>(), value);
    case PT_DOUBLE:
        return readNumberInto(*property.as<PropertyDouble>(), value);
    case PT_COLOR:
        return readInto(*property.as<PropertyColor>(), value);
    case PT_STRING:
        return readInto(*property.as<PropertyString>(), value);
    case PT_CURVE:
        return readInto(*property.as<PropertyCurve>(), value);
    case PT_ROLLOUT:
    case PT_IMAGE:
        break;
    }
}

} // namespace

void PropertyOwner::toJSON(JsonValue& out, JsonAllocator& allocator,
                           const PropertySaveFilter* filter) const
{
    out.SetObject();
    json::addMember(out, kVersionKey, getJsonVersion(), allocator);

    // Walks a copy of the list without holding the owner's lock, so no property may be deleted
    // before the loop ends.
    for (const Property* property : getProperties()) {
        if (isSaved(*property) && !(filter && filter->excludes(property)))
            json::addMember(out, property->getName().ptr(), writeValue(*property, allocator),
                            allocator);
    }
}

// Resets nothing: a property without a member in `value` keeps its current value, and a member
// without a property is skipped.
void PropertyOwner::fromJSON(const JsonValue& value)
{
    if (!value.IsObject())
        return;

    if (const auto version = json::getInt(value, kVersionKey))
        loadedVersion = *version;

    // Comes after the object test, so a value of another kind announces nothing, and after
    // `loadedVersion`, which a change hook can thus already read. Its destructor sends the single
    // notice.
    const PropertyNotifyHold hold(*this);
    for (const auto& member : value.GetObject()) {
        Property* property = findProperty(member.name.GetString());
        if (property && !member.value.IsNull())
            readProperty(*property, member.value);
    }
}

float readJsonFloat(const JsonValue& value, float fallback)
{
    // A finite double can overflow the narrower type: 1e300 turns infinite and gives the fallback.
    const auto number = static_cast<float>(readNumber(value).value_or(fallback));
    return std::isfinite(number) ? number : fallback;
}

} // namespace kelm
