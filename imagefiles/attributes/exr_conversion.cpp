/*
 * Carries attributes both ways between the `RIAttribute` classes and an OpenEXR header. For
 * writing, `addTypedAttribute` checks the element count against the attribute's kind and hands the
 * values to `ExrHeaderWrapper`, where the count alone picks the OpenEXR type. For reading,
 * `fromExrAttribute` looks up the type name in `kCreators`, whose function casts the attribute and
 * unpacks its value through an `elementsOf` overload. The way back need not give the same element
 * type: four doubles are written as a box2f and read as four floats.
 */
#include "imagefiles/attributes/exr_conversion.h"

#include <ImfBoxAttribute.h>
#include <ImfDoubleAttribute.h>
#include <ImfFloatAttribute.h>
#include <ImfFloatVectorAttribute.h>
#include <ImfIntAttribute.h>
#include <ImfMatrixAttribute.h>
#include <ImfStringAttribute.h>
#include <ImfStringVectorAttribute.h>
#include <ImfVecAttribute.h>

#include <algorithm>
#include <bit>

using TUtils::CharString;
using TUtils::ErrorChain;
using TUtils::makeError;

namespace {

// Picks the insert by element type at compile time. False means that the header has no type for
// this number of values.
template <class T>
bool insertValues(ExrHeaderWrapper& header, const RITypedAttribute<T>& attribute)
{
    if constexpr (std::is_same_v<T, int>)
        return header.insertIntValues(attribute.getName(), attribute.getValues());
    else if constexpr (std::is_same_v<T, float>)
        return header.insertFloatValues(attribute.getName(), attribute.getValues());
    else
        return header.insertDoubleValues(attribute.getName(), attribute.getValues());
}

template <class T>
ErrorChain addVectorAttribute(ExrHeaderWrapper& header, const RITypedAttribute<T>& attribute)
{
    const int count = attribute.getCount();
    // These counts are accepted for each element type, so the result of the insert needs no check.
    // Four values are stored as a box, with the minimum corner first.
    if (count < 2 || count > 4)
        return makeError("addVectorAttribute", -1, "Unsupported vector attribute size (%d)", count);

    insertValues(header, attribute);
    return {};
}

template <class T>
ErrorChain addMatrixAttribute(ExrHeaderWrapper& header, const RITypedAttribute<T>& attribute)
{
    const int count = attribute.getCount();
    // The insert below goes by count alone and would store, say, four values as a box, so other
    // sizes must be stopped here.
    if (count != 9 && count != 16)
        return makeError("addMatrixAttribute", -1, "Unsupported matrix attribute size (%d)", count);

    if (!insertValues(header, attribute))
        return makeError("addMatrixAttribute", -1, "Error writing matrix attribute");
    return {};
}

// The elements of an OpenEXR value, in the form in which an attribute stores them.

template <class T>
T elementsOf(T scalar) requires std::is_arithmetic_v<T>
{
    return scalar;
}

template <class T>
std::array<T, 2> elementsOf(const Imath::Vec2<T>& vector)
{
    return {vector.x, vector.y};
}

template <class T>
std::array<T, 3> elementsOf(const Imath::Vec3<T>& vector)
{
    return {vector.x, vector.y, vector.z};
}

template <class T>
std::array<T, 4> elementsOf(const Imath::Box<Imath::Vec2<T>>& box)
{
    // The same order in which `ExrHeaderWrapper` builds a box from four values, so a box survives
    // being read and written again.
    return {box.min.x, box.min.y, box.max.x, box.max.y};
}

template <class T>
std::array<T, 9> elementsOf(const Imath::Matrix33<T>& matrix)
{
    // Takes the two-dimensional array as it lies in memory, row after row, which is the order that
    // `makeMatrix` in the header wrapper expects.
    return std::bit_cast<std::array<T, 9>>(matrix.x);
}

template <class T>
std::array<T, 16> elementsOf(const Imath::Matrix44<T>& matrix)
{
    return std::bit_cast<std::array<T, 16>>(matrix.x);
}

CharString elementsOf(const std::string& text)
{
    return text;
}

TUtils::Table<float> elementsOf(const std::vector<float>& values)
{
    return TUtils::Table<float>(std::span(values));
}

TUtils::Table<CharString> elementsOf(const std::vector<std::string>& texts)
{
    TUtils::Table<CharString> table;
    for (const std::string& text : texts)
        table.append(text);
    return table;
}

// The cast checks the real type of the attribute and throws if it differs, so a misleading type
// name cannot lead to a wrong read. The value's type then selects the `elementsOf` overload, whose
// result must suit the constructor of `Attribute`.
template <class ExrAttribute, class Attribute>
std::unique_ptr<RIAttribute> create(CharString name, const Imf::Attribute& attribute)
{
    return std::make_unique<Attribute>(std::move(name),
                                       elementsOf(ExrAttribute::cast(attribute).value()));
}

// One row for each type that can be read. The name must equal what OpenEXR reports as typeName(),
// and the function's two types must have the same element type and count. A type without a row,
// such as chromaticities, is read as null.
constexpr struct Creator {
    std::string_view typeName;
    std::unique_ptr<RIAttribute> (*create)(CharString, const Imf::Attribute&);
} kCreators[] = {
    {"int", create<Imf::IntAttribute, RIScalarAttribute<int>>},
    {"float", create<Imf::FloatAttribute, RIScalarAttribute<float>>},
    {"double", create<Imf::DoubleAttribute, RIScalarAttribute<double>>},
    {"v2i", create<Imf::V2iAttribute, RIVectorAttribute<int, 2>>},
    {"v3i", create<Imf::V3iAttribute, RIVectorAttribute<int, 3>>},
    {"v2f", create<Imf::V2fAttribute, RIVectorAttribute<float, 2>>},
    {"v3f", create<Imf::V3fAttribute, RIVectorAttribute<float, 3>>},
    {"v2d", create<Imf::V2dAttribute, RIVectorAttribute<double, 2>>},
    {"v3d", create<Imf::V3dAttribute, RIVectorAttribute<double, 3>>},
    {"box2i", create<Imf::Box2iAttribute, RIVectorAttribute<int, 4>>},
    {"box2f", create<Imf::Box2fAttribute, RIVectorAttribute<float, 4>>},
    {"m33f", create<Imf::M33fAttribute, RIMatrixAttribute<float, 3>>},
    {"m44f", create<Imf::M44fAttribute, RIMatrixAttribute<float, 4>>},
    {"m33d", create<Imf::M33dAttribute, RIMatrixAttribute<double, 3>>},
    {"m44d", create<Imf::M44dAttribute, RIMatrixAttribute<double, 4>>},
    {"floatvector", create<Imf::FloatVectorAttribute, RIArrayAttribute<float>>},
    {"stringvector", create<Imf::StringVectorAttribute, RIArrayAttribute<CharString>>},
    {"string", create<Imf::StringAttribute, RIStringAttribute>},
};

} // namespace

template <class T>
ErrorChain addTypedAttribute(ExrHeaderWrapper& header, const RITypedAttribute<T>& attribute)
{
    // The inserts throw when OpenEXR refuses a name or value; the catch turns that into an error,
    // so callers have one way of failure to handle.
    try {
        switch (attribute.getKind()) {
        case RIAttribute::Kind::kScalar:
            insertValues(header, attribute);
            return {};
        case RIAttribute::Kind::kVector:
            return addVectorAttribute(header, attribute);
        case RIAttribute::Kind::kMatrix:
            return addMatrixAttribute(header, attribute);
        // Kinds other than these three are not written here and are reported by their number.
        default:
            return makeError("addTypedAttribute", -1, "Invalid attibute type (%d)",
                             static_cast<int>(attribute.getKind()));
        }
    } catch (const std::exception& exception) {
        return makeError("addTypedAttribute", -1, "%s", exception.what());
    }
}

// The template's body is visible in this source file alone, so each element type that others use
// must be instantiated here.
template ErrorChain addTypedAttribute(ExrHeaderWrapper&, const RITypedAttribute<int>&);
template ErrorChain addTypedAttribute(ExrHeaderWrapper&, const RITypedAttribute<float>&);
template ErrorChain addTypedAttribute(ExrHeaderWrapper&, const RITypedAttribute<double>&);

std::unique_ptr<RIAttribute> fromExrAttribute(CharString name, const Imf::Attribute& attribute)
{
    const Creator* creator =
        std::ranges::find(kCreators, std::string_view(attribute.typeName()), &Creator::typeName);
    // The end of the table means an unknown type. `name` is moved only when a creator is found.
    return creator == std::end(kCreators) ? nullptr : creator->create(std::move(name), attribute);
}
