/*
 * Pins down how JSON text becomes a JSONValue and how a value is written back: which texts parse,
 * which are refused and with what error, and the exact bytes that come out. Parsing passes through
 * three limits: the grammar, a nesting depth, and a decode budget that bounds the values and
 * memory a text may produce. Numbers are held as doubles, which is why several tables probe the
 * edges of 64-bit integers and of double precision. Many checks parse what was written, so reading
 * and writing must change together.
 */
#include "base/json_value.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tintwell {
namespace {

using Kind = JSONValue::Kind;

// Short names for the two factories the tables below use most.
JSONValue num(double x) {
  return JSONValue::number(x);
}
JSONValue str(std::string s) {
  return JSONValue::string(std::move(s));
}

TEST(JSONValue, ParsesEachKindByTheConversionRules) {
  struct Case {
    std::string text;
    JSONValue expected;
  };
  const std::vector<Case> cases = {
      {"1", num(1)},
      {"1.0", num(1)},
      {"-7", num(-7)},
      {"0", num(0)},
      {"2.5e3", num(2500)},
      {"true", JSONValue::boolean(true)},
      {"false", JSONValue::boolean(false)},
      {"null", JSONValue::null()},
      {"\"1\"", str("1")},
      {" \"a\\u00e9\\n\" ", str("a\xC3\xA9\n")},
      {"\"\\ud83d\\ude00\"", str("\xF0\x9F\x98\x80")},
      {"[]", JSONValue::array()},
      {"{}", JSONValue::object()},
      {"[1,true,null,\"x\"]",
       JSONValue::array({num(1), JSONValue::boolean(true), JSONValue::null(), str("x")})},
      {"{\"a\":{\"b\":[0,1]}}",
       JSONValue::object({{"a", JSONValue::object({{"b", JSONValue::array({num(0), num(1)})}})}})},
      // A repeated key keeps its last value.
      {"{\"a\":1,\"a\":[2]}", JSONValue::object({{"a", JSONValue::array({num(2)})}})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JSONValue::parse(c.text), c.expected) << c.text;
  }
  // 0 and 1 are numbers, never booleans.
  EXPECT_EQ(JSONValue::parse("1").kind(), Kind::number);
  EXPECT_EQ(JSONValue::parse("0").kind(), Kind::number);
}

TEST(JSONValue, EveryNumberBecomesADouble) {
  struct Case {
    std::string text;
    double expected;
  };
  // Numbers take the nearest double, also where the text looks like an integer. 9007199254740993
  // is 2^53 + 1, halfway between two doubles, and goes to the even one, 9007199254740992. A number
  // too small to represent, such as 1e-400, becomes 0 and is no error.
  const std::vector<Case> cases = {
      {"9223372036854775807", 9223372036854775807.0},
      {"-9223372036854775808", -0x1p63},
      {"9223372036854775808", 0x1p63},
      {"18446744073709551615", 0x1p64},
      {"18446744073709551616", 0x1p64},
      {"-9223372036854775809", -0x1p63},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
      {"9007199254740993", 9007199254740992.0},
      {"1e20", 1e20},
      {"9.3e18", 9.3e18},
      {"0.1", 0.1},
      {"-0.0", -0.0},
      {"1e-400", 0.0},
      {"4.9e-324", 4.9e-324},
  };
  for (const auto& c : cases) {
    const auto value = JSONValue::parse(c.text);
    ASSERT_EQ(value.kind(), Kind::number) << c.text;
    EXPECT_EQ(*value.numberValue(), c.expected) << c.text;
  }
}

TEST(JSONValue, ParsesNumbersTheSameUnderACommaDecimalLocale) {
  // Copied into a string, because the next setlocale call may overwrite the text behind the
  // returned pointer.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
  const auto value = JSONValue::parse("[0.5,1e-3,21.25]");
  const auto text = JSONValue::array({num(0.5), num(0.001)}).jsonText();
  // The locale belongs to the whole process, so it is put back before the checks; both the parsed
  // value and the written text were made under the comma locale.
  std::setlocale(LC_NUMERIC, previous.c_str());
  EXPECT_EQ(value, JSONValue::array({num(0.5), num(0.001), num(21.25)}));
  EXPECT_EQ(text, "[0.5,0.001]");
}

TEST(JSONValue, RejectsBadTextWithAClearError) {
  // A number too large for a double, such as 1e400, is refused, whereas one too small is accepted
  // as 0. The text with a NUL inside is built with its length, 5 bytes, since a plain literal
  // would end at the NUL and test a different text.
  const std::vector<std::string> cases = {
      "",
      "   ",
      "tru",
      "True",
      "{",
      "[1,]",
      "{\"a\" 1}",
      "{\"a\":1,}",
      "{1:2}",
      "01",
      "1.",
      ".5",
      "+1",
      "NaN",
      "Infinity",
      "1e400",
      "-1e400",
      "[1] x",
      "1 2",
      "\"unterminated",
      "\"tab\tinside\"",
      "\"bad \\x escape\"",
      "\"\\ud800\"",
      "\"\\udc00\"",
      "// comment\n1",
      std::string("\"a\0b\"", 5),
      // Invalid UTF-8: a lone continuation byte, a truncated sequence, an overlong form,
      // an encoded surrogate, a code point past U+10FFFF, and a raw byte outside a string.
      "\"\x80\"",
      "\"\xC3\"",
      "\"\xC0\xAF\"",
      "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"",
      "\xFF",
  };
  for (const auto& text : cases) {
    try {
      JSONValue::parse(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const JSONParseError& error) {
      const std::string message = error.what();
      // rfind with position 0 can match only at the very start, so this is a prefix test. The
      // second check keeps the JSON library's own exception tag out of the message.
      EXPECT_EQ(message.rfind("Invalid JSON: ", 0), 0u) << message;
      EXPECT_EQ(message.find("[json.exception"), std::string::npos) << message;
    }
  }
}

TEST(JSONValue, RefusesNestingPastTheLimit) {
  const auto nested = [](std::size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
  };
  // The outermost bracket counts as level one: 512 brackets parse and 513 do not.
  const std::size_t limit = JSONValue::maxNestingDepth;
  EXPECT_NO_THROW(JSONValue::parse(nested(limit, '[', ']')));
  EXPECT_THROW(JSONValue::parse(nested(limit + 1, '[', ']')), JSONParseError);
  // A depth bomb fails fast and cleanly, without reading to its end.
  EXPECT_THROW(JSONValue::parse(std::string(1'000'000, '[')), JSONParseError);

  std::string objects;
  // Builds exactly the permitted number of nested objects; the 1 in the middle adds no level.
  // Writing and comparing must cope with the same depth as parsing.
  for (std::size_t i = 0; i < limit; ++i) objects += "{\"k\":";
  objects += "1" + std::string(limit, '}');
  const auto deep = JSONValue::parse(objects);
  EXPECT_EQ(deep.jsonText(), objects);
  EXPECT_EQ(deep, JSONValue::parse(deep.jsonText()));
  try {
    // One more object around the deepest permitted text makes 513 levels.
    JSONValue::parse("{\"k\":" + objects + "}");
    ADD_FAILURE() << "accepted a document past the limit";
  } catch (const JSONParseError& error) {
    EXPECT_EQ(std::string(error.what()), "Invalid JSON: nesting deeper than 512 levels");
  }
}

// `prefix`, then "0," until the text is `size` bytes long, then "0]}".
std::string tinyValues(const std::string& prefix, std::size_t size) {
  // The result stays just below `size`, so a budget made for `size` bytes is not too small for the
  // text. With the prefix {"x":[ and 100'000, the loop ends at 99'996 bytes and the last three
  // make 99'999.
  std::string text = prefix;
  while (text.size() + 5 < size) text += "0,";
  return text + "0]}";
}

TEST(JSONValue, DecodingStopsAtItsBudget) {
  struct Case {
    const char* name;
    std::string text;
    JSONDecodeBudget budget;
    bool fits;
  };
  const std::string three = "[1,2,3]";
  // Parsed, this is one object with one long string. The thousand characters alone use up a budget
  // of 1000 bytes, leaving nothing for the object and its key.
  const std::string longText = R"({"a":")" + std::string(1000, 'x') + R"("})";
  const std::string text = '"' + std::string(4'000'000, 'x') + '"';
  std::string zeros = "[";
  while (zeros.size() < 4'000'000) zeros += "0,";
  zeros += "0]";
  // Both texts hold the same parts in a different order and have the same length, so they get
  // equal budgets; only the order can decide whether they fit.
  const std::string textThenTiny = "[" + text + "," + zeros + "]";
  const std::string tinyThenText = "[" + zeros + "," + text + "]";
  // The first number of a budget counts values, the second bytes. [1,2,3] costs four values, the
  // three numbers and the array itself, so 4 is just enough and 3 is not. The text with three
  // members is only 19 bytes and four values, yet its nodes cost more than 200 bytes.
  const std::vector<Case> cases = {
      {"values within", three, {5, 1 << 20}, true},
      {"values exactly", three, {4, 1 << 20}, true},
      {"one value over", three, {3, 1 << 20}, false},
      {"bytes within", longText, {10, 2000}, true},
      {"a long string over", longText, {10, 1000}, false},
      {"members cost their nodes", R"({"a":1,"b":2,"c":3})", {10, 200}, false},
      // The default budget: a short text always fits, whatever it holds.
      {"short tiny values", tinyValues("{\"x\":[", 100'000), JSONDecodeBudget::forText(100'000),
       true},
      {"large tiny values", tinyValues("{\"x\":[", 8'000'000), JSONDecodeBudget::forText(8'000'000),
       false},
      // The budget opens as the text is read: the same values and text fit in one order only.
      {"tiny values after a long text", textThenTiny,
       JSONDecodeBudget::forText(textThenTiny.size()), true},
      {"tiny values before a long text", tinyThenText,
       JSONDecodeBudget::forText(tinyThenText.size()), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fits) {
      // Staying within a budget must not change the result, so it is compared with a parse under
      // the default budget.
      EXPECT_EQ(JSONValue::parse(c.text, c.budget), JSONValue::parse(c.text));
    } else {
      EXPECT_THROW(JSONValue::parse(c.text, c.budget), JSONBudgetExceeded);
    }
  }
}

TEST(JSONValue, AnOverBudgetTextSaysSo) {
  try {
    // With the prefix "[" the closing brace has no partner, so this text is also bad JSON at its
    // very end. The budget has to run out before the reader gets there.
    JSONValue::parse(tinyValues("[", 8'000'000));
    ADD_FAILURE() << "decoded a text of tiny values past the budget";
  } catch (const JSONBudgetExceeded& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.rfind("JSON too large: ", 0), 0u) << message;
  }
  // Bad JSON within the budget is still bad JSON, not a budget failure.
  try {
    // Three small values are far below this budget, so the error must come from the missing end.
    // The budget error is caught first, which keeps the two apart even if one type derives from
    // the other.
    JSONValue::parse("[1,2,", {100, 1 << 20});
    ADD_FAILURE() << "accepted bad JSON";
  } catch (const JSONBudgetExceeded&) {
    ADD_FAILURE() << "bad JSON reported as over budget";
  } catch (const JSONParseError&) {
  }
}

// Documents like the largest real ones, records of keys, text, dates and arrays of small
// amounts, fit the default budget at any length, down to the densest: every ink slot zero, the
// shortest ids, nothing optional, no white space.
TEST(JSONValue, RecordListsFitTheDefaultBudget) {
  const std::string zeros = "[0,0,0,0,0,0,0,0,0,0,0,0]";
  const std::vector<std::pair<const char*, std::function<std::string(int)>>> shapes = {
      {"a finished job",
       [](int i) {
         return R"({"taskID":"task-)" + std::to_string(i) +
                R"(","name":"Tumbler wrap 1","status":"FINISHED","createdAt":)" +
                std::to_string(720'000'000 + 600 * i) +
                R"(,"inkUsedUl":[0,0,0,12.5,0,0,0,0,981.25,0,0,0],)"
                R"("cleanInkUsedUl":[0,0,0,0,0,0,0,0,0,0,0,0],"inkIsEstimate":false})";
       }},
      {"the densest job",
       [&](int i) {
         // Taking i % 10 keeps the id at one character however many records are written, so the
         // ratio of values to bytes stays at its highest.
         return R"({"cleanInkUsedUl":)" + zeros + R"(,"inkIsEstimate":false,"inkUsedUl":)" + zeros +
                R"(,"moistUsedUl":)" + zeros + R"(,"name":"a","status":"FINISHED","taskID":")" +
                std::to_string(i % 10) + "\"}";
       }},
  };
  for (const auto& [name, record] : shapes) {
    SCOPED_TRACE(name);
    std::string text = "[";
    // Grows by size and not by count, so both shapes reach about 4 MB whatever the length of a
    // record.
    for (int i = 0; text.size() < 4'000'000; ++i) {
      if (i > 0) text += ',';
      text += record(i);
    }
    text += "]";
    EXPECT_NO_THROW(JSONValue::parse(text));
  }
}

TEST(JSONValue, AMovedFromValueStaysUsable) {
  // An object, an array and a string too long for a small in-place buffer: the kinds whose
  // contents can be moved out and leave the source changed.
  for (const char* text : {R"({"a":1})", "[1]", R"("long enough to live on the heap")"}) {
    JSONValue value = JSONValue::parse(text);
    const JSONValue taken = std::move(value);
    EXPECT_EQ(taken.jsonText(), text);
    // Written as an empty one of its kind; assigning gives it a value again.
    EXPECT_NO_THROW((void)value.jsonText());
    value = taken;
    EXPECT_EQ(value, taken);
  }
}

TEST(JSONValue, MemberLooksUpKeysOfObjectsOnly) {
  const auto object = JSONValue::parse("{\"a\":1,\"n\":null}");
  ASSERT_NE(object.member("a"), nullptr);
  EXPECT_EQ(*object.member("a"), num(1));
  // A key whose value is null gives a pointer to a null value, while a missing key gives a null
  // pointer. Callers can therefore tell the two apart.
  ASSERT_NE(object.member("n"), nullptr);
  EXPECT_TRUE(object.member("n")->isNull());
  EXPECT_EQ(object.member("missing"), nullptr);
  EXPECT_EQ(object.member(""), nullptr);

  // An array or a string that contains "a" has no member of that name; asking a value that is no
  // object is allowed and gives a null pointer.
  for (const auto& other : {JSONValue::parse("[\"a\"]"), str("a"), JSONValue::object(),
                            JSONValue::null(), num(1), JSONValue::boolean(true)}) {
    EXPECT_EQ(other.member("a"), nullptr) << other.jsonText();
  }
}

TEST(JSONValue, IntValueOnlyForIntegralNumbersInRange) {
  struct Case {
    JSONValue value;
    std::optional<std::int64_t> expected;
  };
  // The upper end is open: 2^63 - 1024 is the largest double below 2^63 and fits, but 2^63 is one
  // more than the largest 64-bit integer. The lower end, -2^63, fits exactly. Converting a double
  // outside that range is undefined in C++, so the range has to be checked before the conversion.
  // A fraction gives none and is not rounded.
  const std::vector<Case> cases = {
      {JSONValue::parse("1"), 1},
      {num(3.0), 3},
      {num(-0.0), 0},
      {num(-42), -42},
      {num(-0x1p63), std::numeric_limits<std::int64_t>::min()},
      {num(0x1p63 - 1024), 9223372036854774784},
      {num(0x1p63), std::nullopt},
      {num(9.3e18), std::nullopt},
      {num(1e20), std::nullopt},
      {num(-1e20), std::nullopt},
      {num(2.5), std::nullopt},
      {num(-0.5), std::nullopt},
      {num(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
      {num(std::numeric_limits<double>::infinity()), std::nullopt},
      {num(-std::numeric_limits<double>::infinity()), std::nullopt},
      {JSONValue::parse("true"), std::nullopt},
      {JSONValue::parse("\"1\""), std::nullopt},
      {JSONValue::null(), std::nullopt},
      {JSONValue::array({num(1)}), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.intValue(), c.expected) << c.value.jsonText();
  }
}

TEST(JSONValue, AccessorsAnswerOnlyForTheirOwnKind) {
  const auto number = num(2);
  EXPECT_EQ(number.numberValue(), 2.0);
  EXPECT_EQ(number.boolValue(), std::nullopt);
  EXPECT_EQ(number.stringValue(), nullptr);
  const auto flag = JSONValue::boolean(false);
  // The answer is an optional that holds false, not an empty one. Testing it for truth alone would
  // say that a value is there, not what it is.
  EXPECT_EQ(flag.boolValue(), false);
  EXPECT_EQ(flag.numberValue(), std::nullopt);
  const auto text = str("x");
  ASSERT_NE(text.stringValue(), nullptr);
  EXPECT_EQ(*text.stringValue(), "x");
  EXPECT_EQ(text.objectValue(), nullptr);
  EXPECT_EQ(text.arrayValue(), nullptr);
  EXPECT_TRUE(JSONValue().isNull());
  EXPECT_EQ(JSONValue().kind(), Kind::null);
  EXPECT_FALSE(num(0).isNull());
  ASSERT_NE(JSONValue::array({num(1)}).arrayValue(), nullptr);
  EXPECT_EQ(JSONValue::object({{"a", num(1)}}).objectValue()->size(), 1u);
}

TEST(JSONValue, EqualityIsStructural) {
  // The order of members and the spelling of a number don't count, so 1 equals 1.0.
  EXPECT_EQ(JSONValue::parse("{\"a\":1,\"b\":[true,null]}"),
            JSONValue::parse("{\"b\":[true,null],\"a\":1.0}"));
  EXPECT_EQ(num(7), num(7.0));
  EXPECT_EQ(num(0.0), num(-0.0));
  EXPECT_EQ(JSONValue::null(), JSONValue());
  // Values of different kinds differ even where C++ would convert one into the other, such as 1
  // and true.
  EXPECT_NE(num(1), JSONValue::boolean(true));
  EXPECT_NE(num(0), JSONValue::boolean(false));
  EXPECT_NE(str("1"), num(1));
  EXPECT_NE(JSONValue::null(), num(0));
  EXPECT_NE(JSONValue::array(), JSONValue::object());
  // In arrays, unlike in objects, the order is part of the value.
  EXPECT_NE(JSONValue::parse("[1,2]"), JSONValue::parse("[2,1]"));
  EXPECT_NE(JSONValue::parse("{\"a\":1}"), JSONValue::parse("{\"a\":1,\"b\":1}"));
  EXPECT_NE(JSONValue::parse("{\"a\":1}"), JSONValue::parse("{\"b\":1}"));
}

TEST(JSONValue, WritesCompactTextByteExact) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    JSONValue value;
    std::string expected;
  };
  // Integral numbers in the 64-bit range are written as integers, so 3.0 gives 3 and -0.0 loses
  // its sign. Beyond it the shorter form is taken: 2^63 has 19 digits but needs 21 characters with
  // an exponent, while 1e20 takes five characters instead of 21. NaN and infinity come out as null
  // and so don't read back as numbers.
  const std::vector<Case> cases = {
      {num(1), "1"},
      {num(-7), "-7"},
      {num(3.0), "3"},
      {num(-0.0), "0"},
      {num(0.5), "0.5"},
      {num(-2.25), "-2.25"},
      {num(0.1), "0.1"},
      {num(1e20), "1e+20"},
      {num(-1e20), "-1e+20"},
      {num(9.3e18), "9.3e+18"},
      // Outside the integer range the shorter round-trip form wins, here the plain digits.
      {num(0x1p63), "9223372036854775808"},
      {num(-0x1p63), "-9223372036854775808"},
      {num(0x1p63 - 1024), "9223372036854774784"},
      {num(1e-7), "1e-07"},
      {num(123456.789), "123456.789"},
      // JSON has no spelling for these; only a hand-built value can hold one.
      {num(nan), "null"},
      {num(inf), "null"},
      {JSONValue::boolean(true), "true"},
      {JSONValue::boolean(false), "false"},
      {JSONValue::null(), "null"},
      {str(""), "\"\""},
      {JSONValue::array(), "[]"},
      {JSONValue::object(), "{}"},
      {JSONValue::array({num(1), JSONValue::array(), JSONValue::object()}), "[1,[],{}]"},
      // Keys sorted at every depth.
      {JSONValue::object(
           {{"b", num(1)},
            {"a", JSONValue::array({JSONValue::boolean(true), JSONValue::null(), str("x\ny")})}}),
       "{\"a\":[true,null,\"x\\ny\"],\"b\":1}"},
      {JSONValue::object({{"z", JSONValue::object({{"y", num(2)}, {"x", num(1)}})}, {"B", num(0)}}),
       "{\"B\":0,\"z\":{\"x\":1,\"y\":2}}"},
      // Keys sort by code point: "é" (U+00E9) after "z".
      {JSONValue::object({{"\xC3\xA9", num(1)}, {"z", num(2)}}), "{\"z\":2,\"\xC3\xA9\":1}"},
      {JSONValue::object({{"q\"", str("\\")}}), "{\"q\\\"\":\"\\\\\"}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.jsonText(), c.expected) << c.expected;
  }
}

TEST(JSONValue, NonIntegralNumbersReadBackAsTheSameDouble) {
  // Hard cases for a shortest round trip: 5e-324 is the smallest positive double,
  // 2.2250738585072014e-308 the smallest normal one, and 1.7976931348623157e308 the largest. The
  // comparison is exact, so a single lost digit would fail.
  for (const double x : {0.1, 1.0 / 3.0, 1e20, -1e300, 5e-324, 2.2250738585072014e-308,
                         1.7976931348623157e308, 0x1p63, 123456789.123456789}) {
    const auto text = num(x).jsonText();
    EXPECT_EQ(*JSONValue::parse(text).numberValue(), x) << text;
  }
}

TEST(JSONValue, ObjectDataKeepsTheGivenOrder) {
  const auto array = JSONValue::array({JSONValue::boolean(true), JSONValue::null(), str("x\ny")});
  // Takes a list of pairs and writes it straight to text. An object value would sort these keys
  // and could not keep a repeated one.
  EXPECT_EQ(JSONValue::objectData({{"b", num(1)}, {"a", array}}),
            "{\"b\":1,\"a\":[true,null,\"x\\ny\"]}");
  // Duplicates are written as given; nested objects still come out sorted.
  EXPECT_EQ(JSONValue::objectData({{"k", num(1)},
                                   {"k", num(2)},
                                   {"data", JSONValue::object({{"y", num(0)}, {"x", str("/")}})}}),
            "{\"k\":1,\"k\":2,\"data\":{\"x\":\"/\",\"y\":0}}");
  EXPECT_EQ(JSONValue::objectData({}), "{}");
}

TEST(JSONValue, EscapesStringsByTheTable) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"\"", "\"\\\"\""},
      {"\\", "\"\\\\\""},
      {"\n", "\"\\n\""},
      {"\r", "\"\\r\""},
      {"\t", "\"\\t\""},
      {"\x01", "\"\\u0001\""},
      {"\b", "\"\\u0008\""},
      {"\f", "\"\\u000c\""},
      {"\x1F", "\"\\u001f\""},
      {std::string("\0", 1), "\"\\u0000\""},
      {"/", "\"/\""},
      {"\x7F", "\"\x7F\""},
      {"\xC3\xA9", "\"\xC3\xA9\""},
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"a\"b\\c\nd\x02"
       "e",
       "\"a\\\"b\\\\c\\nd\\u0002e\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escapeJSONString(c.input), c.expected) << c.expected;
    // What is written reads back as the same text.
    EXPECT_EQ(JSONValue::parse(escapeJSONString(c.input)), str(c.input)) << c.expected;
  }
}

TEST(JSONValue, CopiesAreIndependentValues) {
  auto original = JSONValue::parse("{\"a\":[1,{\"b\":\"c\"}]}");
  const auto copy = original;
  EXPECT_EQ(copy, original);
  // Replacing the original must leave the copy whole, nested array and object included.
  original = JSONValue::null();
  EXPECT_EQ(copy.jsonText(), "{\"a\":[1,{\"b\":\"c\"}]}");
}

}  // namespace
}  // namespace tintwell
