#include "tests/support/qt/test_window.h"

#include "kelm2/core/preferences/user_preferences.h"
#include "platform/process.h"
#include "utils/kelm2/kelm2_qt/src/shell/controls/qt_render_view_main_control.h"
#include "utils/kelm2/kelm2_qt/src/view/qt_render_view.h"

#include <QTest>

#include <atomic>
#include <thread>

namespace kelm::test {

void useOffscreenPlatform()
{
    if (!platform::environmentVariable("QT_QPA_PLATFORM"))
        platform::setEnvironmentVariable("QT_QPA_PLATFORM", "offscreen");
    platform::setEnvironmentVariable("QT_FONT_DPI", "96");
}

bool waitUntil(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 20'000);
}

void runOnHostThread(const std::function<void()>& work)
{
    std::atomic<bool> done = false;
    std::thread thread([&] {
        work();
        done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done.load(); }));
    thread.join();
    QCoreApplication::processEvents();
}

DenseScreen::DenseScreen(int dpiX, int dpiY)
{
    setProperty("_q_customDpiX", dpiX);
    setProperty("_q_customDpiY", dpiY);
}

void TestWindow::build(QWidget* parent)
{
    PropertyDouble& scale = *members.userPreferences.uiPosAndSizes.screenDpiMultiplier;
    scale.resetToDefault();

    ASSERT_EQ(ui->createUI(parent, "T"), KELM2QTUIInterface::kCreated);
    core.enableUpdateThreads(true);
    ASSERT_TRUE(waitUntil([&] { return scale.getValue() > 0.0; }));
}

void TestWindow::open(QWidget* parent)
{
    build(parent);
    ui->showUI();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&getWindow()));
    QCoreApplication::processEvents();
}

TovanKELMUIControl& TestWindow::getControl() const
{
    return *static_cast<TovanKELMUIControl*>(ui->getInterface(kUIAccessInterfaceID));
}

QAction& TestWindow::getAction(const char* id) const
{
    return *find<QtRenderViewMainControl>().findAction(id);
}

void TestWindow::press(Qt::Key key, Qt::KeyboardModifiers modifiers) const
{
    QTest::keyClick(&find<QtRenderView>(), key, modifiers);
    QCoreApplication::processEvents();
}

} // namespace kelm::test
