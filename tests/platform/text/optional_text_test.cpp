/*
 * Pins how optionalText turns a JSON value or an optional string into trimmed text, with none for
 * null, an absent string and text made of blanks alone.
 */
#include "platform/text/optional_text.h"

#include "platform/json/json.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(OptionalText, ReadsAnyValueAsTrimmedTextOrNone) {
  struct Case {
    const char* json;
    std::optional<QString> expected;
  };
  // Only the ends are trimmed, so the double blank inside "two  words" stays. Values that are not
  // strings come back as their JSON text, so false and {} count as text, not as none.
  const Case cases[] = {
      {"null", std::nullopt},
      {R"("")", std::nullopt},
      {R"("  \t\n ")", std::nullopt},
      {R"("\u00a0\u3000\ufeff")", std::nullopt},  // wide and no-break blanks are blanks too
      {R"(" midpoint ")", QStringLiteral("midpoint")},
      {R"("two  words")", QStringLiteral("two  words")},
      {"3", QStringLiteral("3")},
      {"2.5", QStringLiteral("2.5")},
      {"false", QStringLiteral("false")},
      {"[1,\"a\"]", QStringLiteral("[1,\"a\"]")},
      {"{}", QStringLiteral("{}")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(optionalText(parseJson(c.json)), c.expected);
  }
  EXPECT_EQ(optionalText(std::optional<QString>()), std::nullopt);
  EXPECT_EQ(optionalText(std::optional<QString>(QStringLiteral(" Act one\n"))), QStringLiteral("Act one"));
}

}  // namespace
}  // namespace qv
