// The content of the window: its panes, its title and its keyboard shortcuts.
#pragma once

#include "kelm2/core/cache/img_cache_manager.h"
#include "kelm2/core/view/render_view_observer.h"
#include "kelm2/history/compare_state.h"
#include "utils/kelm2/kelm2_qt/src/common/gui_dispatcher.h"

#include <QTimer>
#include <QWidget>

#include <memory>

namespace kelm {

struct CoreMembers;
class QtHistory;
class QtRenderView;
class QtTabLayers;
struct UIContext;
class UIListener;
class WindowLayout;
struct WindowPanes;

/// GUI thread only. It also drives the image cache and the history, which hand over what they have
/// loaded on this thread.
class QtMain final : public QWidget, private ImgCacheObserver, private RenderViewObserver {
    Q_OBJECT

public:
    /// Borrows `members` and `context`, which outlive the widget.
    QtMain(CoreMembers& members, UIContext& context, QWidget* parent = nullptr);
    ~QtMain() override;

    /// Builds the panes; later calls do nothing.
    void createUI();

    /// Fills `window` with this widget. Follows `createUI`.
    void attachToMainWindow(QWidget& window);

    /// Borrows `newListener`, which may be null.
    void setListener(UIListener* newListener) { listener = newListener; }

    /// The window's title is `text`, followed by the zoom and the image size.
    void setTitle(const CharString& text);

    /// Opens or closes the preferences window.
    void showHideSettings();

Q_SIGNALS:
    void showParent();
    void hideParent();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onLoadQueued(const ImgCacheRef& entry) override;
    void onViewChanged() override;
    void onImageFileLoadedWithWarnings(const CharString& fileName,
                                       const std::vector<CharString>& warnings) override;
    void onImageFileNotLoaded(const CharString& fileName, const ErrorChain& error,
                              bool keptPixels) override;

    void createRenderViewArea(WindowPanes& panes);
    QWidget* createSidePane();

    bool runShortcut(int key);
    void toggleCompareMode(CompareMode mode);

    void updateWindowTitle();
    void finalizeImgCacheLoading();
    void finalizeHistoryLoading();

    CoreMembers& members;
    UIContext& context;
    UIListener* listener = nullptr;
    enum class Told { Hidden, Shown, Minimised };
    Told told = Told::Hidden; ///< What the listener last heard, or would have heard, of the window.
    QString title;

    // Null until `createUI`.
    QtHistory* historyPane = nullptr;
    QtRenderView* renderView = nullptr;
    QtTabLayers* layersTab = nullptr;
    std::unique_ptr<WindowLayout> windowLayout;

    QWidget* preferencesWindow = nullptr; ///< Made on first use.

    QTimer imgCacheTimer;
    QTimer historyTimer;
    GuiDispatcher dispatcher;
};

} // namespace kelm
