// A host that pumps its GUI from the save's log stays live through every part of a long save.
#include "tests/kelm2/core/output/output_fixture.h"
#include "tests/support/pump_times.h"

namespace kelm::test {
namespace {

using namespace std::chrono_literals;

class PumpTimingLog : public RecordingLog {
public:
    bool pumpsMessages() override { return true; }
    void pumpMessages() override { times.pump(); }
    void progressBegin() override { pumpsBeforeWrite = times.count(); }

    PumpTimes times;
    int pumpsBeforeWrite = -1; ///< -1 while no whole image has been written.
};

TEST(SavePumping, EveryLayoutPumpsThroughoutItsSave)
{
    // A slow corrector takes 1.4 s for a colour channel that goes corrected into the file.
    const struct {
        const char* layout;
        const char* name;
        void (*choose)(OutputHost& host);
        bool writesWholeImage;
    } cases[] = {
        {"raw written whole", "img.tnimg",
         [](OutputHost& host) { host.resume.wholeImageOutput = 1; }, true},
        {"raw written whole, the render stopped", "img.tnimg",
         [](OutputHost& host) {
             host.resume.wholeImageOutput = 1;
             host.resume.log->setAbort(2);
         },
         true},
        {"scan-line OpenEXR", "img.exr", [](OutputHost& host) { host.useExr(false); }, true},
        {"multi-part OpenEXR", "img.exr",
         [](OutputHost& host) {
             host.useExr(false);
             host.setup.outputFile.exrMultiPart = 1;
         },
         true},
        // The effects' result goes into the bucket file when the save finishes it.
        {"raw bucket by bucket", "img.tnimg",
         [](OutputHost& host) {
             host.addChannel("effects", TUtils::DataType::Color, TUtils::kAliasEffectsResult);
         },
         false},
    };
    for (const auto& [layout, name, choose, writesWholeImage] : cases) {
        SCOPED_TRACE(layout);
        const TempFolder folder;
        const std::string path = folder.path(name);
        PumpTimingLog log;
        SlowCorrector corrector(30ms);
        ColCor* correctors[] = {&corrector};

        OutputHost host(path);
        host.setup.outputFile.colorCorrections = {
            .enabled = 1, .count = 1, .correctors = correctors};
        host.resume.log = &log;
        choose(host);
        ASSERT_OK(host.begin());
        host.deliverMissing();

        corrector.armed = true;
        log.times.start();
        ASSERT_OK(host.core.saveOutputFile());
        log.times.stop();

        // Generous for a busy machine, and still far below the time of one channel.
        EXPECT_GE(log.times.total(), 1300ms);
        EXPECT_LE(log.times.longestWait(), 500ms) << log.times.count() << " pumps";
        EXPECT_EQ(log.times.countElsewhere(), 0);
        if (writesWholeImage) {
            EXPECT_GT(log.pumpsBeforeWrite, 0) << "no pump before the write began";
        }
    }
}

} // namespace
} // namespace kelm::test
