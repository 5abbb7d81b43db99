/*
 * Checks that UUID text is read in either case but only in the hyphenated form and written in
 * upper case, and that random IDs are version 4 and do not repeat.
 */
#include "base/uuid.hpp"

#include <gtest/gtest.h>

#include <set>

namespace tintwell {
namespace {

TEST(UUID, TextForm) {
  const auto id = UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  ASSERT_TRUE(id);
  EXPECT_EQ(id->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(UUID::fromString(id->uuidString()), id);
  for (const char* bad :
       {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5G", "E621E1F8-C36C-495A-93FC0-C247A3E6E5F",
        "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"}) {
    EXPECT_FALSE(UUID::fromString(bad)) << bad;
  }
}

TEST(UUID, RandomIdsAreVersion4AndDistinct) {
  std::set<UUID> seen;
  for (int i = 0; i < 1000; ++i) {
    const UUID id = UUID::random();
    // The version is the high half of byte 6; the top two bits of byte 8 hold the variant, binary
    // 10.
    EXPECT_EQ(id.bytes[6] >> 4, 4);
    EXPECT_EQ(id.bytes[8] >> 6, 2);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace tintwell
