// The loaders of the image library. We write none of their formats, so the seeds are made by hand
// or by oiiotool.

#include "imagefiles/loading/img_buffer_region_data.h"
#include "tests/fuzz/reader.h"
#include "tests/fuzz/show_image.h"
#include "tests/imagelib/handmade_files.h"
#include "tests/support/memory_streams.h"

namespace kelm::test {

namespace {

/// The frame buffer's sink behind a check of the loader's contract. It refuses large images,
/// because a few bytes can soundly describe one and would take all the time.
class CheckedSink final : public ImgBuffer {
public:
    void setSize(int width, int height) override
    {
        require(width > 0 && height > 0, "An image has pixels");
        ready = false;
        sink.setSize(width, height);
    }

    bool initChannels() override
    {
        ready = image.getRegion().pixelCount() <= kMostPixels && sink.initChannels();
        return ready;
    }

    void onLoadError() override {}
    void setPixel8(int x, int y, std::uint32_t value) override { at(x, y).setPixel8(x, y, value); }

    void setPixelFloat(int x, int y, const float* rgba) override
    {
        at(x, y).setPixelFloat(x, y, rgba);
    }

    void setRun8(int x, int y, std::span<const std::uint32_t> pixels) override
    {
        at(x, y, std::ssize(pixels)).setRun8(x, y, pixels);
    }

    void setRunFloat(int x, int y, std::span<const ImgPixel> pixels) override
    {
        at(x, y, std::ssize(pixels)).setRunFloat(x, y, pixels);
    }

    TUtils::TNRegionData image;

private:
    static constexpr std::int64_t kMostPixels = 1 << 16;

    ImgBuffer& at(int x, int y, std::int64_t count = 1)
    {
        require(ready && x >= 0 && x + count <= image.getWidth() && y >= 0 && y < image.getHeight(),
                "Pixels lie inside the image");
        return sink;
    }

    ImgBufferRegionRuns sink{image};
    bool ready = false;
};

void readImage(const FuzzInput& input)
{
    const ImgLoaderEntry& loader = loaderFor(input.path);
    ImgInfo info;
    if (loader.loadHeader)
        loader.loadHeader(input.path, &info).ignore();
    if (char hash[41]; loader.getHash)
        loader.getHash(input.path, hash, sizeof hash);

    CheckedSink sink;
    if (!LoadImageFileBasic(input.path, sink, &info))
        showImage(sink.image);
}

Seeds seedWithOiiotool(const std::string& path)
{
    const std::vector<std::string> variants[] = {
        {"3", "-d", "uint8"},
        {"1", "-d", "uint16", "--compression", "none"},
        {"4", "-d", "uint8", "--compression", "rle"},
        {"4", "-d", "half", "--tile", "16", "16"},
        {"3", "-d", "float", "--planarconfig", "separate"}};
    Seeds seeds;
    for (const auto& variant : variants) {
        std::vector<std::string> command = {"oiiotool", "--pattern",
                                            "fill:left=0,0.2,1,1:right=1,0.5,0,0.5", "10x4"};
        command.insert(command.end(), variant.begin(), variant.end());
        command.insert(command.end(), {"-o", path});

        // Not every format has every variant; a refusal leaves the file empty.
        writeFile(path, {});
        runProgram(command);
        seeds.push_back(readFile(path));
    }
    return seeds;
}

Seeds seedPic(const std::string&)
{
    return {picHeader(2, 2, {0, 8, 0, 0xE0}) + randomBytes(12),
            picHeader(2, 1, {1, 8, 2, 0xE0, 0, 8, 1, 0x10}) + bytesOf({129, 1, 2, 3, 2, 9})};
}

Seeds seedDds(const std::string&)
{
    Seeds seeds = {ddsHeader(2, 2, 0x41, "", 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}) +
                   randomBytes(16)};
    for (const char* fourCC : {"DXT1", "DXT3", "DXT5"})
        seeds.push_back(ddsHeader(5, 5, 4, fourCC) + randomBytes(64));
    return seeds;
}

Seeds seedPsd(const std::string&)
{
    Seeds seeds;
    for (const int depth : {8, 16, 32})
        seeds.push_back(psdHeader(2, 2, 3, depth, 3) + std::string(14, '\0') + randomBytes(48));
    return seeds;
}

constexpr Reader kReaders[] = {
    {"bmp", ".bmp", readImage, seedWithOiiotool},  {"dds", ".dds", readImage, seedDds},
    {"exr", ".exr", readImage, seedWithOiiotool},  {"hdr", ".hdr", readImage, seedWithOiiotool},
    {"jpeg", ".jpg", readImage, seedWithOiiotool}, {"pic", ".pic", readImage, seedPic},
    {"png", ".png", readImage, seedWithOiiotool},  {"psd", ".psd", readImage, seedPsd},
    {"sgi", ".sgi", readImage, seedWithOiiotool},  {"tga", ".tga", readImage, seedWithOiiotool},
    {"tiff", ".tif", readImage, seedWithOiiotool},
};

} // namespace

std::span<const Reader> getImageReaders()
{
    return kReaders;
}

} // namespace kelm::test
