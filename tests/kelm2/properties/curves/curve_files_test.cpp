/*
 * Saves curve sets to files and streams in the native and the ACV form and loads them again.
 * Layout tests let a Python script unpack the bytes, so the format is checked by something other
 * than the code that wrote it. Round trips compare bytes, values or shapes, as far as the form can
 * keep them. The rest damages files or makes the system refuse them, and checks the error text,
 * the curves in memory and the files left in the folder.
 */
#include "foundation/json/json.h"
#include "foundation/streams/buf_stream.h"
#include "foundation/streams/mem_stream.h"
#include "kelm2/properties/curves/bezier_json_serializer.h"
#include "kelm2/properties/curves/multi_curve_bezier.h"
#include "tests/kelm2/properties/curves/random_edits.h"
#include "tests/support/error_assertions.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <tuple>

namespace kelm::test {
namespace {

using namespace TUtils::Bezier;

// Words are 16 bits with the high byte first: 300 becomes 0x01 0x2C and -40 becomes 0xFF 0xD8.
std::string acvWords(std::initializer_list<int> words)
{
    std::string bytes;
    for (const int word : words)
        bytes += {static_cast<char>(word >> 8), static_cast<char>(word)};
    return bytes;
}

// The type of `value` sets how many bytes are replaced, so a float field needs 2.0f and not 2.0.
// Bytes around it stay as they were.
template <class T>
std::string patched(std::string bytes, std::size_t offset, T value)
{
    std::memcpy(&bytes.at(offset), &value, sizeof value);
    return bytes;
}

class CurveFiles : public testing::Test {
protected:
    std::string saved(const char* name) const
    {
        EXPECT_OK(curves.saveToFile(folder.path(name)));
        return folder.read(name);
    }

    /// `reason` follows the message, after a colon, where there is one.
    void expectRefused(const std::string& format, const std::string& bytes, const char* fault,
                       const std::string& reason = {})
    {
        // An edit made first shows whether the refused load resets the set: afterwards there must
        // be four curves and none modified.
        curves.getCurve(0)->movePoint(0, 0, 0.5f);
        const std::string path = folder.write("bad." + format, bytes);
        EXPECT_EQ(errorText(curves.loadFromFile(path)),
                  "[kelm::MultiCurveBezier::loadFromFile] 1: Error reading curve file \"" + path +
                      "\" | [kelm::MultiCurveBezier::serializeLoad] 1: Error while loading curve "
                      "data (" +
                      format + ")" + (reason.empty() ? "" : ": " + reason))
            << fault;
        EXPECT_EQ(curves.getCurveCount(), 4) << fault;
        EXPECT_EQ(curves.getModifiedChannelsMask(), 0u) << fault;
    }

    // The framework builds a new fixture for each test, so files and edits do not carry over.
    // `curves` is mostly the set written and `loaded` the one read back.
    TempFolder folder;
    MultiCurveBezier curves;
    MultiCurveBezier loaded;
};

TEST_F(CurveFiles, NativeFormHasItsLayout)
{
    const char* script = R"(
import struct, sys
data = sys.stdin.buffer.read()
print(len(data), *struct.unpack_from('<3i', data))
for layout, offset in ('<2i8fi', 12), ('<6f2i', 56), ('<6f2i', 88):
    print(*('%.4g' % v if type(v) is float else v for v in struct.unpack_from(layout, data, offset)))
)";
    // A 12 byte header is followed by four curves of 44 bytes plus two points of 32, so 12 + 4 *
    // 108 = 444. The first curve starts at 12 and its points at 56 and 88.
    EXPECT_EQ(runPython(script, {}, saved("new.bcurve")),
              "444 137531 65536 4\n"
              "1313131313 65536 1 0 -1e+20 1 1e+20 0.05 1 1 2\n"
              "0 0 0 0 0.2828 0.2828 0 2\n"
              "1 1 -0.2828 -0.2828 0 0 0 2\n");
    // The extension is compared with its case, and one that is not known gives the native form.
    EXPECT_EQ(saved("capitals.ACV"), saved("new.bcurve"));
}

TEST_F(CurveFiles, AcvFormHasItsLayout)
{
    // A curve of 16 points takes 1 + 2 * 16 = 33 words, hence the stride. Two header words, four
    // such curves and a fifth of 5 words make 139 words, or 278 bytes.
    const char* script = R"(
import struct, sys
data = sys.stdin.buffer.read()
words = struct.unpack('>%dH' % (len(data) // 2), data)
print(len(data), *words[:2], *words[2::33])
print(*words[33:35], '|', *words[66:68], '|', *words[-4:])
print(all(words[3 + 2 * i + k] == 17 * i for i in range(16) for k in (0, 1)))
)";
    // A pair holds the output before the input. 0.3 * 255 = 76.5 is stored as 77, next to the
    // input 255.
    curves.getCurve(1)->movePoint(1, 1, 0.3f);
    // Sixteen evenly spread samples over 0 to 255 are 17 apart, which the last check of the script
    // uses for the first, straight curve.
    EXPECT_EQ(runPython(script, {}, saved("new.acv")),
              "278 4 5 16 16 16 16 2\n255 255 | 77 255 | 0 0 255 255\nTrue\n")
        << "levels rounded to the nearest";
}

TEST_F(CurveFiles, EditedCurvesSurviveTheNativeForm)
{
    std::mt19937 random(1);
    for (int edit = 0; edit < 200; ++edit)
        editAtRandom(*curves.getCurve(edit % 4), random);
    curves.getCurve(2)->setHitScale({2, 3});
    curves.getCurve(2)->setSampling(10, 0, 1);

    const std::string bytes = saved("edited.bcurve");
    ASSERT_OK(loaded.loadFromFile(folder.path("edited.bcurve")));
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_TRUE(curves.curvesEqual(curves.getCurve(channel), loaded.getCurve(channel)));

    curves.copyFrom(loaded);
    // The second file has passed through both loading and `copyFrom`, so equal bytes mean that
    // neither lost anything the form holds.
    EXPECT_EQ(saved("again.bcurve"), bytes);
}

TEST_F(CurveFiles, AcvCurveIsTheNaturalSplineClampedToItsPoints)
{
    // Read in pairs of output and input, the inputs are 0, 85, 170 and 255 and the outputs 0, 85,
    // 0 and 85. In units of 85 these are the points named below.
    const std::string oneCurve = acvWords({4, 1, 4, 0, 0, 85, 85, 0, 170, 85, 255});
    ASSERT_OK(loaded.loadFromFile(folder.write("one.acv", oneCurve)));
    EXPECT_EQ(loaded.getModifiedChannelsMask(), 1u) << "padded with default curves";

    // Through (0, 0), (1, 1), (2, 0) and (3, 1) the spline is 0.75 at 0.5 and overshoots at 0.9.
    const BezierFunction& curve = *loaded.getCurve(0);
    EXPECT_NEAR(curve.evaluate(0.5f / 3), 0.75f / 3, 1e-5f);
    EXPECT_NEAR(curve.evaluate(2.5f / 3), 0.25f / 3, 1e-5f);
    // At 0.9 the spline itself would reach 1.014; it is cut to 1, its highest point, which is a
    // third of the full scale.
    EXPECT_FLOAT_EQ(curve.evaluate(0.9f / 3), 1.0f / 3);
}

TEST_F(CurveFiles, AcvCurveKeepsItsRangeInTheJsonForm)
{
    const std::string rising = acvWords({4, 1, 4, 0, 40, 64, 90, 192, 160, 230, 220});
    ASSERT_OK(curves.loadFromFile(folder.write("rising.acv", rising)));

    JsonDocument document;
    ASSERT_OK(BezierJsonSerializer(&document.GetAllocator()).serializeAsJson(document, curves));
    // The allocator belongs to `document`, so the values written into it stay valid while it is
    // read back here.
    ASSERT_OK(BezierJsonSerializer().serializeFromJson(loaded, document));

    const BezierFunction& read = *curves.getCurve(0);
    const BezierFunction& reread = *loaded.getCurve(0);
    EXPECT_EQ(reread.getRange(), read.getRange());
    // The steps of 1/64 are exact and go half a unit past 0 and 1, where a lost range would show
    // first. Equality requires that the text keeps the floats exactly.
    for (float x = -0.5f; x <= 1.5f; x += 1.0f / 64)
        EXPECT_EQ(reread.evaluate(x), read.evaluate(x)) << "at " << x;
}

TEST_F(CurveFiles, AcvKeepsTheShapeOfCurvesThatWantTooManySamples)
{
    // The last list has 14 inner points, which with the two ends fill the 16 a curve in the file
    // can hold and leave no room for samples in between.
    const std::vector<float> innerPoints[] = {
        {0.5f},
        {0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f},
        {0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.45f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.95f},
    };
    for (const auto& places : innerPoints) {
        curves.resetChannel(0);
        // The heights follow a parabola through (0, 0) and (1, 1) that bulges upwards, with 0.625
        // at 0.5.
        for (const float x : places)
            curves.getCurve(0)->insertPoint(x, x * (1.5f - x / 2), PointType::Automatic);
        // Automatic handles depend on the neighbours, so they are worked out once all points are
        // in place.
        curves.updateTangents();

        // With six short segments the long one keeps a single sample, and the spline that joins
        // its ends strays by some six levels.
        saved("many.acv");
        ASSERT_OK(loaded.loadFromFile(folder.path("many.acv")));
        for (float x = 0; x <= 1; x += 0.05f)
            EXPECT_NEAR(loaded.getCurve(0)->evaluate(x), curves.getCurve(0)->evaluate(x), 0.025f)
                << places.size() << " inner points, at " << x;
    }
}

TEST_F(CurveFiles, EveryAcvThatIsWrittenCanBeRead)
{
    int written = 0;
    for (int seed = 0; seed < 60; ++seed) {
        std::mt19937 random(seed);
        curves.resetChannel(0);
        // A run ends when an edit makes the curve unfit for the form, or by a chance of 1 in 200,
        // which keeps a curve that stays fit from looping on.
        while (curves.getCurve(0)->isAcvConvertible() && random() % 200 != 0) {
            PMemStream stream;
            ASSERT_OK(curves.serialize(stream, true, "acv"));
            ASSERT_OK(loaded.serializeLoad(stream, true, "acv")) << "seed " << seed;
            editAtRandom(*curves.getCurve(0), random);
            ++written;
        }
    }
    // Guards against a test that passes because the curves became unfit almost at once and hardly
    // anything was written.
    EXPECT_GT(written, 500);
}

TEST_F(CurveFiles, RefusedSaveLeavesTheOldFile)
{
    const std::string path = folder.write("old.acv", "old");
    // Fifteen inner points and two ends make 17, one more than the form holds. Channel 2 has
    // another fault, an output above 1.
    for (int i = 1; i <= 15; ++i)
        curves.getCurve(1)->insertPoint(static_cast<float>(i) / 16, 0.5f, PointType::Corner);
    curves.getCurve(2)->movePoint(1, 1, 1.01f);

    for (const std::string channel : {"红", "绿"}) {
        EXPECT_EQ(errorText(curves.saveToFile(path)),
                  "[kelm::MultiCurveBezier::saveToFile] 2: Error writing curve file \"" + path +
                      "\" | [kelm::MultiCurveBezier::serialize] 2: '" + channel +
                      "' curve is not convertable to acv file format");
        // With the first fault cleared, the second pass gets as far as channel 2 and reports that
        // one.
        curves.resetChannel(1);
    }
    EXPECT_EQ(folder.read("old.acv"), "old");
    // No half-written or temporary file may remain beside the old one.
    EXPECT_EQ(folder.list(), std::vector<std::string>{"old.acv"});
}

TEST_F(CurveFiles, StreamAndFileFailuresAreReported)
{
    for (const std::string format : {"bcurve", "acv"}) {
        PBufStream tooSmall;
        // 100 bytes are too few for either form, which need 444 and 278 here.
        ASSERT_OK(tooSmall.allocate(100));
        EXPECT_EQ(curves.serialize(tooSmall, true, format).message(),
                  "Error while serializing curve data (" + format + ")");
    }

    curves.getCurve(0)->movePoint(0, 0, 0.5f);
    // An error converts to true, so these two lines expect failure.
    EXPECT_TRUE(curves.saveToFile(folder.path("missing/a.bcurve")));
    EXPECT_TRUE(curves.loadFromFile(folder.path("missing.bcurve")));
    // A file that cannot be opened leaves the curves as they are, unlike a damaged one, which
    // resets them.
    EXPECT_EQ(curves.getModifiedChannelsMask(), 1u);
}

TEST_F(CurveFiles, FileFailuresNameTheFileAndTheSystemsReason)
{
    std::filesystem::create_directory(folder.path("folder.acv"));
    const std::string old = folder.write("old.bcurve", "old");

    struct Case {
        const char* fault;
        std::string path;
        std::optional<rlim_t> sizeLimit;
        bool save;
        std::string reason;
    };
    // The limits make writing fail at different moments: 100 bytes allow a start on the 444 of the
    // native form, 0 allows nothing. The numbers in the reasons are the system's own error codes.
    const Case cases[] = {
        {"folder in place of the file", folder.path("folder.acv"), {}, true, "(21) Is a directory"},
        {"no room for a native file", old, 100, true,
         "Error while serializing curve data (bcurve): (27) File too large"},
        {"no room at all for an acv file", folder.path("new.acv"), 0, true,
         "Error while serializing curve data (acv): (27) File too large"},
        {"folder read as a file", folder.path("folder.acv"), {}, false, "(21) Is a directory"},
    };
    for (const auto& [fault, path, sizeLimit, save, reason] : cases) {
        // Declared inside the loop, so a limit is gone before the next case and before the files
        // are checked.
        std::optional<FileSizeLimit> limit;
        if (sizeLimit)
            limit.emplace(*sizeLimit);
        const auto error = save ? curves.saveToFile(path) : curves.loadFromFile(path);
        EXPECT_EQ(getErrorMessages(error), std::string("Error ") + (save ? "writing" : "reading") +
                                               " curve file \"" + path + "\": " + reason)
            << fault;
    }
    EXPECT_EQ(folder.read("old.bcurve"), "old");
    EXPECT_EQ(folder.list(), (std::vector<std::string>{"folder.acv", "old.bcurve"}));
}

TEST_F(CurveFiles, DamagedNativeFilesAreRefused)
{
    // The last curve starts at 12 + 3 * 108 = 336 and its points at 380. Damage there is met after
    // three curves have been read, so the reader must also give up what it already has.
    constexpr std::size_t kLastCurve = 12 + 3 * 108;
    constexpr std::size_t kItsPoints = kLastCurve + 44;
    // Offset 60 is the y of the first curve's first point. The 0.5 makes that curve differ from
    // the default, so keeping it by mistake would show in the mask.
    const std::string good = patched(saved("good.bcurve"), 60, 0.5f);

    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"set magic", patched(good, 0, 137532)},
        {"set version", patched(good, 4, 1)},
        {"negative curve count", patched(good, 8, -1)},
        {"huge curve count", patched(good, 8, 0x7FFFFFFF)},
        {"curve magic", patched(good, kLastCurve, 0)},
        {"step not finite", patched(good, kLastCurve + 8, NAN)},
        {"range reversed", patched(good, kLastCurve + 12, 2.0f)},
        {"one point", patched(good, kLastCurve + 40, 1)},
        {"huge point count", patched(good, kLastCurve + 40, 0x7FFFFFFF)},
        {"descending x", patched(good, kItsPoints, 1.5f)},
        {"handle not finite", patched(good, kItsPoints + 20, INFINITY)},
        {"last byte missing", good.substr(0, good.size() - 1)},
    };
    for (const auto& [fault, bytes] : cases)
        expectRefused("bcurve", bytes, fault);
}

TEST_F(CurveFiles, DamagedAcvFilesAreRefused)
{
    std::string seventeenPoints = acvWords({4, 1, 17});
    for (int level = 0; level < 17; ++level)
        seventeenPoints += acvWords({level, level});

    // The reasons count curves from 1. Of the pairs, the output comes first, so {0, 9, 255, 9} has
    // two inputs of 9, and {0, 0, 255} lacks the input of its second point.
    const std::tuple<const char*, std::string, const char*> cases[] = {
        {"version", acvWords({1, 1, 2, 0, 0, 255, 255}), "it is of version 1, where 4 can be read"},
        {"no version", "\4", "it is too short for a curve file"},
        {"no count", acvWords({4}), "it ends before its number of curves"},
        {"one point", acvWords({4, 1, 1, 0, 0}), "curve 1 has 1 points, where 2 to 16 can be read"},
        {"seventeen points", seventeenPoints, "curve 1 has 17 points, where 2 to 16 can be read"},
        {"equal inputs", acvWords({4, 1, 2, 0, 9, 255, 9}), "curve 1 has inputs that do not rise"},
        {"pair cut short", acvWords({4, 1, 2, 0, 0, 255}), "curve 1 ends after 1 of its 2 points"},
        {"second curve missing", acvWords({4, 2, 2, 0, 0, 255, 255}), "curve 2 is missing"},
        {"output below 0", acvWords({4, 1, 3, -40, 0, 255, 128, 255, 255}),
         "curve 1 has a level outside 0 to 255"},
        {"output above 255", acvWords({4, 1, 3, 0, 0, 300, 128, 255, 255}),
         "curve 1 has a level outside 0 to 255"},
        {"input above 255", acvWords({4, 1, 3, 0, 0, 128, 128, 255, 400}),
         "curve 1 has a level outside 0 to 255"},
    };
    for (const auto& [fault, bytes, reason] : cases)
        expectRefused("acv", bytes, fault, reason);
}

TEST_F(CurveFiles, FailedReadGoesBackToWhereItBegan)
{
    PMemStream stream;
    // The leading 7 puts the start of the set at 4, so going back there differs from going back to
    // the beginning of the stream. The header promises one curve, but the data ends there.
    stream.writeInt32(7).writeInt32(BEZIER_SET_MAGIC).writeInt32(0x10000).writeInt32(1);
    ASSERT_OK(stream.Open());

    // The set reader fails late, when the promised curve is missing, while the other two meet data
    // of another form. The first and last return an error, which is negated to mean success like
    // the bool of `read`.
    const std::pair<const char*, std::function<bool()>> reads[] = {
        {"curve set", [&] { return !loaded.serializeLoad(stream, false); }},
        {"one curve", [&] { return loaded.getCurve(0)->read(stream); }},
        {"ACV set", [&] { return !loaded.serializeLoad(stream, false, "acv"); }},
    };
    for (const auto& [form, read] : reads) {
        ASSERT_OK(stream.Seek(4));
        EXPECT_FALSE(read()) << form;
        EXPECT_EQ(stream.Tell(), 4) << form;
    }
}

} // namespace
} // namespace kelm::test
