#include "studio_import/log_object_scanner.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tintwell {
namespace {

using Views = std::vector<std::string_view>;

TEST(LogObjectScanner, BalancedObjects) {
  struct Case {
    std::string text;
    std::optional<std::size_t> close;
  };
  const std::vector<Case> cases = {
      {"{a: 1}", 5},
      {"{a: '}', b: 2}", 13},
      {"{a: \"{\", b: 2}", 13},
      {"{a: 'it\\'s }', b: 2}", 19},
      {"{a: \"x\\\" }\"}", 11},
      {"{a: \"it's\"} }", 10},
      {"{a: {b: {c: 1}}}", 15},
      {"{a: {b: 1}", std::nullopt},
      {"{a: 'open}", std::nullopt},
      {"{a: 1\\}", 6},  // outside strings a backslash is an ordinary character
      {"x{a: 1}", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(scanBalancedObject(c.text, 0), c.close) << c.text;
  EXPECT_EQ(scanBalancedObject("x{a: 1}", 1), 6u);
  EXPECT_EQ(scanBalancedObject("{}", 2), std::nullopt);
}

TEST(LogObjectScanner, BalancedArrays) {
  EXPECT_EQ(scanBalancedArray("[1, \"]\", 2]", 0), 10u);
  EXPECT_EQ(scanBalancedArray("[1, 'x]", 0), 6u);  // a single quote opens nothing
  EXPECT_EQ(scanBalancedArray("[{\"a\": [1]}]", 0), 11u);
  EXPECT_EQ(scanBalancedArray("[1, {]", 0), 5u);  // braces are ordinary
  EXPECT_EQ(scanBalancedArray("[\"\\\"]\"]", 0), 6u);
  EXPECT_EQ(scanBalancedArray("[[1]", 0), std::nullopt);
}

TEST(LogObjectScanner, FirstObjectTriesOnlyTheFirstBrace) {
  EXPECT_EQ(firstObject("x {a: {b: 1}} {c: 2}"), "{a: {b: 1}}");
  EXPECT_EQ(firstObject("x {a: 1 {c: 2}"), std::nullopt);
  EXPECT_EQ(firstObject("no braces"), std::nullopt);
}

TEST(LogObjectScanner, AllObjectsAreTheInnermostPairs) {
  EXPECT_EQ(allObjects("{outer: {a: 1}, {b: '}'}}"), (Views{"{a: 1}", "{b: '}"}));
  EXPECT_EQ(allObjects("} {x} {{y}"), (Views{"{x}", "{y}"}));
  EXPECT_EQ(allObjects("{open"), Views{});
}

TEST(LogObjectScanner, JobObjectsAreTopLevelObjectsWithAnID) {
  EXPECT_EQ(jobObjects("[{id: '1', sub: {id: '2'}}, {name: 'x'}, {id: \"3\"}]"),
            (Views{"{id: '1', sub: {id: '2'}}", "{id: \"3\"}"}));
  // An unclosed brace is passed over; the objects after it are still found.
  EXPECT_EQ(jobObjects("{broken {id: '1'} {taskid: '2'}"), (Views{"{id: '1'}", "{taskid: '2'}"}));
  // A quote that never closes hides nothing from a scan that starts after it.
  EXPECT_EQ(jobObjects("{a: 'x {id: '1'}"), (Views{"{id: '1'}"}));
}

// What jobObjects does, read literally: a scan from every brace that does not close.
Views literalJobObjects(std::string_view text) {
  Views out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') continue;
    if (const auto close = scanBalancedObject(text, i)) {
      const std::string_view object = text.substr(i, *close - i + 1);
      if (object.find("id: '") != std::string_view::npos ||
          object.find("id: \"") != std::string_view::npos) {
        out.push_back(object);
      }
      i = *close;
    }
  }
  return out;
}

TEST(LogObjectScanner, JobObjectsMatchTheLiteralReadingOnRandomText) {
  std::mt19937 random(20240501);
  const std::string_view pieces[] = {"{",     "}",      "'", "\"", "\\",
                                     "id: '", "id: \"", "a", " ",  "{id: '7'}"};
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    ASSERT_EQ(jobObjects(text), literalJobObjects(text)) << text;
  }
}

// A megabyte of open braces, or of objects behind a quote that never closes: the literal
// reading rescans to the end from every brace; this one walks the text a bounded number of times.
TEST(LogObjectScanner, UnclosedBracesAndQuotesOverAMegabyte) {
  const std::string braces(1 << 20, '{');
  EXPECT_EQ(jobObjects(braces), Views{});
  EXPECT_EQ(firstObject(braces), std::nullopt);
  EXPECT_EQ(allObjects(braces), Views{});

  std::string quoted = "syncToCommonTasks {list: '";
  while (quoted.size() < (1u << 20)) quoted += "{name: 'a', {x: \"";
  EXPECT_EQ(jobObjects(quoted), Views{});
  EXPECT_EQ(firstObject(quoted), std::nullopt);
}

}  // namespace
}  // namespace tintwell
