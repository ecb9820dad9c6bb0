/*
 * Puts plain numbers and texts into an OpenEXR header as typed attributes. The public methods pass
 * on to two templates: `insert` for a single value whose C++ type fixes the attribute type, and
 * `insertValues` for a list whose length selects it. A length without a type gives false and
 * leaves the header alone, while a refusal by OpenEXR itself is thrown.
 */
#include "imagefiles/attributes/exr_header_wrapper.h"

#include <ImfBoxAttribute.h>
#include <ImfChromaticitiesAttribute.h>
#include <ImfDoubleAttribute.h>
#include <ImfFloatAttribute.h>
#include <ImfHeader.h>
#include <ImfIntAttribute.h>
#include <ImfMatrixAttribute.h>
#include <ImfStringAttribute.h>
#include <ImfVecAttribute.h>

#include <type_traits>

using TUtils::TextRef;

namespace {

template <class Value>
void insert(Imf::Header& header, TextRef name, const Value& value)
{
    // The header keeps its own copy, so the temporary may go. OpenEXR replaces an attribute of the
    // same name and type, but throws for an empty name or when the existing one has another type.
    header.insert(name.ptr(), Imf::TypedAttribute<Value>(value));
}

template <class Element, class T>
Imath::Box<Imath::Vec2<Element>> makeBox(std::span<const T> values)
{
    // Converts by an explicit Vec2 constructor, because doubles have to be narrowed to the floats
    // of the box.
    return {Imath::Vec2<Element>(Imath::Vec2<T>(values[0], values[1])),
            Imath::Vec2<Element>(Imath::Vec2<T>(values[2], values[3]))};
}

// Fills row after row: in a 3x3 matrix, value 5 goes to row 1, column 2. The count must be the
// square of the dimension, or elements stay at identity values or are written out of bounds.
template <class Matrix, class T>
Matrix makeMatrix(std::span<const T> values)
{
    Matrix matrix;
    for (std::size_t i = 0; i < values.size(); ++i)
        matrix.x[i / Matrix::dimensions()][i % Matrix::dimensions()] = values[i];
    return matrix;
}

template <class T>
bool insertValues(Imf::Header& header, TextRef name, std::span<const T> values)
{
    using BoxElement = std::conditional_t<std::is_integral_v<T>, int, float>;
    using MatrixElement = std::conditional_t<std::is_same_v<T, float>, float, double>;

    // Boxes exist for int and float only, and matrices for float and double. So doubles lose
    // precision in a box, and integers become a double matrix, which holds them exactly.
    switch (values.size()) {
    case 1:
        insert(header, name, values[0]);
        return true;
    case 2:
        insert(header, name, Imath::Vec2<T>(values[0], values[1]));
        return true;
    case 3:
        insert(header, name, Imath::Vec3<T>(values[0], values[1], values[2]));
        return true;
    case 4:
        insert(header, name, makeBox<BoxElement>(values));
        return true;
    // Four x, y pairs in the order red, green, blue, white. Only floats are taken; eight integers
    // or doubles are refused.
    case 8:
        if constexpr (!std::is_same_v<T, float>)
            return false;
        else
            insert(header, name,
                   Imf::Chromaticities({values[0], values[1]}, {values[2], values[3]},
                                       {values[4], values[5]}, {values[6], values[7]}));
        return true;
    case 9:
        insert(header, name, makeMatrix<Imath::Matrix33<MatrixElement>>(values));
        return true;
    case 16:
        insert(header, name, makeMatrix<Imath::Matrix44<MatrixElement>>(values));
        return true;
    default:
        return false;
    }
}

} // namespace

void ExrHeaderWrapper::insertInt(TextRef name, int value)
{
    insert(header, name, value);
}

void ExrHeaderWrapper::insertFloat(TextRef name, float value)
{
    insert(header, name, value);
}

void ExrHeaderWrapper::insertDouble(TextRef name, double value)
{
    insert(header, name, value);
}

void ExrHeaderWrapper::insertString(TextRef name, TextRef text)
{
    insert(header, name, std::string(text.view()));
}

bool ExrHeaderWrapper::insertIntValues(TextRef name, std::span<const int> values)
{
    return insertValues(header, name, values);
}

bool ExrHeaderWrapper::insertFloatValues(TextRef name, std::span<const float> values)
{
    return insertValues(header, name, values);
}

bool ExrHeaderWrapper::insertDoubleValues(TextRef name, std::span<const double> values)
{
    return insertValues(header, name, values);
}
