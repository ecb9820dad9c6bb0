/*
 * Compares hash64 and lookup3Hash with fixed values, empty input included, so that a change in
 * either result shows.
 */
#include "foundation/hash.h"

#include <gtest/gtest.h>

namespace {

TEST(Hash, GivesThePublishedValues)
{
    EXPECT_EQ(TUtils::hash64("", 0), 0x9ae16a3b2f90404fu);
    EXPECT_EQ(TUtils::hash64("abc", 3), 0x24a5b3a074e7f369u);
    EXPECT_EQ(kelm::lookup3Hash("", 0), 0xdeadbeefu);
    EXPECT_EQ(kelm::lookup3Hash("Four score and seven years ago", 30), 0x17770551u);
}

} // namespace
