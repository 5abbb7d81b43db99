#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "store/table_baselines.hpp"

namespace tintwell::store {
namespace {

// The index beside a map doing the same: every key's place, through growth, deletes that
// shift later slots back, and keys whose upper halves (which choose the slot) are equal or
// few, so that runs are long and wrap round the end of the slots.
class PlaceIndexTest : public ::testing::Test {
 protected:
  PlaceIndex index;
  std::unordered_map<std::uint64_t, std::uint32_t> reference;
  // The key of each place handed out; places are never reused, as in a baseline's rows.
  std::vector<std::uint64_t> keys;

  auto keyAt() const {
    return [this](std::uint32_t place) { return keys.at(place); };
  }

  void insert(std::uint64_t key) {
    const auto place = static_cast<std::uint32_t>(keys.size());
    keys.push_back(key);
    const bool added = reference.try_emplace(key, place).second;
    ASSERT_EQ(index.insert(key, place, keyAt()), added) << key;
  }

  void erase(std::uint64_t key) {
    const auto stored = reference.find(key);
    const std::uint32_t expected = stored == reference.end() ? PlaceIndex::none : stored->second;
    if (stored != reference.end()) reference.erase(stored);
    ASSERT_EQ(index.erase(key, keyAt()), expected) << key;
  }

  void expectSame(const std::vector<std::uint64_t>& probes) const {
    ASSERT_EQ(index.size(), reference.size());
    for (const std::uint64_t key : probes) {
      const auto stored = reference.find(key);
      ASSERT_EQ(index.find(key, keyAt()),
                stored == reference.end() ? PlaceIndex::none : stored->second)
          << key;
    }
  }
};

TEST_F(PlaceIndexTest, AgreesWithAMapThroughRandomInsertsAndDeletes) {
  struct Shape {
    const char* name;
    std::uint64_t upperHalves;  // how many different upper halves the keys have
    std::uint64_t lowerHalves;
  };
  const Shape shapes[] = {
      {"spread", 1ULL << 32, 1ULL << 32},
      {"one upper half", 1, 5000},
      {"few upper halves", 7, 500},
      {"few keys", 40, 2},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    index.clear();
    reference.clear();
    keys.clear();
    std::mt19937_64 random(11);
    const auto someKey = [&] {
      return ((random() % shape.upperHalves) << 32) | (random() % shape.lowerHalves);
    };
    std::vector<std::uint64_t> probes;
    for (int step = 0; step < 6000; ++step) {
      const std::uint64_t key = someKey();
      probes.push_back(key);
      // Mostly growing, with runs of deletes that empty much of it again.
      const bool deleting = (step / 500) % 3 == 2;
      if (random() % 4 == 0 || deleting) {
        erase(deleting && !keys.empty() ? keys[random() % keys.size()] : key);
      } else {
        insert(key);
      }
      if (step % 97 == 0) expectSame(probes);
    }
    expectSame(probes);
    for (const std::uint64_t key : probes) erase(key);
    expectSame(probes);
  }
}

TEST_F(PlaceIndexTest, AnEmptyIndexFindsNothingAndClearForgetsEverything) {
  EXPECT_EQ(index.find(42, keyAt()), PlaceIndex::none);
  EXPECT_EQ(index.erase(42, keyAt()), PlaceIndex::none);
  insert(42);
  insert(UINT64_MAX);
  insert(0);
  expectSame({42, UINT64_MAX, 0, 43});
  index.clear();
  EXPECT_EQ(index.size(), 0U);
  EXPECT_EQ(index.find(42, keyAt()), PlaceIndex::none);
  EXPECT_TRUE(index.insert(42, 0, keyAt()));
  EXPECT_EQ(index.find(42, keyAt()), 0U);
}

}  // namespace
}  // namespace tintwell::store
