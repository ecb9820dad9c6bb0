// Tells a visitor what an OpenEXR file holds.
#pragma once

#include <ImfForward.h>

class RIFileCallback;

/// Announces the resolution, the render region, the channels, the camera, the renderer information
/// and the extra attributes, then delivers the pixels. Throws as OpenEXR does.
void parseExrFile(Imf::InputFile& file, RIFileCallback& callback);
