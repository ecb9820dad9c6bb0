/*
 * Sets the compare slots and the compare mode of a history and checks what its observer is told,
 * then checks the rectangles that the slots cover. The fixture is itself the observer and writes
 * down the arguments of each hook. Slot changes are handed back and forgotten call by call, while
 * mode changes gather over the whole test. The rectangles come from static functions, so their
 * test needs no core.
 */
#include "kelm2/history/history.h"

#include "tests/support/core/test_core.h"

#include <array>
#include <utility>
#include <vector>

namespace kelm::test {
namespace {

class Compare : public CoreTest, private HistoryObserver {
protected:
    /// Slot, old id and new id.
    using SlotChanges = std::vector<std::array<int, 3>>;

    Compare() { attach(history); }

    SlotChanges setSlot(int slot, int id, bool keep, bool toggle)
    {
        history.setCompareSlot(slot, id, keep, toggle);
        return std::exchange(slotChanges, {});
    }

    History& history = members.history;
    std::vector<std::pair<CompareMode, CompareMode>> modeChanges;

private:
    void onCompareModeChanged(CompareMode from, CompareMode to) override
    {
        modeChanges.emplace_back(from, to);
    }
    void onCompareSlotChanged(int slot, int from, int to) override
    {
        slotChanges.push_back({slot, from, to});
    }

    SlotChanges slotChanges;
};

TEST_F(Compare, ItemSitsInOneSlotUnlessKept)
{
    const int other = history.addHistoryImg("a.tnimg");
    const int id = history.addHistoryImg("b.tnimg");

    EXPECT_EQ(setSlot(2, id, false, false), (SlotChanges{{2, -1, id}}));
    // Without `keep` the item leaves slot 2 before it enters slot 1, and observers hear of the two
    // changes in that order.
    EXPECT_EQ(setSlot(1, id, false, false), (SlotChanges{{2, id, -1}, {1, -1, id}}));
    EXPECT_EQ(setSlot(4, id, true, false), (SlotChanges{{4, -1, id}}));
    EXPECT_EQ(setSlot(3, other, false, true), (SlotChanges{{3, -1, other}}));

    EXPECT_EQ(setSlot(1, id, false, false), SlotChanges()) << "it is there already";
    // Slots run from 1 to 4, so 0 and 5 change nothing, and neither does the unknown id 99.
    EXPECT_EQ(setSlot(0, id, false, false), SlotChanges());
    EXPECT_EQ(setSlot(5, id, false, false), SlotChanges());
    EXPECT_EQ(setSlot(2, 99, false, false), SlotChanges());
    EXPECT_EQ(history.getCompareState().itemIds, (std::array{id, -1, other, id}));

    // With `toggle`, an item that already sits in the slot is taken out of it. As `keep` is off,
    // its copy in slot 4 goes too, and goes first.
    EXPECT_EQ(setSlot(1, id, false, true), (SlotChanges{{4, id, -1}, {1, id, -1}}));
    EXPECT_EQ(history.getCompareState().itemIds, (std::array{-1, -1, other, -1}));
}

TEST_F(Compare, OnlyANewModeIsAnnounced)
{
    using enum CompareMode;
    for (const CompareMode mode : {Off, Vertical, Vertical, Off})
        history.setCompareMode(mode);
    EXPECT_EQ(modeChanges, (decltype(modeChanges){{Off, Vertical}, {Vertical, Off}}));
}

TEST(CompareRect, SlotsMeetAtTheSplit)
{
    const Rect whole{2, 1, 100, 50};
    const struct {
        CompareMode mode;
        Rect slots[4];
    } cases[] = {
        {CompareMode::Off, {whole, whole, {}, {}}},
        {CompareMode::Horizontal, {{2, 1, 40, 50}, {40, 1, 100, 50}, {}, {}}},
        {CompareMode::Vertical, {{2, 1, 100, 20}, {2, 20, 100, 50}, {}, {}}},
        {CompareMode::Quadrants,
         {{2, 1, 40, 20}, {40, 1, 100, 20}, {2, 20, 40, 50}, {40, 20, 100, 50}}},
    };
    for (const auto& [mode, slots] : cases) {
        for (int slot = 1; slot <= 4; ++slot) {
            EXPECT_EQ(History::getCompareRect(whole, 40, 20, mode, slot), slots[slot - 1])
                << "mode " << static_cast<int>(mode) << ", slot " << slot;
        }
    }

    // A split at -10 lies left of the image, which starts at 2. The edges come back in rising
    // order, from -10 to 2, and not as a rectangle of negative width.
    EXPECT_EQ(History::getCompareRect(whole, -10, 0, CompareMode::Horizontal, 1),
              (Rect{-10, 1, 2, 50}));
    // Half of 101 is 50.5, and the split falls on 50.
    EXPECT_EQ(History::getCompareRectAt({0, 0, 101, 51}, 0.5f, 0.5f, CompareMode::Horizontal, 2),
              (Rect{50, 0, 101, 51}));
}

} // namespace
} // namespace kelm::test
