/*
 * Checks the pixel info, the progress bar and the log button in the status bar. Values go in at
 * the core's end, through observer notifications, properties and progress calls, partly from other
 * threads, and come out as label texts, colours and grabbed pixels. The fixture's helpers turn the
 * widgets into something that compares easily: `readLabels` gives one line of text and
 * `isProgressBlank` a yes or no. The options decide which parts a window offers, so the last test
 * builds it twice.
 */
#include "utils/kelm2/kelm2_qt/src/shell/status/qt_status_bar.h"

#include "kelm2/core/view/render_view.h"
#include "tests/support/qt/test_window.h"
#include "utils/kelm2/kelm2_qt/src/shell/status/pixel_info_widget.h"

#include <QCoreApplication>
#include <QLabel>
#include <QToolButton>

#include <cmath>
#include <thread>

namespace kelm::test {
namespace {

using TUtils::DataType;

class StatusBar : public WindowTest {
protected:
    // Notifies the view's observers directly, so a test can report any type and value without an
    // image or a mouse.
    void report(Point pixel, DataType type, const void* value)
    {
        members.renderView.notify(&RenderViewObserver::onPixelInfo, pixel, type, value);
    }

    // Hidden and disabled labels are included, so an index means the same label whatever is on
    // show: 0 is the position, and the components follow.
    QList<QLabel*> getLabels() const { return find<PixelInfoWidget>().findChildren<QLabel*>(); }

    /// The texts on show, a disabled one in brackets.
    std::string readLabels() const
    {
        QStringList texts;
        for (const QLabel* const label : getLabels()) {
            if (label->isVisible())
                texts << (label->isEnabled() ? label->text() : '(' + label->text() + ')');
        }
        return texts.join(' ').toStdString();
    }

    // Grabs the bar's area from the status bar rather than from the bar itself, so it works for a
    // hidden bar too. The area counts as blank when each pixel has the colour of its top right
    // corner.
    bool isProgressBlank() const
    {
        const QWidget& bar = find<KELMProgressBar>();
        const QImage picture = find<QtStatusBar>().grab(bar.geometry()).toImage();
        QImage plain = picture;
        plain.fill(picture.pixelColor(picture.width() - 1, 0));
        return picture == plain;
    }
};

TEST_F(StatusBar, ShowsEveryKindOfPixel)
{
    open();
    EXPECT_EQ(readLabels(), "([0, 0]) (0.000) (0.000) (0.000)");

    // One number for each way of writing: 0.5 gets three decimals, 123.456 is cut to 123, 1.5e6
    // turns to exponent form, and -1 keeps its sign. A type with fewer components reads just the
    // first of them.
    const float floats[] = {0.5f, 123.456f, 1.5e6f, -1.0f};
    const std::int32_t integer = 42;
    // All cases run on the same labels, so each has to undo what the one before it showed. A null
    // value keeps the position but greys out the components; the type for no channel hides them.
    const struct {
        DataType type;
        const void* value;
        const char* text;
    } cases[] = {
        {DataType::Float, floats, "[3, 4] 0.500"},
        {DataType::Vector2, floats, "[3, 4] 0.500 123"},
        {DataType::Int, &integer, "[3, 4] Int: 42"},
        {DataType::Vector, floats, "[3, 4] 0.500 123 1.5e+06"},
        {DataType::Color, floats, "[3, 4] 0.500 123 1.5e+06"},
        {DataType::Color, nullptr, "[3, 4] (0.000) (0.000) (0.000)"},
        {RenderView::kNoChannelType, floats, "[3, 4]"},
        {DataType::Rgba, floats, "[3, 4] 0.500 123 1.5e+06 -1.000"},
    };
    for (const auto& [type, value, text] : cases) {
        report({3, 4}, type, value);
        EXPECT_EQ(readLabels(), text);
    }

    // The last case was Rgba, so the components are tinted at first. A plain vector has no colours
    // to name, and its report must take the tint away again.
    const auto colorOf = [&](int label) {
        return getLabels()[label]->palette().color(QPalette::WindowText);
    };
    EXPECT_EQ(colorOf(1), QColor(235, 75, 75));
    EXPECT_EQ(colorOf(3), QColor(75, 165, 235));

    runOnHostThread([&] { report({0, 0}, DataType::Vector, floats); });
    EXPECT_EQ(colorOf(1), QColor("#c2c5c9"));
}

TEST_F(StatusBar, TogglesAndTheirPropertiesFollowEachOther)
{
    open();
    const QList<QToolButton*> toggles = find<PixelInfoWidget>().findChildren<QToolButton*>();
    PropertyBool* const properties[] = {members.renderView.pixelInfoLocked,
                                        members.renderView.pixelInfoCorrectedColors};
    // Relies on both lists having the same order. The click has to change the property, and
    // setting the old value from a host thread has to bring the button back.
    for (int i = 0; i < 2; ++i) {
        const bool before = properties[i]->getValue();
        toggles[i]->click();
        EXPECT_NE(properties[i]->getValue(), before);

        runOnHostThread([&] { properties[i]->setValue(before); });
        EXPECT_EQ(toggles[i]->isChecked(), before);
    }
}

TEST_F(StatusBar, ShowsTheLatestProgress)
{
    // Set before open(), so the new window has to pick up a state that the core already holds.
    core.setOptions({CoreOptions::kShowProgress});
    core.setProgressEnabled(true);
    open();
    EXPECT_TRUE(isProgressBlank());

    // Steps are thousandths, cut and not rounded: 0.9999 gives 999.9 and thus 999, 0.0005 gives 0.
    // Values above 1 stop at 1000, and NaN counts as 0.
    const std::pair<float, int> cases[] = {{0.9999f, 999}, {0.0005f, 0}, {1.2f, 1000}, {NAN, 0}};
    for (const auto& [fraction, steps] : cases) {
        runOnHostThread([&] { core.setProgressValue(fraction); });
        EXPECT_EQ(find<KELMProgressBar>().value(), steps) << fraction;
    }

    // The thread is joined without handling events, so its text may still be waiting when "Done"
    // is set here. Handling the events afterwards must not bring the older text back.
    std::thread([&] { core.setProgressText("Rendering"); }).join();
    core.setProgressText("Done");
    QCoreApplication::processEvents();
    EXPECT_EQ(find<KELMProgressBar>().text(), "Done");
    EXPECT_FALSE(isProgressBlank());

    core.setProgressEnabled(false);
    EXPECT_TRUE(isProgressBlank());
}

TEST_F(StatusBar, OptionsDecideOnProgressAndTheLogButton)
{
    const auto findLogButton = [&] {
        // Direct children alone, because the toggles of the pixel info are tool buttons as well,
        // one level further down.
        return find<QtStatusBar>().findChild<QToolButton*>({}, Qt::FindDirectChildrenOnly);
    };

    core.setOptions({0});
    open();
    // Progress is enabled and has a value, but the option for it is missing, and the option has
    // the last word.
    core.setProgressEnabled(true);
    core.setProgressTextAndValue("Rendering", 0.5f);
    EXPECT_TRUE(isProgressBlank());
    EXPECT_EQ(findLogButton(), nullptr);

    ui->destroyUI();
    core.setOptions({CoreOptions::kShowLog});
    open();
    findLogButton()->click();
    EXPECT_EQ(listener.count(HostCommand::ShowLog), 1);
}

} // namespace
} // namespace kelm::test
