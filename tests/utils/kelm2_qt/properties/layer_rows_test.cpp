// The rows of real layers and preferences.
#include "kelm2/core/preferences/user_preferences.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/qt/layers_tab_fixture.h"
#include "tests/support/temp_folder.h"
#include "utils/kelm2/kelm2_qt/src/properties/rows/path_choices.h"
#include "utils/kelm2/kelm2_qt/src/properties/rows/rollout_row.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gmock/gmock.h>

namespace kelm::test {
namespace {

using namespace layer_class;
using testing::EndsWith;
using TUtils::Color;

// Drives the property panel over real layers and preference groups with clicks, keys and menus,
// and checks both the stored values and what the widgets show. A test creates or finds a layer,
// reaches a row's widget through the owner and the property's name, acts on it and then reads the
// property back. A dialog is answered by a DialogAnswer that is set up before the click that opens
// the dialog. Files are written to a folder that belongs to the fixture.
class LayerRows : public LayersTabTest {
protected:
    void browse(const PropertyOwner& owner, const char* name, const std::string& path)
    {
        // The answer is in place before the click and lives to the end of the function, so it
        // covers a dialog that opens during click() as well as one that opens while the events
        // settle.
        const DialogAnswer<QFileDialog> answer(choosePath(path));
        editor<QToolButton>(owner, name).click();
        settle();
    }

    // popup() returns at once, unlike exec(), so the caller can describe, hover and click the
    // entries while the menu is open.
    QMenu& openMenu(const PropertyOwner& owner, const char* name)
    {
        QMenu& menu = editor<QMenu>(owner, name);
        menu.popup({});
        return menu;
    }

    TempFolder folder;
};

class ChangeCounter final : public PropertyObserver {
public:
    int changes = 0;

private:
    void onPropertyChanged(PropertyOwner*, Property*) override { ++changes; }
};

// Shows one owner in a panel of its own, asks each property for a refresh, and expects no write.
// The counter is attached before the panel exists, so a write made while the rows are built counts
// too.
void expectRowsWithoutWrites(PropertyOwner& owner, UIContext& ui)
{
    SCOPED_TRACE(owner.getTypeName());
    ChangeCounter counter;
    counter.attach(owner.getManager());

    QtProperties panel(nullptr, &owner.getManager(), ui);
    panel.setPropertyOwner(&owner);
    for (Property* property : owner.getProperties()) {
        property->notifyUpdateUI();

        const PropertyType type = property->getTypeId();
        // Rollouts and doubles are refreshed like the rest but are exempt from this check, as they
        // can lack a row without carrying the flag. For other types a row is missing exactly when
        // the flag is set.
        if (type != PT_ROLLOUT && type != PT_DOUBLE) {
            EXPECT_EQ(!panel.findRow(property), property->hasFlag(PROPERTY_NOT_IN_PANEL))
                << property->getName().ptr();
        }
    }
    EXPECT_EQ(counter.changes, 0);
}

TEST_F(LayerRows, EveryClassAndPreferenceGroupGetsRowsAndNoWrites)
{
    // The classes come from the registry, so a class that is added there is covered without a
    // change here.
    for (const LayerClassEntry& entry : makeLayerRegistry(members.localization))
        expectRowsWithoutWrites(*manager.createLayerInstance(entry.classId, entry.name), ui);

    UserPreferences& groups = members.userPreferences;
    for (PropertyOwner* group : std::initializer_list<PropertyOwner*>{
             &groups.renderRegion, &groups.renderView, &groups.history, &groups.layerManager})
        expectRowsWithoutWrites(*group, ui);
}

TEST_F(LayerRows, ATypedValueMayPassTheSliderAndAnArrowResetsIt)
{
    const Layer& layer = create(kExposure, "exposure");
    const auto& exposure = *layer.findProperty<PropertyFloat>("exposure");
    auto& box = editor<QDoubleSpinBox>(layer, "exposure");

    box.selectAll();
    // The carriage return ends the entry. The property takes the typed 12 in full while the slider
    // stands at 5000, so the slider must not write its own position back.
    QTest::keyClicks(&box, "12\r");
    EXPECT_EQ(exposure.getValue(), 12);
    EXPECT_EQ(editor<QSlider>(layer, "exposure").value(), 5000);

    // The point lies 4 pixels in from the right edge and from the top, over the arrows and not
    // over the text.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, {box.width() - 4, 4});
    QApplication::sendEvent(&box, &rightClick);
    EXPECT_EQ(exposure.getValue(), 0);
}

TEST_F(LayerRows, RowsFollowTheirSiblings)
{
    const Layer& hue = create(kHueSaturation, "hue");
    const QString groove = editor<QSlider>(hue, "sat").styleSheet();
    // The edit goes to one property and the check to the style sheet of another, which has to be
    // redrawn for the new hue.
    editor<QSlider>(hue, "hue").setValue(90'000);
    EXPECT_NE(editor<QSlider>(hue, "sat").styleSheet(), groove);

    const Layer& balance = create(kColorBalance, "balance");
    // Takes the visible sliders as a set, so that two snapshots can be subtracted. Hidden sliders
    // remain children of the panel and have to be filtered out.
    const auto getShownSliders = [this] {
        QList<QSlider*> sliders = panel->findChildren<QSlider*>();
        sliders.erase(std::remove_if(sliders.begin(), sliders.end(),
                                     [](auto* slider) { return !slider->isVisible(); }),
                      sliders.end());
        return QSet<QSlider*>(sliders.begin(), sliders.end());
    };
    const QSet<QSlider*> before = getShownSliders();
    // Index 2 is the third radio button. Three sliders must come and three must go, which catches
    // a group that appears without the former one being hidden.
    panel->findRow(balance.findProperty("show_group"))->findChildren<QRadioButton*>()[2]->click();
    EXPECT_EQ((getShownSliders() - before).size(), 3);
    EXPECT_EQ((before - getShownSliders()).size(), 3);
}

TEST_F(LayerRows, ATitleTogglesItsSectionAndStoresTheState)
{
    const Layer& lens = find(kLensEffects);
    select({&lens});

    std::vector<const PropertyRollout*> folded;
    for (Property* property : lens.getProperties()) {
        const auto* const section = property->as<PropertyRollout>();
        // The null check skips properties of other types, and findRow skips rollouts that have no
        // row.
        if (section && panel->findRow(section) && section->getCollapsedProperty()->getValue())
            folded.push_back(section);
    }
    EXPECT_EQ(panel->findChildren<QtPropertyHandler_Rollout*>().size(), 6);
    // This has to stop the test on a wrong count, since folded[1] is used below.
    ASSERT_EQ(folded.size(), 5);

    const QWidget& row = *panel->findRow(folded[1]);
    const QWidget& firstInside = *row.findChild<QtPropertyHandler*>();
    auto* const title = row.findChild<QLabel*>(); // The title bar comes before the body.
    const QWidget& titleBar = *title->parentWidget();
    ASSERT_EQ(titleBar.parentWidget(), &row);

    // The right button must leave the section folded. The left one opens it, and the stored flag
    // has to follow.
    QTest::mouseClick(title, Qt::RightButton);
    EXPECT_FALSE(firstInside.isVisible());
    QTest::mouseClick(title, Qt::LeftButton);
    EXPECT_TRUE(firstInside.isVisible());
    EXPECT_FALSE(folded[1]->getCollapsedProperty()->getValue());

    // An open section's button is checked, and keeps the look of the title.
    const QToolBar& bar = *titleBar.findChild<QToolBar*>();
    auto& showHide = *qobject_cast<QToolButton*>(bar.widgetForAction(bar.actions().front()));
    ASSERT_TRUE(showHide.isChecked());
    const QImage look = panel->findRow(folded[1])->grab().toImage();
    // The image shows the whole row, so the button's point is mapped to the row's coordinates. A
    // point this near the corner shows the background and not the icon.
    EXPECT_EQ(look.pixel(showHide.mapTo(&row, QPoint(1, 1))), qRgb(0x30, 0x30, 0x30));

    lens.findProperty<PropertyBool>("glare_on")->setValue(true);
    titleBar.findChild<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly)->click();
    EXPECT_TRUE(folded[1]->getEnableProperty()->getValue());
}

TEST_F(LayerRows, AnAltClickSolosALightAndTheNextRestores)
{
    const Layer& sorvel = showSorvel(3);
    const char* const keys[] = {"svElem_on_L0", "svElem_on_L1", "svElem_on_L2"};

    // Clicks the check box of one light and returns the states of all three in the order of the
    // keys, '1' for on. On the way it checks that each box agrees with its property.
    const auto click = [&](int light, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(&editor<QCheckBox>(sorvel, keys[light]), Qt::LeftButton, modifiers);

        std::string states;
        for (const char* key : keys) {
            const bool on = sorvel.findProperty<PropertyBool>(key)->getValue();
            EXPECT_EQ(editor<QCheckBox>(sorvel, key).isChecked(), on) << key;
            states += on ? '1' : '0';
        }
        return states;
    };

    // A plain click turns light 1 off, from 111 to 101. Alt then leaves it alone on, and a second
    // Alt click brings back 101, not 111.
    EXPECT_EQ(click(1, {}), "101");
    EXPECT_EQ(click(1, Qt::AltModifier), "010");
    EXPECT_EQ(click(1, Qt::AltModifier), "101");

    // A solo of light 2 on top of a solo of light 0 goes back one step only, to 100, and not to
    // the 101 from before both.
    EXPECT_EQ(click(0, Qt::AltModifier), "100");
    EXPECT_EQ(click(2, Qt::AltModifier), "001");
    EXPECT_EQ(click(2, Qt::AltModifier), "100") << "the first solo";

    EXPECT_EQ(click(1, Qt::AltModifier), "010");
    // Selecting another layer drops the remembered states, so the Alt click that would have
    // restored 101 leaves 010.
    select({&find(kSourceFolder)});
    EXPECT_EQ(click(1, Qt::AltModifier), "010") << "forgotten";
}

TEST_F(LayerRows, SavingTwiceToOnePathWritesTwice)
{
    const Layer& sorvel = showSorvel(1);
    const std::string path = folder.path("mix.sorvel");
    for (int time = 0; time < 2; ++time) {
        // Both rounds choose the same path, so a save that waited for a changed value would write
        // nothing the second time. Removing the file in each round shows that this round wrote it.
        browse(sorvel, "save_path", path);
        EXPECT_TRUE(QFile::remove(path.c_str())) << time;
    }
    EXPECT_FALSE(panel->findRow(sorvel.findProperty("save_path"))->findChild<QMenu*>());
}

TEST_F(LayerRows, AFailedPresetSaveIsShownAndKeepsTheEarlierFile)
{
    const Layer& sorvel = showSorvel(1);
    folder.write("mix.sorvel", "earlier");

    QString caption;
    {
        const DialogAnswer<QMessageBox> warning([&](QMessageBox& box) {
            caption = box.windowTitle();
            box.accept();
        });
        // A limit of 0 bytes makes the write fail although the folder exists. The block lifts it
        // before the earlier content is read back, which must not have been truncated.
        const FileSizeLimit fullDisk(0);
        browse(sorvel, "save_path", folder.path("mix.sorvel"));
    }
    EXPECT_EQ(caption, "Sorvel preset export failed");
    EXPECT_EQ(folder.read("mix.sorvel"), "earlier");
}

TEST_F(LayerRows, AFailedPresetLoadIsShownAndKeepsTheSettings)
{
    const Layer& sorvel = showSorvel(1);
    PropertyFloat& multiplier = *sorvel.findProperty<PropertyFloat>("svElem_mult_L0");
    multiplier.setValue(2.5f);

    // In the first case the n could still begin null, so the error falls on the second character.
    // The second case is 20 characters long and breaks off at column 21, after a complete key and
    // value: a load that applied settings as it read them would leave 7 instead of 2.5.
    const std::pair<const char*, const char*> cases[] = {
        {"not a preset", "line 1, column 2: Invalid value."},
        {"{\"svElem_mult_L0\": 7", "line 1, column 21: Missing a comma or '}' after an object "
                                   "member."},
    };
    for (const auto& [damaged, words] : cases) {
        QString shown;
        {
            const DialogAnswer<QMessageBox> warning([&](QMessageBox& box) {
                shown = box.windowTitle() + ": " + box.text();
                box.accept();
            });
            browse(sorvel, "load_path", folder.write("mix.sorvel", damaged));
        }
        EXPECT_THAT(shown.toStdString(),
                    testing::StartsWith("Sorvel preset import failed: Error parsing JSON file (" +
                                        folder.path("mix.sorvel") + ") at " + words))
            << damaged;
        EXPECT_EQ(multiplier.getValue(), 2.5f) << damaged;
    }
}

TEST_F(LayerRows, TheColourDialogIsLiveAndCancelRestoresTheFloats)
{
    const Layer& layer = create(kConstant, "constant");
    PropertyColor& color = *layer.findProperty<PropertyColor>("color");
    // Red lies above 1, so a cancel can bring it back only from the stored floats, not from a
    // colour clamped for display.
    color.setValue({2.5f, 0.3f, 0.1f});
    const Color shown = getShownColor();

    // The cancelled round comes first, so that the accepted one also starts from the original
    // floats.
    for (const int result : {QDialog::Rejected, QDialog::Accepted}) {
        const DialogAnswer<QColorDialog> answer([&](QColorDialog& dialog) {
            dialog.setCurrentColor(Qt::blue);
            EXPECT_NE(getShownColor(), shown);
            // QColorDialog makes its done() protected, so the call goes through the base class.
            static_cast<QDialog&>(dialog).done(result);
        });
        editor<QPushButton>(layer, "color").click();
        settle();
        EXPECT_EQ(color.getValue(), result ? Color(0, 0, 1) : Color(2.5f, 0.3f, 0.1f));
    }
}

TEST_F(LayerRows, ThePathMenuPreviewsNeighboursAndSharesRecentValues)
{
    const std::string identity = folder.write("b.cube", "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n");
    const std::string white = folder.write("A.CUBE", "LUT_1D_SIZE 2\n1 1 1\n1 1 1\n");
    for (const char* name : {"c.3dl", "D.look", "e.txt"})
        folder.write(name, "");

    const Layer& layer = create(kLut, "first");
    const PropertyString& file = *layer.findProperty<PropertyString>("lut_file");
    browse(layer, "lut_file", identity);
    const Color shown = getShownColor();

    QMenu& menu = openMenu(layer, "lut_file");
    // The files are sorted without regard to case, as D.look would otherwise precede b.cube, and
    // e.txt is left out. The star marks the current file.
    EXPECT_THAT(describeMenu(menu),
                testing::HasSubstr(")|-|A.CUBE|*b.cube|c.3dl|D.look|-|(Recent)|-|*"));

    // Hovering changes the picture only. After Escape the property must still hold the first file.
    hoverEntry(menu, "A.CUBE");
    EXPECT_NE(getShownColor(), shown);
    QTest::keyClick(&menu, Qt::Key_Escape);
    settle();
    EXPECT_EQ(file.getValue().toStdString(), identity);

    clickEntry(openMenu(layer, "lut_file"), "A.CUBE");
    EXPECT_EQ(file.getValue().toStdString(), white);

    // The new layer has no file, so no neighbour is starred, yet the menu ends with a value that
    // was chosen for the first layer.
    const std::string second = describeMenu(openMenu(create(kLut, "second"), "lut_file"));
    EXPECT_THAT(second, testing::HasSubstr("|A.CUBE|b.cube|"));
    EXPECT_THAT(second, EndsWith("/b.cube"));
}

TEST_F(LayerRows, AFolderOffersItsSiblings)
{
    // The files are there just to create the two folders, which are what the menu offers.
    folder.write("one/file", "");
    folder.write("two/file", "");
    LayerManagerProperties& group = members.userPreferences.layerManager;
    group.path->setValue(folder.path("two").c_str());

    panel->setPropertyOwner(&group);
    QMenu& menu = openMenu(group, "path");
    EXPECT_THAT(describeMenu(menu), EndsWith(")|-|one|*two|-|(Recent)|-"));

    clickEntry(menu, "one");
    EXPECT_EQ(group.path->getValue().toStdString(), folder.path("one"));
}

TEST(PathChoices, SeveralFileTypesGetACommonFilter)
{
    const PropertyFileFilter types[] = {{"A", "*.a"}, {"B", "*.b *.c"}};
    PathChoices choices{SK_OPEN_FILE, {}, types, {}};
    EXPECT_EQ(choices.buildFileFilter(),
              "All Supported Formats (*.a *.b *.c);;A (*.a);;B (*.b *.c)");

    // With a single type a common entry would only repeat it, so it is left out.
    choices.fileTypes = choices.fileTypes.first(1);
    EXPECT_EQ(choices.buildFileFilter(), "A (*.a)");
}

} // namespace
} // namespace kelm::test
