/*
 * Exercises the functions that read or replace one tag of a raw image file, and checks both what
 * they return and the bytes they leave on disk. Most inputs are joined by hand from a file header
 * and tags, so that damage can be placed exactly; one comes from the RIFile writer. The file under
 * test lies at the fixture's path, where nothing exists until a test writes it.
 */
#include "imagefiles/raw/single_tags.h"

#include "tests/imagefiles/raw/raw_fixture.h"

namespace kelm::test {
namespace {

class SingleTags : public RawFileTest {
protected:
    std::string readNote() const
    {
        // The filler holds no zero byte, so the returned string ends only where the reader put a
        // terminator.
        std::string buffer(kRINoteSize, '#');
        EXPECT_OK(readImageFileNote(path, buffer.data(), kRINoteSize));
        return buffer.c_str();
    }
};

TEST_F(SingleTags, StreamReadersTakeTheirOwnTagAndInflateNothing)
{
    const struct {
        TUtils::ErrorChain (*read)(TUtils::TextRef, PBufStream&);
        std::string bytes;
    } readers[] = {
        {readImageFileTovanSettings, "a"},
        {readImageFileColorCorrections, "bb"},
        {readImageFileTovanRTSettings, "ccc"},
        {readImageFileColorCorrectionsKELM2, "dddd"},
    };
    const std::string empty = folder.write("empty.tnimg", fileHeader());
    // The 260 block holds no zlib data, so a reader that inflated it on the way would fail.
    writeFile(path, fileHeader() + tag(260, {1, 0, 0, 2, 2}, "not zlib") + tag(273, {1}, "a") +
                        tag(274, {2}, "bb") + tag(276, {3}, "ccc") + tag(282, {4}, "dddd"));

    for (const auto& [read, bytes] : readers) {
        PBufStream target;
        EXPECT_OK(read(path, target));
        // A failed read must leave the target alone: the next check still finds the earlier bytes
        // in it.
        EXPECT_EQ(read(folder.path("missing"), target).code(), ENOENT);
        EXPECT_EQ(std::string(target.bytes().begin(), target.bytes().end()), bytes);

        // A missing tag is no error, but it empties the target of what the read before left there.
        EXPECT_OK(read(empty, target));
        EXPECT_EQ(target.GetSize(), 0);
    }
}

TEST_F(SingleTags, NoteIsReplacedInsideItsField)
{
    const auto fileWith = [](const std::string& field) {
        return fileHeader() + tag(256, {7, 5}) + tag(269, {}, zeroPadded(field, 1024)) +
               tag(267, {3}, packed(1500, "scene")) + tag(278, {12});
    };
    writeFile(path, fileWith(std::string(1024, 'u')));
    // The stored field has no terminator, so its last byte is given up for one: 1024 - 1 = 1023.
    EXPECT_EQ(readNote(), std::string(1023, 'u'));

    NoteFileInfo info;
    ASSERT_OK(replaceImageFileNote(path, std::string(2000, 'n'), &info));
    // The note is cut to 1023 characters and a zero byte, so the tags behind it keep their
    // offsets.
    EXPECT_EQ(readFile(path), fileWith(std::string(1023, 'n')));
    EXPECT_EQ(readNote(), std::string(1023, 'n'));
    EXPECT_EQ(
        std::tuple(info.width, info.height, info.renderTime, info.sceneFlags, info.frameNumber),
        std::tuple(7, 5, 1500, 3, 12));
    EXPECT_EQ(info.sceneName, "scene");
    EXPECT_TRUE(info.hasFrameNumber);

    ASSERT_OK(replaceImageFileNote(path, nullptr));
    EXPECT_EQ(readFile(path), fileWith(""));
}

TEST_F(SingleTags, FileWithoutANoteGainsOne)
{
    RIFile file;
    beginFile(file, *makeImage({0, 0, 1, 1}, {rgbChannel()}));
    ASSERT_OK(file.WTCameraInfo({}));
    ASSERT_OK(file.Close());
    EXPECT_EQ(readNote(), "");

    ASSERT_OK(replaceImageFileNote(path, nullptr));
    // Each item is a tag and its size, with + if index 263 lists it. The index takes 40 bytes and
    // 48 for each listed tag: 40 + 3 * 48 = 184.
    EXPECT_EQ(judge(), "256:40+ 262:120+ 281:50+ 264:144 263:184");

    ASSERT_OK(replaceImageFileNote(path, "first"));
    ASSERT_OK(replaceImageFileNote(path, "second"));
    EXPECT_EQ(judge(), "256:40+ 262:120+ 281:50+ 264:144 269:1064+ 263:232");
    EXPECT_EQ(readNote(), "second");

    // The 260 tag claims 500 bytes but the file ends after 47 of them. The note takes its place.
    writeFile(path, fileHeader() + tag(256, {}) + tag(260, {}, "cut off", 500));
    ASSERT_OK(replaceImageFileNote(path, "third"));
    EXPECT_EQ(judge(), "256:40+ 269:1064+ 263:136");
}

TEST_F(SingleTags, FailedReplacementChangesNothing)
{
    EXPECT_EQ(replaceImageFileNote(path, "note").code(), ENOENT);
    EXPECT_TRUE(folder.list().empty());

    // Enough bytes follow the short note to fill a whole field, so only the tag's own size can
    // give it away.
    const std::string filler = tag(999, {}, std::string(2000, 'x'));
    for (const std::string& damaged : {tag(269, {}, "short") + filler, tag(269, {}, "cut", 1064),
                                       tag(256, {}, {}, 0) + filler}) {
        writeFile(path, fileHeader() + damaged);
        EXPECT_EQ(replaceImageFileNote(path, "note").code(), -10);
        EXPECT_EQ(readFile(path), fileHeader() + damaged);
    }
}

} // namespace
} // namespace kelm::test
