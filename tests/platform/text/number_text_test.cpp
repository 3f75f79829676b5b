// Reading a decimal number as an author types it.

#include "platform/text/number_text.h"

#include <gtest/gtest.h>

namespace qv::test::number_text_test {
namespace {

TEST(ParseDecimalNumber, PlainDecimalsOnly) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"0.25", 0.25}, {" 12 ", 12}, {".5", 0.5}, {"-3", -3}, {"+4", 4}, {"1e-2", 0.01}, {"2.", 2},
      {"", std::nullopt}, {" ", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
      {"-infinity", std::nullopt}, {"1e400", std::nullopt}, {"0x10", std::nullopt}, {"1,5", std::nullopt},
      {"1.2.3", std::nullopt}, {"\xd9\xa3", std::nullopt},  // an Arabic-Indic three
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parseDecimalNumber(QString::fromUtf8(text)), value) << text;
}

}  // namespace
}  // namespace qv::test::number_text_test
