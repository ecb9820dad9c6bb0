/*
 * Declares the render channels in one table, wraps each entry in a callback object for the frame
 * buffer, and writes samples into the matching buffers. `store` reaches the first channels by
 * their position in the table and the inputs and results of the post effects by alias. It serves
 * buckets, which are written once, as well as the interactive image, where passes are blended by
 * weight.
 */
#include "host/render/channels.h"

#include "image/channels/color_element_callback.h"
#include "kelm2/core/api/lens_effects_settings.h"

namespace host {
namespace {

using namespace TUtils;

/// Indices into `kChannels`.
enum Index { kRgb, kAlpha, kDiffuse, kCutout, kDepth, kObjectId, kNormal, kUv, kFirstLight };

struct Description {
    const char* name;
    DataType type;
    int alias; ///< Those without a name in the frame buffer are the host's own.
    int flags;
};

constexpr int kWorkingChannel = kChannelHidden | kChannelNotSaved;

// The entries up to the lights must stay in the order of `Index`, since `store` uses those values
// as channel numbers. The lights sit at 8, 9 and 10 and share one alias, so only their position
// tells them apart.
constexpr Description kChannels[] = {
    {kRgbChannelName, DataType::Color, kAliasRgb, 0},
    {kAlphaChannelName, DataType::Color, kAliasAlpha, 0},
    {"Diffuse", DataType::Color, 102, kChannelNotColorCorrected},
    {"Cutout", DataType::Rgba, 103, 0},
    {"Depth", DataType::Float, 117, 0},
    {"Object ID", DataType::Int, 116, 0},
    {"Normal", DataType::Vector, 124, 0},
    {"UV", DataType::Vector2, 104, 0},
    {kLightNames[0], DataType::Color, kAliasLight, 0},
    {kLightNames[1], DataType::Color, kAliasLight, 0},
    {kLightNames[2], DataType::Color, kAliasLight, 0},

    // The post effects read and write these.
    {"Sorvel", DataType::Color, kAliasSorvel, kChannelHidden},
    {"Denoiser guide", DataType::Color, kAliasDenoiserElement, kChannelHidden},
    {"Denoised", DataType::Color, kAliasDenoiserResult, 0},
    {kGlareChannelName, DataType::Color, kAliasGlare, 0},
    {"Effects source", DataType::Color, kAliasUser, kWorkingChannel},
};

/// The host writes finished pixels, so its channels need no samples and no arithmetic.
class PlainChannel final : public HideableColorChannelCallback {
public:
    explicit PlainChannel(const Description& description) : description(description) {}

    DataType dataType() const override { return description.type; }
    int alias() const override { return description.alias; }
    const char* name() const override { return description.name; }
    int flags() const override { return description.flags | kChannelNoSampleSlot; }

private:
    // Refers into `kChannels`, which lives as long as the program.
    const Description& description;
};

} // namespace

Channels::Channels()
{
    for (const Description& description : kChannels) {
        owned.push_back(std::make_unique<PlainChannel>(description));
        // The list holds plain pointers. They stay valid while `owned` grows, because that moves
        // the unique_ptrs and not the objects they own.
        callbacks.append(owned.back().get());
    }
}

void Channels::store(TNRegionData& image, int x, int y, const Sample& sample, float weight)
{
    // The index counts within the buffer's own region, so x and y are image coordinates for a
    // bucket too.
    const std::int64_t pixel = image.getRegion().indexOf(x, y);
    const auto put = [&]<typename Value>(int channel, const Value& value) {
        // A channel without a buffer is skipped. The type of the value selects the element type,
        // so it has to fit the channel's entry in `kChannels`.
        if (ChunkedBuffer* buffer = image.getChannelBuffer(channel))
            *buffer->element<Value>(pixel) = value;
    };
    const auto blend = [&](int channel, Color value) {
        // The old pixel is read only for a weight below 1, so a first pass with weight 1 needs no
        // cleared buffer. With weight 0.25, a new 1.0 over an old 0.2 gives 0.25 + 0.15 = 0.4.
        if (const ChunkedBuffer* buffer = weight < 1 ? image.getColorBuffer(channel) : nullptr)
            value = value * weight + *buffer->element<Color>(pixel) * (1 - weight);
        put(channel, value);
        return value;
    };

    const Color color = blend(kRgb, sample.color());
    const Color alpha = blend(kAlpha, Color(sample.alpha));
    blend(kDiffuse, sample.diffuse);
    for (int light = 0; light < kLightCount; ++light)
        blend(kFirstLight + light, sample.lights[light]);

    // Until the post effects run again, their results are the image as it is.
    for (const int alias : {kAliasSorvel, kAliasDenoiserResult, kAliasUser})
        put(image.findChannelByAlias(alias), color);

    // Built from the blended colour and alpha, so that it agrees with the channels above.
    put(kCutout, ColorRgba{color, alpha.r});
    // From here on the newest sample replaces the old one. A mean would be wrong for IDs: objects
    // 2 and 4 would average to object 3.
    put(kDepth, sample.depth);
    put(kObjectId, sample.objectId);
    put(kNormal, sample.normal);
    put(kUv, sample.uv);
}

} // namespace host
