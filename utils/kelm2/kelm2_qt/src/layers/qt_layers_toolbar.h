// The toolbar above the layer tree: create, delete, save, load and presets.
#pragma once

#include <QToolBar>

class QMenu;

namespace kelm {

struct CoreMembers;
class HoverableQMenu;
class LayerManager;
class QtLayersTree;
struct UIContext;

/// A preset is previewed in the live tree while its entry is hovered. GUI thread only.
class QtLayersToolbar : public QToolBar {
    Q_OBJECT

public:
    /// Borrows all three; `members` outlives the toolbar.
    QtLayersToolbar(CoreMembers& members, const UIContext& ui, QtLayersTree& tree);

    /// Ends a preview.
    ~QtLayersToolbar() override;

private:
    QString translate(const char* text) const;
    void addMenuButton(const QIcon& icon, const QString& toolTip, QMenu* menu);
    void connectPresetsMenu();

    void fillCreateLayerMenu();
    void createLayer(const QAction* action);
    void layerSelectionChanged();

    void saveLayers();
    void loadLayers();
    void loadLayersFile(const QString& path, bool preview);
    void fillPresetsMenu();
    QString getPresetsFolder() const;

    CoreMembers& members;
    LayerManager& layerManager;
    QtLayersTree& tree;

    QMenu* const createMenu;
    HoverableQMenu* const presetsMenu;
    QAction* deleteAction = nullptr;
};

} // namespace kelm
