// The pixel sink that turns a file of the image library into a render image.
#pragma once

#include "foundation/text/char_string.h"
#include "image/color.h"
#include "imagelib/img_buffer.h"

#include <vector>

namespace TUtils {
class ChunkedBuffer;
class TNRegionData;
} // namespace TUtils

namespace kelm {

/// Leaves the image with the channels "RGB color" and "Alpha", and its colour-space index as it
/// was. Packed pixels and encoded floats are decoded from sRGB; other floats are stored as they
/// come. Straight alpha is then multiplied into the linear colour. Every single pixel passes
/// through `setPixelFloat`.
class ImgBufferRegionData : public ImgBuffer {
public:
    /// Borrows `regionData`.
    explicit ImgBufferRegionData(TUtils::TNRegionData& regionData) : regionData(regionData) {}

    void setSize(int newWidth, int height) override;
    bool initChannels() override;
    void onLoadError() override {}
    void addWarning(const char* text) override { warnings.emplace_back(text); }
    void setPixel8(int x, int y, std::uint32_t packed) override;
    void setPixelFloat(int x, int y, const float* rgba) override;
    void setPixelEncoded(int x, int y, const float* rgba) override;

    /// Whether the loader stored any pixel, even one that it went on to refuse the file after.
    bool hasStoredPixels() const { return storedPixels; }

    std::vector<TUtils::CharString> takeWarnings() { return std::move(warnings); }

protected:
    // The rest of the row follows each pixel.
    TUtils::Color* colorAt(int x, int y) const;
    TUtils::Color* alphaAt(int x, int y) const;

    /// Multiplies straight alpha into `count` pixels stored from (`x`, `y`) on.
    void premultiplyRun(int x, int y, std::size_t count) const;

    bool storedPixels = false;

private:
    TUtils::TNRegionData& regionData;
    TUtils::ChunkedBuffer* colorBuffer = nullptr;
    TUtils::ChunkedBuffer* alphaBuffer = nullptr;
    int width = 0;
    std::vector<TUtils::CharString> warnings;
};

/// Stores the same values, and converts whole runs at the processor's full width.
class ImgBufferRegionRuns final : public ImgBufferRegionData {
public:
    using ImgBufferRegionData::ImgBufferRegionData;

    void setRun8(int x, int y, std::span<const std::uint32_t> pixels) override;
    void setRunFloat(int x, int y, std::span<const ImgPixel> pixels) override;
    void setRunEncoded(int x, int y, std::span<const ImgPixel> pixels) override;
};

} // namespace kelm
