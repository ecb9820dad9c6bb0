// The host's way of reading the shown image with its colour corrections.
#pragma once

#include "foundation/vocabulary.h"
#include "image/pixel_buffer_interface.h"

#include <atomic>

namespace kelm {

struct CoreMembers;

/// Any thread. Each operation looks the shown image up afresh and holds it until it returns.
class RenderViewPixelBufferIf final : public PluginBase, public TUtils::PixelBufferInterface {
public:
    static constexpr int kAllChannels = -1;

    explicit RenderViewPixelBufferIf(CoreMembers& members) : members(members) {}

    PluginInterface* getInterface(InterfaceID id) override;
    PluginBase* getPlugin() override { return this; }

    /// Of the shown image itself, also in compare mode; of the view's picture when there is none.
    int getWidth() const override;
    int getHeight() const override;

    /// The layers' corrector runs before the reader's own. `request` comes back as it was given.
    ErrorChain getChannelPixelsAsync(TUtils::PixelRequest& request) const override;
    bool getChannelPixelsToBuffer(const TUtils::PixelQuery& query,
                                  std::span<std::byte> buffer) const override;

    int getChannelCount() const override;
    std::optional<TUtils::ChannelInfo> getChannelInfo(int index) const override;
    int findChannelByAlias(int alias) const override;
    int getChannelFlags(int index) const override;
    int findChannelByName(TUtils::TextRef name) const override;
    int getRestrictedChannel() const override { return restrictChannel; }

    /// Has `getChannelInfo` report only this channel and the alpha channels.
    void setRestrictedChannel(int index) { restrictChannel = index; }

private:
    CoreMembers& members;
    std::atomic<int> restrictChannel = kAllChannels;
};

} // namespace kelm
