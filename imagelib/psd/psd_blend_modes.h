// The blend modes of PSD layers.
#pragma once

#include "imagelib/decoding/byte_order.h"
#include "imagelib/img_buffer.h"

constexpr std::uint32_t kPSDNormalKey = fourCC("norm");
constexpr std::uint32_t kPSDDissolveKey = fourCC("diss");
constexpr std::uint32_t kPSDPassThroughKey = fourCC("pass");

/// Components lie in 0 to 1, and no colour has its alpha multiplied in.
using PSDBlendFunction = ImgPixel (*)(const ImgPixel& backdrop, const ImgPixel& source);

/// Any key without a function of its own blends normally.
PSDBlendFunction findPSDBlendFunction(std::uint32_t key);
