// Arranges the panes, and keeps them and the window in step with the stored geometry.
#pragma once

#include "kelm2/properties/property_observer.h"
#include "utils/kelm2/kelm2_qt/src/common/gui_dispatcher.h"

#include <QSplitter>

namespace kelm {

class PropertyBool;
class PropertyInt;
class QtTabLayers;
struct UIContext;
class UIPosAndSizes;
class UserPreferences;

/// Divides the history pane from the render view. A class, so that style sheets can address it.
class QtHistorySplitter final : public QSplitter {
    Q_OBJECT

public:
    using QSplitter::QSplitter;
};

struct WindowPanes {
    QWidget* history = nullptr;
    QWidget* side = nullptr;
    QtTabLayers* layers = nullptr; ///< Inside the side pane.

    /// Holds the render view, between the two bars.
    QWidget* viewArea = nullptr;
    QWidget* mainControl = nullptr;
    QWidget* statusBar = nullptr;
};

/// What the user moves, sizes or collapses is written to the `UIPosAndSizes`, in the pixels of a
/// 96-DPI screen; what others write there, on any thread, is applied. GUI thread only.
class WindowLayout final : public QObject, private PropertyObserver {
public:
    /// Fills `content` with the panes. Borrows all four.
    WindowLayout(QWidget& content, const WindowPanes& panes, UserPreferences& preferences,
                 const UIContext& context);
    ~WindowLayout() override;

    /// Takes charge of the place and size of the window that holds the content.
    void follow(QWidget& window);

    /// Collapses a pane, or gives it back the size that it had.
    void toggleHistoryPane() { toggle(getHistoryPane()); }
    void toggleSidePane() { toggle(getSidePane()); }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The collapsible one of a splitter's two parts.
    struct Pane {
        QSplitter& splitter;
        int index;
        int& openSize; ///< In screen pixels: what it gets back after a collapse.
        PropertyInt& storedSize;
        PropertyBool& storedCollapsed;
    };

    void onPropertyChanged(PropertyOwner* owner, Property* property) override;
    void applyStoredChange(const Property* property);

    Pane getHistoryPane();
    Pane getSidePane();
    bool isHistoryAtBottom() const;
    void placeHistoryPane();
    void connectSplitters();
    void toggle(const Pane& pane);

    // From the preferences to the screen.
    void updateAllSizeAndPos();
    void applyWindowGeometry();
    void applyPaneSize(const Pane& pane);
    void applySideSizes();
    int readLength(const PropertyInt& property) const;

    // From the screen to the preferences.
    void storeLength(PropertyInt& property, int pixels);
    void storeFlag(PropertyBool& property, bool value);
    void storePaneSize(const Pane& pane);
    void storeWindowPosition();
    void storeFrameSize();
    void storeLayoutConstants();

    QWidget& content;
    const WindowPanes panes;
    UserPreferences& preferences;
    UIPosAndSizes& stored;
    const UIContext& context;

    QWidget* window = nullptr;
    QSplitter* const mainSplitter;    ///< The history splitter, and the side pane.
    QSplitter* const historySplitter; ///< The history pane and the view area, in either order.

    int openHistoryWidth;
    int openHistoryHeight;
    int openSideWidth;

    bool geometryReady = false; ///< Until then the window's moves are not the user's.
    bool writing = false;       ///< The change that is being announced is our own.
    bool applyingTreeSize = false;

    GuiDispatcher dispatcher;
};

} // namespace kelm
