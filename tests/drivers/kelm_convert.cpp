// Loads an image file as the frame buffer does and writes it again, for other programs to judge.
//
// Exits 0 when the whole file was converted and 1 when nothing was written. A damaged file of
// which only a part could be loaded is written with that part, as the window shows it, and the
// exit is 2, so that no script takes the result for a whole conversion.

#include "foundation/files/file_replacement.h"
#include "foundation/threads/thread_pool.h"
#include "imagefiles/exr/exr_file.h"
#include "imagefiles/loading/image_file_data.h"
#include "imagefiles/loading/img_buffer_region_data.h"
#include "imagefiles/loading/load_img_file.h"
#include "imagefiles/raw/ri_file.h"
#include "imagelib/image_loaders.h"
#include "kelm2/core/api/core.h"
#include "kelm2/core/cache/img_cache_manager.h"
#include "kelm2/core/core_members.h"
#include "kelm2/layers/layer_manager.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

namespace kelm {

namespace {

constexpr int kBitDepth = 32;

ErrorChain load(ImageFileData& image, const char* path)
{
    if (!matchExtensionList(path, ".DDS")) {
        auto error = loadImgFile(image, path);
        for (const CharString& warning : image.warnings)
            std::cerr << warning.ptr() << '\n';
        return error;
    }

    ImgBufferRegionRuns sink(image);
    return LoadImageFileBasic(path, sink);
}

ErrorChain writeFile(RIFileBase& file, const ImageFileData& image, const char* path)
{
    if (auto error = file.Create(path))
        return error;
    if (auto error = file.WriteHeader(kBitDepth))
        return error;
    if (auto error = file.WTResolution(image.getWidth(), image.getHeight(), image.pixelAspect))
        return error;
    if (auto error = file.WTChannelInfo(&image))
        return error;
    if (auto error = file.WTSceneInfo(image.outputSettings.sceneInfo))
        return error;
    if (auto error = file.WTExtraAttributes(image.outputSettings.extraAttributes))
        return error;
    if (const auto* exr = dynamic_cast<const ExrFile*>(&file)) {
        for (const std::string& renamed : exr->getRenamedChannels())
            std::cerr << renamed << '\n';
    }
    if (auto error = file.WTRegion(&image, -1, 0, 0, nullptr))
        return error;
    return file.Close();
}

/// Written aside and renamed over `path`, so that a failure keeps the file that was there.
ErrorChain save(const ImageFileData& image, const char* path)
{
    // Made first and gone last, so that the file is closed before its temporary name is dropped.
    TUtils::FileReplacement replacement;
    std::unique_ptr<RIFileBase> file;
    if (matchExtensionList(path, ".TNIMG"))
        file = std::make_unique<RIFile>();
    else if (matchExtensionList(path, ".EXR"))
        file = std::make_unique<ExrFile>(ExrFile::Kind::ScanLine);
    else
        return makeError("kelm_convert", -1, "\"%s\" is neither .tnimg nor .exr", path);

    auto error = replacement.begin(path);
    if (!error)
        error = writeFile(*file, image, replacement.temporaryPath());
    if (!error)
        error = replacement.commit();
    if (error)
        return wrapError(TUtils::replaceInMessages(error, replacement.temporaryPath(), path),
                         "kelm_convert", -1, "Cannot write \"%s\"", path);
    return {};
}

/// Runs the RGB channel through the layer tree of a file, as the display would.
ErrorChain applyLayers(ImageFileData& image, const char* layersPath)
{
    TUtils::ChunkedBuffer* const colors =
        image.getColorBuffer(image.findChannelByAlias(TUtils::kAliasRgb));
    const TUtils::ChunkedBuffer* const alphas =
        image.getColorBuffer(image.findChannelByAlias(TUtils::kAliasAlpha));
    if (!colors)
        return makeError("kelm_convert", -1, "The image has no RGB channel");

    const auto pool = TUtils::newWinThreadManager();
    const std::unique_ptr<TovanKELM2Core, decltype(&deleteKELM2Core)> core(newKELM2Core(pool.get()),
                                                                           deleteKELM2Core);
    CoreMembers& members = core->getMembers();
    if (auto error = members.layerManager.loadLayersFile(layersPath, false))
        return error;
    for (; members.imgCache.hasPendingLoads(); platform::sleepFor(std::chrono::milliseconds(1)))
        members.imgCache.finalizeLoading();

    const auto tree = members.layerManager.createTreeCorrector(image, CorrectorScope::WholeTree);
    tree->begin(ColCor::kApplyForDisplay, false, image.getSetupValue());
    for (int y = 0; y < image.getHeight(); ++y) {
        const std::int64_t first = std::int64_t{y} * image.getWidth();
        TUtils::Color* const stored = colors->element<TUtils::Color>(first);

        // On a copy, since a layer may read this very channel.
        std::vector<TUtils::Color> row(stored, stored + image.getWidth());
        tree->apply(row.data(), alphas ? alphas->element<TUtils::Color>(first) : nullptr,
                    image.getWidth(), 0, y, ColCor::kApplyForDisplay);
        std::ranges::copy(row, stored);
    }
    tree->end(ColCor::kApplyForDisplay);
    return {};
}

constexpr const char* kUsage =
    R"(Usage: kelm_convert [--layers FILE.kelml] IN [OUT.tnimg | OUT.exr]

Loads IN as the frame buffer does: a raw image (.tnimg, .tnprog), OpenEXR, PNG, JPEG, TIFF,
TGA, BMP, Radiance HDR, SGI, PIC, PSD or DDS. With OUT it writes the image again with all its
channels as 32-bit floats, the colours linear as loaded (or, with --layers, as the display shows
them): a raw image for .tnimg, a scan-line OpenEXR for .exr, and each channel name that OpenEXR
cannot take as it stands, with the name it got, on standard error. Without OUT it only loads.

Options:
  --layers FILE  Runs the RGB channel through the layer tree of FILE, its display correction
                 included, as the display would.
  --help, -h     Prints this and exits.

Exits with 0 on success, 1 with the error on standard error, and 2 where only a part of IN
could be loaded: what was loaded is written, and the error is on standard error.
)";

bool asksForHelp(const std::vector<const char*>& arguments)
{
    return std::ranges::any_of(arguments, [](std::string_view argument) {
        return argument == "--help" || argument == "-h";
    });
}

constexpr int kPartlyConverted = 2;

/// `partly` becomes true when only a part of the input could be loaded.
ErrorChain convert(std::vector<const char*> arguments, bool& partly)
{
    const char* layersPath = nullptr;
    const auto option = std::ranges::find(arguments, std::string_view("--layers"));
    if (arguments.end() - option >= 2) {
        layersPath = option[1];
        arguments.erase(option, option + 2);
    }
    if (arguments.empty() || arguments.size() > 2)
        return makeError("kelm_convert", -1,
                         "Usage: kelm_convert [--layers FILE.kelml] IN [OUT.tnimg | OUT.exr]");

    ImageFileData image;
    if (auto error = load(image, arguments[0])) {
        if (!image.pixelsStored)
            return error;
        std::cerr << "Only part of \"" << arguments[0] << "\" could be loaded: " << error << '\n';
        partly = true;
    }
    if (auto error = layersPath ? applyLayers(image, layersPath) : ErrorChain())
        return error;
    return arguments.size() == 2 ? save(image, arguments[1]) : ErrorChain();
}

} // namespace

} // namespace kelm

int main(int argc, char** argv)
{
    const std::vector<const char*> arguments(argv + 1, argv + argc);
    if (kelm::asksForHelp(arguments)) {
        std::cout << kelm::kUsage;
        return 0;
    }

    bool partly = false;
    const TUtils::ErrorChain error = kelm::convert(arguments, partly);
    if (error) {
        std::cerr << error << '\n';
        return 1;
    }
    return partly ? kelm::kPartlyConverted : 0;
}
