// The pixel sink that every loader of the image library fills.
#pragma once

#include <cstdint>
#include <span>

/// Red, green, blue and alpha.
struct ImgPixel {
    float rgba[4];
};

/// How the colour that a loader stores relates to its alpha.
enum class ImgAlpha {
    Premultiplied, ///< The colour has alpha multiplied in, as in OpenEXR.
    Straight,      ///< It has not, as in PNG.
};

/// A loader calls `setSize`, then `initChannels`, then stores pixels inside that size in any order.
/// Row 0 is the top row. A loader whose format stores straight alpha says so before its first
/// pixel, and leaves it to the sink to multiply alpha in.
class ImgBuffer {
public:
    virtual ~ImgBuffer() = default;

    void setAlphaKind(ImgAlpha kind) { alphaKind = kind; }
    ImgAlpha getAlphaKind() const { return alphaKind; }

    /// Both are at least 1, and their product fits an int.
    virtual void setSize(int width, int height) = 0;

    /// False when there is no room for the pixels; none is stored then.
    virtual bool initChannels() = 0;

    /// Some loaders say so when decoding fails after `initChannels`.
    virtual void onLoadError() = 0;

    /// What a loader mended or made up as it went on, in words for the user; once a kind a file.
    virtual void addWarning(const char* /*text*/) {}

    /// `packed` is 0xAARRGGBB with sRGB-encoded colour.
    virtual void setPixel8(int x, int y, std::uint32_t packed) = 0;

    /// `rgba` points at four floats.
    virtual void setPixelFloat(int x, int y, const float* rgba) = 0;

    /// Like `setPixelFloat`, for integer samples scaled to 0 to 1: the colour is sRGB-encoded, as
    /// in `setPixel8`, and alpha is not.
    virtual void setPixelEncoded(int x, int y, const float* rgba) = 0;

    // Runs of pixels in one row, from `x` to the right. They go to the operations above one by one,
    // unless a sink knows a faster way.
    virtual void setRun8(int x, int y, std::span<const std::uint32_t> pixels);
    virtual void setRunFloat(int x, int y, std::span<const ImgPixel> pixels);
    virtual void setRunEncoded(int x, int y, std::span<const ImgPixel> pixels);

private:
    ImgAlpha alphaKind = ImgAlpha::Premultiplied;
};
