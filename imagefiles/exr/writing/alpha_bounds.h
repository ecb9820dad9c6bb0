// Finds the part of an image that is not transparent.
#pragma once

#include "image/pixel_buffer_interface.h"

/// The smallest rectangle around every pixel with alpha, counted from the image's first pixel. The
/// whole image when there is no such pixel or no alpha channel to read.
TUtils::RegionRect findAlphaBounds(const TUtils::PixelBufferInterface& image, int width,
                                   int height);
