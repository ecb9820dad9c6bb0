// Loads Silicon Graphics images.
#pragma once

#include "imagelib/img_buffer.h"
#include "imagelib/img_error.h"
#include "imagelib/img_info.h"

/// Takes 1, 3 and 4 channels, verbatim or run-length. 16-bit samples keep their high byte.
TUtils::ErrorChain LoadSGIFile(const char* path, ImgBuffer& sink, ImgInfo* info);

/// `info` gets 0 bytes a pixel.
TUtils::ErrorChain LoadSGIHeader(const char* path, ImgInfo* info);
