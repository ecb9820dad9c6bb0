// Reads the pixels of an OpenEXR file and hands them over channel by channel.
#pragma once

#include "image/chunked_buffer.h"
#include "imagefiles/exr/reading/exr_input_channels.h"

#include <ImfForward.h>

#include <cstdint>
#include <functional>
#include <span>

/// The bytes of pixels that one run of rows may fill, for all the channels of a pass together. A
/// pass takes as many channels as fit a block of the file's rows into it.
inline constexpr std::int64_t kExrReadBudget = std::int64_t{64} << 20;

/// `pixels` holds `rowCount` rows of the data window from `firstRow` on, in the channel's delivered
/// type. It is reused after the call.
using ExrPixelSink = std::function<void(int channelIndex, const TUtils::ChunkedBuffer& pixels,
                                        int firstRow, int rowCount)>;

/// Delivers the channels that have pixels, part by part and run of rows by run of rows; a pass
/// delivers the runs of its channels in order, row after row. Every pass decompresses the whole
/// part, so it takes as many channels of the part as `budget` allows. The data window, which is
/// the first part's, must have at most `kMaxPixelCount` pixels; a part with another is not read,
/// and fails as a damaged block does.
///
/// A block of rows or a tile that cannot be read leaves its pixels at zero, and the others are
/// delivered all the same; the first such failure is thrown once every channel has been
/// delivered. Throws as OpenEXR does.
void readExrPixels(Imf::MultiPartInputFile& file, std::span<const ExrInputChannel> channels,
                   const ExrPixelSink& deliver, std::int64_t budget = kExrReadBudget);
