// Canonical JSON text: keys sorted by UTF-16 code units at every depth, compact, the string escapes,
// and the two ways of writing reals.

#include "platform/json/canonical_json.h"
#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <limits>

namespace qv::test {
namespace {

QByteArray canonical(const char* json, CanonicalNumbers numbers = CanonicalNumbers::asRead) {
  return canonicalJson(parseJson(QByteArray(json)), numbers);
}

TEST(CanonicalJson, SortsKeysAtEveryDepthAndIgnoresTheirOrderAndSpacing) {
  const QByteArray expected = R"({"a":[{"x":1,"y":2},3],"b":{"c":null,"d":[true,false]}})";
  EXPECT_EQ(canonical(R"({"b": {"d": [true, false], "c": null}, "a": [{"y": 2, "x": 1}, 3]})"), expected);
  EXPECT_EQ(canonical(R"({ "a" : [ { "x" : 1 , "y" : 2 } , 3 ] , "b" : { "c" : null , "d" : [ true , false ] } })"),
            expected);
  // Lists keep their order.
  EXPECT_NE(canonical("[1,2]"), canonical("[2,1]"));

  // Code units, not UTF-8 bytes: U+1F600 (a surrogate pair, D83D) sorts before U+FF01 although its
  // UTF-8 bytes (F0 ..) sort after those of U+FF01 (EF ..). Upper case before lower case.
  EXPECT_EQ(QString::fromUtf8(canonical(R"({"！": 1, "😀": 2, "é": 3, "b": 4, "a": 5, "B": 6})")),
            QStringLiteral(R"({"B":6,"a":5,"b":4,"é":3,"😀":2,"！":1})"));
}

TEST(CanonicalJson, EscapesOnlyWhatJsonRequires) {
  EXPECT_EQ(canonical(R"(["\"\\\/\b\t\n\f\r\u0001\u001f\u007f é 😀"])"),
            QByteArray("[\"\\\"\\\\/\\b\\t\\n\\f\\r\\u0001\\u001f\x7f \xc3\xa9 \xf0\x9f\x98\x80\"]"));
}

TEST(CanonicalJson, WritesIntegersAsDigitsAndRealsByTheChosenRule) {
  struct Case {
    const char* json;
    const char* asRead;
    const char* formatDouble;
  };
  const Case cases[] = {
      {"12", "12", "12"},
      {"-7", "-7", "-7"},
      {"18446744073709551615", "18446744073709551615", "18446744073709551615"},
      {"12.0", "12.0", "12.0"},
      {"1.15", "1.15", "1.15"},
      {"-0.5", "-0.5", "-0.5"},
      {"1e20", "1e+20", "100000000000000000000.0"},
      {"1e21", "1e+21", "1e+21"},
      {"0.000001", "1e-06", "0.000001"},
      {"1.5e-7", "1.5e-07", "1.5e-7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(canonical(c.json, CanonicalNumbers::asRead), QByteArray(c.asRead));
    EXPECT_EQ(canonical(c.json, CanonicalNumbers::formatDouble), QByteArray(c.formatDouble));
  }
  const Json nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(canonicalJson(nan, CanonicalNumbers::asRead), QByteArray("null"));
  EXPECT_EQ(canonicalJson(nan, CanonicalNumbers::formatDouble), QByteArray("NaN"));
}

}  // namespace
}  // namespace qv::test
