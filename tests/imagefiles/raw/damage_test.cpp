/*
 * Builds raw image files byte by byte, damages them at a chosen place and compares what the reader
 * behind load(1) and the parallel one behind load(4) make of them. A test joins a file header and
 * tags into one string, writes it to the fixture's path and lets load parse it into the shared
 * image `loaded`. Tables pair a fault with the exact code, root message or warning it must give.
 * The last test turns to writing: it reopens damaged files for update, reads their tags, appends
 * one and has judge check the result.
 */
#include "tests/imagefiles/raw/raw_fixture.h"

#include "imagefiles/stream_io.h"
#include "platform/memory.h"

#include <gmock/gmock.h>

#include <climits>

namespace kelm::test {
namespace {

using RawDamage = RawFileTest;

// Sixteen bytes, exactly what a 2 x 2 block of floats holds. They lie row by row: 1 and 2 in the
// upper row, 3 and 4 in the lower.
const std::string kFourFloats = packed(1.0f, 2.0f, 3.0f, 4.0f);

/// The message of the record that caused the others.
std::string rootCause(const TUtils::ErrorChain& error)
{
    // An empty chain has no head, so a load that succeeds gives an empty text here. A comparison
    // with an expected message then fails normally instead of following a null pointer.
    const TUtils::ErrorRecord* record = error.head();
    while (record && record->cause)
        record = record->cause;
    return record ? record->message : "";
}

// Changes one bit of one byte and leaves the length alone, so only the content is at fault.
// `position` must lie inside the string. The copy taken by value keeps the caller's string intact
// for further cases.
std::string withFlippedByte(std::string bytes, std::size_t position)
{
    bytes[position] ^= 0x10;
    return bytes;
}

TEST_F(RawDamage, BothReadersRefuseDamagedTags)
{
    const std::string good = zlibStream(kFourFloats);
    // The size goes into the fourth and fifth parameters and is not checked against the payload,
    // which lets a case claim any size for the same bytes. The first parameter, 1, and the zero
    // position stay fixed.
    const auto block = [](const std::string& payload, int width = 2, int height = 2) {
        return tag(260, {1, 0, 0, width, height}, payload);
    };
    // One channel entry of 80 bytes: four integers and a name field of 64. The 80 in the second
    // parameter of the 262 tags below is this entry size.
    const std::string entry = packed(0, 1, 0, 0, zeroPadded("z", 64));

    // Several rows are chosen so that careless arithmetic would accept them. INT_MAX x INT_MAX
    // floats come to 4 bytes when computed in 32 bits, and -2 x -2 gives the 4 elements that the
    // payload really has. 50000000 entries of 80 bytes are 4000000000, which fits a tag of
    // UINT_MAX bytes but not the file, hence -11 and not -10.
    const struct {
        const char* fault;
        std::string tags;
        int sequential;
        // A row that leaves this out demands the same code from both readers. Damage inside a
        // channel payload is where they differ, because the parallel reader has codes of its own
        // for it.
        int parallel = sequential;
    } cases[] = {
        {"size 0", tag(256, {2, 2}, {}, 0), -10},
        {"channel tag below its header", tag(260, {}, {}, 39), -10},
        {"flipped byte", block(withFlippedByte(good, 5)), -14, -102},
        {"flipped checksum", block(withFlippedByte(good, good.size() - 1)), -14, -102},
        {"checksum missing", block(good.substr(0, good.size() - 4)), -14, -102},
        {"stream too long", block(zlibStream(kFourFloats + "x")), -14, -102},
        {"stream too short", block(zlibStream("abcd")), -15, -103},
        {"huge block", block(good, 40000, 40000), -15, -103},
        {"block size wraps", block(good, INT_MAX, INT_MAX), -15, -103},
        {"negative block", block(good, -2, -2), -15, -103},
        {"payload past the end", tag(260, {1, 0, 0, 2, 2}, good, UINT_MAX), -13, -1},
        {"huge resolution", tag(256, {50000, 50000}), -12},
        {"negative resolution", tag(256, {-1, 2}), -12},
        {"channel count beyond the tag", tag(262, {INT_MAX, 80}, entry), -10},
        {"channel count beyond the file", tag(262, {50000000, 80}, entry, UINT_MAX), -11},
        {"negative channel count", tag(262, {-1, 80}), -10},
        {"unknown data type", tag(262, {1, 80}, packed(0, 7, 0, 0, zeroPadded("", 64))), -11},
        {"long name missing", tag(262, {1, 80, 1}, entry) + tag(281, {1}), -10},
        {"long name beyond the tag", tag(262, {1, 80, 1}, entry) + tag(281, {1}, "\3ab"), -10},
        {"cut camera", tag(264, {}, "abc", 144), -1},
        {"cut scene information", tag(267, {}, "ab", 44), -1},
        {"huge preview", tag(266, {30000, 30000}, "rgb"), -20},
        {"huge stamp", tag(268, {INT_MAX}, "abc"), -22},
        {"negative corrections", tag(282, {-1}, "abc"), -24},
        {"cut note", tag(269, {}, "abc", 1064), -1},
        {"cut stamp text", tag(271, {}, "abc", UINT_MAX), -1},
        {"cut renderer information", tag(275, {}, "abc", UINT_MAX), -1},
        {"cut attributes", tag(279, {}, "abc", UINT_MAX), -1},
    };
    for (const auto& [fault, tags, sequential, parallel] : cases) {
        // An intact block stands before the fault, so a reader has already delivered pixels when
        // it meets the damage and must still report it.
        writeFile(path, fileHeader() + smallImageHead() + block(good) + tags);
        EXPECT_EQ(load(1).code(), sequential) << fault;
        EXPECT_EQ(load(4).code(), parallel) << fault;
    }
}

TEST_F(RawDamage, BothReadersTellWhyABlockIsShort)
{
    // Only its length matters in the refused rows: the messages quote it, and the reader gives up
    // before inflating it.
    const std::string good = zlibStream(kFourFloats);
    const std::string refused = "Unexpected uncompressed size (a block of ";
    const std::string refusedEnd = " bytes, refused for its size before inflating its " +
                                   std::to_string(good.size()) + " bytes).";
    constexpr int kCompressed = 1;
    constexpr int kFlat = 0;
    // 300 x 300 floats are 360000 bytes, a size that 32 bits hold easily but that a payload of a
    // few dozen bytes cannot inflate to. 50000 x 50000 is 2500000000 elements, above the
    // 2147483647 of an int, so the count in the flat message has to be computed in a wider type.
    const struct {
        const char* fault;
        int width;
        int height;
        std::string payload;
        std::string message;
        // The two flat rows carry bare floats and need a file header without the compression flag,
        // or the reader would try to inflate them.
        int fileFlags = kCompressed;
    } cases[] = {
        {"stream too short", 2, 2, zlibStream("abcd"),
         "Unexpected uncompressed size (expected 16, got 4)."},
        {"more bytes than 32 bits can count", 60000, 60000, good,
         refused + "60000 x 60000 elements of 4" + refusedEnd},
        {"more bytes than the payload can hold", 300, 300, good,
         refused + "300 x 300 elements of 4" + refusedEnd},
        {"negative block", -2, -2, good,
         "Unexpected uncompressed size (a block of -2 x -2 elements: its size is negative)."},
        {"negative height", 2, -2, good,
         "Unexpected uncompressed size (a block of 2 x -2 elements: its size is negative)."},
        {"flat, more elements than 32 bits can count", 50000, 50000, kFourFloats,
         "Expected 2500000000 elements, got 4", kFlat},
        {"flat, negative block", -2, -2, kFourFloats,
         "A block of -2 x -2 elements, refused: its size is negative.", kFlat},
    };
    for (const auto& [fault, width, height, payload, message, fileFlags] : cases) {
        writeFile(path, fileHeader(fileFlags) + smallImageHead() +
                            tag(260, {1, 0, 0, width, height}, payload));
        // The outer records may differ between the readers, as their codes do. The innermost one
        // has to be word for word the same.
        EXPECT_EQ(rootCause(load(1)), message) << fault;
        EXPECT_EQ(rootCause(load(4)), message) << fault;
    }
}

TEST_F(RawDamage, BothReadersRefuseABlockLargerThanMemory)
{
    // The most elements of the largest kind that an image can hold, and enough payload for them.
    constexpr int kSide = 46340;
    // The first factor is widened so that the whole product is computed in 64 bits. 46340 x 46340
    // is 2147395600, just below the limit of an int, and 16 bytes for each element make
    // 34358329600.
    constexpr std::uint64_t kBytes = std::uint64_t{kSide} * kSide * 16;
    // With that much memory the size would no longer be a reason for refusal, and the expected
    // message would not come.
    if (platform::physicalMemorySize() >= kBytes)
        GTEST_SKIP() << "This machine could hold the block.";

    std::string payload = zlibStream(kFourFloats);
    // Zeros behind the short stream bring the payload to the length from which kBytes could just
    // be inflated at the highest ratio. This keeps the refusal for too small a payload out of play
    // and leaves memory as the reason.
    payload.resize(kBytes / kMaxDeflateRatio + 1);
    writeFile(path, fileHeader() + smallImageHead() + tag(270, {6, 0, 0, kSide, kSide}, payload));

    const std::string message = "Unexpected uncompressed size (a block of 46340 x 46340 elements "
                                "of 16 bytes, refused for its size before inflating its " +
                                std::to_string(payload.size()) + " bytes).";
    EXPECT_EQ(rootCause(load(1)), message);
    EXPECT_EQ(rootCause(load(4)), message);
}

TEST_F(RawDamage, WrongHeaderOrNoFile)
{
    // The flipped bit turns the leading 'P', 0x50, into '@', 0x40.
    writeFile(path, withFlippedByte(fileHeader(), 0));
    EXPECT_EQ(load(1).code(), -3);
    EXPECT_EQ(load(4).code(), -108);

    RIFileMT file(nullptr, 4);
    ASSERT_OK(file.openForUpdate(path));
    EXPECT_EQ(file.ReadInfoTags().code(), -3);
    EXPECT_OK(file.Close());
    // Closing after a refused header must not add an index: the file still has the 32 bytes of its
    // header.
    EXPECT_EQ(readFile(path).size(), 32u);

    // Four bytes of the 32 in a header: the magic is right, but the rest is missing, which has a
    // code of its own.
    writeFile(path, "PMTN");
    EXPECT_EQ(load(1).code(), -2);
    EXPECT_EQ(load(4).code(), -107);

    ReadRegionDataCb callback(loaded, nullptr, nullptr, nullptr, false);
    // An error chain is true when it holds an error. The failed open leaves `file` without a
    // stream for the two parses that follow, and the folder listing at the end shows that no file
    // was created.
    EXPECT_TRUE(file.openForUpdate(folder.path("missing")));
    EXPECT_EQ(file.ParseFile(callback).code(), -106);
    // The qualified call passes over the override and runs the base class's reader on the same
    // object.
    EXPECT_EQ(file.RIFile::ParseFile(callback).code(), -1);
    EXPECT_EQ(folder.list().size(), 1u);
}

TEST_F(RawDamage, ACutInsideAHeaderOrASkippedPayloadIsReportedAfterTheTagsBeforeIt)
{
    const std::string head =
        fileHeader() + smallImageHead() + tag(260, {1, 0, 0, 2, 2}, zlibStream(kFourFloats));
    // The first tail lacks one byte of a 40-byte header. The second has a whole header that claims
    // 5000 bytes and only 3 bytes of payload, and since nobody reads that payload, no failing read
    // gives the cut away.
    const struct {
        const char* fault;
        std::string tail;
    } cases[] = {
        {"a header cut short", tag(256, {}).substr(0, 39)},
        {"a skipped payload that runs past the end", tag(280, {}, "abc", 5000)},
    };
    for (const auto& [fault, tail] : cases) {
        writeFile(path, head + tail);
        for (const int threads : {1, 4}) {
            const TUtils::ErrorChain error = load(threads);
            EXPECT_EQ(error.code(), RIFile::kErrorFileCut) << fault << ", " << threads;
            // The message names the offset where the incomplete tag begins, which is the length of
            // everything before it.
            EXPECT_THAT(error.message(), testing::HasSubstr(std::to_string(head.size()))) << fault;
            // The block before the cut must have reached the image although the load as a whole
            // fails.
            EXPECT_EQ(pixelAt<float>(loaded, 0, 1, 1), 4.0f) << fault;
        }

        // Parsed once more with a file object in hand, because load keeps its own to itself and
        // the offset of the failed tag is asked from the object.
        RIFile file;
        ASSERT_OK(file.open(path));
        ReadRegionDataCb callback(loaded, nullptr, nullptr, nullptr, false);
        EXPECT_TRUE(file.ParseFile(callback)) << fault;
        EXPECT_EQ(file.getFailedTagOffset(), std::ssize(head)) << fault;
    }

    // A whole file ends where its last tag does.
    writeFile(path, head);
    EXPECT_OK(load(4));
}

TEST_F(RawDamage, BothReadersIgnoreBytesBehindTheZlibStream)
{
    const std::string pixels = zlibStream(kFourFloats);
    // The extra bytes lie outside the stream, unlike the "stream too long" case above, where the
    // stream itself inflates to 17 bytes and is refused. The last value is a complete second
    // stream, whose pixels must not be added to the first.
    for (const std::string& behind : {std::string("x"), std::string(5000, '\0'), pixels}) {
        writeFile(path,
                  fileHeader() + smallImageHead() + tag(260, {1, 0, 0, 2, 2}, pixels + behind));
        for (const int threads : {1, 4}) {
            ASSERT_OK(load(threads)) << behind.size() << " bytes behind, " << threads << " threads";
            EXPECT_EQ(pixelAt<float>(loaded, 0, 0, 0), 1.0f);
            EXPECT_EQ(pixelAt<float>(loaded, 0, 1, 0), 2.0f);
            EXPECT_EQ(pixelAt<float>(loaded, 0, 0, 1), 3.0f);
            EXPECT_EQ(pixelAt<float>(loaded, 0, 1, 1), 4.0f);
        }
    }
}

TEST_F(RawDamage, BothReadersNameABlockThatTheImageHasNoPlaceFor)
{
    const std::string pixels = zlibStream(kFourFloats);
    const struct {
        const char* fault;
        // The eighth parameter is the channel and the second the column. A column of 2 lies just
        // outside an image that is 2 wide.
        std::array<int, 8> block;
        std::string warning;
    } cases[] = {
        {"unlisted channel",
         {1, 0, 0, 2, 2, 0, 0, 5},
         "Pixels of channel 5 that have no place in the image are skipped, the first a 2 x 2 "
         "block at 0, 0."},
        {"negative channel",
         {1, 0, 0, 2, 2, 0, 0, -1},
         "Pixels of channel -1 that have no place in the image are skipped, the first a 2 x 2 "
         "block at 0, 0."},
        {"beyond the image",
         {1, 2, 0, 2, 2},
         "Pixels of channel 0 that have no place in the image are skipped, the first a 2 x 2 "
         "block at 2, 0."},
    };
    for (const auto& [fault, block, warning] : cases) {
        // The misplaced block is written twice but may be reported only once, with the position of
        // the first. The good block before it must stay in the image.
        writeFile(path, fileHeader() + smallImageHead() + tag(260, {1, 0, 0, 2, 2}, pixels) +
                            tag(260, block, pixels) + tag(260, block, pixels));
        for (const int threads : {1, 4}) {
            ReadRegionDataCb callback(loaded, nullptr, nullptr, nullptr, false);
            ASSERT_OK(parse(callback, threads)) << fault;
            ASSERT_EQ(callback.warnings.size(), 1u) << fault << threads;
            EXPECT_STREQ(callback.warnings[0].ptr(), warning.c_str()) << fault << threads;
            EXPECT_EQ(pixelAt<float>(loaded, 0, 1, 1), 4.0f) << fault;
        }
    }
}

TEST_F(RawDamage, LaterResolutionReplacesTheBuffers)
{
    const std::string pixels = zlibStream(kFourFloats);
    // The second resolution arrives after pixels were delivered. The new buffers start from zero,
    // so the 1 at 0, 0 is gone, and the block at 298, 298 puts its last value, 4, at 299, 299.
    writeFile(path, fileHeader() + smallImageHead() + tag(260, {1, 0, 0, 2, 2}, pixels) +
                        tag(256, {300, 300}) + tag(260, {1, 298, 298, 2, 2}, pixels));

    ASSERT_OK(load(4));
    EXPECT_EQ(pixelAt<float>(loaded, 0, 0, 0), 0.0f);
    EXPECT_EQ(pixelAt<float>(loaded, 0, 299, 299), 4.0f);
}

TEST_F(RawDamage, UpdateKeepsTheTagsBeforeTheDamage)
{
    // The index position 72 is the 32 bytes of the file header plus one tag of 40, so it points
    // right behind the first tag.
    const std::string indexedAt72 = "PMTN" + packed(1, 3, std::int64_t{72}, 1, 0, 0);
    const struct {
        const char* fault;
        std::string file;
        int code;
    } cases[] = {
        {"size 0", fileHeader() + tag(256, {}) + tag(278, {}, {}, 0), -100},
        {"huge entry count", indexedAt72 + tag(256, {}) + tag(263, {INT_MAX}), -99},
        {"index cut short", indexedAt72 + tag(256, {}) + tag(263, {1}, "abc", 88), -100},
        {"index gone", indexedAt72 + tag(256, {}), 0},
    };
    for (const auto& [fault, bytes, code] : cases) {
        writeFile(path, bytes);
        RIFile file;
        ASSERT_OK(file.open(path));
        EXPECT_EQ(file.ReadInfoTags().code(), code) << fault;
        // Opened only for reading, the damaged file must keep every byte.
        EXPECT_EQ(readFile(path), bytes) << fault;

        ASSERT_OK(file.openForUpdate(path));
        EXPECT_EQ(file.ReadInfoTags().code(), code) << fault;
        // Written after ReadInfoTags, which has settled where the intact tags end. The new tag
        // therefore takes the place of the damage at offset 72.
        EXPECT_OK(file.WTFrameNumber(1));
        ASSERT_OK(file.Close());
        // The index lists both tags: 40 bytes of header and two entries of 48 make 136.
        EXPECT_EQ(judge(), "256:40+ 278:40+ 263:136") << fault;
    }
}

} // namespace
} // namespace kelm::test
