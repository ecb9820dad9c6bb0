/*
 * Checks how the string map and the probing table under test grow, keep their entries and place
 * colliding keys, with a hash chosen so that each key's home bucket can be told by eye.
 */
#include "foundation/containers/string_map.h"

#include <gmock/gmock.h>

#include <vector>

namespace TUtils {
namespace {

/// The last two decimal digits of a key are its hash.
struct LastDigits {
    std::uint32_t operator()(int key) const { return key % 100; }
};

using ChosenHashTable = BoundedProbeTable<int, int, LastDigits>;

// Iteration follows the buckets, so the order of the keys shows where each one was placed.
std::vector<int> keysInSlotOrder(const ChosenHashTable& table)
{
    std::vector<int> keys;
    for (const auto& entry : table)
        keys.push_back(entry.key);
    return keys;
}

TEST(StringMap, DoublesAtTheFourteenthInsertAndKeepsFirstValues)
{
    StringMap map(10, 0.8f, 0.25f);
    for (int i = 1; i <= 5000; ++i) {
        map.insert(formatString("key%d", i), formatString("%d", i));
        if (i == 13 || i == 14) {
            EXPECT_EQ(map.bucketCount(), i == 13 ? 16u : 32u);
        }
    }
    // Inserting a key that is there returns the value stored first and drops the new one.
    EXPECT_EQ(map.insert("key7", "second"), "7");

    // The copy must keep all 5000 entries after the original is cleared.
    const StringMap copy = map;
    map.clear();
    EXPECT_EQ(map.bucketCount(), 16u);
    EXPECT_EQ(map.find("key7"), nullptr);

    EXPECT_EQ(std::distance(copy.begin(), copy.end()), 5000);
    EXPECT_EQ(copy.find("KEY7"), nullptr);
    for (int i = 1; i <= 5000; ++i)
        ASSERT_THAT(copy.find(formatString("key%d", i)), testing::Pointee(formatString("%d", i)));
}

TEST(BoundedProbeTable, MovesTheFarthestEntryToMakeRoomAcrossTheEnd)
{
    // Buckets 14, 15, 0 and 1 are taken. The free bucket 2 is too far for 114, so 15 goes there.
    ChosenHashTable table;
    for (const int key : {14, 15, 0, 1, 114})
        table.insert(key, 0);

    // Key 15 now lies in bucket 2, three past its home, and 114 in bucket 15, one past its home
    // 14.
    EXPECT_THAT(keysInSlotOrder(table), testing::ElementsAre(0, 1, 15, 14, 114));
    EXPECT_EQ(table.neighbourhood(), 4u);
}

TEST(BoundedProbeTable, WidensAndThenDoublesWhenKeysCollide)
{
    ChosenHashTable table(50, 0.8f, 0.25f);
    // The keys 60, 160, ... 3160 all have the hash 60.
    for (int i = 0; i < 32; ++i)
        table.insert(i * 100 + 60, i);
    EXPECT_EQ(table.neighbourhood(), 32u);
    EXPECT_EQ(table.bucketCount(), 64u);

    // A 33rd key with the same hash cannot fit within 32 buckets of its home, and doubling alone
    // would not part the keys, so the neighbourhood has to widen as well.
    table.insert(3260, 32);
    EXPECT_EQ(table.neighbourhood(), 36u);
    EXPECT_EQ(table.bucketCount(), 128u);
    for (int i = 0; i <= 32; ++i)
        EXPECT_THAT(table.find(i * 100 + 60), testing::Pointee(i));
}

} // namespace
} // namespace TUtils
