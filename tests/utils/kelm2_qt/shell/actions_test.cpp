/*
 * Drives the window's actions, channel combo and file dialogs, and compares the places that have
 * to agree: the widgets, the core with its properties, and the calls that reach the host listener.
 * The `Actions` fixture opens the window before each test body. A test then acts on one side, by a
 * trigger or from a host thread, and reads the result on the other. The clipboard tests read back
 * what was copied, and the dialog tests put their answer in place before the trigger that opens
 * the dialog.
 */
#include "foundation/streams/variable_buf_stream.h"
#include "kelm2/core/view/render_view.h"
#include "tests/support/error_assertions.h"
#include "tests/support/memory_streams.h"
#include "tests/support/qt/test_window.h"
#include "tests/support/qt/widget_input.h"
#include "tests/support/temp_folder.h"
#include "utils/kelm2/kelm2_qt/src/shell/controls/qt_render_view_main_control.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>

namespace kelm::test {
namespace {

class Actions : public WindowTest {
protected:
    Actions() { open(); }

    QComboBox& getCombo() const { return *find<QtRenderViewMainControl>().findChild<QComboBox*>(); }

    /// Triggers an action and hands the dialog that it opens to `answer`.
    void triggerAndAnswer(const char* id, const std::function<void(QFileDialog&)>& answer) const
    {
        // The answer has to be in place before the trigger and stay alive through settle(), so
        // that it covers a dialog that opens in either of the two calls.
        const DialogAnswer<QFileDialog> user(answer);
        getAction(id).trigger();
        settle();
    }
};

TEST_F(Actions, FollowARenderOnAnotherThread)
{
    EXPECT_FALSE(getAction("abortRender").isEnabled());

    // The render begins off the GUI thread, yet the actions are read straight after
    // runOnHostThread(), so the window must have caught up by the time that call returns.
    runOnHostThread([&] { beginRender(8, 8); });
    EXPECT_TRUE(getAction("abortRender").isEnabled());
    EXPECT_FALSE(getAction("clearImg").isEnabled());

    getAction("abortRender").trigger();
    EXPECT_EQ(listener.count(HostCommand::AbortRender), 1);
}

TEST_F(Actions, SwitchesWorkBothWays)
{
    getAction("viewMono").trigger();
    EXPECT_TRUE(members.renderView.viewMono->getValue());

    // The way back: the property changes on a host thread and the check mark has to follow without
    // a trigger.
    runOnHostThread([&] { members.renderView.viewMono->setValue(false); });
    EXPECT_FALSE(getAction("viewMono").isChecked());
}

TEST_F(Actions, PickingTheOptionInForceSwitchesItOff)
{
    QAction& testResolution = getAction("testRes");
    const QList<QAction*> options = testResolution.menu()->actions();

    // Picks build on each other: option 1 goes on, 3 takes over from it, 3 again switches off, and
    // 3 once more switches back on. In the off state the choice is still 3, so the core remembers
    // the option apart from whether it is in force.
    const std::pair<int, bool> picks[] = {{1, true}, {3, true}, {3, false}, {3, true}};
    for (const auto& [option, expectedOn] : picks) {
        options[option]->trigger();

        // No option has the index -1, so a getTestResolution() that wrote nothing would fail the
        // comparison below.
        int choice = -1;
        bool on = false;
        core.getTestResolution(choice, on);
        EXPECT_EQ(choice, option);
        EXPECT_EQ(on, expectedOn);
        EXPECT_EQ(testResolution.isChecked(), expectedOn);
        EXPECT_EQ(options[option]->isChecked(), expectedOn);
        // Equal cache keys mean the same icon, so the main action shows the picked option's icon
        // even after the third pick, which switches it off.
        EXPECT_EQ(testResolution.icon().cacheKey(), options[option]->icon().cacheKey());
    }
}

TEST_F(Actions, ShowLoadedSceneSettings)
{
    const char* const switches[] = {"renderRegion", "followMouse", "viewMono", "testRes"};
    PVariableBufStream saved;
    {
        // The other window and its core are gone before the scene is loaded here, so the state can
        // arrive through the saved bytes alone.
        TestWindow other;
        other.build();
        for (const char* const id : switches)
            other.getAction(id).trigger();
        // Comes after the triggers, so that this choice is the one saved. An offset of 5 from the
        // first test resolution is the entry with index 5 in the menu checked at the end.
        other.core.setTestResolution(TovanKELM2Core::kFirstTestResolution + 5, true);
        ASSERT_OK(other.core.saveSceneSettings(saved));
    }
    PBufStream scene = streamOf(std::string(saved.bytes().begin(), saved.bytes().end()));
    ASSERT_OK(scene.Open());
    ASSERT_OK(core.loadSceneSettings(scene));

    for (const char* const id : switches)
        EXPECT_TRUE(getAction(id).isChecked()) << id;
    EXPECT_TRUE(getAction("testRes").menu()->actions()[5]->isChecked());
}

TEST_F(Actions, ComboAndShownChannelFollowEachOther)
{
    const int diffuse = addChannel("Diffuse");
    runOnHostThread([&] { beginRender(8, 8); });
    // One added channel makes three entries, so two are there without it; "Normals" brings the
    // count to four further down.
    ASSERT_EQ(getCombo().count(), 3);
    EXPECT_EQ(core.getShownChannel(), kRgbChannel);

    getCombo().setCurrentText("Diffuse");
    EXPECT_EQ(core.getShownChannel(), diffuse);

    // The new channel reaches the combo with the next render. The list grows, but the entry picked
    // by the user has to stay current.
    addChannel("Normals");
    runOnHostThread([&] { beginRender(8, 8); });
    EXPECT_EQ(getCombo().count(), 4);
    EXPECT_EQ(getCombo().currentText(), "Diffuse");

    // The shown channel is changed before the window is destroyed, so the new combo can't learn of
    // it from a signal and has to read it from the core when it is built.
    getAction("viewAlpha").trigger();
    ui->destroyUI();
    open();
    EXPECT_EQ(getCombo().currentText(), "Alpha") << "in a window that is younger than the image";
}

TEST_F(Actions, TheComboLeavesNoRoomForIconsItsItemsDoNotHave)
{
    // A combo beside it, with the same style, that fits 23 characters exactly.
    QComboBox fitted(getCombo().parentWidget());
    // With this policy the size hint follows the contents, so one item without an icon gives the
    // bare width of 23 characters. Room kept for an icon in the real combo would make the two
    // widths differ.
    fitted.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    fitted.addItem(QString(23, 'X'));
    EXPECT_EQ(getCombo().sizeHint().width(), fitted.sizeHint().width());
}

TEST_F(Actions, ClipboardGetsTheShownChannel)
{
    QClipboard& clipboard = *QApplication::clipboard();
    // There is no image yet, so the copy has to leave the clipboard as it is; the text shows
    // whether it was touched.
    clipboard.setText("kept");
    getAction("copyToClipboard").trigger();
    EXPECT_EQ(clipboard.text(), "kept");

    render(3, 2, TUtils::Color(1.0f, 0.25f, 0.0f));
    getAction("copyToClipboard").trigger();
    ASSERT_EQ(clipboard.image().size(), QSize(3, 2));
    // Pixel (2, 1) is the last one of the 3 x 2 image. The copy holds display values: linear 0.25
    // becomes 1.055 * 0.25^(1/2.4) - 0.055 = 0.537 on the sRGB curve, and 0.537 * 255 rounds to
    // 137.
    EXPECT_EQ(clipboard.image().pixel(2, 1), qRgb(255, 137, 0));
}

TEST_F(Actions, ThePastedImageOfASoftEdgeLooksAsTheViewShowsIt)
{
    // Colours multiplied by their alpha, as a renderer stores them, and dark enough that their
    // display values stay below the alpha.
    const float alpha[] = {0.5f, 0.25f, 1.0f};
    const TUtils::Color edge[] = {{0.1f, 0.02f, 0.0f}, {0.03f, 0.01f, 0.005f}, {0.5f, 0.5f, 0.5f}};
    // Alpha and colour are painted as separate channels, so the render is begun and finished by
    // hand around both.
    beginRender(3, 1);
    paint(kAlphaChannel, [&](int x, int) { return TUtils::Color(alpha[x]); });
    paint(kRgbChannel, [&](int x, int) { return edge[x]; });
    core.renderFinished();
    // The reference is what the view itself would draw. Blue-first order lets each packed pixel be
    // read as a QRgb, which has blue in its lowest byte.
    const PackedImage shown = members.renderView.copyShownChannel(TUtils::ComponentOrder::BlueFirst,
                                                                  TUtils::MappingMode::Display);

    getAction("copyToClipboard").trigger();
    // This format keeps colours that are not multiplied by alpha, which is why the loop multiplies
    // them before it compares.
    const QImage pasted = QApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(pasted.size(), QSize(3, 1));
    for (int x = 0; x < 3; ++x) {
        SCOPED_TRACE(x);
        // Laid over black, the pasted colours are those that the view shows.
        const QRgb view = shown.pixels[x];
        const QRgb pixel = pasted.pixel(x, 0);
        EXPECT_EQ(qAlpha(pixel), qAlpha(view));
        for (const int shift : {16, 8, 0}) {
            const auto component = [shift](QRgb rgb) { return (rgb >> shift) & 0xFF; };
            // Dividing by alpha and rounding to whole steps loses a little, hence the tolerance of
            // 1. With alpha 128, a view value of 89 is stored as 177, and 177 * 128 / 255 gives
            // 88.8.
            EXPECT_NEAR(component(pixel) * qAlpha(pixel) / 255.0, component(view), 1.0) << shift;
        }
    }
}

TEST_F(Actions, SavingAllChannelsSendsTheChosenPath)
{
    const TempFolder folder;
    std::vector<std::string> paths;
    // The call carries the path as a pointer in `b`; it is copied into a string here, within the
    // call, for the comparison at the end.
    listener.handle(HostCommand::SaveImage, [&](const HostCall& call) {
        EXPECT_EQ(call.a, 2);
        paths.emplace_back(reinterpret_cast<const char*>(call.b));
        return 1;
    });
    render(4, 4, TUtils::Color(0, 0, 0));

    // Three answers, one path: a rejected dialog sends nothing, a chosen name gets ".exr" added,
    // and destroying the UI while the dialog is open sends nothing either. The non-ASCII name has
    // to arrive as UTF-8.
    triggerAndAnswer("saveToSingle", [](QFileDialog& dialog) { dialog.reject(); });
    triggerAndAnswer("saveToSingle", choosePath(folder.path("图像")));
    triggerAndAnswer("saveToSingle", [&](QFileDialog&) { ui->destroyUI(); });
    EXPECT_EQ(paths, std::vector{folder.path("图像.exr")});
}

TEST_F(Actions, OpenDialogLoadsAFileIntoTheView)
{
    const TempFolder folder;
    QImage picture(30, 20, QImage::Format_RGB888);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(folder.path("red.png").c_str()));

    triggerAndAnswer("loadImg", [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.nameFilters().front(), "Tovan image file (*.tnimg)");
        EXPECT_TRUE(dialog.nameFilters().back().startsWith("All supported formats ("));
        // choosePath() returns an answer rather than giving it, so it is called here with the
        // dialog once the filters have been checked.
        choosePath(folder.path("red.png"))(dialog);
    });
    // The title is polled because the image may arrive after the dialog has closed. Its size, 30 x
    // 20, tells that the picked file is the one on view.
    EXPECT_TRUE(waitUntil([&] { return getWindow().windowTitle().endsWith("of 30 x 20]"); }));
}

} // namespace
} // namespace kelm::test
