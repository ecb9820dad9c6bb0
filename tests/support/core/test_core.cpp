/*
 * Builds a core on its own thread pool and feeds it renders the way a host does. A render runs in
 * a fixed order: the setup hands over the channel list, each paint writes pixels and then
 * announces the whole image, and `renderFinished` ends it. The core borrows the pool and is lent
 * the listener and the channels, so it is deleted before they are.
 */
#include "tests/support/core/test_core.h"

#include "foundation/threads/thread_pool.h"
#include "image/region_data.h"
#include "tests/support/test_image.h"

#include <utility>

namespace kelm::test {

using TUtils::Color;

TestCore::TestCore()
    : ownedPool(TUtils::newWinThreadManager()),
      pool(*ownedPool),
      core(*newKELM2Core(&pool)),
      members(core.getMembers())
{
    core.setListener(&listener);
    // The order matters: these two come first in the list and so match `kRgbChannel` 0 and
    // `kAlphaChannel` 1.
    addChannel(TUtils::kRgbChannelName, TUtils::DataType::Color, TUtils::kAliasRgb);
    addChannel(TUtils::kAlphaChannelName, TUtils::DataType::Color, TUtils::kAliasAlpha);
}

TestCore::~TestCore()
{
    deleteCore();
}

void TestCore::deleteCore()
{
    // The flag makes a second call do nothing, so a test may delete the core early and the
    // destructor still runs.
    if (!std::exchange(deleted, true))
        deleteKELM2Core(&core);
}

int TestCore::addChannel(const char* name, TUtils::DataType type, int alias, int flags)
{
    ownedChannels.push_back(std::make_unique<TestChannel>(ChannelSpec{name, type, alias, flags}));
    // The list gets a bare pointer; `ownedChannels` keeps the object alive, and its address holds
    // when that vector grows.
    channels.append(ownedChannels.back().get());
    return channels.count() - 1;
}

ImageSetup TestCore::makeSetup(int width, int height) const
{
    ImageSetup setup;
    setup.width = width;
    setup.height = height;
    setup.channelList = &channels;
    return setup;
}

void TestCore::beginRender(int width, int height, bool interactive)
{
    ImageSetup setup = makeSetup(width, height);
    setup.interactive = interactive;
    core.setupImage(setup);
}

void TestCore::paint(int channel, const Painter& painter)
{
    const Rect whole{0, 0, core.getImageWidth(), core.getImageHeight()};

    // Through the image's own operation, which ThreadSanitizer allows beside the display's reads.
    TUtils::TNRegionData* const image = core.lockImage();
    // A null image skips the loop but not the unlock. Ranges are half open, so pixel (3, 2) is the
    // rectangle from (3, 2) to (4, 3).
    for (int y = 0; image && y < whole.y1; ++y) {
        for (int x = 0; x < whole.x1; ++x)
            image->putRectPixels(x, y, x + 1, y + 1, painter(x, y), {}, channel, -1);
    }
    core.unlockImage();

    core.updateRect({whole});
}

void TestCore::paint(int channel, const Color& color)
{
    const float values[] = {color.r, color.g, color.b};
    const Rect whole{0, 0, core.getImageWidth(), core.getImageHeight()};
    core.putPixels(values, nullptr, 0, 0, whole.x1, whole.y1, channel, -1);
    core.updateRect({whole});
}

void TestCore::render(int width, int height, const Painter& painter)
{
    beginRender(width, height);
    // Alpha goes first, so the image is already opaque when the colour is announced.
    paint(kAlphaChannel, Color{1, 1, 1});
    paint(kRgbChannel, painter);
    core.renderFinished();
}

void TestCore::render(int width, int height, const Color& color)
{
    beginRender(width, height);
    paint(kAlphaChannel, Color{1, 1, 1});
    paint(kRgbChannel, color);
    core.renderFinished();
}

Color TestCore::readPixel(int channel, int x, int y)
{
    Color color{};
    const TUtils::TNRegionData* const image = core.lockImage();
    // A missing buffer fails the test without ending it, and the caller gets a zero colour.
    if (image && image->getChannelBuffer(channel))
        color = pixelAt(*image, channel, x, y);
    else
        ADD_FAILURE() << "The render image has no pixels in channel " << channel;
    core.unlockImage();
    return color;
}

} // namespace kelm::test
