// Loads the menu configuration, and builds the menu bar and the toolbar from it.
#include "utils/kelm2/kelm2_qt/src/shell/controls/qt_render_view_main_control.h"

#include "foundation/environment.h"
#include "foundation/json/json.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"

#include <QFile>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <utility>

namespace kelm {

namespace {

// A path in Qt's resource system, not on the disk.
constexpr const char* kBuiltinConfig = ":/menuconfig.json";

/// Shows and hides `target`, the button itself or its slot in a toolbar, with the action that the
/// button shows, which is one of `actions`.
template <class Target>
void followDefaultAction(QToolButton* button, const QList<QAction*>& actions, Target* target)
{
    // Asks for the default action on each call, so it stays right after the button adopts another
    // one. The first call comes at once, so the button must have its default action before this
    // function is called.
    const auto follow = [=] { target->setVisible(button->defaultAction()->isVisible()); };
    for (QAction* const action : actions)
        QObject::connect(action, &QAction::changed, button, follow);
    follow();
}

QWidget* createSpacer(QWidget* parent)
{
    auto* const spacer = new QWidget(parent);
    // Takes up the free width and so pushes the items after it to the far end; several spacers
    // share the width.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return spacer;
}

} // namespace

ErrorChain QtRenderViewMainControl::loadUIConfing(CharString path)
{
    clearUIConfig();
    // `path` is a copy, so the variable's value can be read straight into it.
    if (path.empty())
        TUtils::readEnvVariable("TOVAN_KELM2_MENU_CONFIG", path);

    // Having no path at all is reported as an error too, though the built-in configuration then
    // gives working bars.
    ErrorChain error = path.empty() ? makeError("kelm::QtRenderViewMainControl::loadUIConfing",
                                                kMenuConfigError, "Failed to load UI config")
                                    : loadUIFile(path);
    if (error)
        loadBuiltinUIConfig();
    return error;
}

ErrorChain QtRenderViewMainControl::loadUIFile(const CharString& path)
{
    JsonDocument document;
    if (auto error = loadRapidJSONDocFromFile(document, path)) {
        return wrapError(std::move(error), "kelm::QtRenderViewMainControl::loadUIFile",
                         kMenuConfigError, "Failed to load JSON file");
    }
    // The configuration holds its texts as std::string, so `document` may die on return.
    return loadUIDoc(document);
}

ErrorChain QtRenderViewMainControl::loadUIDoc(const JsonValue& document)
{
    // Tests for the id and not for an action, because the spacer is known but has a null one.
    const auto isAction = [this](const std::string& id) { return actionsById.contains(id); };
    return readMenuConfig(document, isAction, config);
}

void QtRenderViewMainControl::loadBuiltinUIConfig()
{
    QFile file(kBuiltinConfig);
    JsonDocument document;
    // If any step fails, the configuration stays empty and no bars are built. The outcome is
    // dropped, as the caller already returns the error that led here.
    if (file.open(QIODevice::ReadOnly) &&
        !loadRapidJSONDocFromCharString(document, file.readAll().constData()))
        loadUIDoc(document).ignore();
}

void QtRenderViewMainControl::clearUIConfig()
{
    // The bars own their menus and buttons, but not the actions, which are children of this widget
    // and serve the next bars as well.
    delete std::exchange(menuBar, nullptr);
    delete std::exchange(toolbar, nullptr);
    config = {};
}

const MenuConfig::Menu* QtRenderViewMainControl::findGroup(const std::string& id) const
{
    const auto found = config.groups.find(id);
    // An id that is also in the registry means the action, so the group is hidden. The pointer
    // leads into `config`, and holds until that is replaced or cleared.
    return found == config.groups.end() || actionsById.contains(id) ? nullptr : &found->second;
}

void QtRenderViewMainControl::buildMenuAndToolbar()
{
    // Does not look for earlier bars: a second call without a load would put another pair into the
    // layout and lose the pointers to the first.
    if (!config.menus.empty())
        buildMenuBar();
    if (!config.toolbarIds.empty())
        buildToolbar();
}

void QtRenderViewMainControl::buildMenuBar()
{
    menuBar = new QMenuBar(this);
    menuBar->setNativeMenuBar(false); // A desktop's global menu is the host's.
    layout()->addWidget(menuBar);

    // The registry must hold this id, since `followDefaultAction` reads the action's visibility at
    // once.
    QAction* const openUpdate = findAction("openUpdate");
    auto* const notice = new QToolButton(menuBar);
    notice->setToolButtonStyle(Qt::ToolButtonTextOnly);
    notice->setDefaultAction(openUpdate);
    menuBar->setCornerWidget(notice, Qt::TopRightCorner);
    followDefaultAction(notice, {openUpdate}, notice);

    for (const auto& [name, ids] : config.menus)
        addMenuActions(*menuBar->addMenu(toQString(name)), ids);
}

void QtRenderViewMainControl::addMenuActions(QMenu& menu, const MenuConfig::Ids& ids)
{
    for (const std::string& id : ids) {
        // Adding an action to a menu does not pass ownership, so the same one may stand in several
        // menus and in the toolbar. The recursion below ends at the group's members, which are all
        // actions or the spacer.
        if (QAction* const action = findAction(id))
            menu.addAction(action);
        else if (const MenuConfig::Menu* const group = findGroup(id))
            addMenuActions(*menu.addMenu(toQString(group->name)), group->ids);
    }
}

void QtRenderViewMainControl::buildToolbar()
{
    toolbar = new QToolBar(this);
    toolbar->setIconSize(context.iconSize());
    layout()->addWidget(toolbar);

    for (const std::string& id : config.toolbarIds) {
        if (QAction* const action = findAction(id))
            addToolbarAction(*action);
        else if (id == kSpacerId)
            toolbar->addWidget(createSpacer(toolbar));
        else if (const MenuConfig::Menu* const group = findGroup(id))
            addFlyoutButton(*group);
    }
}

void QtRenderViewMainControl::addToolbarAction(QAction& action)
{
    toolbar->addAction(&action);
    // For a widget action such as "reCombo" this is the widget itself, so the cast gives null and
    // there is no popup mode to set.
    auto* const button = qobject_cast<QToolButton*>(toolbar->widgetForAction(&action));
    if (button && action.menu())
        button->setPopupMode(QToolButton::DelayedPopup);
}

/// A click runs the action that the button shows; holding it down offers the whole group.
void QtRenderViewMainControl::addFlyoutButton(const MenuConfig::Menu& group)
{
    auto* const button = new QToolButton(toolbar);
    auto* const menu = new QMenu(toQString(group.name), button);
    addMenuActions(*menu, group.ids);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::DelayedPopup);
    // The toolbar sets the icon size and focus policy of the buttons it makes for actions, but not
    // of a widget added by hand.
    button->setIconSize(toolbar->iconSize());
    button->setFocusPolicy(Qt::NoFocus);
    // In a toolbar, a widget is shown and hidden through the action that `addWidget` returns, so
    // that is what has to follow the default action.
    QAction* const slot = toolbar->addWidget(button);

    const QList<QAction*> choices = menu->actions();
    // A group whose ids were all unknown ends here, before `front` is called on an empty list; its
    // button stays without an action.
    if (choices.isEmpty())
        return;

    button->setDefaultAction(choices.front());
    followDefaultAction(button, choices, slot);
    for (QAction* const action : choices) {
        // In a group of commands A and B, the button starts with A; once B has been picked, a
        // plain click runs B. Toggles and choices leave the button alone. The connection is to the
        // action itself, so running B from the menu bar changes the button too, and it ends with
        // the button.
        if (commands.contains(action))
            connect(action, &QAction::triggered, button, [=] { button->setDefaultAction(action); });
    }
}

} // namespace kelm
