/*
 * Checks how menus and toolbar are built from a JSON file and what comes up in its place when the
 * file can't be used. A file reaches the window in two ways: through an environment variable that
 * is read while the window is built, or through the fixture's `load`, which replaces the menus of
 * a window that exists already. Results are compared as text made by `describe`, or by counting
 * the entries of the built-in set. The last tests leave the parsing behind and use the toolbar
 * flyout and the update notice as a user would.
 */
#include "tests/support/error_assertions.h"
#include "tests/support/qt/test_window.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "utils/kelm2/kelm2_qt/src/shell/controls/qt_render_view_main_control.h"

#include <gmock/gmock.h>

#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace kelm::test {
namespace {

/// "Title(first second Submenu(third))", with the ids of the core's actions.
std::string describe(const QList<QAction*>& actions)
{
    QStringList parts;
    for (const QAction* const action : actions) {
        // The id wins over the menu, so an action that has both is written by its id. One that has
        // neither adds an empty part, which shows up as a doubled space in the joined text. A menu
        // without an id is written by its title and followed into its entries.
        if (action->data().isValid() || !action->menu())
            parts << action->data().toString();
        else
            parts << action->text() + '(' + describe(action->menu()->actions()).c_str() + ')';
    }
    return parts.join(' ').toStdString();
}

class MenuConfiguration : public WindowTest {
protected:
    // Rebuilds the menus even when loading fails, so that a test can look at what the window falls
    // back to, and hands the error back for the test to judge.
    ErrorChain load(const std::string& path)
    {
        auto& control = find<QtRenderViewMainControl>();
        ErrorChain error = control.loadUIConfing(path.c_str());
        control.buildMenuAndToolbar();
        return error;
    }

    TempFolder folder;
};

TEST_F(MenuConfiguration, ComesFromTheFileThatTheEnvironmentNames)
{
    // The variable has to be set before build() for the window to find it. Comments in the JSON
    // are accepted, while the unknown id and the number in the list are skipped, which leaves one
    // button.
    const ScopedEnv variable("TOVAN_KELM2_MENU_CONFIG", folder.write("menus.json", R"(// One button.
        { /* and no menus */ "toolbar_contents": ["startIPR", "noSuchAction", 5] })"));
    build();

    // A file that loads but has no "main_menu" gives no menu bar; the built-in menus do not fill
    // the gap.
    EXPECT_EQ(getWindow().findChild<QMenuBar*>(), nullptr);
    EXPECT_EQ(describe(find<QtRenderViewMainControl>().findChild<QToolBar*>()->actions()),
              "startIPR");
}

TEST_F(MenuConfiguration, AFileThatCannotBeUsedIsNamedWithTheReason)
{
    // Writing a file beneath it makes "folder.json" a directory, which the last case needs for its
    // reason.
    folder.write("folder.json/inside", "");
    const struct {
        std::string path;
        // For "comma.json" the reason points at the closing brace: the key with its quotes takes
        // columns 2 to 19, the list 22 to 33, the stray comma 34 and the brace 35.
        const char* reason;
    } cases[] = {
        {folder.write("comma.json", R"({"toolbar_contents": ["startIPR"],})"),
         "at line 1, column 35: Missing a name for object member."},
        {folder.path("missing.json"), "for reading: No such file or directory"},
        {folder.path("folder.json"), "for reading: Is a directory"},
    };
    for (const auto& [path, reason] : cases) {
        const ScopedEnv variable("TOVAN_KELM2_MENU_CONFIG", path);
        TestWindow window;
        // Capturing starts right before build(), so that the text holds what building the window
        // logs.
        testing::internal::CaptureStderr();
        window.build();
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_THAT(logged, testing::HasSubstr("the menu file \"" + path + "\" cannot be used"));
        EXPECT_THAT(logged, testing::HasSubstr(reason));
        EXPECT_NE(window.getWindow().findChild<QMenuBar*>(), nullptr) << "the built-in menus";
    }

    // Each case's variable went out of scope with its pass of the loop, so this window is built
    // with no file named by them.
    testing::internal::CaptureStderr();
    build();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no file named, nothing to say";
}

TEST_F(MenuConfiguration, SkipsWhatIsMalformedOrUnknown)
{
    build();
    // In menu "A", the misspelt "ViewRed", the number, "spacer" and the group without a name fall
    // away. Of the two groups called "G" the first counts, and its mention of itself is dropped,
    // so building it comes to an end. An action's own id beats a group with the same one, as
    // "viewMono" shows. A menu with an empty list disappears, while one whose entries are merely
    // unknown stays, with nothing in it.
    ASSERT_OK(load(folder.write("menus.json", R"({
        "main_menu": [
            {"name": "A", "actions": ["G", "spacer", "ViewRed", 7, "viewMono", "Nameless"]},
            {"name": "Empty", "actions": ["nothing"]},
            {"name": "Dropped", "actions": []}, {"name": 1, "actions": ["viewRed"]}, "text"],
        "action_groups": [
            {"action_id": "G", "name": "First", "actions": ["viewRed", "G", "viewBlue"]},
            {"action_id": "G", "name": "Second", "actions": ["viewGreen"]},
            {"action_id": "viewMono", "name": "Shadowed", "actions": ["viewGreen"]},
            {"action_id": "Nameless", "actions": ["viewGreen"]}]})")));

    EXPECT_EQ(describe(find<QMenuBar>().actions()), "A(First(viewRed viewBlue) viewMono) Empty()");
    // The toolbar made by build() has to go as well, because the new file doesn't describe one.
    EXPECT_EQ(find<QtRenderViewMainControl>().findChild<QToolBar*>(), nullptr);
}

TEST_F(MenuConfiguration, AnyFailureGivesTheWholeBuiltInOne)
{
    // An empty or wholly malformed "main_menu" is an error, although leaving the section out is
    // not. In "bar.json" the menu is good and the toolbar isn't; the good half must not be used on
    // its own.
    const struct {
        std::string path;
        const char* message;
    } cases[] = {
        {"", "Failed to load UI config"},
        {folder.path("missing.json"), "Failed to load JSON file"},
        {folder.write("cut.json", "{"), "Failed to load JSON file"},
        {folder.write("array.json", "[]"), "Invalid JSON file"},
        {folder.write("groups.json", R"({"action_groups": 1})"), "Invalid action groups section"},
        {folder.write("menu.json", R"({"main_menu": []})"), "Invalid main menu section"},
        {folder.write("malformed menus.json",
                      R"({"main_menu": [{"name": 1, "actions": ["help"]}, {"name": "A"}, "B"]})"),
         "Invalid main menu section"},
        {folder.write("bar.json", R"({"main_menu": [{"name": "A", "actions": ["help"]}],
                                      "toolbar_contents": {}})"),
         "Invalid toolbars section"},
    };
    build();
    for (const auto& [path, message] : cases) {
        const ErrorChain error = load(path);
        EXPECT_STREQ(error.message(), message);
        EXPECT_EQ(error.code(), 1);
        // Five menus and fourteen toolbar actions make up the built-in set. One window serves all
        // the cases, so each load must replace what the one before it left.
        EXPECT_EQ(find<QMenuBar>().actions().size(), 5) << message;
        EXPECT_EQ(find<QtRenderViewMainControl>().findChild<QToolBar*>()->actions().size(), 14)
            << message;
    }
}

TEST_F(MenuConfiguration, FlyoutAdoptsCommandsAndHidesWithTheActionThatItShows)
{
    open();
    ASSERT_OK(load(folder.write("menus.json", R"({"toolbar_contents": ["G"], "action_groups": [
        {"action_id": "G", "name": "G", "actions": ["saveCurrent", "viewRed", "renderLast"]}]})")));
    const QToolBar& toolbar = *find<QtRenderViewMainControl>().findChild<QToolBar*>();
    // The toolbar's own action for the button, not the one that the button shows. A toolbar shows
    // or hides a widget through this action, so the last check reads its visibility.
    const QAction* const slot = toolbar.actions().front();
    auto& button = *static_cast<QToolButton*>(toolbar.widgetForAction(toolbar.actions().front()));
    const QList<QAction*> choices = button.menu()->actions();
    EXPECT_EQ(button.defaultAction(), choices[0]);

    // "renderLast" is triggered first and "viewRed" after it. take() then drops the calls made so
    // far, so the list below holds what the click alone sends.
    choices[2]->trigger();
    choices[1]->trigger();
    listener.take();
    button.click();
    EXPECT_EQ(listener.take(), (HostCalls{{1, 601, 0, 0}}));

    // With no option set, the action on the button is not offered, and its slot in the toolbar
    // must go with it.
    core.setOptions({0});
    EXPECT_FALSE(slot->isVisible());
}

TEST_F(MenuConfiguration, UpdateNoticeShowsWhenTheHostAsks)
{
    open();
    auto& notice = *static_cast<QToolButton*>(find<QMenuBar>().cornerWidget());
    EXPECT_FALSE(notice.isVisible());

    core.setOpenUpdateVisible(true);
    EXPECT_TRUE(notice.isVisible());
    notice.click();
    EXPECT_EQ(listener.count(HostCommand::OpenUpdatePage), 1);
}

} // namespace
} // namespace kelm::test
