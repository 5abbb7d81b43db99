#include "include_layers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tintwell::test_support {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(IncludeLayers, TheTreeKeepsItsLayers) {
  const auto rules = readLayerRules(TINTWELL_SOURCE_DIR "/src/layers.txt");
  // Stops here on a bad rules file, because incomplete rules would make the violations below
  // misleading.
  ASSERT_THAT(rules.errors, IsEmpty());
  EXPECT_THAT(findLayerViolations(TINTWELL_SOURCE_DIR, rules), IsEmpty());
}

TEST(IncludeLayers, RulesAreClosedOverTheFoldersBelow) {
  const auto rules = readLayerRules(TINTWELL_SOURCE_DIR "/src/layers.txt");
  ASSERT_THAT(rules.errors, IsEmpty());
  EXPECT_EQ(rules.allowed.at("printer"), (std::set<std::string>{"printer", "history", "base"}));
  EXPECT_EQ(rules.allowed.at("accounting").count("link"), 0U);
  EXPECT_EQ(rules.allowed.at("studio_import").count("link"), 0U);
  EXPECT_EQ(rules.allowed.at("store").count("model"), 0U);
  EXPECT_EQ(rules.allowed.at("store").count("link"), 0U);
  EXPECT_EQ(rules.allowed.at("model").count("store"), 1U);
  EXPECT_EQ(rules.allowed.at("fake_printer"), (std::set<std::string>{"fake_printer"}));
}

TEST(IncludeLayers, PlantedIncludesAgainstTheLayersAreFound) {
  const std::string tree = TINTWELL_SOURCE_DIR "/tests/layers/fixtures/tree";
  const auto rules = readLayerRules(tree + "/layers.txt");
  ASSERT_THAT(rules.errors, IsEmpty());
  EXPECT_THAT(findLayerViolations(tree, rules),
              ElementsAre("src/extra/thing.cpp: its folder extra has no rule",
                          "src/history/record.cpp:2: includes link/socket.hpp but history may "
                          "use only base",
                          "src/store/settings.cpp:2: includes model/view_model.hpp but store may "
                          "use only base, history",
                          "tests/history/record_test.cpp:4: includes link/socket.hpp but history "
                          "may use only base, support"));
}

TEST(IncludeLayers, BrokenRulesAreReported) {
  const std::string dir = TINTWELL_SOURCE_DIR "/tests/layers/fixtures";
  const auto rules = readLayerRules(dir + "/broken_layers.txt");
  // Reading goes on after an error, so one pass yields all three.
  EXPECT_THAT(rules.errors, ElementsAre("line 1: history names base, which is not listed above it",
                                        "line 2: no ':'", "line 4: base twice"));
  EXPECT_THAT(readLayerRules(dir + "/missing.txt").errors,
              ElementsAre(::testing::HasSubstr("cannot read")));
}

}  // namespace
}  // namespace tintwell::test_support
