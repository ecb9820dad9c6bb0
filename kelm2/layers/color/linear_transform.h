// Linear maps over runs of float RGB pixels.
#pragma once

#include <array>
#include <cstddef>

namespace kelm {

/// Row after row: the first three elements weigh a pixel into its new red.
using RowMajorMatrix = std::array<float, 9>;

/// Multiplies `count` floats by `factor`.
void scaleValues(float* values, std::size_t count, float factor);

/// Multiplies each of `count` RGB triples by `factors`, component by component.
void scaleColors(float* pixels, std::size_t count, const std::array<float, 3>& factors);

/// Multiplies `count` RGB triples by `matrix`, in place.
void applyColorMatrix(float* pixels, std::size_t count, const RowMajorMatrix& matrix);

} // namespace kelm
