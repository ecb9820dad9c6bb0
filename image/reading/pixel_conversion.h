// Converts runs of channel pixels into a reader's pixel format.
#pragma once

#include "image/color.h"
#include "image/pixel_format.h"

#include <cstdint>

namespace TUtils {

/// Vectors that are to be looked at: components from -1 to 1 become 0 to 1.
struct DisplayVector2 : Vector2 {};
struct DisplayVector : Vector {};

/// Where converted pixels go, and in what form.
struct PixelDestination {
    void* buffer; ///< Needs no alignment.
    PixelFormat format;
    ComponentOrder order;
    std::int64_t firstIndex = 0; ///< In pixels from the start of `buffer`.

    PixelDestination advancedBy(std::int64_t pixels) const
    {
        return {buffer, format, order, firstIndex + pixels};
    }
};

// Each converts `count` consecutive pixels. A pixel's alpha is the average of its entry in
// `alpha`, or opaque when that is null. NaN becomes 0 in the integer formats.

void convertPixelRow(const Color* source, const Color* alpha, const PixelDestination& to,
                     int count);
void convertPixelRow(const float* source, const Color* alpha, const PixelDestination& to,
                     int count);
void convertPixelRow(const std::int32_t* source, const Color* alpha, const PixelDestination& to,
                     int count);
void convertPixelRow(const Vector2* source, const Color* alpha, const PixelDestination& to,
                     int count);
void convertPixelRow(const Vector* source, const Color* alpha, const PixelDestination& to,
                     int count);
void convertPixelRow(const DisplayVector2* source, const Color* alpha, const PixelDestination& to,
                     int count);
void convertPixelRow(const DisplayVector* source, const Color* alpha, const PixelDestination& to,
                     int count);

} // namespace TUtils
