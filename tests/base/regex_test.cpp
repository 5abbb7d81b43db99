/*
 * Compares the regex wrapper with ICU's engine on log patterns, then checks repeated matches,
 * refusal of bad input, use from several threads and the log field readers. icuFirstCapture and
 * ourFirstCapture reduce each engine to the same answer, group 1 of the first match or nothing, so
 * their results can be compared directly. The later tests use fixed expected values.
 */
#include "base/regex.hpp"

#include <gtest/gtest.h>
#include <unicode/regex.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/log_fields.hpp"

namespace tintwell {
namespace {

// ICU's own engine is the reference: the log readers were written against its syntax.
std::optional<std::string> icuFirstCapture(const std::string& pattern, const std::string& text,
                                           bool caseInsensitive) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
      icu::UnicodeString::fromUTF8(pattern), caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0,
      parseError, status));
  if (U_FAILURE(status)) return std::nullopt;
  // The matcher refers to this string without copying it, so it needs a name and must outlive the
  // matcher.
  const icu::UnicodeString subject = icu::UnicodeString::fromUTF8(text);
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(subject, status));
  // The order matters: groups can be asked for only after a successful find. A start of -1 means
  // that group 1 took no part, which group(1) alone would return as an empty string.
  if (!matcher->find(status) || matcher->groupCount() < 1 || matcher->start(1, status) < 0) {
    return std::nullopt;
  }
  std::string out;
  return matcher->group(1, status).toUTF8String(out);
}

std::optional<std::string> ourFirstCapture(const std::string& pattern, const std::string& text,
                                           bool caseInsensitive) {
  const auto regex =
      cachedRegex(pattern, caseInsensitive ? RegexOptions::caseInsensitive : RegexOptions::none);
  // A refused pattern gives nothing, as in the ICU function, so a pattern that both engines refuse
  // counts as agreement.
  if (!regex) return std::nullopt;
  const auto match = regex->firstMatch(text);
  if (!match || !match->group(1)) return std::nullopt;
  return std::string(*match->group(1));
}

TEST(Regex, ReadsLogPatternsAsIcuDoes) {
  const std::vector<std::pair<std::string, bool>> patterns = {
      {R"re(head1StandardCleanCount: (-?\d+))re", false},
      {R"re(inkPadCleanedAt: (-?\d+(?:\.\d+)?))re", false},
      {R"re(serial: '([^']*)')re", false},
      {R"re(serial: "([^"]*)")re", false},
      {R"re(inkUsedUl: '(\[[^\]]*\])')re", false},
      {R"re(\[(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{1,3}))re", false},
      {R"re(\[(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}))re", false},
      {R"re(waste\s*:\s*\{[^}]*\bexist:\s*(true|false))re", true},
      {R"re(remain_ml:\s*(-?\d+(?:\.\d+)?))re", false},
      {R"re(Alarm info:\s*',\s*'(.*)',\s*true)re", false},
      {R"re(alarmCode:\s*(\d+))re", false},
      {R"re(alarmCode:\s*'(\d+)')re", false},
      {R"re(title:\s*'([^']+)')re", false},
      {R"re(level:\s*"([^"]+)")re", false},
  };
  // The lines probe where engines differ: which characters \s and \d take, such as U+2003, NEL or
  // full-width digits, and whether a dot stops at U+2028. The greedy (.*) must also run to the
  // last closing part: in the line with 5027 the capture goes past the first ', true and ends with
  // the final x.
  const std::vector<std::string> lines = {
      "[2024-03-05 14:07:09.123] [info] head1StandardCleanCount: 12 head1StandardCleanCount: 13",
      "[2024-03-05 14:07:09] maintenance inkPadCleanedAt: 1000000000123.5 rest",
      "[2024-03-05 14:07:09.1234] serial: 'ABC123' serial: \"DEF\" inkUsedUl: '[1, 2, 3]'",
      "waste : { exist: TRUE }  WASTE:{ EXIST: false}",
      "waste:{ other: 1 }, waste: {xexist: true, exist:\u00A0false}",
      "ink remain_ml:\u2003-12.5 and remain_ml: 3",
      "Alarm info: ', '[{\"code\":5027}]', true and ', 'x', true",
      "Alarm info: ', 'line\u2028break', true",
      "Alarm info: ', 'line\u0085next', true",
      "dispatch alarmCode: '5028' title: 'Waste full' level: \"warn\"",
      "dispatch alarmCode:\t5027 title: '' level: \"\"",
      "full-width digits head1StandardCleanCount: \uFF11\uFF12 remain_ml: \u0663",
      "vertical\vtab remain_ml:\v4 and NEL remain_ml:\u00855",
      "no match here at all",
      "",
  };
  for (const auto& [pattern, caseless] : patterns) {
    for (const auto& line : lines) {
      EXPECT_EQ(ourFirstCapture(pattern, line, caseless), icuFirstCapture(pattern, line, caseless))
          << pattern << " on " << line;
    }
  }
}

TEST(Regex, FindsEveryMatch) {
  const Regex regex(R"(remain_ml:\s*(-?\d+(?:\.\d+)?))");
  const std::string line = "a remain_ml: 1 b remain_ml:2.5 c remain_ml: x remain_ml:\t-3";
  std::vector<std::string> values;
  for (const auto& match : regex.allMatches(line)) values.emplace_back(*match.group(1));
  EXPECT_EQ(values, (std::vector<std::string>{"1", "2.5", "-3"}));

  // Empty matches move on by whole characters.
  const Regex empty("x*");
  // In bytes, the matches are an empty one at 0, the x at 2, and empty ones at 3 and 5; steps of
  // one byte would add matches inside each é.
  EXPECT_EQ(empty.allMatches("\u00E9x\u00E9").size(), 4u);
  EXPECT_EQ(Regex("(a)|b").firstMatch("b")->group(1), std::nullopt);
}

TEST(Regex, RejectsBadPatternsAndBadText) {
  EXPECT_THROW(Regex("(unclosed"), RegexError);
  // The same bad pattern gets three answers: the constructor throws, the cache returns null and
  // firstCapture returns nothing.
  EXPECT_EQ(cachedRegex("(unclosed"), nullptr);
  EXPECT_EQ(firstCapture("(unclosed", "unclosed"), std::nullopt);
  // Ill-formed UTF-8 never matches and never reads out of bounds.
  EXPECT_FALSE(Regex("a").firstMatch("a\xFF"));
  // C3 opens a two-byte sequence that ( cannot continue; the whole text is then refused, although
  // an a follows.
  EXPECT_TRUE(Regex("a").allMatches("\xC3(a").empty());
  EXPECT_FALSE(Regex("a").firstMatch("abc", 10));
  // A text with NUL bytes is read whole.
  EXPECT_EQ(firstCapture("k: (\\d+)", std::string("\0\0k: 5", 6)), "5");
}

TEST(Regex, OneCompiledPatternServesManyThreads) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 2000; ++i) {
        const std::string line = "count: " + std::to_string(t * 10000 + i);
        // The threads use disjoint numbers, t * 10000 plus at most 1999, so a capture leaking in
        // from another thread would show as a wrong value.
        if (intField("count", line) != t * 10000 + i) ++wrong;
      }
    });
  }
  // The threads must end before wrong is read, and a std::thread destroyed while joinable would
  // terminate the program.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(LogFields, IntegerFields) {
  struct Case {
    std::string line;
    std::optional<std::int64_t> expected;
  };
  // The space after the colon is required, the first occurrence wins, and a number too big for
  // int64 gives nothing instead of a clamped value.
  const std::vector<Case> cases = {
      {"x head1StandardCleanCount: 12 y", 12},
      {"head1StandardCleanCount: -3", -3},
      {"head1StandardCleanCount:12", std::nullopt},
      {"head1StandardCleanCount: 7, head1StandardCleanCount: 8", 7},
      {"head1StandardCleanCount: 1234567890123456789012345", std::nullopt},
      {"head1StandardCleanCount: 9223372036854775807", 9223372036854775807},
      {"head1StandardCleanCount: \uFF11", std::nullopt},
      {"other: 5", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(intField("head1StandardCleanCount", c.line), c.expected) << c.line;
  }
}

TEST(LogFields, DateFields) {
  const auto at = [](std::int64_t micros) { return instantFromUnixMicroseconds(micros); };
  struct Case {
    std::string line;
    std::optional<Instant> expected;
  };
  // The size of the number decides its unit: 1000000000123 is read as milliseconds, 999999999999
  // still as seconds. Zero, negative values and 400 nines, which exceed a double, give no date.
  const std::vector<Case> cases = {
      {"inkPadCleanedAt: 1000000000123", at(1'000'000'000'123000)},
      {"inkPadCleanedAt: 1000000000.5", at(1'000'000'000'500000)},
      {"inkPadCleanedAt: 1000000000", at(1'000'000'000'000000)},
      {"inkPadCleanedAt: 999999999999", at(999'999'999'999'000000)},
      {"inkPadCleanedAt: -1", std::nullopt},
      {"inkPadCleanedAt: 0", std::nullopt},
      {"inkPadCleanedAt: " + std::string(400, '9'), std::nullopt},
      {"inkPadCleanedAt:5", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(logDateField("inkPadCleanedAt", c.line), c.expected) << c.line;
}

TEST(LogFields, FirstCapture) {
  EXPECT_EQ(firstCapture("id: '([^']*)'", "id: 'T1' id: 'T2'"), "T1");
  // An empty capture is a value, unlike a group that took no part.
  EXPECT_EQ(firstCapture("id: '([^']*)'", "id: ''"), "");
  EXPECT_EQ(firstCapture("id: '[^']*'", "id: 'T1'"), std::nullopt);  // no group
  EXPECT_EQ(firstCapture("(x)?y", "y"), std::nullopt);               // group 1 took no part
}

}  // namespace
}  // namespace tintwell
