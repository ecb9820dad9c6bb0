// A host that pumps its GUI from every callback of the core: a save's log runs the window's events,
// among them a change of the layers, while the window draws the render.
#include "foundation/progress_callback.h"
#include "kelm2/core/api/resume_settings.h"
#include "kelm2/layers/layer_class_ids.h"
#include "kelm2/layers/layer_manager.h"
#include "tests/support/error_assertions.h"
#include "tests/support/qt/test_window.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_image.h"

#include <QCoreApplication>

#include <functional>
#include <utility>

namespace kelm::test {
namespace {

/// Runs the window's events, and once the work that a click queued.
class PumpingLog : public TUtils::ProgressCallback {
public:
    int isAborted() override { return 0; }
    void setAbort(int /*abort*/) override {}
    void logMessage(int /*code*/, int /*level*/, const char* /*format*/, ...) override
    {
        pumpMessages();
    }
    bool pumpsMessages() override { return true; }
    void pumpMessages() override
    {
        if (auto work = std::exchange(queued, nullptr))
            work();
        QCoreApplication::processEvents();
    }

    std::function<void()> queued;
};

class PumpingHost : public WindowTest {
protected:
    static constexpr int kSide = 16;
    static constexpr int kBuckets = 4;

    /// Sets up a render of `kBuckets` buckets into a raw file, and opens it.
    void beginRender()
    {
        ImageSetup setup = makeSetup(kSide * kBuckets, kSide);
        setup.flags |= ImageSetup::kWriteOutputFile;
        setup.outputFile.width = kSide * kBuckets;
        setup.outputFile.height = kSide;
        setup.outputFile.tileInfo = {kSide, kSide, 0};
        ResumeSettings resume;
        resume.outputPattern = folder.path("render.tnimg").c_str();
        resume.log = &log;

        core.setupImage(setup);
        ASSERT_OK(core.resumeImageFile(resume));
        ASSERT_OK(core.beginOutputFile());
    }

    void deliver(int bucket)
    {
        const TUtils::RegionRect rect(bucket * kSide, 0, (bucket + 1) * kSide, kSide);
        const auto pixels = makeImage(rect, channels);
        paintPattern(*pixels);
        ASSERT_OK(core.putRegion(*pixels));
        core.updateRect({rect.x0, rect.y0, rect.x1, rect.y1});
    }

    void addLayer()
    {
        ErrorChain error;
        ASSERT_TRUE(members.layerManager.createLayer(layer_class::kExposure, {}, error)) << error;
    }

    const TempFolder folder;
    PumpingLog log;
};

TEST_F(PumpingHost, SavesWhileItsLogChangesTheLayers)
{
    open();
    beginRender();
    for (int bucket = 0; bucket < kBuckets; ++bucket)
        deliver(bucket);

    log.queued = [this] { addLayer(); };
    EXPECT_OK(core.saveOutputFile());
    EXPECT_FALSE(log.queued);
    core.renderFinished();
}

} // namespace
} // namespace kelm::test
