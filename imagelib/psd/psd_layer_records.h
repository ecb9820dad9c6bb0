// Reads the layer and mask section of a PSD file.
#pragma once

#include "imagelib/psd/psd_file.h"

/// Reads from just after the section's length. Throws an `ImgErrorCode`.
std::vector<PSDLayerRecord> readPSDLayerAndMaskInfo(ImgByteSource& source, std::int64_t sectionEnd);
