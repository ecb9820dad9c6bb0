// Loads the first surface of DirectDraw Surface files.
#pragma once

#include "imagelib/img_buffer.h"
#include "imagelib/img_error.h"
#include "imagelib/img_info.h"

/// Takes DXT1 to DXT5, bit masks, and RGBA of 16-bit integers, halves and floats. Values reach the
/// sink undecoded.
TUtils::ErrorChain LoadDDSFile(const char* path, ImgBuffer& sink, ImgInfo* info);

/// The `bytesPerPixel` of `info` is the header's bit count divided by the channel count.
TUtils::ErrorChain LoadDDSHeader(const char* path, ImgInfo* info);
