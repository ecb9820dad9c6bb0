#include "tests/support/qt/widget_input.h"
#include "tests/support/temp_folder.h"
#include "utils/kelm2/kelm2_qt/src/common/file_dialogs.h"
#include "utils/kelm2/kelm2_qt/src/common/shorten_path.h"
#include "utils/kelm2/kelm2_qt/src/common/widgets/custom_slider.h"
#include "utils/kelm2/kelm2_qt/src/common/widgets/custom_spin_box.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <limits>
#include <memory>

namespace kelm::test {
namespace {

TEST(ShortenPath, KeepsTheHeadAndWholeComponentsOfTheTail)
{
    const struct {
        const char* path;
        int limit;
        const char* expected;
    } cases[] = {
        {"C:/Users/me/Documents/presets/layers/mine", 30, "C:/Users/.../presets/layers/mine"},
        {"C:/Users/someone/verylongfoldername_here_and_more/x", 30,
         "C:/Users/.../verylongfoldername_here_and_more/x"},
        {"/home/artist/shots//010/grade", 18, "/home/...//010/grade"},
        {R"(D:\a\bbbb\cccc\dddd)", 10, R"(D:\a\...\dddd)"},
        {"D:/a/b", 30, "D:/a/b"},
        {"/home/a_single_long_component", 10, "/home/a_single_long_component"},
        {"no_separator_at_all", 5, "no_separator_at_all"},
    };
    for (const auto& [path, limit, expected] : cases)
        EXPECT_EQ(shortenPath(path, limit).toStdString(), expected);
}

TEST(FileDialogs, SaveTakesItsSuffixFromTheSelectedFilter)
{
    const TempFolder folder;
    const DialogAnswer<QFileDialog> answer([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.defaultSuffix(), "a");
        QTest::keyClick(dialog.findChild<QComboBox*>("fileTypeCombo"), Qt::Key_Down);
        choosePath(folder.path("name"))(dialog);
    });

    QString filter;
    const QString path = askSaveFileName(nullptr, "", "", "A (*.a);;B (*.b *.c)", &filter);
    EXPECT_EQ(path.toStdString(), folder.path("name.b"));
    EXPECT_EQ(filter, "B (*.b *.c)");
}

TEST(FileDialogs, LosingTheParentCancels)
{
    auto parent = std::make_unique<QWidget>();
    const DialogAnswer<QFileDialog> answer([&](QFileDialog&) { parent.reset(); });
    EXPECT_TRUE(askOpenFileName(parent.get(), "", "", "A (*.a)").isNull());
}

TEST(CustomSlider, JumpsToAnyClickAndSparesTheApplicationsStyle)
{
    const QPointer<QStyle> hostStyle = QApplication::style();
    {
        CustomSliderStyle style;
        const std::unique_ptr<QSlider> slider(style.createSlider(Qt::Horizontal));
        slider->resize(200, 20);
        QTest::mouseClick(slider.get(), Qt::RightButton, {}, {199, 10});
        EXPECT_EQ(slider->value(), slider->maximum());
    }
    EXPECT_TRUE(hostStyle);
}

/// Types `text` over what the box shows and ends the editing, as the Return key does.
template <class SpinBox>
QString type(SpinBox& box, const char* text)
{
    box.selectAll();
    QTest::keyClicks(&box, text);
    const QString shown = box.text();
    QTest::keyClick(&box, Qt::Key_Return);
    return shown;
}

TEST(SpinBoxTyping, TakesNoGroupSeparator)
{
    const struct {
        QLocale::Language language;
        const char* typed;
        double number;
        int whole;
    } cases[] = {
        {QLocale::English, "1,5", 1.5, 15},       {QLocale::English, "1.5", 1.5, 15},
        {QLocale::German, "1.5", 1.5, 15},        {QLocale::German, "1,5", 1.5, 15},
        {QLocale::English, "-2,25", -2.25, -225}, {QLocale::English, "1,000", 1, 1000},
    };
    for (const auto& [language, typed, number, whole] : cases) {
        SCOPED_TRACE(typed);
        const QLocale locale(language);

        FloatSpinBox numbers(0);
        numbers.setLocale(locale);
        numbers.setRange(-20000, 20000);
        numbers.setDecimals(3);
        type(numbers, typed);
        EXPECT_EQ(numbers.value(), number) << locale.name().toStdString();

        IntSpinBox integers(0);
        integers.setLocale(locale);
        integers.setRange(-20000, 20000);
        EXPECT_FALSE(type(integers, typed).contains(locale.groupSeparator()));
        EXPECT_EQ(integers.value(), whole) << locale.name().toStdString();
    }
}

TEST(SpinBoxTyping, HoldsANumberBeyondTheRangeToTheNearestLimit)
{
    const struct {
        const char* typed;
        double number;
    } cases[] = {
        {"150", 100},  {"1e5", 100},    {"99999", 100}, {"1e999", 100},
        {"-150", -20}, {"-1e999", -20}, {"1e-999", 0},  {"42.5", 42.5},
    };
    for (const auto& [typed, number] : cases) {
        SCOPED_TRACE(typed);
        FloatSpinBox numbers(0);
        numbers.setLocale(QLocale::c());
        numbers.setRange(-20, 100);
        numbers.setDecimals(3);
        numbers.setValue(7);
        EXPECT_EQ(type(numbers, typed), typed) << "each keystroke is taken";
        EXPECT_EQ(numbers.value(), number);
        EXPECT_EQ(numbers.text(), numbers.textFromValue(number));

        // Digits alone, for a box of integers.
        if (std::string_view(typed).find_first_of("e.") != std::string_view::npos)
            continue;
        IntSpinBox integers(0);
        integers.setRange(-20, 100);
        integers.setValue(7);
        EXPECT_EQ(type(integers, typed), typed);
        EXPECT_EQ(integers.value(), number);
    }
}

class SpinBoxDrag : public testing::Test {
protected:
    /// The press steps nothing, and the first move only starts the drag.
    SpinBoxDrag()
    {
        box.setRange(-1000, std::numeric_limits<int>::max());
        box.resize(80, 20);
        QTest::mousePress(&box, Qt::LeftButton, Qt::ControlModifier, {75, 5});
        moveTo(300);
    }

    void moveTo(int screenY, Qt::KeyboardModifiers modifiers = {})
    {
        QMouseEvent event(QEvent::MouseMove, {200, 0}, QPoint(200, screenY), {}, Qt::LeftButton,
                          modifiers);
        QApplication::sendEvent(&box, &event);
    }

    IntSpinBox box{7};
};

TEST_F(SpinBoxDrag, CountsHalfAStepAPixelTimesTheModifier)
{
    moveTo(280);
    EXPECT_EQ(box.value(), 10);
    moveTo(260, Qt::ControlModifier);
    EXPECT_EQ(box.value(), 110);
    moveTo(300, Qt::AltModifier);
    EXPECT_EQ(box.value(), 108);
}

TEST_F(SpinBoxDrag, WrapsAtTheScreensEdgeWithoutAJump)
{
    const int bottom = box.screen()->availableGeometry().bottom() - 8;
    moveTo(8);
    EXPECT_EQ(QCursor::pos().y(), bottom);

    moveTo(4); // Was already on its way when the pointer wrapped.
    moveTo(bottom);
    EXPECT_EQ(box.value(), 146);
    moveTo(bottom - 20);
    EXPECT_EQ(box.value(), 156);
}

TEST_F(SpinBoxDrag, StopsAtTheLargestInteger)
{
    box.setSingleStep(100'000'000);
    QTest::mousePress(&box, Qt::LeftButton, Qt::ControlModifier, {75, 5});
    moveTo(100);
    EXPECT_EQ(box.value(), std::numeric_limits<int>::max());
}

} // namespace
} // namespace kelm::test
