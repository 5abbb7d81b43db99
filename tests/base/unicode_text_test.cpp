#include "base/unicode_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tintwell {
namespace {

TEST(UnicodeText, TrimsWhiteSpaceAndLineBreaksAtBothEnds) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"  plain  ", "plain"},
      {"\t\r\n\v\fx\r\n", "x"},
      {"inner  space", "inner  space"},
      {"\u00A0\u2003nbsp and em space\u3000", "nbsp and em space"},
      {"\u2028line separators\u2029\u0085", "line separators"},
      // Not white space: zero-width space and the byte-order mark.
      {"\u200Bzero\uFEFF", "\u200Bzero\uFEFF"},
      {"   ", ""},
      {"", ""},
      // Ill-formed bytes are kept, never read past.
      {" \xC3", "\xC3"},
      {"\xE2\x80 ", "\xE2\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(trimmed(c.input), c.expected) << c.input;
}

TEST(UnicodeText, ChangesCaseWithFullUnicodeMappings) {
  EXPECT_EQ(uppercased("finished"), "FINISHED");
  EXPECT_EQ(uppercased("Straße"), "STRASSE");
  EXPECT_EQ(uppercased("café ǆ"), "CAFÉ Ǆ");
  // The Turkish dotless rules of one language do not apply.
  EXPECT_EQ(uppercased("istanbul"), "ISTANBUL");
  EXPECT_EQ(lowercased("TaskNoQueue"), "tasknoqueue");
  EXPECT_EQ(lowercased("ÀÉÎ"), "àéî");
  EXPECT_EQ(uppercased("bad\xFF"), "BAD\xFF");
}

// The short cut for ASCII answers as comparing the upper-cased text would.
TEST(UnicodeText, IsUppercasedAnswersAsUppercasingWould) {
  struct Case {
    std::string text;
    std::string word;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"FINISHED", "FINISHED", true},
      {"finished", "FINISHED", true},
      {"FiNiShEd", "FINISHED", true},
      {"FINISHED ", "FINISHED", false},
      {"FINISHE", "FINISHED", false},
      {"", "", true},
      {"", "FINISHED", false},
      {"nozzle_check", "NOZZLE_CHECK", true},
      {"nozzle-check", "NOZZLE_CHECK", false},
      // Letters beyond ASCII that upper-case to ASCII ones, or to more than one.
      {"fini\u017Fhed", "FINISHED", true},
      {"stra\u00DFe", "STRASSE", true},
      {"stra\u00DFe", "STRA\u00DFE", false},
      {"caf\u00E9", "CAF\u00C9", true},
      {"bad\xFF", "BAD\xFF", true},
      {"[\x7F]", "[\x7F]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isUppercased(c.text, c.word), c.expected);
    EXPECT_EQ(isUppercased(c.text, c.word), uppercased(c.text) == c.word);
  }
}

TEST(UnicodeText, CountsUserPerceivedCharacters) {
  struct Case {
    std::string text;
    std::size_t count;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"ABC1234", 7},
      {"a\r\nb", 3},
      {"e\u0301", 1},                                     // e and a combining accent
      {"\U0001F1E9\U0001F1EA", 1},                        // a flag: two regional indicators
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},  // a family joined by ZWJ
      {"Caf\u00E9 \u00B7 ok", 9},
  };
  for (const auto& c : cases) EXPECT_EQ(characterCount(c.text), c.count) << c.text;
}

TEST(UnicodeText, SlicesByCharacters) {
  EXPECT_EQ(dropFirstCharacters("UV Cyan", 3), "Cyan");
  EXPECT_EQ(dropFirstCharacters("UV", 3), "");
  EXPECT_EQ(dropFirstCharacters("abc", 0), "abc");
  EXPECT_EQ(dropFirstCharacters("e\u0301tude", 1), "tude");
  EXPECT_EQ(dropFirstCharacters("\r\nx", 1), "x");
  EXPECT_EQ(prefixCharacters("e\u0301tude", 2), "e\u0301t");
  EXPECT_EQ(prefixCharacters("short", 17), "short");
  EXPECT_EQ(suffixCharacters("SERIAL0123456789", 10), "0123456789");
  EXPECT_EQ(suffixCharacters("x\U0001F1E9\U0001F1EA", 1), "\U0001F1E9\U0001F1EA");
  EXPECT_EQ(suffixCharacters("ab", 5), "ab");
  EXPECT_EQ(suffixCharacters("a\r\n", 1), "\r\n");
}

TEST(UnicodeText, PrefixMustEndBetweenCharacters) {
  EXPECT_TRUE(hasCharacterPrefix("T42 \u00B7 Started", "T42 \u00B7 "));
  EXPECT_TRUE(hasCharacterPrefix("T42", "T42"));
  EXPECT_TRUE(hasCharacterPrefix("T42", ""));
  EXPECT_FALSE(hasCharacterPrefix("T4", "T42"));
  // The prefix would split "e" from its accent, or "\r" from "\n".
  EXPECT_FALSE(hasCharacterPrefix("Mue\u0301", "Mue"));
  EXPECT_FALSE(hasCharacterPrefix("a\r\n", "a\r"));
}

TEST(UnicodeText, ComparesCanonicalForms) {
  EXPECT_EQ(compareCanonically("b", "a"), std::strong_ordering::greater);
  EXPECT_EQ(compareCanonically("task-10", "task-9"), std::strong_ordering::less);
  // Precomposed and decomposed "é" are the same text.
  EXPECT_EQ(compareCanonically("caf\u00E9", "cafe\u0301"), std::strong_ordering::equal);
  EXPECT_EQ(canonicalForm("cafe\u0301"), "caf\u00E9");
  // Scalar order, not byte-wise signed char order.
  EXPECT_EQ(compareCanonically("\u00E9", "z"), std::strong_ordering::greater);
}

}  // namespace
}  // namespace tintwell
