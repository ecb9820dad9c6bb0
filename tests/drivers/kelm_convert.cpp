// Loads an image file as the frame buffer does and writes it again, for other programs to judge.

#include "imagefiles/exr/exr_file.h"
#include "imagefiles/loading/image_file_data.h"
#include "imagefiles/loading/img_buffer_region_data.h"
#include "imagefiles/loading/load_img_file.h"
#include "imagefiles/raw/ri_file.h"
#include "imagelib/image_loaders.h"

#include <iostream>
#include <memory>
#include <vector>

namespace kelm {

namespace {

constexpr int kBitDepth = 32;

ErrorChain load(ImageFileData& image, const char* path)
{
    if (!matchExtensionList(path, ".DDS"))
        return loadImgFile(image, path);

    ImgBufferRegionRuns sink(image);
    return LoadImageFileBasic(path, sink);
}

ErrorChain save(const ImageFileData& image, const char* path)
{
    std::unique_ptr<RIFileBase> file;
    if (matchExtensionList(path, ".TNIMG"))
        file = std::make_unique<RIFile>();
    else if (matchExtensionList(path, ".EXR"))
        file = std::make_unique<ExrFile>(ExrFile::Kind::ScanLine);
    else
        return makeError("kelm_convert", -1, "\"%s\" is neither .tnimg nor .exr", path);

    if (auto error = file->Create(path))
        return error;
    if (auto error = file->WriteHeader(kBitDepth))
        return error;
    if (auto error = file->WTResolution(image.getWidth(), image.getHeight(), image.pixelAspect))
        return error;
    if (auto error = file->WTChannelInfo(&image))
        return error;
    if (auto error = file->WTRegion(&image, -1, 0, 0, nullptr))
        return error;
    return file->Close();
}

ErrorChain convert(const std::vector<const char*>& arguments)
{
    if (arguments.empty() || arguments.size() > 2)
        return makeError("kelm_convert", -1, "Usage: kelm_convert IN [OUT.tnimg | OUT.exr]");

    ImageFileData image;
    if (auto error = load(image, arguments[0]))
        return error;
    return arguments.size() == 2 ? save(image, arguments[1]) : ErrorChain();
}

} // namespace

} // namespace kelm

int main(int argc, char** argv)
{
    const TUtils::ErrorChain error = kelm::convert({argv + 1, argv + argc});
    if (error)
        std::cerr << error << '\n';
    return error ? 1 : 0;
}
