// Tells the host's image writer what is to be stored beside the pixels.
#pragma once

#include "imagefiles/output_settings.h"
#include "kelm2/core/api/image_writer.h"

namespace TUtils {

/// Sets `found`, or fails under the name `where`, a literal, for a writer without the interface.
ErrorChain findRawImageSettings(ImageWriter& writer, const char* where, RawImageSettings*& found);

/// Hands over the region, the camera, the scene, the renderer information and the extra attributes.
/// Fails only for a writer without `RawImageSettings`, whose extra settings are filled even then.
ErrorChain fillCommonImageWriterSettings(ImageWriter& writer, const kelm::OutputSettings& settings,
                                         bool use32Bits);

} // namespace TUtils
