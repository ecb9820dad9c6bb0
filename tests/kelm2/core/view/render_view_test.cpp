/*
 * Checks the state of the render view: zoom, pan, fit, split, window size, pixel info and shown
 * channel, then the handles that edit the render region and the markers of active buckets. The
 * fixture shows an image of 100 by 100 in a view of the same size, so at first a view pixel is an
 * image pixel and 0.01 in normalised units. Calls to the host are collected by a listener, and
 * take() returns those since the last take().
 */
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/view/regions_gen_manager.h"
#include "kelm2/core/view/render_region_editor.h"
#include "tests/kelm2/core/view/view_fixture.h"

#include <set>

namespace kelm::test {
namespace {

using TUtils::Color;

class RenderViewTest : public ViewTest {
public:
    RenderViewTest()
    {
        view.setViewSize(100, 100);
        render(100, 100, Color(0.25f));
        settle();
        // Drops the calls that the setup itself caused, so a test sees only its own.
        listener.take();
    }
};

TEST_F(RenderViewTest, AZoomKeepsTheImageInViewAndAPanDoesNot)
{
    view.zoomIn();
    // At zoom 2 the view is 0.5 wide and starts at 0.25. 200 view pixels are 1.0, which gives 0.25
    // - 1.0 = -0.75, with the image wholly out of view.
    view.panByViewPixels({-200, 0});
    EXPECT_DOUBLE_EQ(view.getViewRect().rect.x0, -0.75);

    // The factor 1 leaves the scale alone, but any zoom brings the image back: -0.125 is a quarter
    // of the view's width of 0.5.
    view.zoomAt({0, 0}, 1.0);
    EXPECT_DOUBLE_EQ(view.getViewRect().rect.x0, -0.125);
}

TEST_F(RenderViewTest, AlwaysFindsItsWayBackToFullSize)
{
    // A multiplier of 0 taken as it is would lose the scale for good; a zoom in and out must still
    // cancel out.
    members.userPreferences.renderView.zoomMultiplier->setValue(0.0f);
    view.zoomIn();
    view.zoomOut();
    EXPECT_DOUBLE_EQ(view.getZoom(), 1.0);

    // 1024 is the upper limit, so the factor 2 changes nothing.
    view.setZoom(1024.0);
    view.zoomAt({0, 0}, 2.0);
    EXPECT_NEAR(view.getZoom(), 1024.0, 1e-6);
    view.setZoom(1.0);
    EXPECT_NEAR(view.getZoom(), 1.0, 1e-9);
}

TEST_F(RenderViewTest, FitFramesTheRegionAndTheImageInTurn)
{
    // The corners are in reverse order on purpose. The region is a quarter of the image each way,
    // hence zoom 4 once it is enabled; until then the fit frames the whole image.
    view.setRenderRegion({0.5, 0.25, 0.25, 0.0}, true);
    view.fitToView();
    EXPECT_DOUBLE_EQ(view.getZoom(), 1.0);

    view.enableRenderRegion->setValue(true);
    EXPECT_EQ(listener.take(), (HostCalls{{2, 4, 1, 0}}));
    view.fitToView();
    EXPECT_DOUBLE_EQ(view.getZoom(), 4.0);
    view.fitToView();
    EXPECT_DOUBLE_EQ(view.getZoom(), 1.0);
}

TEST_F(RenderViewTest, TheSplitKeepsAwayFromTheEdges)
{
    view.setSplitX(3);
    view.setSplitY(95);
    // Both lines stay 10 pixels from the outermost ones, 0 and 99, so 3 becomes 10 and 95 becomes
    // 89.
    EXPECT_EQ(view.getSplit(view.getViewRect()), (Point{10, 89}));
}

TEST_F(RenderViewTest, TheHostMayAnswerAResizeWithAResize)
{
    // The render begins while setViewSize() is still running, so the view has to bear being called
    // again from its own notification.
    listener.handle(HostCommand::ViewResized, [&](const HostCall& call) {
        beginRender(static_cast<int>(call.a), static_cast<int>(call.b));
        return 1;
    });
    view.setViewSize(60, 40);
    EXPECT_EQ(view.getImageSize(), (Size{60, 40}));
}

TEST_F(RenderViewTest, FitsTheWindowToALargeRender)
{
    UIPosAndSizes& ui = members.userPreferences.uiPosAndSizes;
    ui.screenWidth->setValue(1920);
    ui.screenHeight->setValue(1080);
    ui.windowX->setValue(800);
    ui.windowY->setValue(0);
    beginRender(4000, 2000);

    // At 0.5 the image would be 2000 wide, more than the screen, so it is shown at 0.25 as 1000 by
    // 500. The window adds 540 and 20 to that, and is centred: (1920 - 1540) / 2 = 190 and (1080 -
    // 520) / 2 = 280.
    EXPECT_DOUBLE_EQ(view.getZoom(), 0.25);
    EXPECT_EQ((Size{ui.windowWidth->getValue(), ui.windowHeight->getValue()}), (Size{1540, 520}));
    EXPECT_EQ((Point{ui.windowX->getValue(), ui.windowY->getValue()}), (Point{190, 280}));
}

TEST_F(RenderViewTest, TheAlphaSwitchSurvivesANewChannelList)
{
    const int extra = addChannel("Extra");
    render(100, 100, Color(0.25f));
    view.setShownChannel(extra);
    view.viewAlpha->setValue(true);
    view.refreshChannels();
    EXPECT_EQ(shownAt(5, 5), (Bytes{255, 255, 255}));

    // Switching alpha off goes back to the channel chosen before, also after the list was rebuilt
    // in between.
    view.viewAlpha->setValue(false);
    EXPECT_EQ(view.getShownChannel(), extra);
}

TEST_F(RenderViewTest, ReportsTheLockedPixelWithItsCorrections)
{
    // 1.5 lies right of the image, which is reported as pixel (-1, -1).
    view.setPixelInfoPosition({1.5, 0.5});
    EXPECT_EQ(infoPixel, (Point{-1, -1}));

    gain = 2.0f;
    view.pixelInfoLocked->setValue(true);
    view.setLockedPosition({0.105, 0.205});
    EXPECT_EQ(infoPixel, (Point{10, 20}));
    EXPECT_EQ(infoColor, Color(0.25f));

    view.pixelInfoCorrectedColors->setValue(true);
    EXPECT_EQ(infoColor, Color(0.5f));
    // The locked pixel is reported again when the image changes, without a move of the mouse, and
    // 1.0 * 2 is not clamped.
    paint(kRgbChannel, Color(1.0f));
    EXPECT_EQ(infoColor, Color(2.0f));
}

TEST_F(RenderViewTest, AHandleDragTellsTheHostAtTheRelease)
{
    using Editor = RenderRegionEditor;
    // An edge goes to the pointer itself: pressed at 76 and released at 90, the right edge lands
    // on 90, and its mirror image on 100 - 90 = 10. An edge pulled past the opposite one stops a
    // pixel before it, at 69. The whole region moves by the distance dragged, 49 and -10, and
    // stops at the image's edge with its size kept.
    const struct {
        Point press;
        Point release;
        bool symmetric;
        Rect expected;
    } cases[] = {
        {{76, 50}, {90, 0}, true, {10, 30, 90, 70}},    // The right edge, about the centre.
        {{24, 50}, {95, 50}, false, {69, 30, 70, 70}},  // The left edge, past the right one.
        {{76, 76}, {80, 90}, false, {30, 30, 80, 90}},  // The bottom right corner.
        {{50, 50}, {99, 40}, false, {60, 20, 100, 60}}, // The whole, against the image's edge.
    };
    for (const auto& [press, release, symmetric, expected] : cases) {
        view.setRenderRegion({0.3, 0.3, 0.7, 0.7}, true);
        const Editor::Handles handles =
            Editor::layoutHandles(members.userPreferences.renderRegion, view.renderRegionToView());

        Editor editor;
        editor.beginDrag(view, Editor::hitTest(handles, press), press);
        editor.drag(view, release, symmetric);
        // The host hears nothing during the drag and gets a single call at the release.
        EXPECT_EQ(listener.take(), HostCalls{});

        editor.endDrag(view, release, symmetric);
        EXPECT_EQ(listener.take(), (HostCalls{{2, 6, 0, 0}}));
        EXPECT_EQ(view.renderRegionToImage(), expected);
    }
}

// A frame of 100 by 60 view pixels with the default thickness 4, distance 4, tolerance 12 and
// ratios 0.1, 0.2 and 0.2.
TEST_F(RenderViewTest, LaysTheHandlesAroundTheFrame)
{
    using Editor = RenderRegionEditor;
    RenderRegionProperties& preferences = members.userPreferences.renderRegion;
    const Rect frame{100, 100, 200, 160};

    preferences.regionCenterMove->setValue(true);
    Editor::Handles handles = Editor::layoutHandles(preferences, frame);
    // The bar ends 4 before the frame, at 96, and is 4 thick. Its length is 0.2 * 60 = 12 about
    // the middle, 130. The hit area reaches 12 further out, to 80, but inwards only to the frame's
    // edge, 100.
    EXPECT_EQ(handles[Editor::kLeft].draw[0], (Rect{92, 124, 96, 136}));
    EXPECT_EQ(handles[Editor::kLeft].hit[0], (Rect{80, 124, 100, 136}));
    EXPECT_EQ(handles[Editor::kRight].hit[0], (Rect{200, 124, 220, 136}));
    // A corner has two bars; this one runs 0.1 * 100 = 10 along the frame, to 110.
    EXPECT_EQ(handles[Editor::kTopLeft].draw[0], (Rect{92, 92, 110, 96}));
    EXPECT_EQ(handles[Editor::kTopLeft].hit[1], (Rect{80, 84, 100, 106}));
    EXPECT_EQ(handles[Editor::kBottomRight].draw[0], (Rect{190, 164, 208, 168}));
    EXPECT_EQ(handles[Editor::kMoveCentre].hit[0], (Rect{116, 96, 184, 164}));
    // The preference chooses between the centre area and the bars for moving; the handle not in
    // use has empty rectangles and cannot be hit.
    EXPECT_EQ(handles[Editor::kMoveBars].hit[0], Rect{});
    EXPECT_EQ(Editor::hitTest(handles, {95, 95}), Editor::kTopLeft);
    EXPECT_EQ(Editor::hitTest(handles, {90, 130}), Editor::kLeft);
    EXPECT_EQ(Editor::hitTest(handles, {150, 130}), Editor::kMoveCentre);
    EXPECT_EQ(Editor::getHandleBounds(handles, Editor::kTopLeft), (Rect{92, 92, 110, 106}));

    // A small frame keeps the centre area near its middle.
    EXPECT_EQ(Editor::layoutHandles(preferences, {0, 0, 30, 40})[Editor::kMoveCentre].hit[0],
              (Rect{-16, -11, 46, 51}));

    preferences.regionCenterMove->setValue(false);
    handles = Editor::layoutHandles(preferences, frame);
    // The moving bars are 0.2 * 100 = 20 long and centred on a quarter and three quarters of the
    // width, 125 and 175.
    EXPECT_EQ(handles[Editor::kMoveBars].draw[0], (Rect{115, 92, 135, 96}));
    EXPECT_EQ(handles[Editor::kMoveBars].hit[1], (Rect{165, 80, 185, 100}));
    EXPECT_EQ(handles[Editor::kMoveCentre].hit[0], Rect{});
    EXPECT_EQ(Editor::hitTest(handles, {150, 130}), Editor::kNoHandle);
    EXPECT_EQ(Editor::hitTest(handles, {170, 90}), Editor::kMoveBars);
}

TEST_F(RenderViewTest, MarksEachBucketOnce)
{
    RegionsGenManager& regions = members.regionsGen;
    // Column 1 starts twice but gets one marker. Removing column 7, which never started, changes
    // nothing, so columns 1 and 2 remain.
    for (const int x : {0, 1, 1, 2})
        regions.addActiveRegion({{x, 0, x + 1, 1}}, "node");
    regions.removeActiveRegion({{0, 0, 1, 1}});
    regions.removeActiveRegion({{7, 0, 8, 1}});

    Table<RegionMarker> markers;
    regions.copyMarkers(markers);
    ASSERT_EQ(markers.count(), 2);
    EXPECT_EQ(markers[0].region.rect.x0, 2);
    EXPECT_EQ(markers[1].name, "node");

    // Many, finished in another order than they started, and some started twice.
    constexpr int kMany = 1000;
    const auto row = [](int x) { return RegionRecord{{x, 5, x + 1, 6}}; };
    for (int x = 0; x < kMany; ++x)
        regions.addActiveRegion(row(x), nullptr);
    // Removes the even columns from the back. Then every second odd column is started again, which
    // must add nothing, and the last one, 999, is removed.
    for (int x = kMany - 2; x >= 0; x -= 2)
        regions.removeActiveRegion(row(x));
    for (int x = 1; x < kMany; x += 4)
        regions.addActiveRegion(row(x), nullptr);
    regions.removeActiveRegion(row(kMany - 1));

    markers = {};
    regions.copyMarkers(markers);
    std::set<int> marked;
    for (const RegionMarker& marker : markers) {
        if (marker.region.rect.y0 == 5)
            marked.insert(marker.region.rect.x0);
    }
    std::set<int> odd;
    for (int x = 1; x < kMany - 1; x += 2)
        odd.insert(x);
    // The 2 markers from above and the odd columns 1 to 997, which are 499. The count matters
    // beside the sets, since a set would hide a column marked twice.
    EXPECT_EQ(markers.count(), 2 + kMany / 2 - 1);
    EXPECT_EQ(marked, odd);
}

} // namespace
} // namespace kelm::test
