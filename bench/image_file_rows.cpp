// The common image formats against OpenImageIO.

#include "bench/measure.h"
#include "bench/pictures.h"
#include "bench/rows.h"
#include "imagefiles/exr/exr_file.h"
#include "imagefiles/loading/image_file_data.h"
#include "imagefiles/loading/load_img_file.h"
#include "tests/support/temp_folder.h"

#include <OpenImageIO/imageio.h>

#include <filesystem>

namespace kelm::bench {
namespace {

/// The picture as OpenImageIO takes it: RGBA floats.
std::vector<float> interleave(const TUtils::TNRegionData& image)
{
    std::vector<float> values;
    // Alpha is a constant 1, because only the colour channel is read.
    for (const TUtils::Color& color : copyColors(image, test::TestCore::kRgbChannel))
        values.insert(values.end(), {color.r, color.g, color.b, 1.0f});
    return values;
}

/// OpenEXR gets RGBA halves, and the others RGB in bytes or in their only type. OpenEXR and TIFF
/// are deflated.
void writeWithOiio(const std::string& path, const std::vector<float>& rgba)
{
    const bool isExr = path.ends_with(".exr");
    // The size is fixed, so `rgba` must hold a full 4K picture with four floats for each pixel.
    OIIO::ImageSpec spec(k4K.width, k4K.height, isExr ? 4 : 3,
                         isExr ? OIIO::TypeDesc::HALF : OIIO::TypeDesc::UINT8);
    if (isExr || path.ends_with(".tif"))
        spec.attribute("compression", "zip");

    const auto file = OIIO::ImageOutput::create(path);
    // The stride of four floats steps over alpha when the file has three channels, so one buffer
    // serves all formats. OpenImageIO converts the floats to the type in the spec. close() belongs
    // to the condition because data may only reach the disk there, and it can fail.
    require(file && file->open(path, spec) &&
                file->write_image(OIIO::TypeDesc::FLOAT, rgba.data(), 4 * sizeof(float)) &&
                file->close(),
            "OpenImageIO writes the file");
}

void readWithOiio(const std::string& path, std::vector<float>& values)
{
    const auto file = OIIO::ImageInput::open(path);
    // `values` must already be large enough. The channels are packed as the file has them, three
    // or four to a pixel, so a buffer for RGBA holds either. All formats are converted to floats
    // on the way.
    require(file && file->read_image(0, 0, 0, file->spec().nchannels, OIIO::TypeDesc::FLOAT,
                                     values.data()),
            "OpenImageIO reads the file");
}

void writeExr(const std::string& path, const TUtils::TNRegionData& image)
{
    ExrFile file;
    // The same compression as writeWithOiio() asks for, so that neither side saves time by packing
    // less.
    file.setCompression(ExrCompression::Zip);
    // These calls build the file from front to back, and each has to succeed before the next one
    // starts.
    require(file.Create(path));
    require(file.WriteHeader(16));
    require(file.WTResolution(image.getWidth(), image.getHeight(), 1));
    require(file.WTChannelInfo(&image));
    require(file.WTRegion(&image, -1, 0, 0, nullptr));
    require(file.Close());
}

} // namespace

void exrSave(benchmark::State& state)
{
    const test::TestCore host;
    const Image image = makePicture(host, k4K);
    // The yardstick gets its interleaved pixels ready-made, so its cost is that of writing alone.
    const std::vector<float> rgba = interleave(*image);

    const test::TempFolder folder;
    const std::string path = folder.path("picture.exr");
    // Both sides write to the same path. Removing the old file before the clock starts gives each
    // of them a new file rather than one to overwrite.
    const auto asNewFile = [&](const std::function<void()>& write) {
        std::filesystem::remove(path);
        return timeOf(write);
    };

    compare(
        state, [&] { return asNewFile([&] { writeExr(path, *image); }); },
        [&] { return asNewFile([&] { writeWithOiio(path, rgba); }); });
}

// OpenImageIO writes the file once, in the format that the extension of `fileName` selects, and
// both sides then read that same file.
void loadFile(benchmark::State& state, const char* fileName)
{
    const test::TestCore host;
    // First the source of the file, later the buffer into which the yardstick reads. Its memory is
    // therefore already there when the clock runs.
    std::vector<float> values = interleave(*makePicture(host, k4K));

    const test::TempFolder folder;
    const std::string path = folder.path(fileName);
    writeWithOiio(path, values);

    const auto load = [&] {
        // Declared outside the timed work, so that each load starts empty and releasing the pixels
        // does not count.
        ImageFileData image;
        return timeOf([&] { require(loadImgFile(image, path.c_str(), &host.pool)); });
    };
    compare(state, load, timed([&] { readWithOiio(path, values); }));
}

} // namespace kelm::bench
