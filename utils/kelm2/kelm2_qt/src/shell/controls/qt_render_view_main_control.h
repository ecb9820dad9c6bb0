// The strip above the image: the menu bar and the toolbar, and the actions that they offer.
#pragma once

#include "utils/kelm2/kelm2_qt/src/shell/controls/core_action.h"
#include "utils/kelm2/kelm2_qt/src/shell/controls/menu_config.h"

#include <QWidget>

#include <map>
#include <set>
#include <string>

class QMenu;
class QMenuBar;
class QToolBar;

namespace kelm {

struct CoreMembers;
struct UIContext;

/// GUI thread only. The actions outlive any configuration.
class QtRenderViewMainControl final : public QWidget {
    Q_OBJECT

public:
    /// Borrows `members` and `context`, which outlive the widget.
    QtRenderViewMainControl(CoreMembers& members, const UIContext& context, QWidget* parent);
    ~QtRenderViewMainControl() override;

    /// Removes the bars and loads the file at `path`, or else the one that
    /// `TOVAN_KELM2_MENU_CONFIG` names. Success means that a file was used; after any error the
    /// configuration is the built-in one.
    ErrorChain loadUIConfing(CharString path);

    /// Once after each `loadUIConfing`.
    void buildMenuAndToolbar();

    /// Null for an unknown id and for the spacer.
    QAction* findAction(const std::string& id) const;

Q_SIGNALS:
    void settingsRequested();

private:
    static constexpr const char* kSpacerId = "spacer";

    // The window's own actions.
    void createImageActions();
    void createViewActions();
    void createIdleActions();
    QAction* createAction(const char* id, const char* text, int icon);
    void copyImageToClipboard();
    void loadNewImage();
    void saveImage();

    // The configuration and the bars.
    ErrorChain loadUIFile(const CharString& path);
    ErrorChain loadUIDoc(const JsonValue& document);
    void loadBuiltinUIConfig();
    void clearUIConfig();
    const MenuConfig::Menu* findGroup(const std::string& id) const;
    void buildMenuBar();
    void buildToolbar();
    void addMenuActions(QMenu& menu, const MenuConfig::Ids& ids);
    void addToolbarAction(QAction& action);
    void addFlyoutButton(const MenuConfig::Menu& group);

    CoreMembers& members;
    const UIContext& context;

    CoreActionSet coreActions;
    std::map<std::string, QAction*> actionsById;
    std::set<const QAction*> commands; ///< The actions that a flyout button adopts when picked.

    MenuConfig config;
    QMenuBar* menuBar = nullptr;
    QToolBar* toolbar = nullptr;
};

} // namespace kelm
