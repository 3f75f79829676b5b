/*
 * Guards the JSON reader against input that is too deep or holds numbers too large, and checks the
 * scanners that work on raw JSON text. Such input has to surface as FormatError with a fixed
 * message, whatever shape it comes in. The scanners for depth and array elements must agree on
 * where strings begin and end, since brackets and commas inside them do not count.
 */
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The inner value adds no level: depth 2 gives [[1]]. Objects need a key at each level, so they
// are built in a loop instead of from repeated brackets.
QByteArray nested(int depth, char open, char close, const QByteArray& inner = "1") {
  QByteArray text(depth, open);
  if (open == '{') {
    // {"a":{"a":...1...}}
    text.clear();
    for (int i = 0; i < depth; ++i) text += "{\"a\":";
    text += inner;
    text += QByteArray(depth, close);
    return text;
  }
  return text + inner + QByteArray(depth, close);
}

TEST(JsonLimits, NestingPastTheLimitIsRefusedAndUpToItIsRead) {
  struct Case {
    const char* name;
    QByteArray text;
    bool accepted;
  };
  // The pairs at the limit and one past it fix the exact boundary. The unclosed row must report
  // its depth, not the missing brackets. In the last row the escaped quote leaves the string open,
  // so the braces after it are still text.
  const Case cases[] = {
      {"arrays at the limit", nested(kMaxJsonDepth, '[', ']'), true},
      {"objects at the limit", nested(kMaxJsonDepth, '{', '}'), true},
      {"arrays one past", nested(kMaxJsonDepth + 1, '[', ']'), false},
      {"objects one past", nested(kMaxJsonDepth + 1, '{', '}'), false},
      {"100,000 arrays", nested(100000, '[', ']'), false},
      {"100,000 objects", nested(100000, '{', '}'), false},
      {"100,000 unclosed", QByteArray(100000, '['), false},
      {"deep inside a record", "{\"__className__\":\"Note\",\"x\":" + nested(100000, '[', ']') + "}", false},
      // Brackets inside strings are text, however many there are.
      {"brackets in a string", "[\"" + QByteArray(100000, '[') + "\\\"" + QByteArray(10, '{') + "\"]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.accepted) {
      EXPECT_NO_THROW(parseJson(c.text));
    } else {
      try {
        parseJson(c.text);
        ADD_FAILURE() << "accepted";
      } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), "Invalid JSON: nested deeper than 512 levels");
      }
    }
  }
}

TEST(JsonLimits, AnArraysElementIsFoundByItsIndexAndStringsAreText) {
  struct Case {
    const char* name;
    QByteArray text;
    qsizetype index;
    std::optional<QByteArray> element;
  };
  // An element comes back as its original text: spaces around it are dropped, those inside it
  // stay. An index outside the array, or text that is no array, gives nullopt, not an error.
  const Case cases[] = {
      {"first of three", R"([{"a":[1,2]},2,"x"])", 0, QByteArray(R"({"a":[1,2]})")},
      {"middle", R"([{"a":[1,2]},2,"x"])", 1, QByteArray("2")},
      {"last", R"([{"a":[1,2]},2,"x"])", 2, QByteArray(R"("x")")},
      {"past the end", R"([{"a":[1,2]},2,"x"])", 3, std::nullopt},
      {"negative", "[1]", -1, std::nullopt},
      {"empty array", "[]", 0, std::nullopt},
      {"spaces around", " [ 1 , { \"b\" : 2 } ] ", 1, QByteArray(R"({ "b" : 2 })")},
      {"not an array", R"({"a":1})", 0, std::nullopt},
      {"commas and brackets in strings", R"(["a,]\"],[\\",2])", 1, QByteArray("2")},
      {"escaped backslash ends the string", R"(["\\",3])", 1, QByteArray("3")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The result is a view that owns no bytes, so it is compared while the case's text is still
    // alive.
    const std::optional<QByteArrayView> found = jsonArrayElement(c.text, c.index);
    ASSERT_EQ(found.has_value(), c.element.has_value());
    if (found) {
      EXPECT_EQ(found->toByteArray(), *c.element);
    }
  }
  // The nesting scan reads strings the same way: brackets in them, escaped quotes or not, are text.
  EXPECT_EQ(jsonNestingDepth(R"(["[[\"[[",["\\"],"]]"])"), 2);
  // The string holds an escaped backslash, then an escaped quote, so it is still open at the three
  // brackets and only the outer array counts.
  EXPECT_EQ(jsonNestingDepth(R"(["\\\"[[["])"), 1);
}

TEST(JsonLimits, NumbersOutOfRangeFailAsTheStudiosFormatError) {
  for (const char* text : {"1e400", "[-1e400]", "{\"wordCount\":1e99999}"}) {
    SCOPED_TRACE(text);
    try {
      parseJson(QByteArray(text));
      ADD_FAILURE() << "accepted";
    } catch (const FormatError& e) {
      EXPECT_EQ(e.message(), "Invalid JSON: a number is out of range");
    } catch (const std::exception& e) {
      // Catches any other exception type, so that an error escaping untranslated fails this case
      // by name.
      ADD_FAILURE() << "escaped as " << e.what();
    }
  }
  // Large numbers that fit still read.
  EXPECT_EQ(parseJson("1e300").get<double>(), 1e300);
  // A double has 53 bits of precision and would round this value, so it must be kept as an
  // integer.
  EXPECT_EQ(parseJson("9223372036854775807").get<std::int64_t>(), INT64_MAX);
}

}  // namespace
}  // namespace qv
