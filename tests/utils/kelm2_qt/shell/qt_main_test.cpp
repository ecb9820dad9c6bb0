/*
 * Sends key presses to the window and checks what they change: zoom, compare mode, host calls and
 * the preferences dialog. Both fixtures are plain aliases of `WindowTest`, so each test opens the
 * window for itself. Host calls pile up in the listener until `take` empties it, which is why
 * tests empty it right before the key that matters. The last test loads damaged image files and
 * reads the warning box that follows.
 */
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/history/history.h"
#include "kelm2/layers/layer_class_ids.h"
#include "kelm2/layers/layer_manager.h"
#include "tests/support/damaged_files.h"
#include "tests/support/qt/test_window.h"
#include "tests/support/qt/widget_input.h"
#include "tests/support/temp_folder.h"
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_canvas.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_properties.h"
#include "utils/kelm2/kelm2_qt/src/shell/qt_user_preferences.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

namespace kelm::test {
namespace {

using Keys = WindowTest;

TEST_F(Keys, Zoom)
{
    open();
    render(320, 240, TUtils::Color(0, 0, 0));
    // Starting from exactly 1.0 lets the expected values below be written as plain powers of the
    // step.
    members.renderView.setZoom(1.0);
    const double step = members.userPreferences.renderView.zoomMultiplier->getValue();

    // Each press starts from the zoom that the last one left: one step, two steps, an 8 without
    // Shift that changes nothing, Shift and 8 back to 1, one step down, and the asterisk back to 1
    // again.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double zoom;
    } presses[] = {
        {Qt::Key_Plus, {}, step},        {Qt::Key_Equal, Qt::ControlModifier, step * step},
        {Qt::Key_8, {}, step * step},    {Qt::Key_8, Qt::ShiftModifier, 1.0},
        {Qt::Key_Minus, {}, 1.0 / step}, {Qt::Key_Asterisk, {}, 1.0},
    };
    for (const auto& [key, modifiers, zoom] : presses) {
        press(key, modifiers);
        EXPECT_NEAR(members.renderView.getZoom(), zoom, 1e-4) << static_cast<char>(key);
    }
}

TEST_F(Keys, SwitchCompareModesAndAbort)
{
    open();
    // A second press of the same key switches its mode off. Going from W to E changes the mode
    // directly, with no Off between them.
    const std::pair<Qt::Key, CompareMode> presses[] = {
        {Qt::Key_Q, CompareMode::Horizontal}, {Qt::Key_Q, CompareMode::Off},
        {Qt::Key_W, CompareMode::Vertical},   {Qt::Key_E, CompareMode::Quadrants},
        {Qt::Key_E, CompareMode::Off},
    };
    for (const auto& [key, mode] : presses) {
        press(key);
        EXPECT_EQ(members.history.getCompareMode(), mode) << static_cast<char>(key);
    }

    listener.take();
    // The two presses together give a single host call, the same one that Escape sends from the
    // curve editor in the next test.
    press(Qt::Key_F11);
    press(Qt::Key_Escape);
    EXPECT_EQ(listener.take(), (HostCalls{{2, 2, 0, 0}}));
}

TEST_F(Keys, DoNotFireFromAFieldThatTakesText)
{
    open();
    ErrorChain error;
    members.layerManager.createLayer(layer_class::kExposure, {}, error);
    settle();
    QWidget* const name = find<QtProperties>().findChild<QLineEdit*>();
    QWidget* const spinBox = find<QtProperties>().findChild<QAbstractSpinBox*>();
    // findChild() gives null when there is no such widget, and both pointers are used below.
    ASSERT_TRUE(name && spinBox);
    // Escape needs a render that it could abort; without one, the empty lists below would prove
    // nothing.
    beginRender(8, 8);
    listener.take();

    for (QWidget* field : {name, spinBox}) {
        field->setFocus();
        // The key goes to the widget that holds the focus, as a real one would, and not straight
        // to the field.
        QTest::keyClick(getWindow().focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(listener.take(), HostCalls{}) << field->metaObject()->className();
    }

    // The curve editor passes on the keys that it has no use for.
    members.layerManager.createLayer(layer_class::kCurves, {}, error);
    settle();
    // The counterpart to the loop above: the same key during the same render does reach the host
    // from here.
    find<TovanQtCurveWidget>().setFocus();
    QTest::keyClick(getWindow().focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(listener.take(), (HostCalls{{2, 2, 0, 0}}));
}

TEST_F(Keys, OpenThePreferencesWhoseEditsActAtOnce)
{
    open();
    press(Qt::Key_S);
    const auto& dialog = find<QtUserPreferences>();
    // The tabs are a widget inside the dialog, so visibility, title and height are read from the
    // window around them.
    const QWidget& settings = *dialog.window();
    ASSERT_TRUE(settings.isVisible());
    EXPECT_EQ(settings.windowTitle(), "KELM 设置");
    EXPECT_GE(settings.height(), getWindow().height());

    QStringList tabs;
    for (int tab = 0; tab < dialog.count(); ++tab)
        tabs << dialog.tabText(tab);
    EXPECT_EQ(tabs.join(' '), "渲染窗口 渲染区域 历史 层级");

    // The saved text is compared before and after a click on one check box. Nothing confirms the
    // dialog, so a difference means that the edit took effect at once.
    const CharString before = core.saveUserPreferences();
    dialog.widget(0)->findChild<QCheckBox*>()->click();
    EXPECT_NE(core.saveUserPreferences(), before);

    // Triggered while the dialog is open, the action closes it.
    getAction("kelmSettings").trigger();
    EXPECT_FALSE(settings.isVisible());
}

using LoadWarning = WindowTest;

TEST_F(LoadWarning, SaysWhetherPartOfTheFileIsShown)
{
    open();
    const TempFolder folder;
    // `keptRows` decides on the headline: with one readable row part of the image can be shown,
    // with none the load counts as failed.
    const struct {
        const char* file;
        int keptRows;
        const char* headline;
    } cases[] = {{"kept.sgi", 1, "Only part of"}, {"cleared.sgi", 0, "Cannot load"}};
    for (const auto& [file, keptRows, headline] : cases) {
        const std::string path = folder.write(file, sgiWithRunsPastTheEnd(keptRows));
        QString text;
        {
            // The text is copied before accept() closes the box. The block ends this answer before
            // the next file gets its own.
            const DialogAnswer<QMessageBox> warning([&](QMessageBox& box) {
                text = box.text();
                box.accept();
            });
            members.renderView.loadImageFile(path.c_str());
            // The box may open after loadImageFile() has returned, so the test waits for the text
            // to arrive. An empty text therefore has to mean that no box has come yet.
            ASSERT_TRUE(waitUntil([&] { return !text.isEmpty(); })) << file;
        }
        EXPECT_TRUE(text.startsWith(QString("%1 \"%2\"").arg(headline, path.c_str()))) << file;
    }
}

} // namespace
} // namespace kelm::test
