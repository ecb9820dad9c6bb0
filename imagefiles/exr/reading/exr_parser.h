// Tells a visitor what an OpenEXR file holds.
#pragma once

#include <ImfForward.h>

class RIFileCallback;

/// Announces the resolution, the render region, the channels of every part, the camera, the
/// renderer information and the extra attributes, then delivers the pixels. The first part's
/// header speaks for the file. Throws as OpenEXR does.
void parseExrFile(Imf::MultiPartInputFile& file, RIFileCallback& callback);
