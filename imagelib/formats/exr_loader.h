// Loads the picture of an OpenEXR file: its R, G, B or Y, and A channels.
#pragma once

#include "imagelib/img_buffer.h"
#include "imagelib/img_error.h"
#include "imagelib/img_info.h"

/// The sink gets the data window. "Y", or a lone one of R, G and B, is grey.
TUtils::ErrorChain LoadEXRFile(const char* path, ImgBuffer& sink, ImgInfo* info);

/// `info` gets both windows and 0 bytes a pixel.
TUtils::ErrorChain LoadEXRHeader(const char* path, ImgInfo* info);

/// Looks in "comments", else in "oiio:SHA-1", else in the attributes that
/// TOVAN_EXR_HASH_ATTRIBUTES names. `length` must exceed 40.
bool GetEXRFileSHA1(const char* path, char* buffer, int length);
