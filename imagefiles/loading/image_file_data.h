// An image together with everything that its file holds beside the pixels.
#pragma once

#include "foundation/streams/buf_stream.h"
#include "foundation/text/char_string.h"
#include "image/region_data.h"
#include "imagefiles/output_settings.h"

#include <vector>

namespace kelm {

/// Passed between the image loader, the image cache and the history. It takes no lock.
class ImageFileData : public TUtils::TNRegionData {
public:
    /// Empties the record before a load. The channels stay, with their pixels cleared.
    void clear();

    /// Whether the last load stored any pixel. A load that fails may still leave some worth
    /// showing; one that stored none leaves only cleared channels.
    bool pixelsStored = false;

    float pixelAspect = 1.0f;
    OutputSettings outputSettings;
    TUtils::CharString note;

    /// What the last load changed so that the file reads as a whole, a sentence each for the user.
    std::vector<TUtils::CharString> warnings;

    PBufStream colorCorrections;
    PBufStream stamp;
    PBufStream overlayTexts;
    PBufStream rendererSettings;
    PBufStream gpuRendererSettings;
    PBufStream layerTree; ///< The frame buffer's layer-tree colour corrections.
};

} // namespace kelm
