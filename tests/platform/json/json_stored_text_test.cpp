// The reader of stored text whose numbers may not fit a double, and the writer of reals as
// formatDouble writes them.

#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

TEST(JsonStoredText, NumbersNoDoubleHoldsReadAsInfinityOnlyWhenAsked) {
  const QByteArray text = R"({"x":1e400,"y":-1e400,"tiny":1e-400,"n":7})";
  // The one-argument call must behave as fail does. 1e400 is past the largest double, about
  // 1.8e308, so one such number refuses the whole text.
  EXPECT_THROW(parseJson(text), FormatError);
  EXPECT_THROW(parseJson(text, JsonOutOfRange::fail), FormatError);
  const Json read = parseJson(text, JsonOutOfRange::infinity);
  EXPECT_TRUE(std::isinf(read.at("x").get<double>()) && read.at("x").get<double>() > 0);
  EXPECT_TRUE(std::isinf(read.at("y").get<double>()) && read.at("y").get<double>() < 0);
  // Too small is not out of range: 1e-400 is below the smallest subnormal double and reads as
  // zero, not as infinity.
  EXPECT_EQ(read.at("tiny").get<double>(), 0.0);
  EXPECT_EQ(read.at("n").get<std::int64_t>(), 7);
  // The three leading bytes are the UTF-8 byte order mark, which must not count as part of the
  // JSON.
  EXPECT_EQ(parseJson("\xEF\xBB\xBF[true,null]", JsonOutOfRange::infinity), Json::array({true, nullptr}));
}

TEST(JsonStoredText, EverythingElseIsStrictAndErrorsNameTheText) {
  // The infinity mode relaxes the number range and nothing else, so trailing commas, a leading
  // zero, an escaped lone surrogate, text after the value and a raw newline inside a string still
  // fail.
  const char* bad[] = {"", "[1,]", "{\"a\":1,}", "[01]", "[\"\\ud800\"]", "[1] 2", "{'a':1}", "[tru]", "[\"a\nb\"]"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    try {
      parseJson(QByteArray(text), JsonOutOfRange::infinity, QStringLiteral("The board's text"));
      ADD_FAILURE() << "read";
    } catch (const FormatError& e) {
      EXPECT_TRUE(e.message().startsWith("The board's text is not valid JSON (")) << e.message().toStdString();
    }
  }
  // The brackets balance, so the one level past the limit is the sole reason to refuse this text.
  const QByteArray deep = QByteArray(kMaxJsonDepth + 1, '[') + QByteArray(kMaxJsonDepth + 1, ']');
  EXPECT_THROW(parseJson(deep, JsonOutOfRange::infinity), FormatError);
  const QByteArray deepest = QByteArray(kMaxJsonDepth, '[') + QByteArray(kMaxJsonDepth, ']');
  EXPECT_NO_THROW(parseJson(deepest, JsonOutOfRange::infinity));
}

TEST(JsonStoredText, RealsAreWrittenAsAskedAndKeysKeepTheirOrder) {
  Json value = Json::object();
  // 1e20 is the value on which the two styles differ, and z set before a shows that keys are not
  // sorted.
  value["z"] = 1e20;
  value["a"] = 12.0;
  value["half"] = 0.5;
  value["n"] = 3;
  value["inf"] = INFINITY;
  value["s"] = "caf\xC3\xA9 \"quoted\"";
  std::string shortest, asFormatDouble;
  appendJson(shortest, value, JsonReals::shortest);
  appendJson(asFormatDouble, value, JsonReals::formatDouble);
  EXPECT_EQ(shortest, R"({"z":1e+20,"a":12.0,"half":0.5,"n":3,"inf":null,"s":"café \"quoted\""})");
  EXPECT_EQ(asFormatDouble, R"({"z":100000000000000000000.0,"a":12.0,"half":0.5,"n":3,"inf":null,"s":"café \"quoted\""})");
}

}  // namespace
}  // namespace qv
