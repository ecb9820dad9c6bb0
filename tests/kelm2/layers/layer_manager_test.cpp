/*
 * Checks where a layer manager puts new, moved and dropped layers, which layers it refuses to
 * delete, and what it reports when it declines. The fixture puts fake layers with plain names into
 * the default tree, and the tests reach these and the default layers by one word through layer().
 * Several tests run a table of cases against a single tree, so a case that changes the tree has to
 * undo this before the next one starts. Where a log is attached, it shows both which hooks came
 * and that a refused operation sent none, so it has to be emptied between steps.
 */
#include "kelm2/core/view/render_view.h"
#include "tests/kelm2/layers/layer_fixture.h"
#include "tests/support/error_assertions.h"
#include "tests/support/scoped_env.h"

#include <algorithm>
#include <cstdlib>

namespace kelm::test {
namespace {

using namespace layer_class;
using enum DropPosition;
using enum LayerKind;

// Joins the names without a separator, so "KLM" stands for three children and "correctionnested"
// for two.
std::string childNames(const Layer& parent)
{
    std::string names;
    for (int i = 0; i < parent.getChildCount(); ++i)
        names += parent.getChild(i)->getName().view();
    return names;
}

class LayerManagerTest : public LayerTest {
public:
    /// The default tree, with "reference"["inner"] in the composite folder, and "folder"["nested"],
    /// "external" and "correction" on top. The default layers go by the last word of their ids.
    LayerManagerTest()
    {
        // The inner call returns the layer that it added, which then serves as the parent for the
        // outer call.
        add(add(composite(), "reference", Reference), "inner", ColorCorrection);
        add(add(display(), "folder", kFolder), "nested", ColorCorrection);
        add(display(), "external", External);
        add(display(), "correction", ColorCorrection);
    }

    // A layer's own name wins over a class id, so "folder" finds the fake layer and "denoiser"
    // falls through to "zenta.pe.denoiser". A word that matches neither, such as "none", gives
    // null, which some cases pass on as a null layer.
    Layer* layer(const std::string& name)
    {
        Layer* found = find(name);
        for (const std::string prefix : {"", "zenta.", "zenta.ref.", "zenta.pe."})
            found = found ? found : manager.findLayerByClass(prefix + name);
        return found;
    }

    std::string create(const char* classId, const Table<Layer*>& selection)
    {
        ErrorChain error;
        EXPECT_EQ(manager.createLayer(classId, selection, error), nullptr) << classId;
        // Nothing created and no error set is a result of its own, shown as "no error". Otherwise
        // the code comes first, as in "9 Layer class not specified !".
        return error ? std::to_string(error.code()) + " " + error.message() : "no error";
    }

    /// The create-layer menu: the kind of each enabled entry, and a dash for each other.
    std::string enabledClasses(const Table<Layer*>& selection)
    {
        std::string kinds;
        for (const auto& [entry, enabled] : manager.getCreatableClasses(selection))
            kinds += enabled ? std::to_string(static_cast<int>(entry->kind)) : "-";
        return kinds;
    }
};

TEST_F(LayerTest, StartsWithTheDefaultTree)
{
    LayerLog log(manager);
    // The fixture's constructor has already made this call, so a second one must find the tree
    // complete and send no hook.
    manager.ensureDefaultLayers();

    EXPECT_EQ(log.take(), "");
    EXPECT_EQ(outline(*manager.getRoot()), kDefaultOutline);
    EXPECT_EQ(outline(*members.layerManager.getRoot()), kDefaultOutline);
    EXPECT_EQ(display().getProfile(), DisplayProfile::Srgb);
    EXPECT_TRUE(display().isExpanded());
    EXPECT_TRUE(sourceFolder().isExpanded() && sourceFolder().isEnabled());
    EXPECT_TRUE(sourceFolder().isExpandable()) << "the folder can be folded";
    EXPECT_FALSE(sorvel().isEnabled() || composite().isEnabled());
    EXPECT_EQ(sourceFolder().getName(), "来源: RGB");
}

TEST_F(LayerTest, MovesAChildInFrontOfTheOneAtTheIndex)
{
    // The index counts the children as they stand before the move. With K, L, M and index 2, K
    // goes in front of M, which gives "LKM", although K's own removal shifts M to index 1. An
    // index past the end appends (9 gives "LMK"), a negative one goes to the front, and a child
    // put at its own index stays put.
    const struct {
        const char* child;
        int index;
        const char* expected;
    } cases[] = {{"K", 2, "LKM"}, {"K", 3, "LMK"}, {"M", 0, "MKL"},  {"L", 1, "KLM"},
                 {"L", 2, "KLM"}, {"K", 9, "LMK"}, {"X", -5, "XKLM"}};

    for (const auto& [child, index, expected] : cases) {
        Layer& folder = add(display(), "folder", kFolder);
        for (const char* name : {"K", "L", "M"})
            add(folder, name, ColorCorrection);
        // X starts outside the folder, so the last case also changes its parent. Until then it
        // waits under the display correction and is not added again.
        if (!find("X"))
            add(display(), "X", ColorCorrection);

        // The display correction is no child of the folder, so there is nothing to insert after.
        // The call must return false and leave the order alone, or the result below would differ.
        EXPECT_FALSE(folder.insertChildAfter(*find(child), &display()));
        folder.insertChildAt(*find(child), index);
        EXPECT_EQ(childNames(folder), expected) << child << " at " << index;
        EXPECT_EQ(find(child)->getParent(), &folder);
        // find() returns the first layer of a name, so the old K, L and M have to go with their
        // folder before the next case adds new ones.
        manager.deleteLayer(&folder, true);
    }
}

TEST_F(LayerTest, KeepsBaseValuesWhenThePropertiesAreRebuilt)
{
    LayerWithBlendBase& folder = add(display(), "kept", kFolder);
    folder.setEnabled(false);
    folder.createProperties();

    EXPECT_EQ(folder.getPropertyCount(), 6);
    EXPECT_EQ(folder.getName(), "kept");
    EXPECT_FALSE(folder.isEnabled());

    // Each mode once, and nothing that names no mode.
    std::vector<int> listed(kBlendModeCount);
    for (const PropertyEnumItem& item : folder.getBlendModeProperty()->getEnumItems()) {
        // The range is checked before the value serves as an index, so a stray value fails the
        // test instead of writing outside the vector.
        if (item.value >= 0 && item.value < kBlendModeCount)
            ++listed[static_cast<std::size_t>(item.value)];
        else
            ADD_FAILURE() << "the blend-mode list in kelm2/layers/layer_bases.cpp offers "
                          << item.value << ", which is no BlendMode";
    }
    // A count of 0 means that the list lacks the mode, and 2 that it offers it twice.
    for (int mode = 0; mode < kBlendModeCount; ++mode) {
        EXPECT_EQ(listed[static_cast<std::size_t>(mode)], 1)
            << "times that the blend-mode list in kelm2/layers/layer_bases.cpp offers BlendMode "
            << mode;
    }

    for (const Property* property : folder.getProperties()) {
        const CharString& name = property->getName();
        EXPECT_EQ(folder.isBaseProperty(property),
                  name == "name" || name == "expand" || name == "expandable")
            << name;
    }
}

TEST_F(LayerManagerTest, PlacesANewLayerByTheSelection)
{
    // `after` names the sibling that must come directly before the new layer. The class matters as
    // well as the selection: with "inner" selected, levels go beside it in "reference", while a
    // folder goes one level up, behind "reference" in the composite folder. In the last case,
    // null, the root and the denoiser are passed over, and "nested" decides before "external"
    // does.
    const struct {
        const char* classId;
        std::vector<const char*> selection;
        const char* parent;
        const char* after;
    } cases[] = {
        {kLevels, {}, "displayCorrection", "correction"},
        {kLevels, {"folder"}, "folder", "nested"},
        {kLevels, {"sourcefolder"}, "composite", "reference"},
        {kLevels, {"external"}, "displayCorrection", "external"},
        {kLevels, {"reference"}, "reference", "inner"},
        {kFolder, {"reference"}, "composite", "reference"},
        {kLevels, {"inner"}, "reference", "inner"},
        {kFolder, {"inner"}, "composite", "reference"},
        {kLevels, {"denoiser"}, "displayCorrection", "correction"},
        {kFolder, {"none", "root", "denoiser", "nested", "external"}, "folder", "nested"},
    };
    LayerLog log(manager);
    for (const auto& [classId, names, parent, after] : cases) {
        SCOPED_TRACE(classId + testing::PrintToString(names));
        Table<Layer*> selection;
        for (const char* name : names)
            selection.append(layer(name));

        ErrorChain error;
        Layer* const created = manager.createLayer(classId, selection, error);
        ASSERT_OK(error);
        ASSERT_NE(created, nullptr);
        // The comparison covers the whole text, so it also shows that one creation sends a single
        // hook.
        EXPECT_EQ(log.take(), created->isOfClass(kLevels) ? "created(色阶)" : "created(文件)");
        EXPECT_EQ(created->getParent(), layer(parent));
        EXPECT_EQ(layer(parent)->indexOfChild(created),
                  layer(parent)->indexOfChild(layer(after)) + 1);

        // Takes the tree back to its state before the case. The take() after it drops the hooks of
        // the deletion, so that the next case reads only its own.
        manager.deleteLayer(created, false);
        log.take();
    }
}

TEST_F(LayerManagerTest, SaysWhyItCreatesNothing)
{
    // Both orphans stand outside the tree and have no parent. `child` has one, but that one has
    // none, which leads to the second of the two internal errors below.
    FakeLayer orphan(manager, "", ColorCorrection, {});
    FakeLayer orphanReference(manager, "", Reference, {});
    Layer& child = add(orphanReference, "", ColorCorrection);
    // The composite folder is permanent, so the deletion has to be forced with true.
    manager.deleteLayer(&composite(), true);
    const std::string before = outline(*manager.getRoot());

    EXPECT_EQ(create("", {}), "9 Layer class not specified !");
    EXPECT_EQ(create("root", {}), "0 Layer class 'root' does not exist !");
    EXPECT_EQ(create(kDenoiser, {}), "0 Layer of type 'zenta.pe.denoiser' already exists !");
    // Here the manager creates nothing and leaves the error empty, so a null result does not imply
    // that an error was set.
    EXPECT_EQ(create(kFolder, {layer("denoiser")}), "no error");
    EXPECT_EQ(create(kFolder, {&sourceFolder()}), "0 Composite layer missing.");
    EXPECT_EQ(create(kFolder, {&orphan}), "0 Selected layer has no parent ! Internal error !");
    EXPECT_EQ(create(kLevels, {&child}),
              "0 The parent of the selected layer has not parent ! Internal error !");
    EXPECT_EQ(outline(*manager.getRoot()), before);

    // Without a root there is no display correction to hold a folder. The refused call still sends
    // one hook, for a layer with an empty name.
    manager.deleteLayer(manager.getRoot(), true);
    LayerLog log(manager);
    EXPECT_EQ(create(kFolder, {}), "0 You must create a Display Correction first !");
    EXPECT_EQ(log.take(), "created()");
}

TEST_F(LayerManagerTest, DeletesEachLayerOnceAndSparesThePermanentOnes)
{
    // The addresses are taken before the deletion. A child is destroyed before its parent, so
    // "nested" comes ahead of "folder".
    const std::vector<const Layer*> order = {find("nested"), find("folder"), find("correction")};
    LayerLog log(manager);

    manager.deleteLayer(&composite(), false);
    // The list holds a null, a layer named twice, a child beside its parent, and permanent layers.
    // Only "folder" and "correction" are announced: "nested" goes with its folder, the second
    // "folder" is dropped, and without force the permanent layers stay.
    manager.deleteLayers({find("nested"), &display(), nullptr, find("folder"), &sorvel(),
                          find("correction"), find("folder"), layer("lensfx"), &sourceFolder()},
                         false);

    EXPECT_EQ(log.take(), "deleting(folder,correction) deleted");
    EXPECT_EQ(log.destroyed, order);
    // A fake layer appears as "fake" whatever its name, so composite[fake[fake]] is "reference"
    // with "inner", and the last one is "external".
    EXPECT_EQ(outline(display()),
              "sourcefolder[sorvel composite[fake[fake]]] denoiser lensfx fake");
}

TEST_F(LayerManagerTest, KnowsWhereALayerMayBeDropped)
{
    // A letter marks an allowed drop and a dash a refused one. "folder" cannot go near "nested",
    // which lies inside it, and above is the only place it may take at "lensfx".
    const struct {
        const char* dragged;
        const char* target;
        const char* allowed; ///< Onto, above, below.
    } cases[] = {
        {"correction", "none", "---"},
        {"folder", "nested", "---"},
        {"correction", "denoiser", "---"},
        {"folder", "lensfx", "-A-"},
        {"correction", "displayCorrection", "O-B"},
        {"correction", "sourcefolder", "--B"},
        {"folder", "external", "-AB"},
        {"correction", "reference", "OAB"},
        {"folder", "reference", "-AB"},
        {"folder", "inner", "OAB"},
        {"reference", "correction", "---"},
    };
    const auto allowedDrops = [&](const char* dragged, const char* target) {
        std::string result;
        for (const DropPosition position : {Onto, Above, Below}) {
            const bool allowed = manager.canMoveLayer(layer(dragged), layer(target), position);
            // The length so far is the index of the position being tested, so each letter keeps
            // its column: 0 is O, 1 is A and 2 is B.
            result += allowed ? "OAB"[result.size()] : '-';
        }
        return result;
    };
    for (const auto& [dragged, target, allowed] : cases)
        EXPECT_EQ(allowedDrops(dragged, target), allowed) << dragged << " to " << target;

    // Once the source folder shows the composite folder, it also takes a drop onto itself: "--B"
    // becomes "O-B".
    sourceFolder().setSourceType(SourceType::Composite);
    EXPECT_EQ(allowedDrops("correction", "sourcefolder"), "O-B");
    manager.deleteLayer(&sourceFolder(), true);
    EXPECT_EQ(allowedDrops("folder", "correction"), "OAB");
}

TEST_F(LayerManagerTest, MovesLayersAsThePanelShowsThem)
{
    LayerLog log(manager);
    Layer* const moved = find("correction");

    // Below on the panel means a lower child index, so "correction" lands in front of "nested".
    ASSERT_OK(manager.moveLayer(moved, find("nested"), Below));
    EXPECT_EQ(childNames(*find("folder")), "correctionnested");
    EXPECT_EQ(log.take(), "moved(correction,显示校正,folder)");

    ASSERT_OK(manager.moveLayer(moved, layer("lensfx"), Above));
    // The children begin with the source folder, denoiser and lensfx at 0 to 2, so directly above
    // lensfx is index 3.
    EXPECT_EQ(display().indexOfChild(moved), 3);
    // Below a parent's own row means inside it, at the position shown first, which is the last
    // child. For the source folder, the layer goes into the composite folder in the same way.
    ASSERT_OK(manager.moveLayer(moved, &display(), Below));
    EXPECT_EQ(display().lastChild(), moved);
    ASSERT_OK(manager.moveLayer(moved, &sourceFolder(), Below));
    EXPECT_EQ(composite().lastChild(), moved);
    log.take();

    EXPECT_EQ(errorText(manager.moveLayer(moved, layer("lensfx"), Below)),
              errorText(makeError("", 1, "Unsupported reordering!")));
    EXPECT_STREQ(manager.moveLayer(moved, manager.getRoot(), Above).message(),
                 "Missing destination parent!");
    EXPECT_TRUE(manager.moveLayer(&composite(), &sourceFolder(), Below)) << "into itself";
    // The three failed moves have sent no hook.
    EXPECT_EQ(log.take(), "");
}

TEST_F(LayerManagerTest, OffersTheClassesThatFitTheSelection)
{
    render(4, 4, TUtils::Color(0.5f));

    // The first and third of the ten entries are off here. With "inner" selected they are on, as
    // kinds 2 and 5, because it lies in the composite folder.
    EXPECT_EQ(enabledClasses({}), "-6-3333333");
    EXPECT_EQ(enabledClasses({find("folder")}), "-6-3333333");
    EXPECT_EQ(enabledClasses({find("inner")}), "2653333333");
    // With these two layers selected at once, no entry is enabled.
    EXPECT_EQ(enabledClasses({find("inner"), find("folder")}), "----------");
    EXPECT_EQ(enabledClasses({&sourceFolder()}), "----------");
    // The source folder offers nothing until its source is the composite folder. Then the menu is
    // the same as for a layer inside that folder.
    sourceFolder().setSourceType(SourceType::Composite);
    EXPECT_EQ(enabledClasses({&sourceFolder()}), "2653333333");

    // Any selection logic is moot while a channel other than RGB is shown: even the empty
    // selection, which offered eight entries above, now offers none.
    members.renderView.setShownChannel(members.renderView.getRGBChannel() + 1);
    EXPECT_EQ(enabledClasses({}), "----------");
}

TEST(LayerRegistry, OffersLevelsWhenTheEnvironmentAsks)
{
    // The variable is read once, so this needs a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The variable must be set before EXPECT_EXIT, since the child process starts there and
    // inherits the environment.
    const ScopedEnv experimental("TOVAN_KELM2_ENABLE_EXPERIMENTAL_LAYERS", "0x1");
    // The exit code carries the count out of the child process: the ten usual entries and one more
    // for levels. Disabled entries are counted too.
    EXPECT_EXIT(std::_Exit(TestCore().members.layerManager.getCreatableClasses({}).count()),
                testing::ExitedWithCode(11), "");
}

} // namespace
} // namespace kelm::test
