// The record with which the host announces the image of a render.
#pragma once

#include "image/channels/channel_callback.h"

#include <cstdint>

class ColCor;

namespace TUtils {
class CoverageSource;
}

namespace kelm {

enum class OutputFileKind : std::int32_t {
    RawImage = 0, ///< ".tnimg"
    OpenExr = 1,
};

/// The grid in which the host delivers buckets; stored in the output file so that an interrupted
/// render can go on in the same grid.
struct TileInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t variableSize = 0; ///< Not 0 when the host may split buckets.
};

/// The correctors through which a file gets a colour-corrected copy of the image. The array and
/// the correctors are the host's, and must live until the render has finished.
struct OutputColorCorrections {
    std::int32_t enabled = 0;
    std::int32_t count = 0;
    ColCor** correctors = nullptr;
};

/// How the render output file is written. Its name comes later, with the `ResumeSettings`.
struct OutputFileParams {
    /// The resolution that the file states.
    std::int32_t width = 0;
    std::int32_t height = 0;

    OutputFileKind kind = OutputFileKind::RawImage;
    TileInfo tileInfo;

    /// Bits to a sample in an OpenEXR file: 16 or 32.
    std::int32_t bitDepth = 16;

    /// 1 none, 2 RLE, 3 ZIPS (one scan line a block), 4 ZIP (16 lines a block), 5 PIZ, 6 PXR24,
    /// 7 B44, 8 B44A, 9 DWAA, 10 DWAB. Every other value is ZIP.
    std::int32_t exrCompression = 3;

    /// What the data window of a scan-line OpenEXR file covers: 0 the render region, 1 the part of
    /// it that has any alpha, any other value the whole image.
    std::int32_t exrDataWindowMode = 0;

    /// Not 0: a part for each channel. Tiled files ignore it.
    std::int32_t exrMultiPart = 0;

    OutputColorCorrections colorCorrections;

    /// Added to the corners of the data window of a scan-line OpenEXR file.
    std::int32_t exrRegionOriginX = 0;
    std::int32_t exrRegionOriginY = 0;
};

/// The argument of `TovanKELM2Core::setupImage`. The record itself need not outlive that call.
struct ImageSetup {
    /// Hold the image in memory and show it. Without this, buckets go to the output file alone.
    static constexpr std::uint32_t kKeepInMemory = 0x10;

    /// Write a render output file, as `outputFile` describes.
    static constexpr std::uint32_t kWriteOutputFile = 0x40;

    /// In pixels.
    std::int32_t width = 0;
    std::int32_t height = 0;

    /// A pixel's width over its height.
    float pixelAspect = 1.0f;

    /// Bits without a name above are ignored.
    std::uint32_t flags = kKeepInMemory;

    /// The render channels; null gives an image without any. The list and its callbacks are the
    /// host's, and must live until `renderFinished` or the next setup or resize.
    const TUtils::ChannelList* channelList = nullptr;

    /// Decides which pixels count when this image is copied into another; may be null.
    const TUtils::CoverageSource* coverageSource = nullptr;

    OutputFileParams outputFile;

    /// The colour space of the pixels; every colour corrector receives it when it begins.
    std::int32_t colorSpaceIndex = 0;

    /// Not 0 for an interactive render, which enables debug shading and the refresh and pause
    /// actions.
    std::int32_t interactive = 0;

    /// Not 0: beside an OpenEXR file, which is written at the end, write a raw image file bucket
    /// by bucket, so that the render can be resumed.
    std::int32_t rawAlongsideExr = 0;
};

} // namespace kelm
