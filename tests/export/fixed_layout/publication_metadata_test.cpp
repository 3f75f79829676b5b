// The publication settings' rules: optional texts, ISBNs with their check digits, publication days
// and language tags.

#include "export/fixed_layout/publication_metadata.h"
#include "platform/core/errors.h"

#include <gtest/gtest.h>

namespace qv::test::publication_metadata_test {
namespace {

// The message of the FormatError `call` throws; empty when it throws none.
template <typename Call>
QString formatErrorOf(Call&& call) {
  // Only FormatError is caught. Any other exception leaves the helper and fails the test, so a
  // wrong error type cannot pass for a right message.
  try {
    call();
  } catch (const FormatError& error) {
    return error.message();
  }
  // No throw gives an empty text, which differs from the messages the tests expect, so input that
  // is wrongly accepted shows up as a mismatch.
  return {};
}

TEST(PublicationMetadata, OptionalTextsAreTrimmed) {
  EXPECT_EQ(normalizeFixedLayoutOptionalText(QStringLiteral("  Ilse Varga \n")), "Ilse Varga");
  // White space alone, a null string and an absent value all come back as no value, so callers
  // need not tell an empty text from a missing one.
  EXPECT_FALSE(normalizeFixedLayoutOptionalText(QStringLiteral(" \t ")));
  EXPECT_FALSE(normalizeFixedLayoutOptionalText(QString()));
  EXPECT_FALSE(normalizeFixedLayoutOptionalText(std::nullopt));
}

TEST(PublicationMetadata, IsbnsKeepOnlyTheirCharactersAndPassTheirCheckDigit) {
  struct Case {
    std::optional<QString> typed;
    std::optional<QString> stored;  // none with `valid`: no ISBN
    bool valid;
  };
  // For 0306406152 the digits weighted 10 down to 1 add up to 132 = 11 × 12; ending in 3 they give
  // 133 and fail. For 9780306406157 the weights 1 and 3 in turn give 100, a multiple of 10. A
  // final x counts as 10 and is stored as a capital. Blank input means no ISBN, but hyphens alone
  // are an error.
  const Case cases[] = {
      {QStringLiteral("978-0-306-40615-7"), QStringLiteral("9780306406157"), true},
      {QStringLiteral(" 978 0306\t40615 - 7 "), QStringLiteral("9780306406157"), true},
      {QStringLiteral("0-8044-2957-x"), QStringLiteral("080442957X"), true},
      {QStringLiteral("0306406152"), QStringLiteral("0306406152"), true},
      {QStringLiteral("   "), std::nullopt, true},
      {std::nullopt, std::nullopt, true},
      {QStringLiteral("978-0-306-40615-8"), std::nullopt, false},  // wrong check digit
      {QStringLiteral("0-306-40615-3"), std::nullopt, false},
      {QStringLiteral("978030640615"), std::nullopt, false},  // twelve digits
      {QStringLiteral("X804429570"), std::nullopt, false},    // X only in the last place
      {QStringLiteral("97803064061X7"), std::nullopt, false},
      {QStringLiteral("---"), std::nullopt, false},
      // Digits of other scripts are not ISBN digits.
      {QString::fromUtf8("\xef\xbc\x90\xef\xbc\x93\xef\xbc\x90\xef\xbc\x96\xef\xbc\x94\xef\xbc\x90\xef\xbc\x96\xef\xbc\x91"
                         "\xef\xbc\x95\xef\xbc\x92"),
       std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.value_or(QStringLiteral("(none)")).toStdString());
    if (c.valid) {
      // Compares optionals, so blank input must give no value, not an empty text.
      EXPECT_EQ(normalizeFixedLayoutIsbn(c.typed), c.stored);
    } else {
      EXPECT_EQ(formatErrorOf([&] { normalizeFixedLayoutIsbn(c.typed); }), "Enter a valid ISBN-10 or ISBN-13.");
    }
  }
}

TEST(PublicationMetadata, PublicationDaysAreRealDaysWrittenInFull) {
  // A day is stored as midnight UTC. The leap day passes in 2024, while the same day in 2023 is
  // refused below.
  EXPECT_EQ(parseFixedLayoutPublicationDate(QStringLiteral("2024-02-29")), Timestamp::parseIso("2024-02-29T00:00:00Z"));
  EXPECT_EQ(parseFixedLayoutPublicationDate(QStringLiteral(" 1999-12-31\n")),
            Timestamp::parseIso("1999-12-31T00:00:00Z"));
  EXPECT_FALSE(parseFixedLayoutPublicationDate(QString()));
  EXPECT_FALSE(parseFixedLayoutPublicationDate(QStringLiteral("   ")));
  struct Case {
    const char* text;
    const char* message;
  };
  // The message tells which check failed. The shape comes first: four, two and two ASCII digits
  // with hyphens. Only text of that shape is tried against the calendar, where month 13, day 0 and
  // year 0000 fail.
  const Case cases[] = {
      {"2023-02-29", "Enter a real calendar date."}, {"2024-13-01", "Enter a real calendar date."},
      {"2024-04-31", "Enter a real calendar date."}, {"2024-00-10", "Enter a real calendar date."},
      {"2024-01-00", "Enter a real calendar date."}, {"0000-01-01", "Enter a real calendar date."},
      {"2024-2-9", "Use YYYY-MM-DD."},               {"24-02-09", "Use YYYY-MM-DD."},
      {"2024/02/09", "Use YYYY-MM-DD."},             {"2024-02-09T00:00", "Use YYYY-MM-DD."},
      {"\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa4-02-09", "Use YYYY-MM-DD."},  // Arabic-Indic digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatErrorOf([&] { parseFixedLayoutPublicationDate(QString::fromUtf8(c.text)); }), c.message);
  }
}

TEST(PublicationMetadata, LanguageTags) {
  // Case does not matter and outer white space is ignored. Parts may have up to eight characters,
  // so abcdefgh passes and abcdefghi fails, and digits may stand in later parts.
  for (const char* tag : {"en", "en-US", "zh-Hant-TW", "EN-us", " fr ", "sr-Latn-RS-1996", "abcdefgh"}) {
    EXPECT_TRUE(isValidFixedLayoutLanguage(QString::fromUtf8(tag))) << tag;
  }
  // A single letter, an underscore, an empty part and letters outside ASCII each make the tag
  // invalid.
  for (const char* tag : {"e", "en_US", "en-", "abcdefghi", "", " ", "en-abcdefghi", "-en", "en--US", "\xd1\x91\xd0\xb6"}) {
    EXPECT_FALSE(isValidFixedLayoutLanguage(QString::fromUtf8(tag))) << tag;
  }
}

TEST(PublicationMetadata, DateTextIsTheUtcDay) {
  // 23:30 at five hours behind UTC is 04:30 on the next day, so the written day moves on to 1
  // March. The next line moves back the same way: 00:30 at two hours ahead is 22:30 on 29
  // February.
  EXPECT_EQ(_dateText(Timestamp::parseIso("2024-02-29T23:30:00-05:00")), "2024-03-01");
  EXPECT_EQ(_dateText(Timestamp::parseIso("2024-03-01T00:30:00+02:00")), "2024-02-29");
  // The year is padded to four digits, as the YYYY-MM-DD form needs.
  EXPECT_EQ(_dateText(Timestamp::parseIso("0005-01-02T00:00:00Z")), "0005-01-02");
  // Parsing and writing have to agree on UTC, or a stored publication day would shift when shown
  // again.
  EXPECT_EQ(_dateText(*parseFixedLayoutPublicationDate(QStringLiteral("2024-02-29"))), "2024-02-29");
}

}  // namespace
}  // namespace qv::test::publication_metadata_test
