// Loads the first image of a TIFF file through libtiff.
#pragma once

#include "imagelib/img_buffer.h"
#include "imagelib/img_error.h"
#include "imagelib/img_info.h"

/// Values reach the sink as floats, undecoded. Grey, RGB, palette, LogL and LogLuv images keep
/// their precision; libtiff reduces any other kind to 8 bits. Orientations mirror and never
/// transpose.
TUtils::ErrorChain LoadTIFFile(const char* path, ImgBuffer& sink, ImgInfo* info);

TUtils::ErrorChain LoadTIFHeader(const char* path, ImgInfo* info);

/// Looks in the image description. `length` must exceed 40.
bool GetTIFFileSHA1(const char* path, char* buffer, int length);
