// Reading a decimal number as an author types it.

#include "platform/text/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace qv::test::number_text_test {
namespace {

// Blanks around the number, a sign, an exponent and a bare point at either end are accepted.
// Anything else gives none, not zero, and so does 1e400, which is too large for a double.
TEST(ParseDecimalNumber, PlainDecimalsOnly) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"0.25", 0.25}, {" 12 ", 12}, {".5", 0.5}, {"-3", -3}, {"+4", 4}, {"1e-2", 0.01}, {"2.", 2},
      {"", std::nullopt}, {" ", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
      {"-infinity", std::nullopt}, {"1e400", std::nullopt}, {"0x10", std::nullopt}, {"1,5", std::nullopt},
      {"1.2.3", std::nullopt}, {"\xd9\xa3", std::nullopt},  // an Arabic-Indic three
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parseDecimalNumber(QString::fromUtf8(text)), value) << text;
}

TEST(GroupedDigits, GroupsOfThreeWithTheSignKeptUpToTheExtremes) {
  // The sign must not count as a digit, or -123 would get a comma after it. The minimum has a
  // magnitude one above the maximum, so negating it as a 64-bit integer would overflow.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {1234567, "1,234,567"},
      {-1234, "-1,234"},
      {-123, "-123"},
      {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
      {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(groupedDigits(value), QString::fromLatin1(text)) << value;
}

}  // namespace
}  // namespace qv::test::number_text_test
