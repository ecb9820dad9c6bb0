// Reads the pixels of an OpenEXR file and hands them over channel by channel.
#pragma once

#include "image/chunked_buffer.h"
#include "imagefiles/exr/reading/exr_input_channels.h"

#include <ImfForward.h>

#include <cstdint>
#include <functional>
#include <span>

/// The bytes of pixels that one pass over a file may fill. A larger channel is read on its own.
inline constexpr std::int64_t kExrReadBudget = std::int64_t{512} << 20;

/// `pixels` holds the data window in the channel's delivered type, and is freed after the call.
using ExrPixelSink = std::function<void(int channelIndex, const TUtils::ChunkedBuffer& pixels)>;

/// Delivers, in order, the channels that have pixels. Every pass decompresses the whole file, so it
/// takes as many channels as `budget` allows. The data window must have at most `kMaxPixelCount`
/// pixels. Throws as OpenEXR does.
void readExrPixels(Imf::InputFile& file, std::span<const ExrInputChannel> channels,
                   const ExrPixelSink& deliver, std::int64_t budget = kExrReadBudget);
