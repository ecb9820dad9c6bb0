// Loads a PSD file's merged image, or composes some of its layers.
#pragma once

#include "imagelib/img_buffer.h"
#include "imagelib/img_error.h"
#include "imagelib/img_info.h"

/// The names are UTF-8 and may be null. They choose the picture:
///
/// | `layerName` | `secondName`       | Picture                                                 |
/// |-------------|--------------------|---------------------------------------------------------|
/// | any         | none               | the merged image, opaque                                |
/// | none        | any                | the merged image with the channel "透明度" as alpha     |
/// | "Composite" | a channel          | the merged image with that channel as alpha             |
/// | a layer     | "TovanSingleLayer" | that layer                                              |
/// | a group     | "Default"          | that top-level group                                    |
/// | a group     | a channel          | that group, white where empty, with the channel's alpha |
///
/// Values are cut to 8 bits and reach the sink as floats, undecoded. A duotone file needs the layer
/// name "Composite", and the layers of a 32-bit file cannot be composed.
TUtils::ErrorChain LoadPSDFile(const char* path, const char* layerName, const char* secondName,
                               ImgBuffer& sink, ImgInfo* info);

/// `info` always gets 32 bits, 4 channels and 4 bytes.
TUtils::ErrorChain LoadPSDHeader(const char* path, ImgInfo* info);
