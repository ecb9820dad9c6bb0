// The panel and its simple rows, over an owner made for the purpose.
#include "foundation/localization/localization_manager.h"
#include "kelm2/properties/property_owner.h"
#include "kelm2/properties/property_owner_manager.h"
#include "tests/support/qt/widget_input.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_properties.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_property_handler.h"

#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace kelm::test {
namespace {

// Tests the property panel and its simple rows over a hand-made owner, without layers or a main
// window. A test adds properties to the owner, then calls show(), which hands the owner to the
// panel, and from there works on the widgets in the rows. It compares the property's value with
// the owner's count of changes, and that count also reveals writes that the panel makes on its
// own.
class CountingOwner final : public PropertyOwner {
public:
    using PropertyOwner::PropertyOwner;

    const char* getTypeName() const override { return "test"; }
    CharString getDisplayName() const override { return "Test"; }
    void onPropertyChanged(Property*) override { ++changes; }

    int changes = 0;
};

class Panel : public testing::Test {
protected:
    void show()
    {
        panel.setPropertyOwner(&owner);
        panel.show();
        settle();
    }

    // Finds the first widget of the given class inside the property's row, or null if the row has
    // none. The property must have a row, since the result of findRow is used at once.
    template <class Widget>
    Widget* editor(const Property* property)
    {
        return panel.findRow(property)->findChild<Widget*>();
    }

    // Adds a combo box with the values 0 to count - 1, set to 3, so count must be at least 4 for
    // the value to be among the items.
    PropertyInt* addNumberedEnum(int count)
    {
        std::vector<PropertyEnumDesc> items;
        for (int i = 0; i < count; ++i)
            items.push_back({i, CharString(("Item " + std::to_string(i)).c_str())});

        PropertyInt* const property = owner.addInt({"enum", PROPERTY_INT_COMBO}, 3);
        property->setEnumItems(items);
        return property;
    }

    // The order of these members matters: the later ones are built from the earlier ones, and the
    // reverse order of destruction removes the panel before the owner and the manager that it
    // shows.
    const std::unique_ptr<LocalizationManager> localization = newDefaultLocalizationManager();
    PropertyOwnerManager manager{*localization};
    CountingOwner owner{manager};
    UIContext ui;
    QtProperties panel{nullptr, &manager, ui};
};

TEST_F(Panel, RowsAreCompactOnlyDirectlyInsideAHorizontalGroup)
{
    // A rollout with just a name ends a group. This one has no group to end and must not disturb
    // the rows after it.
    owner.addRollout({"stray_end"});
    const auto* line =
        owner.addRollout({"line", "Line", PROPERTY_ROLLOUT_HORIZONTAL | PROPERTY_ROLLOUT_STATEFUL});
    const auto* inside = owner.addInt({"inside"}, 0);
    owner.addRollout({"nested", "Nested"});
    owner.addRollout({"nested_end"});
    const auto* afterNested = owner.addInt({"after"}, 0);
    const auto* unlisted = owner.addInt({"unlisted", PROPERTY_NOT_IN_PANEL}, 0);
    const auto* precise = owner.addDouble({"double"}, 0);
    show();

    // Both rows have the same parent, yet only the one before the nested group lacks a slider: the
    // compact form ends where the nested group begins and does not come back after it.
    EXPECT_FALSE(editor<QSlider>(inside));
    EXPECT_TRUE(editor<QSlider>(afterNested));
    EXPECT_EQ(panel.findRow(inside)->parent(), panel.findRow(afterNested)->parent());
    EXPECT_FALSE(panel.findRow(line) || panel.findRow(unlisted) || panel.findRow(precise));
}

TEST_F(Panel, FlagsHideAndDisableRowsAndAnEmptyGroupGoesWithThem)
{
    owner.addRollout({"group", "Group"});
    PropertyString* const text =
        owner.addString({"text", PROPERTY_HIDDEN | PROPERTY_DISABLED}, SK_TEXT);
    show();
    QLineEdit& edit = *editor<QLineEdit>(text);
    // The group's only row is hidden, so its box must not stay behind empty.
    EXPECT_FALSE(panel.findChild<QGroupBox*>()->isVisible());
    EXPECT_TRUE(edit.isReadOnly());

    text->updateFlag(PROPERTY_HIDDEN | PROPERTY_DISABLED, false);
    EXPECT_TRUE(edit.isVisible());
    QTest::keyClicks(&edit, "ab");
    EXPECT_EQ(text->getValue(), "ab");
    // Plain text is written at each key, so two letters make two changes. Clearing the flags adds
    // none.
    EXPECT_EQ(owner.changes, 2);
}

TEST_F(Panel, APathIsTakenWhenItsEditIsDone)
{
    PropertyString* const path = owner.addString({"path"}, SK_OPEN_FILE);
    const auto* const number = owner.addInt({"int"}, 0, nullptr, {0, 100});
    show();
    panel.activateWindow();
    // Without an active window setFocus() would not move the real focus, and the edit that ends by
    // losing it below would go unnoticed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));

    QLineEdit& edit = *editor<QLineEdit>(path);
    edit.setFocus();
    QTest::keyClicks(&edit, "/tmp/grade.icc");
    // Unlike plain text, a path is not written while it is being typed, so half a path never
    // reaches the property.
    EXPECT_EQ(owner.changes, 0);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(path->getValue(), "/tmp/grade.icc");
    EXPECT_EQ(owner.changes, 1);

    // These keys turn icc into icm. This time the edit ends by the focus moving away and not by
    // Return.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClicks(&edit, "m");
    editor<QSpinBox>(number)->setFocus();
    EXPECT_EQ(path->getValue(), "/tmp/grade.icm");
    EXPECT_EQ(owner.changes, 2);
}

TEST_F(Panel, AScrollingSectionFollowsTheHeightOfItsRows)
{
    const auto* const section = owner.addRollout(
        {"section", "Section", PROPERTY_ROLLOUT_STATEFUL | PROPERTY_ROLLOUT_SCROLL});
    owner.addInt({"first"}, 0);
    PropertyInt* const second = owner.addInt({"second", PROPERTY_HIDDEN}, 0);
    panel.resize(300, 500);
    show();

    const QScrollArea& area = *editor<QScrollArea>(section);
    const int before = area.height();
    second->updateFlag(PROPERTY_HIDDEN, false);
    settle();
    // The section grows by exactly the height of the row that appeared, and the content still
    // fills the viewport, so there is nothing to scroll.
    EXPECT_EQ(area.height(), before + panel.findRow(second)->height());
    EXPECT_EQ(area.widget()->height(), area.viewport()->height());
}

TEST_F(Panel, ARefreshNeverWritesTheValueThatAWidgetClampsOrDefaults)
{
    PropertyInt* const number = owner.addInt({"int"}, 80, nullptr, {0, 100});
    PropertyInt* const choice = addNumberedEnum(5);
    show();

    // The spin box can now show 10 at most while the property holds 80, and the new list of
    // choices has no item for the value 3. Neither widget may write its substitute back.
    number->setRanges({0, 10}, {0, 10});
    number->notifyUpdateUI();
    choice->setEnumItems({{7, "Seven"}});
    EXPECT_EQ(owner.changes, 0);

    number->setRanges({0, 100}, {0, 100});
    number->notifyUpdateUI();
    // The box can only have this 80 from the property, which shows that the narrow range did not
    // overwrite it.
    EXPECT_EQ(editor<QSpinBox>(number)->value(), 80);
}

TEST_F(Panel, RowsOfDeletedPropertiesAreInertAtOnce)
{
    const auto* const number = owner.addInt({"int"}, 0, nullptr, {0, 100});
    show();
    // A QPointer becomes null when its widget is deleted, which the last check relies on.
    const QPointer<QSpinBox> box = editor<QSpinBox>(number);

    owner.deleteAllProperties();
    // The box outlives its property until the events settle. A row that was still connected would
    // pass this 5 on to a deleted property.
    box->setValue(5);
    EXPECT_EQ(owner.changes, 0);
    settle();
    EXPECT_FALSE(box);
}

TEST_F(Panel, ChoicesMapRowsToValuesAroundHeadings)
{
    constexpr int kHeading = PropertyEnumItem::kHeading;
    PropertyInt* const combo =
        owner.addEnum({"combo", PROPERTY_INT_COMBO}, 20, nullptr,
                      {{kHeading, "Group"}, {10, "a"}, {kHeading, ""}, {20, "b"}});
    // With both flags set, the row gets radio buttons. The first one found belongs to the value
    // 10.
    PropertyInt* const radio = owner.addEnum({"radio", PROPERTY_INT_RADIO | PROPERTY_INT_COMBO}, 20,
                                             nullptr, {{10, "a"}, {20, "b"}});
    show();

    EXPECT_EQ(editor<QComboBox>(combo)->currentIndex(), 3);
    QTest::keyClick(editor<QComboBox>(combo), Qt::Key_Up);
    EXPECT_EQ(combo->getValue(), 10);
    // No item has the value 99, so the box keeps the text it had.
    combo->setValue(99);
    EXPECT_EQ(editor<QComboBox>(combo)->currentText(), "a");

    editor<QRadioButton>(radio)->click();
    EXPECT_EQ(radio->getValue(), 10);
}

TEST_F(Panel, OnlyALongEnumerationIsSearchable)
{
    // These two counts lie on either side of the limit: 25 items give a plain box, 26 a searchable
    // one.
    const PropertyInt* const shorter = addNumberedEnum(25);
    const PropertyInt* const longer = addNumberedEnum(26);
    show();
    EXPECT_FALSE(editor<QComboBox>(shorter)->isEditable());

    QComboBox& combo = *editor<QComboBox>(longer);
    const auto type = [&combo](const char* text) {
        combo.lineEdit()->selectAll();
        QTest::keyClicks(&combo, text);
    };

    type("EM 2");
    // The search ignores case and matches inside the text: Item 2 and Item 20 to Item 25 make 7.
    EXPECT_EQ(combo.completer()->completionCount(), 7);

    type("unknown");
    QTest::keyClick(&combo, Qt::Key_Return);
    // Text that matches no item is dropped on Return, and the box goes back to the item of the
    // stored value 3.
    EXPECT_EQ(combo.currentText(), "Item 3");

    type("Item 25");
    QTest::keyClick(&combo, Qt::Key_Return);
    EXPECT_EQ(longer->getValue(), 25);
}

TEST_F(Panel, ACommandSetsItsUnchangedValueUnlessThatIsZero)
{
    PropertyInt* const command = owner.addCommand({"run"});
    show();

    editor<QToolButton>(command)->click();
    // The click sets the value that the command already has, and this must still be reported as a
    // change.
    EXPECT_EQ(owner.changes, 1);

    command->setValue(0);
    EXPECT_FALSE(editor<QToolButton>(command)->isEnabled());
}

TEST_F(Panel, StepsSuitTheRangeOfAnIntegerAndTheValueOfAFloat)
{
    const auto* const narrow = owner.addInt({"narrow"}, 0, nullptr, {0, 50});
    const auto* const wide = owner.addInt({"wide"}, 0, nullptr, {0, 1000});
    const auto* const unlimited = owner.addInt({"unlimited"}, 0);
    PropertyFloat* const number = owner.addFloat({"float"}, 0, nullptr, {-1e9f, 1e9f});
    show();

    EXPECT_EQ(editor<QSpinBox>(narrow)->singleStep(), 1);
    EXPECT_EQ(editor<QSpinBox>(wide)->singleStep(), 10);
    EXPECT_EQ(editor<QSpinBox>(unlimited)->singleStep(), 1);

    // The step is a hundredth of the power of ten nearest to the value: 3.2 counts as 10 and gives
    // 0.1, 0.04 counts as 0.1 and gives 0.001. The sign makes no difference, and zero, which has
    // no such power, gets 0.001.
    const std::pair<float, double> steps[] = {
        {1, 0.01},    {3.2f, 0.1}, {0, 0.001}, {0.04f, 0.001},  {-1, 0.01},
        {-3.2f, 0.1}, {-90, 1},    {90, 1},    {-0.04f, 0.001}, {1e8f, 1e6}};
    for (const auto& [value, step] : steps) {
        number->setValue(value);
        number->notifyUpdateUI();
        EXPECT_DOUBLE_EQ(editor<QDoubleSpinBox>(number)->singleStep(), step) << value;
    }
    // The property still holds 1e8, the last value of the list. The slider has to stop at the
    // largest int and not wrap round to a negative position.
    EXPECT_EQ(editor<QSlider>(number)->value(), std::numeric_limits<int>::max());
}

TEST_F(Panel, AFloatSlidersKeysAndPagesFitItsRange)
{
    // A key moves by a hundredth of the range, rounded to a power of ten, and a page by ten times
    // that. From 3000 to 10000 a hundredth is 70, which gives 100 and 1000.
    const struct {
        float min, max, start;
        float key, page;
    } ranges[] = {
        {0, 1, 0.5f, 0.01f, 0.1f},
        {3000, 10000, 6500, 100, 1000},
        {-5, 5, 0, 0.1f, 1},
    };
    std::vector<PropertyFloat*> numbers;
    for (const auto& [min, max, start, key, page] : ranges)
        numbers.push_back(owner.addFloat({"float"}, start, nullptr, {min, max}, {min, max}));
    show();

    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto& [min, max, start, key, page] = ranges[i];
        SCOPED_TRACE(max);
        QSlider* const slider = editor<QSlider>(numbers[i]);
        QTest::keyClick(slider, Qt::Key_Right);
        EXPECT_NEAR(numbers[i]->getValue(), start + key, 1e-4);
        QTest::keyClick(slider, Qt::Key_PageUp);
        // The page adds to the key press before it: 6500 becomes 6600 and then 7600.
        EXPECT_NEAR(numbers[i]->getValue(), start + key + page, 1e-4);
    }
}

TEST_F(Panel, AFloatSliderNeverSticks)
{
    const auto* const number = owner.addFloat({"float"}, 0, nullptr, {0, 1});
    show();

    // At 0.01 per key, as the range 0 to 1 gets in the test above, a hundred presses would do. A
    // slider whose rounding swallowed a step would stay below 1 however many follow.
    for (int i = 0; i < 1000; ++i)
        QTest::keyClick(editor<QSlider>(number), Qt::Key_Right);
    EXPECT_EQ(number->getValue(), 1.0f);
}

TEST_F(Panel, TheWheelChangesOnlyAFocusedSliderOrComboBox)
{
    // This row is only there to hold the focus while the wheel turns over another widget.
    const auto* const text = owner.addString({"text"}, SK_TEXT);
    const auto* const number = owner.addInt({"int"}, 50, nullptr, {0, 100});
    const auto* const choice = addNumberedEnum(30);
    show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));

    const std::pair<QWidget*, bool> widgets[] = {{editor<QSlider>(number), true},
                                                 {editor<QComboBox>(choice), true},
                                                 {editor<QSpinBox>(number), false}};
    for (const auto& [widget, followsWhenFocused] : widgets) {
        SCOPED_TRACE(widget->metaObject()->className());
        owner.changes = 0;
        editor<QLineEdit>(text)->setFocus();
        // The widget must refuse the event as well as keep its value, so that the wheel remains
        // free to scroll the panel.
        EXPECT_FALSE(rollWheel(*widget));
        EXPECT_EQ(owner.changes, 0);

        widget->setFocus();
        rollWheel(*widget);
        // The spin box is the exception: it ignores the wheel even when it has the focus.
        EXPECT_EQ(owner.changes > 0, followsWhenFocused);
    }
}

TEST_F(Panel, APreviewIsStretchedToItsDisplaySizeAndOpaque)
{
    PropertyImage* const image = owner.addImage({"image"});
    show();
    EXPECT_EQ(editor<QLabel>(image)->text(), "没有可用的预览");

    // Two pixels stretched to 234 columns take 117 each, so column 116 is the last of the first
    // and 117 the first of the second, with no blending between them. Channels are clamped and
    // rounded to 8 bits: 0.5 gives 80, 2 gives FF, -1 gives 00 and 0.999 gives FF. The leading FF
    // is the alpha.
    image->setValue({2, 1, 234, 234, {{0.5f, 2, -1}, {0.999f, 0, 0}}});
    const QImage shown = editor<QLabel>(image)->pixmap(Qt::ReturnByValue).toImage();
    ASSERT_EQ(shown.size(), QSize(234, 234));
    EXPECT_EQ(shown.pixel(116, 0), 0xFF80FF00);
    EXPECT_EQ(shown.pixel(117, 233), 0xFFFF0000);
}

} // namespace
} // namespace kelm::test
