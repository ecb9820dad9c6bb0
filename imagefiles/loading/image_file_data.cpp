/*
 * Puts each field declared beside the pixels back to its default, so that a load which stops early
 * leaves nothing of the file before.
 */
#include "imagefiles/loading/image_file_data.h"

namespace kelm {

void ImageFileData::clear()
{
    clearBuffers();
    pixelsStored = false;
    pixelAspect = 1.0f;
    outputSettings = {};
    outputSettings.rendererInfo.clear();
    note.clear();
    warnings.clear();

    for (PBufStream* stream : {&colorCorrections, &stamp, &overlayTexts, &rendererSettings,
                               &gpuRendererSettings, &layerTree})
        stream->clear();
}

} // namespace kelm
