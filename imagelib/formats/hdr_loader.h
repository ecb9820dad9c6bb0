// Loads Radiance files.
#pragma once

#include "imagelib/img_buffer.h"
#include "imagelib/img_error.h"
#include "imagelib/img_info.h"

class ImgByteSource;

/// Pixels arrive as stored, but for XYZ, which becomes RGB: orientation, gamma and exposure are not
/// applied. The message of a failure gives its reason.
TUtils::ErrorChain LoadHDRFile(const char* path, ImgBuffer& sink, ImgInfo* info);

/// `info` always gets 32 bits, 4 channels and 16 bytes.
TUtils::ErrorChain LoadHDRHeader(const char* path, ImgInfo* info);

struct RGBEHeaderInfo {
    static constexpr int kHasProgramType = 1;
    static constexpr int kHasGamma = 2;
    static constexpr int kHasExposure = 4;

    int valid = 0;
    char programType[16] = {};
    float gamma = 1.0f;
    float exposure = 1.0f;
    bool holdsXYZ = false; ///< The format is "32-bit_rle_xyze".
};

/// Reads up to the first pixel. `details` may be null.
bool readRGBEHeader(ImgByteSource& source, int& width, int& height, RGBEHeaderInfo* details);
