// A real core on a real thread pool, driven as a host would drive it.
#pragma once

#include "image/channels/channel_callback.h"
#include "image/color.h"
#include "kelm2/core/api/core.h"
#include "kelm2/core/core_members.h"
#include "tests/support/core/recording_listener.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace kelm::test {

/// The core starts without an image. Its renders have the channels "RGB color" and "Alpha", and
/// then those of `addChannel`:
///
///     TestCore host;
///     host.render(64, 32, {0.25f, 0.5f, 1.0f});
///     host.members.renderView.zoomIn();
class TestCore {
    // Above the core, which borrows them.
    const std::unique_ptr<TUtils::ThreadManager> ownedPool;
    std::vector<std::unique_ptr<TUtils::RegionChannelCallback>> ownedChannels;

public:
    using Painter = std::function<TUtils::Color(int x, int y)>;

    static constexpr int kRgbChannel = 0;
    static constexpr int kAlphaChannel = 1;

    TestCore();
    ~TestCore();

    /// Adds a channel to the renders that are set up from now on, and returns its index.
    int addChannel(const char* name, TUtils::DataType type = TUtils::DataType::Color,
                   int alias = TUtils::kAliasUser, int flags = 0);

    /// The record for an image in memory with `channels`, to be changed and given to the core.
    ImageSetup makeSetup(int width, int height) const;

    /// Sets an image up. The display stays paused until a rectangle is updated.
    void beginRender(int width, int height, bool interactive = false);

    /// Writes all pixels of a channel of three floats, and announces the whole image as updated.
    void paint(int channel, const Painter& painter);
    void paint(int channel, const TUtils::Color& color);

    /// A whole opaque render, from the setup to `renderFinished`.
    void render(int width, int height, const Painter& painter);
    void render(int width, int height, const TUtils::Color& color);

    /// A pixel of a channel of three floats in the render image.
    TUtils::Color readPixel(int channel, int x, int y);

    /// Deletes the core before the end of the test; `core` and `members` are then dead.
    void deleteCore();

    TUtils::ThreadManager& pool;
    TUtils::ChannelList channels;
    RecordingListener listener; ///< Set as the core's listener.

    TovanKELM2Core& core;
    CoreMembers& members;

private:
    bool deleted = false;
};

/// The same as a test fixture. A subclass whose own members are lent to the core, or are called by
/// its threads, calls `deleteCore` in its destructor.
class CoreTest : public testing::Test, public TestCore {};

} // namespace kelm::test
