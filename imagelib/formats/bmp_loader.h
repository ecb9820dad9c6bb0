// Loads uncompressed Windows bitmaps.
#pragma once

#include "imagelib/img_buffer.h"
#include "imagelib/img_error.h"
#include "imagelib/img_info.h"

/// Takes 1, 4, 8, 24 and 32 bits. The fourth byte of a 32-bit pixel is alpha, even when all are 0.
TUtils::ErrorChain LoadBMPFile(const char* path, ImgBuffer& sink, ImgInfo* info);

/// Refuses palette images. `info` gets the low 16 bits of each side, and 0 bytes a pixel.
TUtils::ErrorChain LoadBMPHeader(const char* path, ImgInfo* info);
