// What a loader tells about an image file.
#pragma once

#include <cstdint>

enum class ImgSampleFormat : std::int32_t { Unsigned = 0, Signed = 1, Float = 2 };

/// Each format counts bits, channels and bytes in its own way; see its loader.
struct ImgInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerPixel = 0;
    std::int32_t channels = 0;
    std::int32_t bytesPerPixel = 0;

    // The two windows of an OpenEXR file.
    std::int32_t dataX = 0;
    std::int32_t dataY = 0;
    std::int32_t dataWidth = 0;
    std::int32_t dataHeight = 0;
    std::int32_t displayX = 0;
    std::int32_t displayY = 0;
    std::int32_t displayWidth = 0;
    std::int32_t displayHeight = 0;

    std::int32_t reserved = 1;
    ImgSampleFormat sampleFormat = ImgSampleFormat::Unsigned; ///< Of a TIFF file.

    friend bool operator==(const ImgInfo&, const ImgInfo&) = default;
};
