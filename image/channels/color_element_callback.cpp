#include "image/channels/color_element_callback.h"

#include "image/samples/fragment.h"

#include <algorithm>
#include <cstring>

namespace TUtils {

namespace {

// Flags that mean something to the host alone.
constexpr int kHostSwitchFlags[] = {0x20, 0x400, 0x40, 0x1000, 0x800};
constexpr int kColorElementFlag = 0x2000;
constexpr int kPostEffectFlag = 0x4000;
constexpr int kExtraFlag = 0x20000;

/// A channel that is the quotient of two others, all three by alias.
struct Ratio {
    int quotient;
    int numerator;
    int denominator;
};

constexpr Ratio kRatios[] = {
    {110, 108, 101}, {111, 107, 101}, {112, 105, 101},
    {119, 102, 118}, {121, 103, 120}, {130, 129, 101},
};

Color& asColor(void* value)
{
    return *static_cast<Color*>(value);
}

const Color& asColor(const void* value)
{
    return *static_cast<const Color*>(value);
}

void putColor(void* destination, const Color& value)
{
    asColor(destination) = value;
}

} // namespace

PluginInterface* ColorElementChannelCallback::getInterface(InterfaceID id)
{
    return id == kColorMappingChannelSettingsInterfaceID ? this : PluginBase::getInterface(id);
}

void ColorElementChannelCallback::clearRun(void* pixels, int count)
{
    std::memset(pixels, 0, static_cast<std::size_t>(count) * getDataTypeSize(dataType()));
}

void ColorElementChannelCallback::defaultSample(void* value, int /*kind*/)
{
    asColor(value) = Color{};
}

void ColorElementChannelCallback::add(void* a, const void* b)
{
    asColor(a) += asColor(b);
}

void ColorElementChannelCallback::multiplyAdd(void* a, const void* b, const Color& c)
{
    asColor(a) += asColor(b) * c;
}

void ColorElementChannelCallback::multiply(void* a, const Color& b)
{
    asColor(a) *= b;
}

void ColorElementChannelCallback::mapColour(Color& color, ColorMapper* mapper, double u, double v)
{
    if (colorMapping && mapper)
        color = mapper->map(color, u, v, 0);
}

void ColorElementChannelCallback::store(int /*x*/, int /*y*/, void* destination, Fragment* best,
                                        Fragment* main, float /*bestWeight*/, int channelIndex)
{
    Color value{};
    if (useMainSample) {
        if (!main)
            return;
        value = valueFromSample(*main, channelIndex);
    } else if (best && best->weight != 0.0f) {
        value = valueFromSample(*best, channelIndex) * (1.0f / best->weight);
    }

    if (destination)
        putColor(destination, value);
}

const char* ColorElementChannelCallback::name() const
{
    return channelName.ptrOrNull();
}

int ColorElementChannelCallback::flags() const
{
    int result = kColorElementFlag |
                 (colorMapping ? kChannelColorMappingOn : kChannelColorMappingOff) |
                 (colorCorrected ? 0 : kChannelNotColorCorrected);
    for (std::size_t index = 0; index < hostSwitches.size(); ++index)
        result |= hostSwitchFlag(index);
    return result;
}

int ColorElementChannelCallback::hostSwitchFlag(std::size_t index) const
{
    const bool inverted = index == kInvertedSwitch;
    return hostSwitches[index] != inverted ? kHostSwitchFlags[index] : 0;
}

Color ColorElementChannelCallback::valueFromSample(Fragment& fragment, int channelIndex) const
{
    const FragmentManager& owner = *fragment.owner;

    ColorRgba own{}; // Room for a value of any type.
    owner.copyChannelValue(fragment, channelIndex, &own);
    Color value = own.color;
    if (!ratioChannels)
        return value;

    const Ratio* ratio = std::ranges::find(kRatios, alias(), &Ratio::quotient);
    if (ratio == std::end(kRatios))
        return value;

    const void* numerator = owner.getChannelValuePtr(fragment, ratio->numerator);
    const void* denominator = owner.getChannelValuePtr(fragment, ratio->denominator);
    if (!numerator || !denominator)
        return value;

    for (int component = 0; component < 3; ++component) {
        if (asColor(denominator)[component] != 0.0f)
            value[component] = asColor(numerator)[component] / asColor(denominator)[component];
    }
    return value;
}

int HideableColorChannelCallback::flags() const
{
    int result = kPostEffectFlag | kChannelNoSampleSlot | kChannelColorMappingOff;
    result |= hostSwitchFlag(kInvertedSwitch);
    result |= hidden ? kChannelHidden : 0;
    result |= bufferSupplied ? kChannelBufferNotOwned : 0;
    result |= notSaved ? kChannelNotSaved : 0;
    result |= extraFlag ? kExtraFlag : 0;
    return result;
}

} // namespace TUtils
