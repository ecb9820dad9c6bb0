/*
 * Runs one image loader on handmade bytes and keeps the pixels it delivers for a test to compare.
 * A load writes the bytes to the temporary folder, resets the sink and picks the loader by
 * extension. The sink expects setSize, then initChannels, then pixels: setting the size drops the
 * old pixels, so a store before initChannels fails the test.
 */
#include "tests/imagelib/loader_fixture.h"

#include <algorithm>
#include <cmath>

namespace kelm::test {

void RecordingSink::setSize(int newWidth, int newHeight)
{
    // The height is checked before it divides, and the bound keeps width * height within an int
    // for the index in `store`.
    EXPECT_TRUE(newWidth >= 1 && newHeight >= 1 && newWidth <= 0x7FFFFFFF / newHeight);
    width = newWidth;
    height = newHeight;
    pixels.clear();
}

bool RecordingSink::initChannels()
{
    if (std::int64_t{width} * height > mostPixels)
        return false;

    pixels.resize(static_cast<std::size_t>(width * height));
    return true;
}

void RecordingSink::setPixel8(int x, int y, std::uint32_t packed)
{
    // Each byte becomes value / 255, so 0x64070707 gives an alpha of 100 / 255, which
    // `packedPixels` turns back into 0x64.
    const auto component = [&](int shift) { return float(packed >> shift & 0xFF) / 255; };
    const float rgba[] = {component(16), component(8), component(0), component(24)};
    store(x, y, rgba);
    gotPackedPixels = true;
}

void RecordingSink::setPixelFloat(int x, int y, const float* rgba)
{
    store(x, y, rgba);
    gotLinearPixels = true;
}

void RecordingSink::setPixelEncoded(int x, int y, const float* rgba)
{
    store(x, y, rgba);
}

void RecordingSink::store(int x, int y, const float* rgba)
{
    // FAIL returns from the function, so a stray pixel is reported and never written.
    if (pixels.empty() || x < 0 || x >= width || y < 0 || y >= height)
        FAIL() << "pixel " << x << ", " << y << " has no place";
    std::copy_n(rgba, 4, pixels[static_cast<std::size_t>(y * width + x)].begin());
}

std::vector<std::uint32_t> RecordingSink::packedPixels() const
{
    const auto byte = [](float value) { return std::uint32_t(std::lround(value * 255)); };
    std::vector<std::uint32_t> packed;
    for (const auto& [red, green, blue, alpha] : pixels)
        packed.push_back(byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue));
    return packed;
}

TUtils::ErrorChain LoaderTest::load(const std::string& name, const std::string& bytes)
{
    const std::string path = folder.write(name, bytes);
    // This resets `mostPixels` and the flags too, but `info` is left as it was.
    sink = {};
    return loaderFor(name).loadFile(path.c_str(), sink, &info);
}

std::string LoaderTest::makeWithOiiotool(const std::string& name, int channels,
                                         const std::vector<std::string>& options)
{
    std::vector<std::string> command = {"oiiotool", "--pattern",
                                        "fill:top=0.1,0.9,0.4,1:bottom=0.8,0.2,0.6,1", "40x24",
                                        std::to_string(channels)};
    command.insert(command.end(), options.begin(), options.end());
    command.insert(command.end(), {"-o", folder.path(name)});

    const ProgramResult result = runProgram(command);
    EXPECT_TRUE(result.succeeded()) << result;
    return folder.path(name);
}

const ImgLoaderEntry& loaderFor(const std::string& path)
{
    // Some loader must list the extension, as the search result is dereferenced directly.
    return *std::ranges::find_if(getImageLoaders(), [&](const ImgLoaderEntry& loader) {
        return matchExtensionList(path, loader.exts);
    });
}

std::string bytesOf(std::initializer_list<int> values)
{
    // Each int is narrowed to its low byte, so -9 becomes 0xF7 and `bigEndian16(-2)` gives FF FE.
    return {values.begin(), values.end()};
}

std::string bigEndian16(int value)
{
    return bytesOf({value >> 8, value});
}

std::string bigEndian32(std::int64_t value)
{
    return bigEndian16(static_cast<int>(value >> 16)) + bigEndian16(static_cast<int>(value));
}

} // namespace kelm::test
