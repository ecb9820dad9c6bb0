/*
 * Checks how the popup menu manager deals out item ids, handles its own item and passes input
 * events along. Test doubles take the host's side: a menu that turns calls into text, a
 * contributor that notes the ids it gets, and a listener whose answer a test can swap. Ids are
 * dealt out while a menu is built, so a choice only has a meaning after a build.
 */
#include "kelm2/core/actions/popup_menus_manager.h"

#include "kelm2/core/view/regions_gen_manager.h"
#include "tests/support/core/test_core.h"

#include <functional>
#include <string>
#include <vector>

namespace kelm::test {
namespace {

using Owner = TUtils::PopupMenuOwnerWindow;

/// Writes each item as its text and id, a check mark as "*" and a separator as "|".
struct TextMenu : TUtils::PopupMenu {
    void addItem(int id, const char* label, bool, bool) override
    {
        text += label + std::to_string(id) + ' ';
    }
    void addSeparator() override { text += "| "; }
    void enableItem(int, bool) override {}
    void checkItem(int, bool checked) override { text += checked ? "* " : ""; }

    std::string text;
};

struct Contributor : TUtils::CustomPopupMenuCallback {
    Contributor(const char* label, int itemCount) : label(label), itemCount(itemCount) {}

    void addItems(Owner*, TUtils::PopupMenu& menu, int firstId, int& endId) override
    {
        // Without items it writes no end id.
        for (int id = firstId; id < firstId + itemCount; ++id) {
            menu.addItem(id, label, false, true);
            endId = id + 1;
        }
    }
    void menuClosed(Owner*, TUtils::PopupMenu&) override { ++closings; }
    void itemChosen(Owner*, int id) override { chosen.push_back(id); }

    const char* label;
    int itemCount;
    int closings = 0;
    std::vector<int> chosen;
};

struct Listener : TUtils::InputEventsListener {
    int onLeftButtonDown(Owner*, int, int, bool, bool) override
    {
        ++presses;
        return answer();
    }
    int onMouseWheel(Owner*, int delta, int x, int y, bool ctrl, bool shift) override
    {
        wheel = {delta, x, y, ctrl, shift};
        return 7;
    }

    // A test replaces this to consume an event or to change the registrations in the middle of
    // one.
    std::function<int()> answer = [] { return kPassOn; };
    int presses = 0;
    std::vector<int> wheel;
};

class PopupMenus : public CoreTest {
protected:
    // The menu is closed before the text is returned, yet its ids still work in a later
    // itemChosen.
    std::string build()
    {
        TextMenu menu;
        menus.buildPopupMenu(nullptr, menu);
        menus.menuClosed(nullptr, menu);
        return menu.text;
    }

    PopupMenusManager& menus = members.popupMenus;
};

TEST_F(PopupMenus, ContributorsGetRangesOfIds)
{
    Contributor first("a", 3);
    Contributor silent("s", 0);
    Contributor last("b", 2);
    for (Contributor* contributor : {&first, &silent, &last})
        core.addPopupMenuCallback(contributor);
    EXPECT_TRUE(menus.canShowPopupMenu());
    // Id 1 is the manager's own, so contributors start at 2. The silent one leaves the range where
    // it was, and "b" goes on at 5.
    EXPECT_EQ(build(), "a2 a3 a4 b5 b6 | ");
    EXPECT_EQ(silent.closings, 1);

    // -1 to 1 and 7 lie outside both ranges and must reach neither contributor.
    for (int id = -1; id <= 7; ++id)
        menus.itemChosen(nullptr, id);
    EXPECT_EQ(first.chosen, (std::vector{2, 3, 4}));
    EXPECT_EQ(last.chosen, (std::vector{5, 6}));

    // While the menu is open, the items of one that left go to nobody else.
    core.removePopupMenuCallback(&first);
    menus.itemChosen(nullptr, 3);
    EXPECT_EQ(last.chosen.size(), 2u);

    // With the first one removed, "b" comes ahead of "s", so a removal does not keep the order of
    // registration.
    silent.itemCount = 1;
    EXPECT_EQ(build(), "b2 b3 s4 | ");
}

TEST_F(PopupMenus, OwnItemLocksTheFollowPoint)
{
    EXPECT_FALSE(menus.canShowPopupMenu());

    members.regionsGen.followEnabled->setValue(true);
    EXPECT_TRUE(menus.canShowPopupMenu());
    EXPECT_EQ(build(), "锁定块起始点1 | ");

    // Choosing id 1 toggles the lock: the first choice sets the check mark, the second releases
    // it.
    menus.itemChosen(nullptr, 1);
    EXPECT_EQ(build(), "锁定块起始点1 * | ");

    menus.itemChosen(nullptr, 1);
    EXPECT_FALSE(members.regionsGen.isFollowPointLocked());
}

TEST_F(PopupMenus, ConsumedEventGoesNoFurther)
{
    EXPECT_EQ(menus.onLeftButtonDown(nullptr, 0, 0, false, false), 1);

    Listener first;
    Listener second;
    core.addInputEventsListener(&first);
    core.addInputEventsListener(&second);
    // Both listeners return 7, which does not stop the event. The manager's 1 says that nobody
    // consumed it, as with no listener at all.
    EXPECT_EQ(menus.onMouseWheel(nullptr, -120, 3, 4, true, false), 1);
    EXPECT_EQ(second.wheel, (std::vector{-120, 3, 4, 1, 0}));

    // 0 consumes the event.
    first.answer = [] { return 0; };
    EXPECT_EQ(menus.onLeftButtonDown(nullptr, 0, 0, false, false), 0);
    EXPECT_EQ(second.presses, 0);

    // The answer 1 would pass the event on, but the second listener leaves during the delivery and
    // must not be called.
    first.answer = [&] {
        core.removeInputEventsListener(&first);
        core.removeInputEventsListener(&second);
        return 1;
    };
    EXPECT_EQ(menus.onLeftButtonDown(nullptr, 0, 0, false, false), 1);
    EXPECT_EQ(second.presses, 0) << "it may be gone by now";
    EXPECT_FALSE(menus.hasInputListeners());
}

} // namespace
} // namespace kelm::test
