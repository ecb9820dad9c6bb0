// What the tests of the image loaders share.
#pragma once

#include "imagelib/image_loaders.h"
#include "tests/imagefiles/packed_bytes.h"
#include "tests/support/error_assertions.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

#include <gmock/gmock.h>

#include <array>
#include <vector>

namespace kelm::test {

using Rgba = std::array<float, 4>;

/// Keeps pixels as they come, with bytes merely scaled and encoded colour not decoded, and fails
/// the test when a loader breaks the sink's contract.
class RecordingSink : public ImgBuffer {
public:
    void setSize(int newWidth, int newHeight) override;
    bool initChannels() override;
    void onLoadError() override { ++errorsTold; }
    void setPixel8(int x, int y, std::uint32_t packed) override;
    void setPixelFloat(int x, int y, const float* rgba) override;
    void setPixelEncoded(int x, int y, const float* rgba) override;

    /// Each pixel as 0xAARRGGBB, rounded.
    std::vector<std::uint32_t> packedPixels() const;

    std::int64_t mostPixels = 20'000'000; ///< `initChannels` refuses more.
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;
    bool gotPackedPixels = false;
    bool gotLinearPixels = false; ///< Through `setPixelFloat`, whose colour is not encoded.
    int errorsTold = 0;

private:
    void store(int x, int y, const float* rgba);
};

class LoaderTest : public testing::Test {
protected:
    /// Runs the loader of the extension of `name`, and no other, on a file of these bytes.
    TUtils::ErrorChain load(const std::string& name, const std::string& bytes);

    /// Has oiiotool write a gradient of 40 x 24 pixels, and answers the path.
    std::string makeWithOiiotool(const std::string& name, int channels = 3,
                                 const std::vector<std::string>& options = {"-d", "uint8"});

    TempFolder folder;
    RecordingSink sink;
    ImgInfo info;
};

const ImgLoaderEntry& loaderFor(const std::string& path);

std::string bytesOf(std::initializer_list<int> values);
std::string bigEndian16(int value);
std::string bigEndian32(std::int64_t value);

inline auto isNear(const Rgba& expected, float tolerance = 1e-6f)
{
    return testing::Pointwise(testing::FloatNear(tolerance), expected);
}

} // namespace kelm::test
