// Loads Softimage pictures.
#pragma once

#include "imagelib/img_buffer.h"
#include "imagelib/img_error.h"
#include "imagelib/img_info.h"

/// A colour that no packet carries is 0, and an image without alpha is opaque.
TUtils::ErrorChain LoadPICFile(const char* path, ImgBuffer& sink, ImgInfo* info);

/// `info` counts the channels that the packets carry.
TUtils::ErrorChain LoadPICHeader(const char* path, ImgInfo* info);
