/*
 * Writes small raw files with a preview tag and checks what loadThumbnail puts into a
 * HistoryItemData: the crop, the colour correction and the refusal of a preview whose size is
 * wrong. The fixture's read joins the tags, clears `asked` and passes on a correction only when it
 * was given a corrector. Preview pixels hold their own position, so the first pixel of a thumbnail
 * tells where the crop began. The last test checks the text for render times and needs no file.
 */
#include "imagefiles/loading/load_thumbnail.h"

#include "imagefiles/loading/history_item_data.h"
#include "tests/imagefiles/raw/raw_fixture.h"
#include "tests/support/recording_col_cor.h"

namespace kelm::test {
namespace {

class LoadThumbnail : public RawFileTest {
protected:
    /// Red holds the column and green the row.
    static std::string preview(int width, int height)
    {
        // A coordinate is cut to one byte, so column 256 looks like column 0. Crops can be told
        // apart only while they begin before 256.
        std::string pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                pixels += {static_cast<char>(x), static_cast<char>(y), 100};
        }
        return tag(266, {width, height}, pixels);
    }

    /// `corrector` is given for every colour space, which `asked` lists.
    bool read(const std::string& tags, const std::shared_ptr<ColCor>& corrector = nullptr)
    {
        writeFile(path, fileHeader() + tags);
        asked.clear();
        const auto correction = [&](int colorSpace) {
            asked.push_back(colorSpace);
            return corrector;
        };
        return loadThumbnail(path, data, corrector ? PreviewCorrection(correction) : nullptr);
    }

    HistoryItemData data;
    std::vector<int> asked;
};

TEST_F(LoadThumbnail, CutsThePreviewToTheImagesShape)
{
    // The width or height is scaled to the image's shape and the rest is cut evenly from both
    // sides. For 400 x 100, 512 columns need 512 * 100 / 400 = 128 rows, and (288 - 128) / 2 = 80
    // are cut above. 1920 x 1079 gives 287.7, rounded to 288. A negative size, or a shape that
    // would leave no row, keeps the whole preview.
    const struct {
        int imageWidth, imageHeight, previewHeight;
        std::array<int, 4> kept; // Column, row, width and height.
    } cases[] = {
        {1000, 1000, 288, {112, 0, 288, 288}}, {1920, 1080, 288, {0, 0, 512, 288}},
        {1920, 1080, 289, {0, 0, 512, 288}},   {400, 100, 288, {0, 80, 512, 128}},
        {1920, 1079, 288, {0, 0, 512, 288}},   {-5, 1, 288, {0, 0, 512, 288}},
        {100000, 1, 288, {0, 0, 512, 288}},
    };
    for (const auto& [width, height, previewHeight, kept] : cases) {
        ASSERT_TRUE(read(tag(256, {width, height}) + preview(512, previewHeight)));
        const RGB24Image& picture = *data.thumbnail;
        const TUtils::RGB24 first = *picture.getPixels();
        EXPECT_EQ((std::array<int, 4>{first.r, first.g, picture.getWidth(), picture.getHeight()}),
                  kept)
            << width << " x " << height;
    }
}

TEST_F(LoadThumbnail, CorrectsForTheDisplayAndSkipsTheChannels)
{
    // Inflating this payload would fail, so a successful read shows that channel data is passed
    // over.
    const std::string damagedChannel = tag(260, {1, 0, 0, 2, 2}, "not a zlib stream");
    const auto corrector = std::make_shared<RecordingColCor>(3.0f);
    ASSERT_TRUE(read(smallImageHead() + damagedChannel + preview(2, 2), corrector));

    // The pixel at 1, 1 is 1, 1, 100. Three times that is 3, 3, 300, and the last is limited to
    // 255.
    EXPECT_EQ(data.thumbnail->getRow(1)[1], (TUtils::RGB24{3, 3, 255}));
    EXPECT_EQ(asked, std::vector{1}) << "linear sRGB, where the file records no colour space";
    EXPECT_EQ(corrector->begins, (std::vector<RecordingColCor::Begin>{{0, false, 1}}));
    EXPECT_EQ(corrector->ends, std::vector{0});
}

TEST_F(LoadThumbnail, CorrectsAPreviewForTheColourSpaceThatTheFileRecords)
{
    // In these rows an odd value carries the colour space in its upper bits: 5 gives 2, 3 gives 1
    // and 1 gives 0. 7 would give 3 and ends at 0 instead. The even 4 gives 1, the same as a file
    // that records nothing.
    const struct {
        int flags;
        bool afterThePreview;
        int colorSpace;
    } cases[] = {
        {5, false, 2}, {5, true, 2}, {3, false, 1}, {1, false, 0}, {7, false, 0}, {4, false, 1},
    };
    for (const auto& [flags, afterThePreview, colorSpace] : cases) {
        const std::string scene = tag(267, {flags}, packed(1500, "scene"));
        const std::string picture = preview(2, 2);
        const auto corrector = std::make_shared<RecordingColCor>();
        // With the scene tag behind the preview, the colour space is known only after the pixels
        // were read, so the correction has to wait for it.
        ASSERT_TRUE(read(tag(256, {2, 2}) + (afterThePreview ? picture + scene : scene + picture),
                         corrector));
        EXPECT_EQ(asked, std::vector{colorSpace}) << flags;
        ASSERT_EQ(corrector->begins.size(), 1u);
        EXPECT_EQ(corrector->begins[0].colorSpace, colorSpace) << flags;
        EXPECT_EQ(data.thumbnail->getRow(0)[1], (TUtils::RGB24{2, 0, 200})) << flags;
    }
}

TEST_F(LoadThumbnail, TakesNoPreviewWhoseSizeDisagreesWithItsPixels)
{
    // The payload has 12 bytes. -2 x -2 x 3 is 12 as well, so the signs must be checked and not
    // only the product, while 65536 x 65536 wraps to 0 in 32 bits.
    for (const auto& [width, height] : {std::pair{-2, -2}, {3, 2}, {0, 4}, {65536, 65536}}) {
        EXPECT_FALSE(read(tag(256, {7, 5}) + tag(266, {width, height}, std::string(12, 'x'))));
        EXPECT_FALSE(data.thumbnail) << width << " x " << height;
        // The resolution is kept even though the preview is refused.
        EXPECT_EQ(data.imageWidth, 7);
    }
}

TEST(RenderTime, IsRoundedBeforeItIsSplit)
{
    // 119990 ms is 120.0 s once rounded to tenths, hence 2m 0.0s; splitting first would give 1m
    // 60.0s. The largest int leaves no room to add a rounding term in 32 bits. Zero and negative
    // times give an empty text.
    const std::pair<int, const char*> cases[] = {
        {3725500, "1h 2m 5.5s"},        {65000, "1m 5.0s"}, {900, "0.9s"}, {119990, "2m 0.0s"},
        {3599960, "1h 0m 0.0s"},        {1, "0.0s"},        {0, ""},       {-7, ""},
        {2147483647, "596h 31m 23.6s"},
    };
    for (const auto& [milliseconds, text] : cases)
        EXPECT_STREQ(formatRenderTime(milliseconds).ptr(), text);
}

} // namespace
} // namespace kelm::test
