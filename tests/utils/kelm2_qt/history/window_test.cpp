/*
 * Presses keys in the whole window and reads the colours that the render view comes to show. Four
 * renders of one colour each are saved before the window opens, so a colour tells which item is on
 * display or in which quarter it stands.
 */
#include "tests/support/qt/test_window.h"

#include "tests/support/core/history_folder.h"
#include "utils/kelm2/kelm2_qt/src/view/qt_render_view.h"

namespace kelm::test {
namespace {

class HistoryInWindow : protected HistoryFolders, public WindowTest, protected HistoryDriver {
protected:
    HistoryInWindow() : HistoryDriver(*this, folder.path()) {}

    /// Whether the view comes to show these colours around its centre, in reading order.
    bool comesToShow(const std::array<QColor, 4>& colors)
    {
        return waitUntil([&] {
            const QImage view = find<QtRenderView>().grab().toImage();
            // Half the way from the centre to the edges of a 160 by 120 image, which is the middle
            // of each quarter.
            const auto at = [&](int x, int y) {
                return view.pixelColor(view.rect().center() + QPoint(x, y));
            };
            return colors == std::array{at(-40, -30), at(40, -30), at(-40, 30), at(40, 30)};
        });
    }
};

TEST_F(HistoryInWindow, KeysLoadAndCompareItems)
{
    // The newest item comes first, so the rows are red, green, blue and yellow, and the third is
    // blue.
    for (const TUtils::Color& color : {TUtils::Color(1, 1, 0), {0, 0, 1}, {0, 1, 0}, {1, 0, 0}})
        saveRender(color, 160, 120);
    open();

    press(Qt::Key_3);
    EXPECT_TRUE(comesToShow({Qt::blue, Qt::blue, Qt::blue, Qt::blue}));

    int slot = 0;
    for (const HistoryItemRef& item : history.getItems())
        history.setCompareSlot(++slot, item->id, false, false);
    press(Qt::Key_E);
    EXPECT_TRUE(comesToShow({Qt::red, Qt::green, Qt::blue, Qt::yellow}));
}

} // namespace
} // namespace kelm::test
