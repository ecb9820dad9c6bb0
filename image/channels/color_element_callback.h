// The frame buffer's own channel callbacks: a colour element, and the output of a post effect.
#pragma once

#include "foundation/text/char_string.h"
#include "image/channels/channel_callback.h"

namespace TUtils {

/// A colour channel that stores a pixel from one of its samples.
class ColorElementChannelCallback : public RegionChannelCallback,
                                    public ColorMappingChannelSettings {
public:
    PluginInterface* getInterface(InterfaceID id) override;
    PluginBase* getPlugin() override { return this; }

    void clearRun(void* pixels, int count) override;
    void defaultSample(void* value, int kind) override;
    void add(void* a, const void* b) override;
    void multiplyAdd(void* a, const void* b, const Color& c) override;
    void multiply(void* a, const Color& b) override;
    void mapColour(Color& color, ColorMapper* mapper, double u, double v) override;
    void store(int x, int y, void* destination, Fragment* best, Fragment* main, float bestWeight,
               int channelIndex) override;

    DataType dataType() const override { return DataType::Color; }
    int alias() const override { return channelAlias; }
    const char* name() const override;
    int flags() const override;

    bool setColorMapping(bool on) override { return colorMapping = on; }
    bool getColorMapping() const override { return colorMapping; }

    CharString channelName{"Color element"};
    int channelAlias = kAliasUser;
    bool colorMapping = false;

    /// Store the main sample as it is, rather than the best sample divided by its weight.
    bool useMainSample = true;

    /// Derive the channels that are the quotient of two others from those two.
    bool ratioChannels = false;

    bool colorCorrected = true;

    /// Switches that only the host reads, through `flags`: 0x20 when set, 0x400 when clear, and
    /// 0x40, 0x1000 and 0x800 when set.
    std::array<bool, 5> hostSwitches{false, true, false, false, false};

protected:
    static constexpr std::size_t kInvertedSwitch = 1;

    int hostSwitchFlag(std::size_t index) const;

private:
    Color valueFromSample(Fragment& fragment, int channelIndex) const;
};

/// The channel of a post effect: it has no sample slot, and no samples are stored into it.
class HideableColorChannelCallback : public ColorElementChannelCallback {
public:
    void defaultSample(void*, int) override {}
    void multiplyAdd(void*, const void*, const Color&) override {}
    void multiply(void*, const Color&) override {}
    void mapColour(Color&, ColorMapper*, double, double) override {}
    void store(int, int, void*, Fragment*, Fragment*, float, int) override {}

    int flags() const override;

    bool hidden = false;
    bool bufferSupplied = false;
    bool notSaved = false;
    bool extraFlag = false; ///< The host's flag 0x20000.
};

} // namespace TUtils
