// A host that renders a pattern into an output file, with a log and a resume handler.
#pragma once

#include "foundation/progress_callback.h"
#include "imagefiles/output_settings.h"
#include "kelm2/core/api/resume_settings.h"
#include "tests/support/core/test_core.h"
#include "tests/support/error_assertions.h"
#include "tests/support/memory_streams.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_image.h"

#include <cstdarg>
#include <set>

namespace kelm::test {

using Lines = std::vector<std::string>;

class RecordingLog : public TUtils::ProgressCallback {
public:
    int isAborted() override { return abortState; }
    void setAbort(int abort) override { abortState = abort; }

    void logMessage(int, int level, const char* format, ...) override
    {
        char text[2048];
        std::va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);

        const char* kind = level == TUtils::kLogInfo      ? "info: "
                           : level == TUtils::kLogWarning ? "warning: "
                                                          : "error: ";
        lines.push_back(kind + std::string(text));
    }

    /// A Stop clicked as a save begins to write the image.
    void progressBegin() override
    {
        if (abortAtProgressBegin != 0)
            abortState = abortAtProgressBegin.load();
    }

    std::atomic<int> abortState = 0;
    std::atomic<int> abortAtProgressBegin = 0;
    Lines lines;
};

class RecordingHandler : public ResumeHandler {
public:
    ErrorChain setCompletedBuckets(const Table<ResumedBucket>& buckets, bool) override
    {
        calls.push_back("buckets");
        for (const ResumedBucket& bucket : buckets)
            corners.insert({bucket.x0, bucket.y0});
        return {};
    }

    void setTileInfo(const TileInfo& tiles) override
    {
        calls.push_back("tiles " + std::to_string(tiles.width) + "x" +
                        std::to_string(tiles.height));
    }

    ErrorChain loadResumingData(PStream& data) override
    {
        calls.push_back("data");
        resumingData = contentsOf(data);
        return dataError;
    }

    void onImageComplete() override { calls.push_back("complete"); }
    bool wantsPixels() override { return pixelsWanted; }

    bool pixelsWanted = false;
    ErrorChain dataError;

    Lines calls;
    std::set<std::pair<int, int>> corners;
    std::string resumingData;
};

/// Four buckets by three of a raw file. Change `setup` and `resume`, then `begin`.
class OutputHost : public TestCore {
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    static constexpr int kSide = 16;
    static constexpr int kBuckets = 12;

    explicit OutputHost(const std::string& pattern)
    {
        addChannel("Depth", TUtils::DataType::Float);
        setup.flags |= ImageSetup::kWriteOutputFile;
        setup.outputFile.width = kWidth;
        setup.outputFile.height = kHeight;
        setup.outputFile.tileInfo = {kSide, kSide, 0};
        resume.outputPattern = pattern.c_str();
        resume.log = &log;
        resume.handler = &handler;
    }

    ~OutputHost() { deleteCore(); }

    void useExr(bool rawAlongside)
    {
        setup.outputFile.kind = OutputFileKind::OpenExr;
        setup.rawAlongsideExr = rawAlongside;
    }

    /// An OpenEXR file without the image in memory, which is written tile by tile.
    void useTiledExr()
    {
        useExr(false);
        setup.flags = ImageSetup::kWriteOutputFile;
    }

    ErrorChain setUpAndResume()
    {
        core.setupImage(setup);
        return core.resumeImageFile(resume);
    }

    ErrorChain begin()
    {
        auto error = setUpAndResume();
        return error ? error : core.beginOutputFile();
    }

    static TUtils::RegionRect rectOf(int bucket)
    {
        const int x = bucket % 4 * kSide;
        const int y = bucket / 4 * kSide;
        return {x, y, x + kSide, y + kSide};
    }

    void deliver(const TUtils::RegionRect& rect)
    {
        const auto bucket = makeImage(rect, channels);
        paintPattern(*bucket);
        EXPECT_OK(core.putRegion(*bucket));
    }

    /// Those of the first `count` buckets that the handler has not been told of.
    void deliverMissing(int count = kBuckets)
    {
        for (int bucket = 0; bucket < count; ++bucket) {
            const TUtils::RegionRect rect = rectOf(bucket);
            if (!handler.corners.contains({rect.x0, rect.y0}))
                deliver(rect);
        }
    }

    ErrorChain renderAndSave()
    {
        if (auto error = begin())
            return error;
        deliverMissing();
        return core.saveOutputFile();
    }

    RecordingLog log;
    RecordingHandler handler;
    ImageSetup setup = makeSetup(kWidth, kHeight);
    ResumeSettings resume;
};

/// Python that walks the raw file `sys.argv[1]` into `tags`: (offset, type, parameters, payload).
inline const std::string kWalkRawFile = R"(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:4] == b'PMTN'
tags, at = [], 32
while at < len(data):
    kind, size, *p = struct.unpack_from('<iI8i', data, at)
    assert size >= 40 and at + size <= len(data)
    tags.append((at, kind, p, data[at + 40:at + size]))
    at += size
index = struct.unpack_from('<q', data, 12)[0]
)";

/// Expects `error` to be a refusal by the operation `name` that says `part`.
inline void expectRefusal(const ErrorChain& error, const char* name, const std::string& part)
{
    const std::string text = errorText(error);
    EXPECT_NE(text.find("[" + std::string(name) + "]"), std::string::npos) << text;
    EXPECT_NE(text.find(part), std::string::npos) << text;
}

/// What is wrong with a raw file that should hold the pattern; empty when nothing is.
std::string findRawFileFault(const std::string& path);

} // namespace kelm::test
