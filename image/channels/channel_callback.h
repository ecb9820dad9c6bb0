// What describes a render channel and does its arithmetic, and the extensions it may offer.
#pragma once

#include "foundation/containers/table.h"
#include "foundation/plugin_base.h"
#include "image/channels/channel_types.h"
#include "image/color.h"

#include <array>
#include <cstdint>
#include <span>

namespace TUtils {

struct Channel;
struct Fragment;
struct FragmentList;

/// The host's colour mapping.
class ColorMapper {
public:
    virtual ~ColorMapper() = default;

    /// `u` and `v` are the sample's place in the image. The frame buffer passes 0 for `options`.
    virtual Color map(const Color& color, double u, double v, int options) = 0;
};

/// The host supplies one for each channel that it renders, and keeps it alive until the render
/// ends. Untyped pointers address values of the channel's data type, aligned to 4 bytes.
class RegionChannelCallback : public PluginBase {
public:
    /// How many default values a sample slot has. A new fragment starts with kind 0.
    static constexpr int kDefaultSampleKinds = 3;

    /// Sets `count` consecutive pixels to the channel's cleared value.
    virtual void clearRun(void* pixels, int count) = 0;

    virtual void defaultSample(void* value, int kind) = 0;

    /// a += b
    virtual void add(void* a, const void* b) = 0;

    /// a += b × c
    virtual void multiplyAdd(void* a, const void* b, const Color& c) = 0;

    /// a ×= b
    virtual void multiply(void* a, const Color& b) = 0;

    /// For the host to call and to give a meaning.
    virtual void hostHook() {}

    virtual void mapColour(Color& color, ColorMapper* mapper, double u, double v) = 0;

    /// Writes the value of pixel (x, y) from its samples. `destination` is null for a channel that
    /// keeps no pixels. `best` is the heaviest sample; without one it is null and its weight 0.
    virtual void store(int x, int y, void* destination, Fragment* best, Fragment* main,
                       float bestWeight, int channelIndex) = 0;

    virtual DataType dataType() const = 0;
    virtual int alias() const = 0;

    /// May be null.
    virtual const char* name() const = 0;

    virtual int flags() const = 0;

    /// For the host to read and to give a meaning.
    virtual std::array<std::uint8_t, 16> hostRecord() const { return {}; }
};

/// The channels of a render, in order. The callbacks are borrowed.
using ChannelList = Table<RegionChannelCallback*>;

/// Tells whether the host's colour mapping applies to a channel.
class ColorMappingChannelSettings : public PluginInterface {
public:
    InterfaceID getInterfaceID() override { return kColorMappingChannelSettingsInterfaceID; }
    const char* getInterfaceName() override { return "EXT_COLOR_MAPPING_CHANNEL_SETTINGS"; }

    /// Returns the stored value.
    virtual bool setColorMapping(bool on) = 0;
    virtual bool getColorMapping() const = 0;
};

constexpr InterfaceID kChannelStorageInterfaceID = 137825169494;

/// Offered by the callback of a `kChannelCustomStorage` channel, which needs every sample of a
/// pixel and not only the best and the main one.
class ChannelStorageInterface : public PluginInterface {
public:
    InterfaceID getInterfaceID() override { return kChannelStorageInterfaceID; }

    /// `destination` is element `pixelIndex` of the channel's buffer.
    virtual void storePixel(int x, int y, void* destination, const FragmentList& fragments,
                            int fragmentCount, std::span<const Channel> channels,
                            int pixelIndex) = 0;
};

/// Where the machine name stands in a bucket. Any other value behaves as `Left`.
enum class StampPlacement : std::int32_t { Left = 0, Right = 1, Wrapped = 3 };

/// May be offered by the callback of the `kAliasHostName` channel.
class StampPlacementInterface : public PluginInterface {
public:
    InterfaceID getInterfaceID() override { return kChannelDrawingModeInterfaceID; }

    virtual StampPlacement getPlacement() const = 0;
};

} // namespace TUtils
