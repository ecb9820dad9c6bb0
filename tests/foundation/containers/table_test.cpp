/*
 * Checks the growth, editing and element lifetimes of Table, and the shared ownership of
 * SharedArray. Lifetimes are observed from outside, through the use count of a shared_ptr and
 * through a deleter that adds up the bytes it is given.
 */
#include "foundation/containers/table.h"

#include "foundation/containers/shared_array.h"

#include <gmock/gmock.h>

#include <memory>
#include <thread>
#include <vector>

namespace TUtils {
namespace {

using testing::ElementsAre;

TEST(Table, GrowsByItsStepOrByDoubling)
{
    // With a step of 100, wanting 100 gives 200, since growth goes past an exact multiple. Without
    // a step the capacity doubles, 4 to 8, 16 and 32 for 20, or from 0 takes what is wanted. An
    // exact request gives 101 for 101, yet 3 does not shrink a capacity of 8.
    const struct {
        int step;
        int before;
        int wanted;
        bool exact;
        int capacity;
    } cases[] = {
        {100, 0, 1, false, 100}, {100, 0, 100, false, 200}, {100, 0, 101, true, 101},
        {0, 0, 7, false, 7},     {-1, 4, 20, false, 32},    {0, 8, 3, true, 8},
    };
    for (const auto& [step, before, wanted, exact, capacity] : cases) {
        Table<int> table(GrowStep{step});
        table.reserve(before, true);
        ASSERT_TRUE(table.reserve(wanted, exact));
        // reserve sets the count as well as the capacity, downwards too: 8 becomes 3 in the last
        // case.
        EXPECT_EQ(table.count(), wanted);
        EXPECT_EQ(table.capacity(), capacity);
    }
}

TEST(Table, EditsKeepTheOrderAndLeaveCopiesAlone)
{
    Table<std::string> table = {"a long text that lives on the heap", "b"};
    const Table<std::string> copy = table;

    table.append(table[0]); // Grows, and so moves its own argument.
    // From here the table goes from (long, b, long) to (b, long), (b, c, long) and (b, c, long, d,
    // d). The refused resize changes nothing.
    table.removeAt(0);
    table.insert(1, "c");
    table.resize(5, "d");
    EXPECT_FALSE(table.resize(-1));
    EXPECT_THAT(table, ElementsAre("b", "c", copy[0], "d", "d"));

    EXPECT_EQ(table.removeIf([](const std::string& text) { return text != "d"; }), 3);
    EXPECT_THAT(table, ElementsAre("d", "d"));
    EXPECT_EQ(copy.indexOf("b"), 1);
}

TEST(Table, ReleasesEachElementOnce)
{
    const auto value = std::make_shared<int>();
    Table<std::shared_ptr<int>> table;
    for (int i = 0; i < 9; ++i)
        table.append(value);
    EXPECT_EQ(value.use_count(), 10);

    // Five of the nine elements are released: four in the table and the local one make 5, and the
    // move adds none.
    table.reserve(4, false);
    Table<std::shared_ptr<int>> moved = std::move(table);
    EXPECT_EQ(value.use_count(), 5);

    moved = {};
    EXPECT_EQ(value.use_count(), 1);
}

TEST(SharedArray, CopiesShareTheElements)
{
    SharedArray<int> array(3);
    const SharedArray<int> copy = array;
    array[1] = 7;
    array.release();

    EXPECT_TRUE(array.empty());
    EXPECT_THAT(copy, ElementsAre(0, 7, 0));
    // 2^62 ints would take 2^64 bytes, more than a 64-bit size can hold, so the array comes out
    // empty.
    EXPECT_TRUE(SharedArray<int>(std::size_t{1} << 62).empty());
}

TEST(SharedArray, TheLastHandleOnAnyThreadReturnsForeignMemory)
{
    int memory[5] = {};
    std::size_t bytesFreed = 0;
    // Only counts, as the memory is on the stack. A second call would show as twice the size.
    const auto deleter = [](void*, std::size_t bytes, void* total) {
        *static_cast<std::size_t*>(total) += bytes;
    };

    std::vector<std::jthread> threads;
    SharedArray<int> array(memory, 5, deleter, &bytesFreed);
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([array] {
            for (int round = 0; round < 2000; ++round)
                ASSERT_EQ(SharedArray<int>(array).count(), 5);
        });
    }
    EXPECT_EQ(bytesFreed, 0u);

    array.release();
    // Clearing joins the threads, whose lambdas hold the last handles, so the plain counter can be
    // read afterwards.
    threads.clear();
    EXPECT_EQ(bytesFreed, sizeof memory);
}

} // namespace
} // namespace TUtils
