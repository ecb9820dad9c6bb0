// Puts plain values into an OpenEXR header as typed attributes.
#pragma once

#include "foundation/text/char_string.h"

#include <ImfForward.h>

#include <span>

/// An attribute of the same name and type takes the new value. For one of another type, and for an
/// empty name, every insert lets OpenEXR's exception through.
class ExrHeaderWrapper {
public:
    explicit ExrHeaderWrapper(Imf::Header& header) : header(header) {}

    void insertInt(TUtils::TextRef name, int value);
    void insertFloat(TUtils::TextRef name, float value);
    void insertDouble(TUtils::TextRef name, double value);
    void insertString(TUtils::TextRef name, TUtils::TextRef text);

    // One value is a scalar, two or three a vector, four a box and nine or sixteen a matrix; eight
    // floats are chromaticities (the x and y of red, green, blue and white). Any other count
    // answers false. OpenEXR has no integer matrices and no double box, so those become double
    // matrices and a float box.
    bool insertIntValues(TUtils::TextRef name, std::span<const int> values);
    bool insertFloatValues(TUtils::TextRef name, std::span<const float> values);
    bool insertDoubleValues(TUtils::TextRef name, std::span<const double> values);

private:
    Imf::Header& header;
};
