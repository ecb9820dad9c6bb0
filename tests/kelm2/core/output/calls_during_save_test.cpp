// A host whose log pumps its messages calls the core from within a save, on the saving thread.
#include "tests/kelm2/core/output/output_fixture.h"

#include <functional>
#include <optional>
#include <utility>

namespace kelm::test {
namespace {

/// Makes one call into the core at its first pump, as a GUI host does for a queued click.
class PumpingLog : public RecordingLog {
public:
    bool pumpsMessages() override { return true; }

    void pumpMessages() override
    {
        // Clears pending before the call runs, so a pump from inside that call finds nothing to do
        // and cannot recurse.
        if (auto call = std::exchange(pending, nullptr))
            answer = call();
    }

    std::function<ErrorChain()> pending;
    // Empty until a call was made, which tells a save that did not pump from a call that returned
    // no error.
    std::optional<ErrorChain> answer;
};

// Searches the returned error and the log together, since calls without a result can show their
// refusal in the log alone.
bool mentions(const ErrorChain& answer, const Lines& lines, const std::string& part)
{
    std::string text = TUtils::getErrorChainText(answer).ptr();
    for (const std::string& line : lines)
        text += line;
    return text.find(part) != std::string::npos;
}

TEST(CallsDuringSave, AreRefusedOnTheSavingThreadAndTheFileIsWhole)
{
    using Call = std::function<ErrorChain(OutputHost&)>;
    // Entries whose core call yields no error to pass on return an empty ErrorChain; for them the
    // test relies on the log.
    const struct {
        const char* name;
        Call call;
    } calls[] = {
        {"setupImage",
         [](OutputHost& host) {
             host.core.setupImage(host.makeSetup(32, 32));
             return ErrorChain();
         }},
        {"resizeImage",
         [](OutputHost& host) {
             host.core.resizeImage(32, 32, &host.channels);
             return ErrorChain();
         }},
        {"renderFinished",
         [](OutputHost& host) {
             host.core.renderFinished();
             return ErrorChain();
         }},
        {"saveOutputFile", [](OutputHost& host) { return host.core.saveOutputFile(); }},
        {"closeOutputFile", [](OutputHost& host) { return host.core.closeOutputFile(true, 0); }},
        {"resumeImageFile",
         [](OutputHost& host) { return host.core.resumeImageFile(host.resume); }},
        {"beginOutputFile", [](OutputHost& host) { return host.core.beginOutputFile(); }},
        {"putRegion",
         [](OutputHost& host) {
             const auto bucket = makeImage(OutputHost::rectOf(0), host.channels);
             return host.core.putRegion(*bucket);
         }},
        {"setSceneInfo",
         [](OutputHost& host) { return host.core.setSceneInfo({.renderTime = 1, .name = "s"}); }},
        {"writeResumingData",
         [](OutputHost& host) {
             PBufStream data = streamOf("state");
             EXPECT_OK(data.Open());
             return host.core.writeResumingData(data);
         }},
        {"setTileInfo",
         [](OutputHost& host) {
             host.core.setTileInfo(OutputHost::kSide, OutputHost::kSide, 0);
             return ErrorChain();
         }},
    };
    const struct {
        const char* route;
        bool exr;
    } routes[] = {{"raw image written whole", false}, {"scan-line OpenEXR", true}};

    // Eleven calls over two routes give 22 runs, each with its own folder, log and host.
    for (const auto& route : routes) {
        for (const auto& [name, call] : calls) {
            SCOPED_TRACE(std::string(route.route) + ", " + name);
            const TempFolder folder;
            const std::string path = folder.path(route.exr ? "img.exr" : "img.tnimg");
            // Declared before the host, which keeps a pointer to it, so that it is destroyed after
            // the host.
            PumpingLog log;
            OutputHost host(path);
            host.resume.log = &log;
            host.resume.wholeImageOutput = !route.exr;
            if (route.exr)
                host.useExr(false);

            ASSERT_OK(host.begin());
            host.deliverMissing();
            // Set after begin and the deliveries, so that a pump during those cannot use up the
            // call before the save. The init-capture gives the lambda its own copy of the
            // function.
            log.pending = [&, call = call] { return call(host); };
            // The save itself must succeed although a call was refused in the middle of it.
            ASSERT_OK(host.core.saveOutputFile());

            ASSERT_TRUE(log.answer) << "the save never pumped";
            EXPECT_TRUE(mentions(*log.answer, log.lines,
                                 "[" + std::string(name) + "] -1: Called from within a save"))
                << errorText(*log.answer);
            // setupImage and resizeImage ask for a width of 32, so the old width shows that
            // neither took effect.
            EXPECT_EQ(host.core.getImageWidth(), OutputHost::kWidth);
            // The finished file must be alone in the folder, with no temporary file left beside
            // it.
            EXPECT_EQ(folder.list(), Lines{route.exr ? "img.exr" : "img.tnimg"});
            if (!route.exr) {
                EXPECT_EQ(findRawFileFault(path), "");
            }

            // Once the save has returned, the same call goes through.
            log.lines.clear();
            // The result is ignored because the call may fail for reasons of its own at this
            // stage; just the refusal for being within a save must be gone.
            call(host).ignore();
            EXPECT_FALSE(mentions({}, log.lines, "within a save"));
        }
    }
}

} // namespace
} // namespace kelm::test
