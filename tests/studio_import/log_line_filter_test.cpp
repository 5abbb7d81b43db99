#include "studio_import/log_line_filter.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tintwell {
namespace {

TEST(LogLineFilter, MarkerTest) {
  EXPECT_TRUE(hasStudioLogMarker("[x] inkRoad1 status"));
  EXPECT_TRUE(hasStudioLogMarker("waste : {exist: true}"));
  EXPECT_FALSE(hasStudioLogMarker("waste {exist: true}"));
  EXPECT_FALSE(hasStudioLogMarker("alarm info: none"));
  EXPECT_FALSE(hasStudioLogMarker(""));
}

// Every marker, at every offset and alignment, next to any text, is reached: the candidate
// found from any earlier position is at or before the marker's last character.
TEST(LogLineFilter, NeverSkipsAMarker) {
  std::mt19937 random(7);
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ :{}'\"[]=>-_0123456789\n";
  for (const std::string_view marker : studioLogMarkers) {
    for (std::size_t before = 0; before < 40; ++before) {
      for (std::size_t after = 0; after < 20; after += 3) {
        std::string text;
        for (std::size_t i = 0; i < before; ++i) text += alphabet[random() % alphabet.size()];
        const std::size_t at = text.size();
        text += marker;
        for (std::size_t i = 0; i < after; ++i) text += alphabet[random() % alphabet.size()];
        for (std::size_t from = 0; from <= at; from += 5) {
          std::size_t candidate = nextMarkerCandidate(text, from);
          // Candidates before the marker may be false alarms; walking on reaches it.
          while (candidate < at) candidate = nextMarkerCandidate(text, candidate + 1);
          ASSERT_LT(candidate, at + marker.size()) << text << " from " << from;
        }
      }
    }
  }
}

TEST(LogLineFilter, ChatterHasNoCandidates) {
  const std::string chatter =
      "[2024-05-01 10:00:00.123] [info] [renderer] window loaded, 42 layers in 12 ms\n"
      "[2024-05-01 10:00:00.456] [debug] ipc {\"type\":\"progress\",\"value\":0.5}\n";
  EXPECT_EQ(nextMarkerCandidate(chatter, 0), chatter.size());
  EXPECT_EQ(nextMarkerCandidate("", 0), 0u);
  EXPECT_EQ(nextMarkerCandidate("kR", 0), 0u);
  EXPECT_EQ(nextMarkerCandidate("xxkR", 1), 2u);
}

}  // namespace
}  // namespace tintwell
