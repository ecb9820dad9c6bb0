/*
 * Builds the buttons and menus for the layer tree and turns them into calls on the layer manager.
 * Both menus are filled anew whenever they open, and their entries carry the class id or file path
 * that is read back when one is picked. Hovering a preset loads it as a preview, which stays
 * pending until the hover ends, a preset is chosen or the toolbar is destroyed. Work on the
 * selected layers holds the tree lock for as long as it uses their pointers.
 */
#include "utils/kelm2/kelm2_qt/src/layers/qt_layers_toolbar.h"

#include "foundation/files/path.h"
#include "foundation/localization/localization_manager.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/layers/layer_manager.h"
#include "utils/kelm2/kelm2_qt/src/common/file_dialogs.h"
#include "utils/kelm2/kelm2_qt/src/common/file_listing.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/common/shorten_path.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"
#include "utils/kelm2/kelm2_qt/src/common/widgets/hoverable_menu.h"
#include "utils/kelm2/kelm2_qt/src/layers/qt_layers_tree.h"

#include <QPointer>
#include <QToolButton>

#include <algorithm>

namespace kelm {

namespace {

// The listing pattern and the dialog filter name the same extension and have to change together.
constexpr const char* kLayersFilePattern = "*.kelml";
constexpr const char* kLayersFileFilter = "KELM Layers File (*.kelml)";

} // namespace

QtLayersToolbar::QtLayersToolbar(CoreMembers& members, const UIContext& ui, QtLayersTree& tree)
    : members(members),
      layerManager(members.layerManager),
      tree(tree),
      createMenu(new QMenu(this)),
      presetsMenu(new HoverableQMenu(this))
{
    // Comes first, because addMenuButton() copies the toolbar's icon size into its buttons.
    setIconSize(ui.iconSize());

    addMenuButton(ui.icons.getIcon(kIconCreateLayer), translate("创建层"), createMenu);
    deleteAction = addAction(ui.icons.getIcon(kIconDeleteLayer), translate("删除选择的层级"));
    QAction* const save = addAction(ui.icons.getIcon(kIconSaveLayers), translate("保存层级预设"));
    QAction* const load = addAction(ui.icons.getIcon(kIconLoadLayers), translate("载入层级预设"));
    addMenuButton(ui.icons.getIcon(kIconLayerPresets), translate("层级预设"), presetsMenu);

    connect(createMenu, &QMenu::aboutToShow, this, &QtLayersToolbar::fillCreateLayerMenu);
    connect(createMenu, &QMenu::triggered, this, &QtLayersToolbar::createLayer);
    connect(deleteAction, &QAction::triggered, &tree, &QtLayersTree::deleteSelectedLayers);
    connectPresetsMenu();

    // Queued, so that a button is done with its click before the dialog can outlive it.
    connect(save, &QAction::triggered, this, &QtLayersToolbar::saveLayers, Qt::QueuedConnection);
    connect(load, &QAction::triggered, this, &QtLayersToolbar::loadLayers, Qt::QueuedConnection);

    connect(&tree, &QtLayersTree::itemSelectionChanged, this,
            &QtLayersToolbar::layerSelectionChanged);
    // No selection signal has arrived yet, so the delete button gets its first state here.
    layerSelectionChanged();
}

QtLayersToolbar::~QtLayersToolbar()
{
    layerManager.applyPendingTree(true);
}

QString QtLayersToolbar::translate(const char* text) const
{
    return toQString(members.localization.translate(text));
}

void QtLayersToolbar::addMenuButton(const QIcon& icon, const QString& toolTip, QMenu* menu)
{
    // Made without a parent; addWidget() hands it to the toolbar.
    auto* const button = new QToolButton;
    button->setIcon(icon);
    button->setIconSize(iconSize());
    button->setToolTip(toolTip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMenu(menu);
    // The button has no action of its own, so a press opens the menu at once.
    button->setPopupMode(QToolButton::InstantPopup);
    addWidget(button);

    // The button does not hear of the pointer leaving it while its menu is open.
    connect(menu, &QMenu::aboutToHide, button, [button] {
        const QPoint pointer = button->mapFromGlobal(QCursor::pos());
        button->setAttribute(Qt::WA_UnderMouse, button->rect().contains(pointer));
    });
}

void QtLayersToolbar::connectPresetsMenu()
{
    connect(presetsMenu, &QMenu::aboutToShow, this, &QtLayersToolbar::fillPresetsMenu);
    connect(presetsMenu, &HoverableQMenu::previewed, this,
            [this](const QString& path) { loadLayersFile(path, true); });
    connect(presetsMenu, &HoverableQMenu::previewEnded, this,
            [this] { layerManager.applyPendingTree(true); });
    connect(presetsMenu, &HoverableQMenu::chosen, this, [this](const QString& path) {
        // The chosen entry may still be pending as a preview from being hovered, so that is
        // dropped before the file is loaded for good.
        layerManager.discardPendingTree();
        loadLayersFile(path, false);
    });
}

void QtLayersToolbar::fillCreateLayerMenu()
{
    createMenu->clear();

    // Held until the loop ends, since it covers the selected layers as well as the entries read
    // for the menu.
    const auto guard = layerManager.lockTree();
    for (const auto& [entry, enabled] :
         layerManager.getCreatableClasses(tree.getSelectedLayers())) {
        // Escaped so that an ampersand in a class name is shown instead of marking a shortcut key.
        QAction* const action = createMenu->addAction(escapeMnemonics(toQString(entry->name)));
        // createLayer() reads the class id from here, so the text shown can differ from it freely.
        action->setData(toQString(entry->classId));
        action->setEnabled(enabled);
    }
}

void QtLayersToolbar::createLayer(const QAction* action)
{
    // The selection is read again under a new lock rather than kept from the time the menu was
    // filled, as it or the tree may have changed since.
    const auto guard = layerManager.lockTree();
    ErrorChain refusal;
    layerManager.createLayer(toCharString(action->data().toString()), tree.getSelectedLayers(),
                             refusal);
}

void QtLayersToolbar::layerSelectionChanged()
{
    const auto guard = layerManager.lockTree();
    // One deletable layer in the selection is enough; an empty selection disables the button.
    deleteAction->setEnabled(
        std::ranges::any_of(tree.getSelectedLayers(), [this](const Layer* layer) {
            return layerManager.isLayerDeletable(layer);
        }));
}

void QtLayersToolbar::saveLayers()
{
    // The dialog runs its own event loop, in which the toolbar can be destroyed. The pointer then
    // turns null, and no member may be used before it has been checked.
    const QPointer<QObject> alive(this);
    const QString path = askSaveFileName(window(), translate("保存 KELM 层文件..."),
                                         getPresetsFolder(), kLayersFileFilter);
    if (path.isEmpty() || !alive)
        return;

    if (const ErrorChain error = layerManager.saveLayersFile(toCharString(path)))
        showWarning(window(), translate("Layers export failed"), toQString(error.message()));
}

void QtLayersToolbar::loadLayers()
{
    const QPointer<QObject> alive(this);
    const QString path = askOpenFileName(window(), translate("Load KELM layers file..."),
                                         getPresetsFolder(), kLayersFileFilter);
    // The path is a local value, so testing it is harmless even if the toolbar is gone; members
    // are reached after the second test.
    if (!path.isEmpty() && alive)
        loadLayersFile(path, false);
}

/// A file that cannot be read leaves the user's tree; one read in part replaces it, and says what
/// it left out. A preview says nothing, since the pointer is only passing over the menu.
void QtLayersToolbar::loadLayersFile(const QString& path, bool preview)
{
    const ErrorChain error = layerManager.loadLayersFile(toCharString(path), preview);
    if (!error || preview)
        return;

    // A partial load also comes back as an error. Its code tells it apart, so that the title does
    // not report a failure when the tree has in fact been replaced.
    const bool inPart = error.code() == LayerManager::kTreeLoadedInPart;
    showWarning(window(), translate(inPart ? "Layers imported in part" : "Layers import failed"),
                toQString(error.message()));
}

void QtLayersToolbar::fillPresetsMenu()
{
    presetsMenu->clear();

    const CharString folder = toCharString(getPresetsFolder());
    // Without a folder the menu still opens, but holds just this notice.
    if (folder.empty()) {
        presetsMenu->addHeader(translate("未指定预设文件夹 !"));
        return;
    }

    // The path is shortened for the header alone; the entries below are built from the full
    // folder.
    presetsMenu->addHeader(translate("Presets in ") +
                           shortenPath(toQString(folder), kMenuPathLength));
    presetsMenu->addSeparator();

    const CharString patterns[] = {kLayersFilePattern};
    // An entry shows the bare file name and carries the full path, which the preview and the final
    // choice pass to loadLayersFile().
    for (const CharString& name : listFileNames(folder, patterns))
        presetsMenu->addEntry(toQString(name), toQString(TUtils::joinPath(folder, name)));
}

QString QtLayersToolbar::getPresetsFolder() const
{
    // Read from the preferences at each call, so a changed folder applies to the next dialog or
    // menu.
    return toQtPath(members.userPreferences.layerManager.path->getValue());
}

} // namespace kelm
