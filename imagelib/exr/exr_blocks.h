// How OpenEXR groups the scan lines of a file.
#pragma once

#include <ImfCompression.h>

/// How many scan lines one block holds, which OpenEXR compresses, and allocates for, at once.
int getExrLinesPerBlock(Imf::Compression compression);
