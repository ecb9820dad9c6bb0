/*
 * Records what the logging helpers of ProgressCallback pass on, one level and one finished line
 * per call. Log expands the format itself, so the test sees the text as a reader of the log would.
 */
#include "foundation/progress_callback.h"

#include "foundation/text/string_builder.h"
#include "platform/file.h"

#include <gmock/gmock.h>

namespace TUtils {
namespace {

struct Log : ProgressCallback {
    int isAborted() override { return 0; }
    void setAbort(int) override {}

    void logMessage(int, int level, const char* format, ...) override
    {
        std::va_list arguments;
        va_start(arguments, format);
        lines.emplace_back(level, StringBuilder().appendv(format, arguments).ptr());
        va_end(arguments);
    }

    std::vector<std::pair<int, std::string>> lines;
};

TEST(ProgressCallback, LogsChainsByRecordAndLongLinesWhole)
{
    using testing::Pair;
    // Two thousand percent signs show a line that gets cut as well as one that is used as a format
    // by mistake.
    const std::string longText(2000, '%');

    Log log;
    log.logErrorChain({});
    // wrapError turns "%%" into '%', and the log must not format the result again. The inner error
    // has neither source nor message, so its line is just the code, indented.
    log.logErrorChain(wrapError(makeError(nullptr, 2), "load", -1, "100%% broken"));
    log.logErrorChain(makeSystemError("open", platform::kErrorNotRegularFile));
    log.logWarning("%s", longText.c_str());

    EXPECT_THAT(log.lines,
                testing::ElementsAre(Pair(0, "No error"), Pair(0, "[load] -1: 100% broken"),
                                     Pair(0, "  2"), Pair(0, "[open] Not a regular file"),
                                     Pair(19998, longText)));
}

} // namespace
} // namespace TUtils
