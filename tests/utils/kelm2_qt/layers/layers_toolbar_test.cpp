/*
 * Works the toolbar of the layers tab: its menus for new layers and for presets, its delete button
 * and its file dialogs. Hovering a preset loads it into the tree as a preview, and a test then
 * either leaves the menu, which has to restore the former tree, or clicks, which keeps the preset.
 * The tree is judged by its saved text, by the name of its top layer and by the colour shown.
 * Answers to dialogs are set up before the action that opens them.
 */
#include "kelm2/core/preferences/user_preferences.h"
#include "tests/support/error_assertions.h"
#include "tests/support/qt/layers_tab_fixture.h"
#include "tests/support/temp_folder.h"
#include "utils/kelm2/kelm2_qt/src/layers/qt_layers_toolbar.h"

#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>
#include <gmock/gmock.h>

namespace kelm::test {
namespace {

using namespace layer_class;

class LayersToolbar : public LayersTabTest {
protected:
    // In the order of the toolbar's actions, because action() uses the value as an index.
    enum Button { kCreate, kDelete, kSave, kLoad, kPresets };

    QAction& action(Button button) { return *toolbar.actions()[button]; }

    QMenu& open(Button button)
    {
        // The toolbar owns the menu for new layers first and the one for presets second, so the
        // comparison gives index 0 or 1. An empty name matches any child.
        QMenu& menu = *toolbar.findChildren<QMenu*>(QString(),
                                                    Qt::FindDirectChildrenOnly)[button == kPresets];
        // Unlike exec(), popup() returns at once, which lets the test work the open menu.
        menu.popup({});
        return menu;
    }

    /// Saves a tree with one exposure layer, and leaves the tree as it was.
    void writePreset(const char* file, const char* layerName, float exposure)
    {
        Layer& layer = create(kExposure, layerName);
        layer.findProperty<PropertyFloat>("exposure")->setValue(exposure);
        ASSERT_OK(manager.saveLayersFile(folder.path(file)));
        manager.deleteLayer(&layer, false);
    }

    void writePresets()
    {
        // The capital letters and the order of writing differ from the order expected in the menu.
        // One file does not parse, and the text file must not be listed. The layer "mine" is added
        // last, so no preset contains it.
        writePreset("b.kelml", "from b", -1);
        writePreset("A.KELML", "from A", 1);
        folder.write("broken.kelml", "{");
        folder.write("c.txt", "");
        members.userPreferences.layerManager.path->setValue(folder.path().c_str());
        create(kExposure, "mine");
    }

    std::string getJson()
    {
        // Saved outside the preset folder, so that the file does not turn up in the menu.
        EXPECT_OK(manager.saveLayersFile(scratch.path("tree")));
        return scratch.read("tree");
    }

    QString getTopLayer() const { return tree->topLevelItem(0)->child(0)->text(0); }

    QtLayersToolbar& toolbar = *tab->findChild<QtLayersToolbar*>();
    TempFolder folder;
    TempFolder scratch;
};

TEST_F(LayersToolbar, CreatesAndDeletesWhatTheSelectionAllows)
{
    select({&find(kDisplayCorrection)});
    EXPECT_FALSE(action(kDelete).isEnabled());

    QMenu& menu = open(kCreate);
    QString exposureEntry;
    for (const QAction* entry : menu.actions()) {
        // Entries are found by the layer class they carry, which keeps the test free of their
        // translated texts. A folder cannot be created with this selection.
        if (entry->data() == kFolder) {
            EXPECT_FALSE(entry->isEnabled());
        }
        if (entry->data() == kExposure)
            exposureEntry = entry->text();
    }
    clickEntry(menu, exposureEntry);

    // The new layer is selected at once, so the panel shows its exposure and the delete button
    // applies to it.
    EXPECT_TRUE(panel->findRow(find(kExposure).findProperty("exposure")));
    action(kDelete).trigger();
    EXPECT_FALSE(manager.findLayerByClass(kExposure));
    EXPECT_FALSE(action(kDelete).isEnabled());
}

TEST_F(LayersToolbar, TheLastLayerThatACommandCreatesIsShownAndDeletable)
{
    const Layer& sorvel = showSorvel(2);
    QTest::mouseClick(&editor<QToolButton>(sorvel, "convert_sorvel_to_comp"), Qt::LeftButton);
    settle();

    const Layer& constant = find(kConstant);
    // The cast only serves the comparison, as the table holds pointers to non-const layers.
    ASSERT_EQ(tree->getSelectedLayers(), Table<Layer*>{const_cast<Layer*>(&constant)});
    EXPECT_TRUE(panel->findRow(constant.findProperty("multiplier")));
    EXPECT_TRUE(action(kDelete).isEnabled());
}

TEST_F(LayersToolbar, ListsThePresetsWithoutRegardToCase)
{
    EXPECT_EQ(describeMenu(open(kPresets)), "(未指定预设文件夹 !)");
    // The menu is closed before the folder is set, so that the next opening lists its files.
    QApplication::activePopupWidget()->close();

    writePresets();
    EXPECT_THAT(describeMenu(open(kPresets)),
                testing::MatchesRegex(R"(\(Presets in .*\)\|-\|A.KELML\|b.kelml\|broken.kelml)"));
}

TEST_F(LayersToolbar, EveryWayOutOfAPreviewBringsTheTreeBack)
{
    writePresets();
    const std::string before = getJson();
    const float grey = getShownColor().r;

    const std::pair<const char*, std::function<void(QMenu&)>> waysOut[] = {
        {"escape", [](QMenu& menu) { QTest::keyClick(&menu, Qt::Key_Escape); }},
        {"leave", [](QMenu& menu) { QApplication::postEvent(&menu, new QEvent(QEvent::Leave)); }},
        {"broken file", [](QMenu& menu) { hoverEntry(menu, "broken.kelml"); }},
    };
    for (const auto& [name, leave] : waysOut) {
        SCOPED_TRACE(name);
        QMenu& menu = open(kPresets);
        hoverEntry(menu, "A.KELML");
        // The preset raises the exposure by 1, so a brighter image shows that the preview has
        // reached the view.
        EXPECT_GT(getShownColor().r, grey);
        hoverEntry(menu, "b.kelml");
        // The second preview replaces the first and is not added to it.
        EXPECT_EQ(getTopLayer(), "from b");

        leave(menu);
        settle();
        EXPECT_EQ(getJson(), before);
        EXPECT_EQ(getTopLayer(), "mine");
        menu.close();
        settle();
    }

    hoverEntry(open(kPresets), "b.kelml");
    // The tab goes while a preview is still in the tree. The toolbar is gone with it, so only the
    // layer manager may be asked after this.
    tab.reset();
    EXPECT_EQ(getJson(), before) << "closing the window";
}

TEST_F(LayersToolbar, APresetIsLoadedOnceWhileHoveredAndKeptWhenClicked)
{
    writePresets();
    QMenu& menu = open(kPresets);
    hoverEntry(menu, "A.KELML");

    // The new name lives in the tree only. If hovering the same entry again loaded the file once
    // more, the name would be back to "from A".
    find(kExposure).setName("marked");
    menu.activeAction()->hover();
    EXPECT_EQ(getTopLayer(), "marked");

    clickEntry(menu, "b.kelml");
    // Opening and closing the menu once more would bring back the former tree if the click had
    // left the preset a mere preview.
    open(kPresets).close();
    settle();
    EXPECT_EQ(getTopLayer(), "from b");
}

TEST_F(LayersToolbar, SavesAndLoadsThroughDialogs)
{
    const auto run = [this](Button button, const std::string& path) {
        const DialogAnswer<QFileDialog> answer(choosePath(path));
        action(button).trigger();
        settle();
    };

    Layer& layer = create(kExposure, "saved");
    // The name is given without an extension, and the load below finds the file with ".kelml"
    // added.
    run(kSave, folder.path("grade"));
    layer.setName("changed");
    run(kLoad, folder.path("grade.kelml"));
    EXPECT_EQ(getTopLayer(), "saved");

    const auto warningOf = [&](Button button, const std::string& path) {
        QString shown;
        // Two answers are waiting at the same time here, one for the message box and one for the
        // file dialog that run() expects.
        const DialogAnswer<QMessageBox> warning([&](QMessageBox& box) {
            shown = box.windowTitle() + ": " + box.text();
            box.accept();
        });
        run(button, path);
        return shown.toStdString();
    };
    // No file can be created in /proc, so the save fails even for a user with all rights.
    EXPECT_THAT(
        warningOf(kSave, "/proc/grade.kelml"),
        testing::StartsWith("Layers export failed: Failed to open file (/proc/grade.kelml)"));

    // Each says where and why in words.
    const std::string saved = folder.read("grade.kelml");
    const std::string damaged = folder.path("damaged.kelml");
    const std::pair<std::string, std::string> failures[] = {
        {folder.write("damaged.kelml", saved.substr(0, saved.size() / 2)),
         "Error parsing JSON file (" + damaged + ") at line "},
        {folder.write("damaged.kelml", "layers"),
         "Error parsing JSON file (" + damaged + ") at line 1, column 1: Invalid value."},
    };
    for (const auto& [path, words] : failures) {
        EXPECT_THAT(warningOf(kLoad, path), testing::StartsWith("Layers import failed: " + words));
        EXPECT_EQ(getTopLayer(), "saved");
    }

    // The tree is read in part, and the title says so.
    std::string unknown = saved;
    // Swaps the class of the saved layer for one that does not exist. That layer is left out,
    // while the import still counts as done in part.
    unknown.replace(unknown.find(kExposure), std::string_view(kExposure).size(), "zenta.cc.glow");
    EXPECT_THAT(warningOf(kLoad, folder.write("newer.kelml", unknown)),
                testing::StartsWith("Layers imported in part: The file (" +
                                    folder.path("newer.kelml") + ") was loaded without"));
    EXPECT_EQ(manager.findLayerByClass(kExposure), nullptr);
}

} // namespace
} // namespace kelm::test
