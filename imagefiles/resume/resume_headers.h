// The headers of a progressive-resume file, in the order in which the file holds them.
#pragma once

#include "foundation/containers/table.h"
#include "foundation/error_chain.h"
#include "image/channels/channel_types.h"

#include <array>
#include <cstdint>

class PStream;

// Fields that only the renderer needs are read and dropped.
namespace TUtils {

struct ProgressiveResumingHeader {
    static constexpr std::int32_t kHasLightCache = 0x1;
    static constexpr std::int32_t kHasChannelInfo = 0x2;

    std::int32_t version = 0;
    std::int32_t flags = 0;

    // From version 2 on.
    std::int32_t width = 0;
    std::int32_t height = 0;
    float pixelAspect = 1.0f;

    ErrorChain read(PStream& stream);
};

struct TNProgChannelInfo {
    static constexpr int kStoredNameSize = 64;
    static constexpr int kStoredSize = 16 + kStoredNameSize;

    std::int32_t index = -1;
    DataType type = DataType::None;
    std::int32_t alias = 0;
    std::int32_t flags = 0;
    std::array<char, kStoredNameSize + 1> name{};

    ErrorChain read(PStream& stream);
};

struct RTImageBufferBaseResumeHeader {
    /// Where the colour buffer's first pixel lies in the image.
    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;

    ErrorChain read(PStream& stream);
};

struct ColorBuffersPoolResumeHeader {
    std::int32_t version = 0;
    std::int32_t filterRadius = 0;

    // From version 2 on.
    std::int32_t width = 0;
    std::int32_t height = 0;

    ErrorChain read(PStream& stream);
};

/// The channels for which the colour buffers hold sums.
struct CarriedChannels {
    Table<std::int32_t> indices; ///< Of the image's channel, and of its array in a colour buffer.
    Table<DataType> types;

    int count() const { return indices.count(); }

    ErrorChain read(PStream& stream, const ColorBuffersPoolResumeHeader& pool);
};

struct ColorBlockHeader {
    static constexpr std::int32_t kHasRecords = 0x2;
    static constexpr std::int32_t kCompressed = 0x4;

    std::int32_t version = 0;
    std::int32_t flags = 0;
    std::int64_t entryCount = 0;
    std::int32_t channelCount = 0;

    bool hasPendingBits() const { return version == 4; }

    ErrorChain read(PStream& stream);
};

} // namespace TUtils
