// The least that a host does: it opens the window and delivers one bucket.
// With --once it leaves at once, and its exit status says whether the bucket arrived.
#include "foundation/threads/thread_pool.h"
#include "image/channels/color_element_callback.h"
#include "image/region_data.h"
#include "kelm2/core/api/core.h"
#include "utils/kelm2/kelm2_qt/src/api/ui.h"

#include <QApplication>

#include <memory>

namespace {

using TUtils::Color;

constexpr kelm::Rect kBucket{96, 32, 224, 160};

/// The frame buffer's commands arrive here. This host ignores all but the closing of the window,
/// which comes on the GUI thread and so may call Qt at once.
class Listener final : public kelm::HostListener {
    int command(int kind, int id, std::intptr_t, std::intptr_t) override
    {
        if (kelm::toHostCommand(kind, id) == kelm::HostCommand::WindowClosed)
            QApplication::quit();
        return 1;
    }
};

Color shade(int x, int y)
{
    return {static_cast<float>(x) / 256, static_cast<float>(y) / 256, 0.25f};
}

/// A real renderer does this on many threads at once.
void deliverBucket(kelm::TovanKELM2Core& core, const TUtils::ChannelList& channels)
{
    core.regionStarted({kBucket}, "example");

    TUtils::TNRegionData bucket;
    bucket.setRegion({kBucket.x0, kBucket.y0, kBucket.x1, kBucket.y1});
    bucket.resetChannels(channels);
    bucket.allocateBuffers();
    for (int y = kBucket.y0; y < kBucket.y1; ++y) {
        for (int x = kBucket.x0; x < kBucket.x1; ++x)
            *bucket.getColorBuffer(0)->element<Color>(bucket.getRegion().indexOf(x, y)) =
                shade(x, y);
    }

    core.putRegion(bucket).ignore();
    core.updateRect({kBucket});
    core.regionFinished({kBucket});
}

bool holdsTheBucket(kelm::TovanKELM2Core& core)
{
    TUtils::PixelQuery query;
    query.rect = {100, 50, 101, 51};
    query.mode = TUtils::MappingMode::Uncorrected;

    Color pixel{};
    core.getPixelBufferInterface()->getChannelPixelsToBuffer(
        query, std::as_writable_bytes(std::span(&pixel, 1)));
    return pixel == shade(100, 50);
}

} // namespace

int main(int argc, char** argv)
{
    const QApplication application(argc, argv);

    // What the core borrows must outlive it, and the core its window.
    const auto pool = TUtils::newWinThreadManager();
    Listener listener;
    TUtils::ColorElementChannelCallback rgb;
    rgb.channelName = TUtils::kRgbChannelName;
    rgb.channelAlias = TUtils::kAliasRgb;
    TUtils::ChannelList channels;
    channels.append(&rgb);

    const std::shared_ptr<kelm::TovanKELM2Core> core(newKELM2Core(pool.get()), deleteKELM2Core);
    if (!core)
        return EXIT_FAILURE;
    core->setListener(&listener);
    core->setOptions({}); // It serves none of the render buttons.

    const std::shared_ptr<kelm::KELM2QTUIInterface> ui(newKELM2QTUI(core.get()), deleteKELM2QTUI);
    if (!ui || ui->createUI(nullptr, "Minimal host") != kelm::KELM2QTUIInterface::kCreated)
        return EXIT_FAILURE;

    core->enableUpdateThreads(true);
    ui->showUI();

    kelm::ImageSetup setup;
    setup.width = 320;
    setup.height = 192;
    setup.channelList = &channels;
    core->setupImage(setup);
    deliverBucket(*core, channels);
    core->renderFinished();

    if (QApplication::arguments().contains("--once"))
        return holdsTheBucket(*core) ? EXIT_SUCCESS : EXIT_FAILURE;
    return QApplication::exec();
}
