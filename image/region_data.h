// The image in memory: a rectangle of pixels in any number of render channels.
#pragma once

#include "image/channels/channel.h"
#include "image/channels/channel_callback.h"
#include "image/output_region.h"
#include "image/pixel_buffer_interface.h"

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace TUtils {

class SampleStore;

/// Region flag: channels flagged `kChannelOptionalBuffer` are not allocated.
constexpr int kRegionSkipOptionalBuffers = 0x1;

/// A machine name: lower case, and zero from its end on.
using HostName = std::array<char, 32>;

using FillChannelListCallback = std::function<void(const Channel& channel, int index)>;

/// It has no lock. Whatever changes the rectangle, the channels or the buffers needs the image to
/// itself; pixels may be read and delivered from many threads at once; fragments belong to one
/// thread at a time. A channel index outside the table is ignored everywhere.
class alignas(128) TNRegionData : public OutputRegion, public PixelBufferInterface {
public:
    TNRegionData();
    ~TNRegionData() override;

    /// Offers the pixel-buffer interface and nothing else, not even added interfaces.
    PluginInterface* getInterface(InterfaceID id) override;
    PluginBase* getPlugin() override { return this; }

    // The rectangle and the settings.

    RegionRect getRegion() const final { return region; }
    void setRegion(const RegionRect& rect) final;
    int getWidth() const final { return region.width; }
    int getHeight() const final { return region.height; }

    /// The index of the image's colour space, unchecked, which correctors are told.
    int getSetupValue() const { return setupValue; }
    void setSetupValue(int value) { setupValue = value; }

    int getRegionFlags() const { return regionFlags; }
    void setRegionFlags(int flags) { regionFlags = flags; }

    /// Borrowed; may be null. It decides what `copyRegionFrom` takes from this image.
    const CoverageSource* getCoverageSource() const { return coverageSource; }
    void setCoverageSource(const CoverageSource* source) { coverageSource = source; }

    // The channels.

    int getChannelCount() const final { return static_cast<int>(channels.size()); }
    std::span<const Channel> getChannels() const { return channels; }

    /// Null for an index outside the table. Valid until a channel is added or removed.
    const Channel* getChannel(int index) const;
    Channel* getChannel(int index);

    std::optional<ChannelInfo> getChannelInfo(int index) const final;
    int getChannelFlags(int index) const final;
    int findChannelByAlias(int alias) const final;
    int findChannelByName(TextRef name) const final;

    /// Like `findChannelByName`, among the channels up to index `start`.
    int findChannelByNameFrom(TextRef name, int start) const;

    /// Visits the channels that the user may choose from, in order: those that keep pixels and,
    /// unless TOVAN_KELM_SHOW_HIDDEN_CHANNELS is set, are not hidden.
    void enumVisibleChannels(const FillChannelListCallback& visit) const;

    /// Appends a channel without a buffer. Returns its index, or -1 for null.
    int addChannel(RegionChannelCallback* callback);

    /// Replaces every channel by those of `list`, without buffers.
    void resetChannels(const ChannelList& list);

    /// Rearranges the channels to follow `list`, matching them by name and keeping their pixels;
    /// the first two are never removed. Returns true when the result still differs from the list,
    /// so that the image must be made anew. Otherwise the channels are bound to its callbacks.
    bool setChannels(const ChannelList& list);

    /// Replaces every channel by `count` nameless float channels, for `setChannel` to describe.
    void setNumChannels(int count);

    /// Describes a channel, which loses its buffer, its callback and its sample slot.
    void setChannel(int index, DataType type, int alias, const CharString& name, int flags);

    void swapChannels(int a, int b);

    /// Forgets the host's callbacks, which end with the render. The pixels stay.
    void dropChannelCallbacks();

    // The buffers.

    /// A channel's pixels: pixel (x, y) is element `getRegion().indexOf(x, y)`, and every row is
    /// contiguous. Null unless the channel has a buffer that holds the whole rectangle that way.
    const ChunkedBuffer* getChannelBuffer(int index) const;
    ChunkedBuffer* getChannelBuffer(int index);

    /// `getChannelBuffer` of a channel whose pixels are three floats; null for any other.
    const ChunkedBuffer* getColorBuffer(int index) const;
    ChunkedBuffer* getColorBuffer(int index);

    /// Keeps a buffer that fits the rectangle, else makes a cleared one. The channel is left
    /// without when its flags say so, its type is unknown, the rectangle is invalid or memory
    /// runs out.
    void allocateChannel(int index);

    /// Allocates every channel and prepares for fragments, taking back any that are in use.
    void allocateBuffers();

    /// Whether the buffers that `allocateChannel` would give all channels fit in memory together.
    bool buffersFitInMemory() const;

    void clearBuffers() final;
    void freeBuffers();

    /// Returns to the constructed state, except that the channels stay, without buffers.
    void resetAll();

    /// Returns to the constructed state.
    void reset();

    // Samples.

    /// Gives each channel's sample slot its place and default values, and indexes it by alias.
    void buildAliasIndex();

    Fragment* newFragment() final;
    void freeFragment(Fragment* fragment) final;
    void resetFragments() final;
    void* getChannelValuePtr(Fragment& fragment, int alias) const final;
    void copyChannelValue(const Fragment& fragment, int channelIndex, void* out) const final;
    void storePixel(int x, int y, const FragmentList& fragments) final;

    /// Never finds a difference, but appends a main sample to a list that lacks one.
    bool fragmentsDiffer(FragmentList& a, FragmentList& b, float weight) final;

    // Pixels in.

    /// How `copyRegionFrom` finds the channel of the source that goes into a channel.
    enum class ChannelPairing {
        /// A bucket of this image's channels: by index, skipping elements of another size.
        ByIndex,
        /// Another image: by name and data type. A channel that the source lacks is cleared where
        /// they overlap, and a channel of the source that this image lacks is left out.
        ByNameAndType,
    };

    /// Copies where a bucket or another image overlaps this image.
    void copyRegionFrom(const TNRegionData& source,
                        ChannelPairing pairing = ChannelPairing::ByIndex);

    /// Fills a rectangle, counted from the image's first pixel, with one colour in each of two
    /// channels of three floats.
    void putRectPixels(int x0, int y0, int x1, int y1, const Color& color1, const Color& color2,
                       int channel1, int channel2);

    /// Copies a block of `width` × `height` elements to (x, y) in image coordinates, clipped;
    /// nothing when `elementCount` or `source` is shorter than that. It allocates the channel if
    /// need be, so call `allocateChannel` before several threads deliver into one channel. True
    /// when any element reached the image.
    bool setChannelData(const ChunkedBuffer& source, std::int64_t elementCount, int channelIndex,
                        int x, int y, int width, int height);

    // Pixels out.

    /// Converts a rectangle of a channel into `buffer`, which a failure leaves untouched. Large
    /// colour reads use `threads` when it is given. With `beginAndEnd` false the caller has begun
    /// the correctors' series itself.
    ErrorChain getChannelPixels(const PixelQuery& query, std::span<std::byte> buffer,
                                ThreadManager* threads = nullptr, bool beginAndEnd = true) const;

    bool getChannelPixelsToBuffer(const PixelQuery& query, std::span<std::byte> buffer) const final;
    ErrorChain getChannelPixelsAsync(PixelRequest& request) const final;

    // Between machines.

    int getBuffer(void* buffer, int bufferSize) const final;
    void setBuffer(const void* buffer, int bufferSize) final;

private:
    void removeUnlistedChannels(const ChannelList& list);
    void addMissingChannels(const ChannelList& list);
    void reorderChannels(const ChannelList& list);

    /// Whether it is this image's task to give the channel a buffer.
    bool allocatesBufferFor(const Channel& channel) const;

    /// Fills the channels from a serialised image. False when `entries` ends too early.
    bool readChannelEntries(std::span<const std::byte> entries, int entryCount, int& stampChannel);

    int regionFlags = 0;
    std::vector<Channel> channels;
    HostName hostName{};
    std::unique_ptr<SampleStore> samples;
    RegionRect region;
    int setupValue = 0;
    const CoverageSource* coverageSource = nullptr;
};

/// Destroys `old`, so that its memory is free again, and only then makes a cleared image with the
/// channels of `list`, which may be null. Returns null when `create` is false.
std::unique_ptr<TNRegionData> recreateRegionData(int width, int height, int setupValue,
                                                 std::unique_ptr<TNRegionData> old, bool create,
                                                 const ChannelList* list);

} // namespace TUtils
