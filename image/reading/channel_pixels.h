// What the direct and the row-by-row read of a channel have in common.
#pragma once

#include "image/pixel_buffer_interface.h"

namespace TUtils {

/// The mode that correctors are told during a read.
constexpr int getApplyMode(MappingMode mode)
{
    switch (mode) {
    case MappingMode::Display:
        return ColCor::kApplyForDisplay;
    case MappingMode::HostDefined:
        return ColCor::kApplyHostDefined;
    case MappingMode::Linear:
        return ColCor::kApplyWithoutDisplay;
    default:
        return ColCor::kApplyForOutput;
    }
}

/// A read fails with one of these codes, or with the pool's stop code.
constexpr int kErrorRegionOutsideImage = -1;
constexpr int kErrorBufferTooSmall = -2;
constexpr int kErrorNoSuchChannel = -3;
constexpr int kErrorUnsupportedChannelType = -4;

/// The failure of a read whose job the pool did not run to its end.
ErrorChain makeStoppedReadError(int stopCode);

} // namespace TUtils
