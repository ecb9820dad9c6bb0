/*
 * Loads resume files built from Sections and checks the picture that comes out, or the error. A
 * test replaces single sections and keeps the sound defaults for the rest; load() writes the
 * joined bytes to a new file and has the loader deliver its rows through a callback into the
 * fixture's image. The buffer in the file holds sums, not colours, so the expected pixels follow
 * from dividing them by weights, and ids from counting votes. Good files are tried in all four
 * encodings, which must give the same picture.
 */
#include "imagefiles/resume/tnprog_file.h"

#include "imagefiles/loading/image_file_data.h"
#include "imagefiles/loading/load_img_file.h"
#include "imagefiles/loading/read_region_data_cb.h"
#include "tests/imagefiles/resume/handmade_resume_file.h"
#include "tests/support/error_assertions.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_image.h"

#include <gmock/gmock.h>

#include <climits>
#include <filesystem>
#include <functional>

namespace kelm::test {
namespace {

using TUtils::Color;

class ResumeFile : public testing::Test {
protected:
    TUtils::ErrorChain load(const Sections& file)
    {
        // Each call takes a new name, since the files before it were made read-only and could not
        // be written again.
        const std::string path = folder.write(std::to_string(++fileCount), file.bytes());
        // The loader must manage with read access, so opening the file for writing would normally
        // fail here.
        std::filesystem::permissions(path, std::filesystem::perms::owner_read);

        // The callback fills the fixture's image, which outlives it; the pixel aspect has to be
        // copied out before it goes.
        ReadRegionDataCb callback(image, nullptr, nullptr, nullptr, false);
        auto error = TUtils::loadTNProgFile(path, callback);
        pixelAspect = callback.pixelAspect;
        return error;
    }

    TempFolder folder;
    int fileCount = 0;
    TUtils::TNRegionData image;
    float pixelAspect = 0.0f;
};

TEST_F(ResumeFile, LoadsThroughTheDispatcher)
{
    ImageFileData record;
    ASSERT_OK(loadImgFile(record, folder.write("a.tnprog", Sections().bytes()).c_str()));
    EXPECT_EQ(record.getChannelCount(), 2);
    EXPECT_EQ(record.pixelAspect, 2.0f);
}

TEST_F(ResumeFile, SumsAreDividedByWeightsAndIdsChosenByVote)
{
    Sums sums(4);
    // Entries 0 to 3 are the pixels (2, 1), (3, 1), (2, 2) and (3, 2). The counts stay 0, as they
    // play no part without a filter window.
    sums.weights = {2.0f, 0.0f, 4.0f, 0.5f};
    sums.colors = {
        {1.0f, 2.0f, 3.0f}, {5.0f, INFINITY, 5.0f}, {4.0f, 8.0f, 2.0f}, {1.0f, 0.0f, -1.0f}};
    // Entry 0 is a tie of 3 votes each, which goes to the second id, 9. In entry 1 the first id
    // wins by 4 to 3, even though the weight is 0.
    sums.votes = {{7, 3, 9, 3}, {7, 4, 9, 3}, {}, {1, 0, 2, 5}};

    for (const Encoding& encoding : kEncodings) {
        ASSERT_OK(load({.blocks = encoding.block(sums, true)}));
        EXPECT_EQ(image.getRegion(), TUtils::RegionRect(0, 0, 4, 3));
        EXPECT_EQ(pixelAspect, 2.0f);
        // The name fills its 64 bytes without a terminator, so the loader must stop at the end of
        // the field.
        EXPECT_EQ(image.getChannel(1)->name, std::string(64, 'n'));

        // Pixels outside the buffer stay black.
        EXPECT_EQ(pixelAt(image, 0, 0, 0), Color());
        EXPECT_EQ(pixelAt(image, 0, 2, 1), (Color{0.5f, 1.0f, 1.5f}));
        // Weight 0 gives black rather than a division that would turn the infinite sum into an
        // infinite pixel.
        EXPECT_EQ(pixelAt(image, 0, 3, 1), Color());
        EXPECT_EQ(pixelAt(image, 0, 2, 2), (Color{1.0f, 2.0f, 0.5f}));
        EXPECT_EQ(pixelAt(image, 0, 3, 2), (Color{2.0f, 0.0f, -2.0f}));
        EXPECT_EQ(pixelAt<int>(image, 1, 2, 1), 9);
        EXPECT_EQ(pixelAt<int>(image, 1, 3, 1), 7);
    }

    // The oldest headers that can be shown: nothing to skip, and no offsets.
    ASSERT_OK(load({.header = packed(2, 2, 4, 3, 1.0f),
                    .place = packed(1, 0, 0, 0),
                    .blocks = Encoding().block(sums, true)}));
    // Without offsets the buffer lies at (0, 0), so entry 0 now shows there.
    EXPECT_EQ(pixelAt(image, 0, 0, 0), (Color{0.5f, 1.0f, 1.5f}));
}

TEST_F(ResumeFile, FilterWindowAddsUpTheAveragesOfItsEntries)
{
    // Radius 1 gives each pixel 3 x 3 entries, and four pixels 36. Pixel p owns entries 9p to 9p +
    // 8, with its centre at 9p + 4.
    Sums window(36);
    const auto set = [&](std::size_t entry, int count, float weight, float red, int id) {
        window.counts[entry] = count;
        window.weights[entry] = weight;
        window.colors[entry] = {red, 0.0f, 0.0f};
        window.votes[entry] = {id, 1, 0, 0};
    };
    set(4, 2, 6.0f, 10.0f, 11); // The centre of pixel 0,
    set(8, 4, 4.0f, 8.0f, 12);  // a neighbour,
    set(0, 0, 9.0f, 99.0f, 13); // and one without samples: (5 + 2) / (3 + 1).
    set(9, 3, 3.0f, 30.0f, 14); // Pixel 1 has no centre.
    set(13, 0, 1.0f, 1.0f, 15);
    set(31, 1, 2.0f, 5.0f, 16); // Pixel 3 has only its centre.

    for (const Encoding& encoding : kEncodings) {
        // The window is followed by a second block of 16 entries, as many as the 2 x 2 buffer has
        // when widened by the radius on each side. It is all zeros, so the colours below can come
        // only from the window.
        ASSERT_OK(load({.pool = poolHeader(1, 2, 2),
                        .blocks = encoding.block(window, false) + encoding.block(Sums(16), true)}));
        EXPECT_EQ(pixelAt(image, 0, 2, 1).r, 1.75f);
        // Entry 9 has samples, but a centre without any leaves the pixel black and its id 0.
        EXPECT_EQ(pixelAt(image, 0, 3, 1).r, 0.0f);
        EXPECT_EQ(pixelAt(image, 0, 3, 2).r, 2.5f);
        // The id is taken from the centre, 11, and not from the neighbour that also adds colour.
        EXPECT_EQ(pixelAt<int>(image, 1, 2, 1), 11);
        EXPECT_EQ(pixelAt<int>(image, 1, 3, 1), 0);
        EXPECT_EQ(pixelAt<int>(image, 1, 3, 2), 16);
    }
}

TEST_F(ResumeFile, DamagedFilesDeliverNoRow)
{
    const std::string good = Sections().blocks;
    // One compressed array of counts for 4 entries, which must inflate to exactly 4 * 4 = 16
    // bytes.
    const auto compressedCounts = [](const std::string& stream) {
        return packed(3, 4, std::int64_t{4}, 1, std::ssize(stream), stream);
    };
    const std::string counts = zlibStream(std::string(16, 'c'));
    // Computed in 64 bits, as 3,600,000,000 does not fit a signed 32-bit integer. The pool size in
    // these cases agrees with it, so loading gets as far as the missing data.
    const std::int64_t huge = 60000LL * 60000;

    // Sections that a case does not name stay sound, so the error must come from those it does.
    // Cutting the last byte of the good blocks shortens the votes, 4 * 16 = 64 bytes, to 63.
    const std::pair<Sections, const char*> cases[] = {
        {{.header = packed(4)}, "Cannot read header version 4"},
        {{.header = packed(1, 3)}, "Cannot read header version 1 with light cache data"},
        {{.header = packed(1, 2)}, "Cannot read header version 1"},
        {{.header = packed(2, 0, 4, 3, 1.0f)}, "No channels info available"},
        {{.header = packed(2, 2, -4, 3, 1.0f)}, "Error reading header"},
        {{.header = packed(2, 3, 4, 3, 1.0f, std::int64_t{-28})}, "Error skipping additional"},
        {{.channels = packed(-1)}, "Error reading channel count"},
        {{.channels = packed(INT_MAX)}, "Error reading channel info"},
        {{.place = packed(2, 0, 0, 0, 0, INT_MAX)}, "Error reading header"},
        {{.pool = packed(1, 0, 0, 0, 0, 0)}, "No channels list available"},
        {{.pool = packed(2, 0, 0, 0, 0, 0, 2, 2)}, "Error reading channels info"},
        {{.pool = poolHeader(-1, 2, 2)}, "Error allocating color buffer memory"},
        {{.pool = poolHeader(INT_MAX, INT_MAX, 2)}, "Number of pixels doesn't match"},
        {{.pool = poolHeader(0, 65538, 2)}, "Number of pixels doesn't match"},
        {{.pool = poolHeader(0, 60000, 60000), .blocks = packed(4, 0, huge, 1)}, "0 bytes read"},
        {{.pool = poolHeader(0, 60000, 60000), .blocks = packed(4, 4, huge, 1)}, "Decompressed 0"},
        {{.carried = packed(4, std::int64_t{0}, 0, INT_MAX)}, "Error reading channels info"},
        {{.carried = carriedChannels(2, 4)}, "Error loading color buffers"},
        {{.carried = carriedChannels(-1, 4)}, "Error loading color buffers"},
        {{.carried = carriedChannels(0, 6)}, "Error loading color buffers"},
        {{.blocks = packed(4, 0, std::int64_t{4}, 0)}, "No channels found"},
        {{.blocks = good.substr(0, good.size() - 1)}, "63 bytes read, 64 expected"},
        {{.blocks = compressedCounts("")}, "Invalid compressed size (0 bytes)"},
        {{.blocks = compressedCounts(counts.substr(0, counts.size() - 2))}, "Error decompressing"},
        {{.blocks = compressedCounts(zlibStream(std::string(17, 'c')))}, "not properly terminated"},
    };
    for (const auto& [file, message] : cases) {
        const auto error = load(file);
        EXPECT_THAT(error.message(), testing::StartsWith("Error loading resumable file /"));
        EXPECT_THAT(errorText(error), testing::HasSubstr(message));
        // The image is shared by all cases, so a row delivered by any of them would show here.
        EXPECT_FALSE(image.getChannelBuffer(0)) << message;
    }
}

} // namespace
} // namespace kelm::test
