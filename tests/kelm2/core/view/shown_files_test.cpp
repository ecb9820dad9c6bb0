/*
 * Checks what the view shows when loaded files, compare slots and the live render share it. The
 * fixture gives the image cache a loader that makes plain coloured images by name, so a colour in
 * the view tells which image a pixel came from. Requests only start a load, and finishLoading()
 * has to follow before the file can be seen. Later tests let a render begin while a file is shown
 * or still loading.
 */
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/view/content/view_content.h"
#include "kelm2/history/history.h"
#include "tests/kelm2/core/view/view_fixture.h"

namespace kelm::test {
namespace {

using TUtils::Color;

constexpr Bytes kRed{255, 0, 0};
constexpr Bytes kGreen{0, 255, 0};
constexpr Bytes kBlue{0, 0, 255};
constexpr Bytes kBackground{1, 2, 3};

/// "wide" is red and 100 by 50; "square" is green, 50 by 50, and has a channel more in front;
/// "uv" has a channel of texture coordinates.
ErrorChain loadTestFile(ImageFileData& image, const char* name, TUtils::ThreadManager*)
{
    if (std::string_view(name) == "wide") {
        describeImage(image, {0, 0, 100, 50}, {rgbChannel(), alphaChannel()});
        fillChannel(image, 0, Color(1, 0, 0));
    } else if (std::string_view(name) == "uv") {
        describeImage(image, {0, 0, 50, 50}, {rgbChannel(), {"UV", TUtils::DataType::Vector2}});
    } else {
        // Other names than the two above give the square. Its additional channel moves the colour
        // to index 1, so code that assumes index 0 shows the wrong channel.
        describeImage(image, {0, 0, 50, 50}, {{"Extra"}, rgbChannel(), alphaChannel()});
        fillChannel(image, 1, Color(0, 1, 0));
    }
    return {};
}

/// The live render is blue.
class ShownFiles : public ViewTest {
public:
    ShownFiles()
    {
        members.imgCache.setLoader(loadTestFile);
        view.setBackgroundColor({1, 2, 3});
        view.setViewSize(100, 100);
        render(100, 100, Color(0, 0, 1));
    }

    void fillSlot(int slot, const char* name)
    {
        history.setCompareSlot(slot, history.addHistoryImg(name), false, false);
        // Without this the slot would be set, but its image not loaded yet.
        finishLoading(members.imgCache);
    }

    History& history = members.history;
};

TEST_F(ShownFiles, ComparesImagesOfDifferentSizesAndChannels)
{
    history.setCompareMode(CompareMode::Horizontal);
    fillSlot(1, "wide");
    fillSlot(2, "square");

    EXPECT_EQ(view.getImageSize(), (Size{100, 100}));
    // "wide" is fitted to the width of 100 and is 50 high, so it lies between rows 25 and 75, with
    // background above and below.
    EXPECT_EQ(view.getContent().getPlacements()[1], (NormRect{0, 0.25, 1, 0.75}));
    EXPECT_EQ(shownAt(49, 25), kRed);
    EXPECT_EQ(shownAt(49, 24), kBackground);
    EXPECT_EQ(shownAt(50, 0), kGreen);

    Table<ChannelListItem> items;
    EXPECT_EQ(view.getChannelList(items), 0);
    ASSERT_EQ(items.count(), 3);
    // The letters tell which of the two images has the channel; one found in both is listed once.
    EXPECT_EQ(items[0].text, "RGB color [AB]");
    EXPECT_EQ(items[2].text, "Extra [B]");

    // Right of the split the position counts in the square's own 50 pixels: 0.805 * 50 = 40.25 and
    // 0.505 * 50 = 25.25, which gives (40, 25).
    view.setPixelInfoPosition({0.805, 0.505});
    EXPECT_EQ(infoPixel, (Point{40, 25}));
    EXPECT_EQ(infoColor, Color(0, 1, 0));

    resetCounts();
    view.setSplitX(80);
    EXPECT_EQ(shownAt(79, 50), kRed);
    EXPECT_EQ(shownAt(79, 10), kBackground);
    // Moving the split only chooses anew between pixels that were corrected before.
    EXPECT_EQ(correctedPixels, 0);

    history.setCompareMode(CompareMode::Vertical);
    EXPECT_EQ(shownAt(90, 49), kRed);
    EXPECT_EQ(shownAt(10, 50), kGreen);

    history.setCompareMode(CompareMode::Off);
    EXPECT_EQ(shownAt(10, 50), kBlue);
}

TEST_F(ShownFiles, LeavingCompareModeKeepsTheWindowThatTheUserChose)
{
    UIPosAndSizes& ui = members.userPreferences.uiPosAndSizes;
    ui.screenWidth->setValue(1920);
    ui.screenHeight->setValue(1080);
    members.userPreferences.history.resizeOnLoad->setValue(true);
    view.loadImageFile("wide");
    finishLoading(members.imgCache);
    // Set after the load, which may itself resize the window, so these stand for the user's
    // choice. Neither the file in the slot nor leaving compare mode may undo them.
    ui.windowWidth->setValue(1500);
    ui.windowHeight->setValue(900);

    history.setCompareMode(CompareMode::Horizontal);
    fillSlot(1, "square");
    history.setCompareMode(CompareMode::Off);
    EXPECT_EQ((Size{ui.windowWidth->getValue(), ui.windowHeight->getValue()}), (Size{1500, 900}));
    EXPECT_EQ(view.getImageSize(), (Size{100, 50}));
}

TEST_F(ShownFiles, EveryEmptySlotFollowsTheLiveImage)
{
    history.setCompareMode(CompareMode::Quadrants);
    fillSlot(1, "square");
    EXPECT_EQ(shownAt(10, 10), kGreen);
    EXPECT_EQ(shownAt(90, 90), kBlue);

    // "RGB color" is second in the merged list, but first in the live image.
    EXPECT_EQ(view.getShownChannel(), 1);
    // With blue first, blue is the lowest byte and alpha the highest, so this is opaque blue. It
    // shows that channel 1 of the merged list was looked up by name in the live image.
    const auto order = TUtils::ComponentOrder::BlueFirst;
    EXPECT_EQ(view.copyShownChannel(order, TUtils::MappingMode::Display).pixels.at(0), 0xFF0000FFu);

    settle();
    paint(kRgbChannel, Color(1, 0, 0));
    EXPECT_EQ(shownAt(10, 10), kGreen);
    // The three empty quadrants follow the new paint, while the filled one above stays green.
    for (const Point at : {Point{90, 10}, Point{10, 90}, Point{90, 90}})
        EXPECT_EQ(shownAt(at.x, at.y), kRed);
}

TEST_F(ShownFiles, ARegionRenderStartsOverTheLoadedFile)
{
    view.loadImageFile("wide");
    finishLoading(members.imgCache);
    EXPECT_FALSE(view.showsRenderImage());
    EXPECT_EQ(shownAt(50, 50), kRed);

    view.enableRenderRegion->setValue(true);
    beginRender(100, 50);
    // Nothing was painted since the render began, so the red was taken over from the file.
    EXPECT_EQ(readPixel(kRgbChannel, 5, 5), Color(1, 0, 0));

    view.loadImageFile("square");
    // The render has replaced "wide" in the view, and "square" has not finished loading, so no
    // cached image is shown.
    EXPECT_EQ(view.acquireShownCacheImage(), nullptr);
}

TEST_F(ShownFiles, LetsGoOfTheFileThatAReplacedLoadWouldHaveGoneBackTo)
{
    view.loadImageFile("wide");
    finishLoading(members.imgCache);
    // A weak pointer does not keep the entry alive, so it can tell when the view has let go.
    const std::weak_ptr<const ImgCacheEntry> wide = view.acquireShownCacheImage();

    view.loadImageFile("square");
    // The render takes the place of the pending load, and with it goes the reason to keep "wide".
    beginRender(100, 100);
    EXPECT_TRUE(wide.expired()) << "while the load is still on its way";
}

TEST_F(ShownFiles, SaysWhichChannelTheDisplayCannotShow)
{
    view.loadImageFile("uv");
    finishLoading(members.imgCache);

    Table<ChannelListItem> items;
    view.getChannelList(items);
    // The channel without a display form stays in the list, marked in its text.
    ASSERT_EQ(items.count(), 2);
    EXPECT_EQ(items[0].text, "RGB color");
    EXPECT_EQ(items[1].text, "UV (cannot be shown)");
}

TEST_F(ShownFiles, ARegionRenderTakesTheFilesChannelsByName)
{
    view.loadImageFile("square");
    finishLoading(members.imgCache);

    view.enableRenderRegion->setValue(true);
    beginRender(50, 50);
    // In the file the colour is second, behind "Extra". Copied by index, the live colour channel
    // would have received "Extra" instead of green.
    EXPECT_EQ(readPixel(kRgbChannel, 5, 5), Color(0, 1, 0));
    EXPECT_EQ(readPixel(kAlphaChannel, 5, 5), Color(0));
}

} // namespace
} // namespace kelm::test
