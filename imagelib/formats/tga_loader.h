// Loads Targa files.
#pragma once

#include "imagelib/img_buffer.h"
#include "imagelib/img_error.h"
#include "imagelib/img_info.h"

/// Takes colours of 8, 24 and 32 bits, plain or run-length. With a colour map, `info` tells the
/// size of its entries.
TUtils::ErrorChain LoadTGAFile(const char* path, ImgBuffer& sink, ImgInfo* info);

/// Checks nothing but the header's length.
TUtils::ErrorChain LoadTGAHeader(const char* path, ImgInfo* info);

/// The format has no magic number, so this asks whether `head` is a plausible header.
bool looksLikeTGA(std::span<const std::uint8_t> head);
