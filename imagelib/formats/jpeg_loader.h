// Loads JPEG files through libjpeg.
#pragma once

#include "imagelib/img_buffer.h"
#include "imagelib/img_error.h"
#include "imagelib/img_info.h"

/// Four components, such as CMYK, are stored as if they were RGBA. `info` counts 4 bytes for each
/// component.
TUtils::ErrorChain LoadJPGFile(const char* path, ImgBuffer& sink, ImgInfo* info);

/// `info` always gets 128 bits, 4 channels and 16 bytes.
TUtils::ErrorChain LoadJPGHeader(const char* path, ImgInfo* info);
