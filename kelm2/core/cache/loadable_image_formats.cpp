/*
 * Supplies the fixed table of image formats, each a label with its file name patterns, for
 * choosing a file.
 */
#include "kelm2/core/cache/loadable_image_formats.h"

namespace kelm {

std::span<const PropertyFileFilter> getLoadableImageFormats()
{
    // Static, because the returned span only points at these rows and must outlive the call.
    static constexpr PropertyFileFilter kFormats[] = {
        {"Tovan image file", "*.tnimg"},
        {"Portable Network Graphics", "*.png"},
        {"Windows bitmap", "*.bmp"},
        {"Targa image file", "*.tga"},
        {"Radiance HDR image", "*.hdr"},
        {"Silicon Graphics", "*.sgi *.rgb *.rgba"},
        {"JPEG image file", "*.jpg *.jpeg *.jpe"},
        {"OpenEXR image file", "*.exr"},
        {"Softimage PICT file", "*.pic"},
        {"Tagged image file format", "*.tif *.tiff"},
        {"Photoshop", "*.psd"},
    };
    return kFormats;
}

} // namespace kelm
