// IdMap: keys that share a slot, wrap around the end of the table, and the
// growth that keeps every key.
#include "tally/id_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(IdMap, CollidingKeysWrapAroundAndStayApart) {
  // Keys whose home is the last slot of the first table, so probing wraps.
  std::vector<std::uint64_t> keys;
  for (std::uint64_t k = 0; keys.size() < 4; ++k) {
    if ((id_map_hash(k) & 255) == 255) keys.push_back(k);
  }
  IdMap map;
  for (std::uint32_t i = 0; i < keys.size(); ++i) {
    const IdMap::Entry e = map.find_or_add(keys[i], i);
    EXPECT_TRUE(e.added);
    EXPECT_EQ(e.index, i);
  }
  EXPECT_EQ(map.capacity(), 256u);
  for (std::uint32_t i = 0; i < keys.size(); ++i) {
    const IdMap::Entry e = map.find_or_add(keys[i], 99);
    EXPECT_FALSE(e.added);
    EXPECT_EQ(e.index, i);
  }
  std::uint32_t index = 0;
  EXPECT_FALSE(map.find(keys.back() + 1000003, &index));
}

TEST(IdMap, GrowsBeforeItIsHalfFullAndKeepsEveryKey) {
  IdMap map;
  const std::uint32_t n = 5000;
  for (std::uint32_t i = 0; i < n; ++i) {
    // Key 0 and keys differing only in high bits are ordinary keys.
    const std::uint64_t key = (static_cast<std::uint64_t>(i) << 40) ^ i;
    EXPECT_TRUE(map.find_or_add(key, i).added);
    EXPECT_GE(map.capacity(), 2u * map.count());
    EXPECT_EQ(map.capacity() & (map.capacity() - 1), 0u);
  }
  EXPECT_EQ(map.count(), n);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t index = 0;
    ASSERT_TRUE(map.find((static_cast<std::uint64_t>(i) << 40) ^ i, &index));
    EXPECT_EQ(index, i);
  }
}

}  // namespace
