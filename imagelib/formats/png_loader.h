// Loads PNG files through libpng.
#pragma once

#include "imagelib/img_buffer.h"
#include "imagelib/img_error.h"
#include "imagelib/img_info.h"

/// 16-bit samples reach the sink as floats, undecoded. `info` describes the pixels after palettes,
/// transparency chunks and small depths have been expanded.
TUtils::ErrorChain LoadPNGFile(const char* path, ImgBuffer& sink, ImgInfo* info);

/// Refuses palette images.
TUtils::ErrorChain LoadPNGHeader(const char* path, ImgInfo* info);
