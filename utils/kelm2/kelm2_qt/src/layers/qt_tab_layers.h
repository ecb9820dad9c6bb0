// The layers tab: toolbar, layer tree and the properties of the selected layers.
#pragma once

#include <QTimer>
#include <QWidget>

class QSplitter;

namespace kelm {

struct CoreMembers;
class LayersProgressBar;
class QtLayersTree;
class QtProperties;
struct UIContext;

/// GUI thread only.
class QtTabLayers : public QWidget {
    Q_OBJECT

public:
    /// Borrows `members` and `ui`, which outlive the tab.
    QtTabLayers(CoreMembers& members, UIContext& ui, QWidget* parent = nullptr);
    ~QtTabLayers() override;

    /// The tree is its first part and the properties its second.
    QSplitter* getLayersSplitter() const { return splitter; }

    /// Collapses the tree part, or gives it back the height it had.
    void toggleTreePane();

    /// Applies a stored state, and so emits nothing. `treeHeight`, in screen pixels, is what a
    /// collapsed tree part comes back to.
    void setSplitterState(int treeHeight, bool collapsed);

    /// An update that outlasts 200 ms shows the busy bar until it ends.
    void renderViewUpdateStarted();
    void renderViewUpdateEnded();

Q_SIGNALS:
    /// The heights are those of the open state: before a collapse, and after a restore.
    void showHideSplitter(QSplitter* splitter, bool isNowCollapsed, int treeHeight,
                          int propertiesHeight);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layersTreeSelectionChanged();

    CoreMembers& members;
    QtLayersTree* const tree;
    QtProperties* const properties;
    LayersProgressBar* const busyBar;
    QSplitter* const splitter;

    QTimer progressTimer;
    QTimer rebuildTimer;
    int savedTreeHeight;
};

} // namespace kelm
