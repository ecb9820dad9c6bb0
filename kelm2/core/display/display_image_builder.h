// Turns one channel of an image into the 8-bit pixels that the window shows.
#pragma once

#include "foundation/rgb24.h"
#include "image/channels/channel_types.h"
#include "image/col_cor.h"
#include "kelm2/core/api/geometry.h"

#include <cstdint>

namespace TUtils {
class ChunkedBuffer;
class ProgressCallback;
class ThreadManager;
class TNRegionData;
} // namespace TUtils

namespace kelm {

class RGB24Image;

/// Everything is borrowed; the caller keeps the image locked or referenced during the build.
struct DisplayImageRequest {
    static constexpr std::uint32_t kMono = 1;
    static constexpr std::uint32_t kClamp = 2; ///< Without it, values outside 0 to 1 wrap around.
    static constexpr std::uint32_t kShowClamped = 4; ///< Black below 0, white from 1, else grey.

    static constexpr TUtils::RGB24 kFullMask{0xFF, 0xFF, 0xFF};

    /// Takes type, id, buffers, size and colour space from a channel of `image`. An index that is
    /// no channel leaves the request without a source.
    void setSource(const TUtils::TNRegionData& image, int channelIndex);

    /// Draws `sourceRect` over the whole output, by nearest sample. What cannot be shown, for want
    /// of pixels or for its data type, fills the output with magenta.
    void execute() const;

    RGB24Image* output = nullptr; ///< Sized by the caller.

    TUtils::DataType dataType = TUtils::DataType::Color;
    int channelId = TUtils::kAliasRgb;
    int colorSpace = 0; ///< Goes to the corrector's `begin`.
    const TUtils::ChunkedBuffer* source = nullptr;
    const TUtils::ChunkedBuffer* alpha = nullptr; ///< Three floats to a pixel, or null.
    Size sourceSize;
    NormRect sourceRect;

    TUtils::RGB24 mask = kFullMask; ///< 0xFF shows a component and 0 blanks it.
    std::uint32_t flags = kClamp;

    ColCor* corrector = nullptr;                     ///< For colour channels other than alpha.
    int correctorContext = ColCor::kApplyForDisplay; ///< Thumbnails use `kApplyWithoutDisplay`.

    TUtils::ThreadManager* threadManager = nullptr; ///< Null builds on the calling thread.
    TUtils::ProgressCallback* progress = nullptr;   ///< Asked before each row whether to abort.
};

/// The work of `execute`, with `correctors` in place of the request's one. Pixels that fall outside
/// the source are not written, and neither is any for the data type without pixels. Answers 0, also
/// after an abort, or -1 for input that it cannot use.
int buildDisplayImage(const DisplayImageRequest& request, TUtils::ColCorList correctors);

/// The buffer of the image's alpha channel; null unless it has one of three floats to a pixel.
const TUtils::ChunkedBuffer* findAlphaBuffer(const TUtils::TNRegionData& image);

} // namespace kelm
