// A host whose callbacks pump its messages calls the core back from within the core's own call,
// on the same thread: from a save's log, from the resume handler, from a notice of the history.
#include "kelm2/core/preferences/user_preferences.h"
#include "tests/kelm2/core/output/output_fixture.h"

#include <functional>
#include <optional>
#include <utility>

namespace kelm::test {
namespace {

/// One call into the core, made from a callback as a GUI host does for a queued click.
class PendingCall {
public:
    void make()
    {
        // Taking the call out first makes it a single shot: a callback that fires again, even from
        // within the call, does nothing.
        if (auto call = std::exchange(pending, nullptr))
            answer = call();
    }

    std::function<ErrorChain()> pending;
    // Stays empty if the callback did not come, which the tests check before they read the error.
    std::optional<ErrorChain> answer;
};

class PumpingLog : public RecordingLog, public PendingCall {
public:
    bool pumpsMessages() override { return true; }
    void pumpMessages() override { make(); }
};

class CallingHandler : public RecordingHandler, public PendingCall {
public:
    ErrorChain setCompletedBuckets(const Table<ResumedBucket>& buckets, bool info) override
    {
        // Runs while resumeImageFile is still waiting for this handler, and before the buckets are
        // recorded, so the recording also shows that the resume carried on after the refusal.
        make();
        return RecordingHandler::setCompletedBuckets(buckets, info);
    }
};

bool mentions(const ErrorChain& answer, const Lines& lines, const std::string& part)
{
    // Joins the error text and the log lines, as a refusal may turn up in either; some of the
    // calls below return nothing that could carry it.
    std::string text = TUtils::getErrorChainText(answer).ptr();
    for (const std::string& line : lines)
        text += line;
    return text.find(part) != std::string::npos;
}

using Call = std::function<ErrorChain(OutputHost&)>;

/// Every operation that changes the image, its files or the render.
const struct {
    // Also the name that the refusal must show in brackets, so it has to match the core's own name
    // for the operation.
    const char* name;
    Call call;
} kCalls[] = {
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
    {"resumeImageFile", [](OutputHost& host) { return host.core.resumeImageFile(host.resume); }},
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
    {"setTovanInfo",
     [](OutputHost& host) {
         host.core.setTovanInfo({});
         return ErrorChain();
     }},
};

// Builds the expected text from the refused call and the operation it interrupted: putRegion
// during a save gives "[putRegion] -1: Called from within saveOutputFile".
std::string refusal(const char* name, const char* within)
{
    return "[" + std::string(name) + "] -1: Called from within " + within;
}

TEST(CallsFromCallbacks, AreRefusedOnTheSavingThreadAndTheFileIsWhole)
{
    const struct {
        const char* route;
        bool exr;
    } routes[] = {{"raw image written whole", false}, {"scan-line OpenEXR", true}};

    for (const auto& route : routes) {
        for (const auto& [name, call] : kCalls) {
            SCOPED_TRACE(std::string(route.route) + ", " + name);
            const TempFolder folder;
            const std::string path = folder.path(route.exr ? "img.exr" : "img.tnimg");
            // The host holds a pointer to this log, so the log is declared first and destroyed
            // last.
            PumpingLog log;
            OutputHost host(path);
            host.resume.log = &log;
            host.resume.wholeImageOutput = !route.exr;
            if (route.exr)
                host.useExr(false);

            ASSERT_OK(host.begin());
            host.deliverMissing();
            // Armed once the image is complete, so that the save's first pump makes the call.
            log.pending = [&, call = call] { return call(host); };
            ASSERT_OK(host.core.saveOutputFile());

            ASSERT_TRUE(log.answer) << "the save never pumped";
            // The refusal must name saveOutputFile as the outer call, also when the refused call
            // is saveOutputFile itself.
            EXPECT_TRUE(mentions(*log.answer, log.lines, refusal(name, "saveOutputFile")))
                << errorText(*log.answer);
            EXPECT_EQ(host.core.getImageWidth(), OutputHost::kWidth);
            // One file in the folder means that neither the save nor the refused call left another
            // behind.
            EXPECT_EQ(folder.list(), Lines{route.exr ? "img.exr" : "img.tnimg"});
            if (!route.exr) {
                EXPECT_EQ(findRawFileFault(path), "");
            }

            // Once the save has returned, the same call goes through.
            log.lines.clear();
            // The pending call is spent, so pumps during this second call do nothing. Its own
            // error does not matter, as long as the log shows no refusal.
            call(host).ignore();
            EXPECT_FALSE(mentions({}, log.lines, "Called from within"));
        }
    }
}

TEST(CallsFromCallbacks, AreRefusedFromTheResumeHandlerAndTheRenderGoesOn)
{
    for (const auto& [name, call] : kCalls) {
        SCOPED_TRACE(name);
        const TempFolder folder;
        const std::string path = folder.path("img.tnimg");
        {
            // Ends its scope with five buckets delivered and no save, which leaves a file for the
            // second host to resume.
            OutputHost killed(path);
            killed.resume.resumable = 1;
            ASSERT_OK(killed.begin());
            killed.deliverMissing(5);
        }

        // Declared before the host that is given its address, so it is still there when the host
        // is destroyed.
        CallingHandler handler;
        OutputHost host(path);
        host.resume.resumable = 1;
        host.resume.handler = &handler;
        handler.pending = [&, call = call] { return call(host); };
        // The handler's call is refused inside this one, and the resume must succeed all the same.
        ASSERT_OK(host.setUpAndResume());

        ASSERT_TRUE(handler.answer) << "the handler was not called";
        EXPECT_TRUE(mentions(*handler.answer, host.log.lines, refusal(name, "resumeImageFile")))
            << errorText(*handler.answer);
        // All five buckets of the first host must reach the handler, even though it called the
        // core before recording them.
        EXPECT_EQ(handler.corners.size(), 5u);

        // The refusal ends with the resume: beginOutputFile is itself among the refused calls, yet
        // here it must work.
        ASSERT_OK(host.core.beginOutputFile());
        // Hands the resumed corners to the host's own handler, so that deliverMissing can tell
        // which buckets are already in the file.
        host.handler.corners = handler.corners;
        host.deliverMissing();
        EXPECT_OK(host.core.saveOutputFile());
        // The file now joins buckets from two hosts and must still read as one whole image.
        EXPECT_EQ(findRawFileFault(path), "");
    }
}

TEST(CallsFromCallbacks, AreRefusedFromTheHistorysNoticeAtTheEndOfTheRender)
{
    for (const auto& [name, call] : kCalls) {
        SCOPED_TRACE(name);
        const TempFolder folder;
        OutputHost host(folder.path("img.tnimg"));
        const HistoryProperties& history = host.members.userPreferences.history;
        history.historyEnabled->setValue(true);
        history.autoSave->setValue(true);
        // Points the history at a plain file where it needs a folder, so that its save fails and
        // the notice is sent.
        history.path->setValue(folder.write("not a folder", "").c_str());

        std::optional<ErrorChain> answer;
        host.listener.handle(HostCommand::HistorySaveFailed, [&, call = call](const HostCall&) {
            // Runs inside the listener, while renderFinished is still on the stack of the same
            // thread.
            answer = call(host);
            return 1;
        });
        // The image is saved before the render ends, so the last check can tell whether the
        // refused call harmed a finished file.
        ASSERT_OK(host.renderAndSave());
        // Marks the render as completed before renderFinished, the call from which the history's
        // notice is expected.
        host.core.setRenderCompleted(true);
        host.core.renderFinished();

        // Without this check, a history that saved without trouble would leave the refusal
        // untested.
        ASSERT_TRUE(answer) << "the history sent no notice";
        EXPECT_TRUE(mentions(*answer, host.log.lines, refusal(name, "renderFinished")))
            << errorText(*answer);
        // A setupImage or resizeImage that had gone through would have left a width of 32.
        EXPECT_EQ(host.core.getImageWidth(), OutputHost::kWidth);
        EXPECT_EQ(findRawFileFault(folder.path("img.tnimg")), "");
    }
}

} // namespace
} // namespace kelm::test
