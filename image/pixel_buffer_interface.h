// Read access to an image, channel by channel, in the reader's own pixel format.
#pragma once

#include "foundation/error_chain.h"
#include "foundation/plugin_base.h"
#include "foundation/text/char_string.h"
#include "image/channels/channel_types.h"
#include "image/col_cor.h"
#include "image/pixel_format.h"
#include "image/region_rect.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace TUtils {

class ProgressCallback;
class ThreadManager;

/// What a read is for. Correctors are told `ColCor::kApplyForOutput` unless noted.
enum class MappingMode : std::int32_t {
    Display = 0, ///< Correctors are told `ColCor::kApplyForDisplay`.
    Output = 1,
    RawVectors = 2,  ///< Vectors come as they are, and not moved from -1..1 into 0..1.
    Uncorrected = 3, ///< Without correctors of the reader's, the shown image adds none either.
    HostDefined = 4, ///< Correctors are told `ColCor::kApplyHostDefined`.
    Linear = 5,      ///< Correctors are told `ColCor::kApplyWithoutDisplay`.
};

/// Which pixels to read, and in what form.
struct PixelQuery {
    int channel = 0;

    /// Gives the alpha of the RGBA formats and of the correctors. Unless it is a channel of three
    /// floats with pixels, the image is opaque. An RGBA channel always uses its own alpha.
    int alphaChannel = -1;

    /// Counted from the image's first pixel, wherever its region lies.
    RegionRect rect{};

    PixelFormat format = PixelFormat::RgbFloat;
    ComponentOrder order = ComponentOrder::RedFirst;

    /// Applied to a copy of colour and RGBA channels, except to the alpha channel and to those
    /// flagged `kChannelNotColorCorrected`.
    ColCorList callbacks{};

    MappingMode mode = MappingMode::Display;
};

/// A read that arrives row by row, in buffers of the reader's. The rows are divided among shares;
/// each share has its own buffers, which it asks for and fills on its own thread.
class PixelRequest {
public:
    /// Also convert the alpha channel, on its own, into `alphaBuffer`.
    static constexpr int kConvertAlpha = 0x1;
    /// Use the pool, and deliver from its threads. Overrides the next two.
    static constexpr int kDeliverFromPool = 0x2;
    /// Use the pool, but deliver on the calling thread.
    static constexpr int kDeliverOnCaller = 0x4;
    /// Use the pool, but deliver on the calling thread and from top to bottom.
    static constexpr int kDeliverInOrder = 0x8;

    virtual ~PixelRequest() = default;

    virtual int flags() const = 0;

    /// Called first, to make the buffers of `shareCount` shares. An error ends the read.
    virtual ErrorChain prepare(int userValue, int shareCount) = 0;

    /// Called last, once, whatever happened.
    virtual void done() = 0;

    /// `alpha` is null without `kConvertAlpha`. On the calling thread `shareCount` is always 1.
    virtual void deliver(int x0, int x1, int row, void* pixels, void* alpha, int shareIndex,
                         int shareCount) = 0;

    /// Bytes of each buffer.
    virtual int bufferSize() const = 0;

    virtual void* pixelBuffer(int shareIndex) = 0;
    virtual void* alphaBuffer(int shareIndex) = 0;

    PixelQuery query;
    int userValue = 0; ///< Handed back to `prepare`.
    ProgressCallback* progress = nullptr;
    ThreadManager* threadManager = nullptr; ///< Null keeps all work on the calling thread.
};

struct ChannelInfo {
    DataType type = DataType::None;
    CharString name;
    int alias = kAliasNone;
};

class PixelBufferInterface : public PluginInterface {
public:
    InterfaceID getInterfaceID() override { return kPixelBufferInterfaceID; }
    const char* getInterfaceName() override { return "EXT_PIXEL_BUFFER_INTERFACE"; }

    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;

    /// Returns when every share has finished, with the first error of any of them.
    virtual ErrorChain getChannelPixelsAsync(PixelRequest& request) const = 0;

    /// Writes the rows one after another, without padding. On failure `buffer` is untouched.
    virtual bool getChannelPixelsToBuffer(const PixelQuery& query,
                                          std::span<std::byte> buffer) const = 0;

    virtual int getChannelCount() const = 0;

    virtual std::optional<ChannelInfo> getChannelInfo(int index) const = 0;

    /// The last channel with this alias, or -1.
    virtual int findChannelByAlias(int alias) const = 0;

    /// 0 when there is no such channel or it has no type.
    virtual int getChannelFlags(int index) const = 0;

    /// The last channel with this name in any letter case, or -1.
    virtual int findChannelByName(TextRef name) const = 0;

    /// The one channel that an image writer is to save, or -1 for all of them.
    virtual int getRestrictedChannel() const { return -1; }
};

} // namespace TUtils
