// The menu configuration, built into the bars of a whole window as the window does on starting.

#include "tests/fuzz/reader.h"
#include "tests/support/qt/test_window.h"
#include "tests/support/qt/widget_input.h"
#include "tests/support/temp_folder.h"
#include "utils/kelm2/kelm2_qt/src/shell/controls/qt_render_view_main_control.h"

#include <QApplication>

namespace kelm::test {

namespace {

/// Before the application, which reads the platform's name.
struct OffscreenPlatform {
    OffscreenPlatform() { useOffscreenPlatform(); }
};

/// Made and shown once for all inputs: it takes far longer to make than an input takes to read.
class Window : OffscreenPlatform {
public:
    static QtRenderViewMainControl& getMainControl()
    {
        static Window window;
        return window.shown.find<QtRenderViewMainControl>();
    }

private:
    Window() { shown.open(); }

    int argc = 1;
    char name[10] = "kelm_fuzz";
    char* argv[2] = {name, nullptr};
    QApplication application{argc, argv};
    TestWindow shown;
};

void readMenus(const FuzzInput& input)
{
    QtRenderViewMainControl& control = Window::getMainControl();
    control.loadUIConfing(input.path).ignore();
    control.buildMenuAndToolbar();
    settle(); // Lays the new bars out and paints them.
}

/// The built-in configuration, as it is and without indentation.
Seeds seedMenus(const std::string&)
{
    return {readFile(KELM_MENU_CONFIG), readCompactly(KELM_MENU_CONFIG)};
}

constexpr Reader kReaders[] = {
    {"menus", ".json", readMenus, seedMenus},
};

} // namespace

std::span<const Reader> getMenuReaders()
{
    return kReaders;
}

} // namespace kelm::test
