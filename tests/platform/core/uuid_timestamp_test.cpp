/*
 * Pins down the text forms of ids, times and numbers, which have to match what others write and
 * read. Most tests run a table of cases through parsing or formatting and, for ids and times, back
 * again. Refusals are told apart by type: FormatError for text that is malformed, RangeError for a
 * well-formed time outside the supported span.
 */
#include "platform/core/errors.h"
#include "platform/core/timestamp.h"
#include "platform/core/uuid.h"
#include "platform/text/number_text.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Uuid, ReadsTheStrictFormAndWritesLowerCase) {
  struct Case {
    const char* text;
    const char* error;  // nullptr: valid
  };
  // The all-zero and all-F ids pass although their version and variant digits would fail in any
  // other id. The row with a missing dash still has 36 characters, so a length check alone would
  // not catch it.
  const Case cases[] = {
      {"6F1C2A4E-8B3D-4C5E-9F70-112233445566", nullptr},
      {"00000000-0000-0000-0000-000000000000", nullptr},
      {"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", nullptr},
      {"6f1c2a4e-8b3d-8c5e-bf70-112233445566", nullptr},
      {"6f1c2a4e-8b3d-4c5e-cf70-112233445566", "The provided UUID is not RFC4122 compliant. It seems you might be using a Microsoft GUID."},
      {"6f1c2a4e-8b3d-9c5e-9f70-112233445566", "The provided UUID is invalid."},
      {"6f1c2a4e8b3d-4c5e-9f70-1122334455667", "The provided UUID is invalid."},
      {"", "The provided UUID is invalid."},
      {"6f1c2a4e-8b3d-4c5e-9f70-11223344556g", "The provided UUID is invalid."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      const Uuid u = Uuid::parse(QString::fromLatin1(c.text));
      EXPECT_EQ(c.error, nullptr);
      EXPECT_EQ(u.toString(), QString::fromLatin1(c.text).toLower());
    } catch (const FormatError& e) {
      // Stops here if the case was meant to be valid, before a null pointer is turned into a
      // string.
      ASSERT_NE(c.error, nullptr);
      EXPECT_TRUE(e.message().startsWith(QString::fromLatin1(c.error))) << e.message().toStdString();
      EXPECT_EQ(e.source(), QString::fromLatin1(c.text).toLower());
    }
  }
}

TEST(Uuid, MintsVersionFourWithTheRfcVariant) {
  for (int i = 0; i < 200; ++i) {
    const QString text = Uuid::mint().toString();
    // Past eight digits, a dash, four digits and a dash, index 14 is the version. Index 19 holds
    // the variant, whose top bits 10 allow 8, 9, a or b.
    EXPECT_EQ(text[14], QChar('4'));
    EXPECT_TRUE(QStringLiteral("89ab").contains(text[19]));
    EXPECT_NO_THROW(Uuid::parse(text));
  }
  EXPECT_NE(Uuid::mint(), Uuid::mint());
}

TEST(Timestamp, WritesMillisecondsAlwaysAndMicrosecondsWhenPresent) {
  struct Case {
    std::int64_t micros;
    const char* text;
  };
  // The row for -1 needs rounding down, not towards zero, to land in the last second of 1969. The
  // row ending in 5 microseconds needs its leading zeros. Years outside four digits are written
  // with a sign and six digits.
  const Case cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {1'709'647'629'000'000, "2024-03-05T14:07:09.000Z"},
      {1'709'647'629'123'456, "2024-03-05T14:07:09.123456Z"},
      {1'709'647'629'000'005, "2024-03-05T14:07:09.000005Z"},
      {-1, "1969-12-31T23:59:59.999999Z"},
      {253'402'300'800'000'000, "+010000-01-01T00:00:00.000Z"},
      {-62'198'755'200'000'000, "-000001-01-01T00:00:00.000Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Timestamp::fromMicros(c.micros).toIso(), QString::fromLatin1(c.text));
    EXPECT_EQ(Timestamp::parseIso(QString::fromLatin1(c.text)).micros(), c.micros);
  }
}

TEST(Timestamp, ReadsZonesOffsetsAndLocalTime) {
  EXPECT_EQ(Timestamp::parseIso(QStringLiteral("2024-01-02T03:04:05Z")).toIso(), "2024-01-02T03:04:05.000Z");
  EXPECT_EQ(Timestamp::parseIso(QStringLiteral("2024-01-02T05:04:05+02:00")).toIso(),
            "2024-01-02T03:04:05.000Z");
  // The seventh digit is cut off, not rounded, or the result would end in 457.
  EXPECT_EQ(Timestamp::parseIso(QStringLiteral("2024-01-02T03:04:05.1234567Z")).toIso(),
            "2024-01-02T03:04:05.123456Z");
  // Text without a zone means local time, so the expected value is built in the machine's own zone
  // and the test holds anywhere.
  const QDateTime local(QDate(2024, 6, 1), QTime(12, 0), Qt::LocalTime);
  EXPECT_EQ(Timestamp::parseIso(QStringLiteral("2024-06-01T12:00:00")).millis(), local.toMSecsSinceEpoch());
  for (const char* bad : {"yesterday", "2024-13-01T00:00:00Z", "2024-01-02T03:04:05Q", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(Timestamp::parseIso(QString::fromLatin1(bad)), FormatError);
  }
}

TEST(Timestamp, EpochMillisAreBoundedLikeTheServer) {
  // The limit is 100 million days of 86,400,000 ms on either side of the epoch.
  EXPECT_NO_THROW(Timestamp::fromEpochMillisChecked(8'640'000'000'000'000));
  EXPECT_NO_THROW(Timestamp::fromEpochMillisChecked(-8'640'000'000'000'000));
  EXPECT_THROW(Timestamp::fromEpochMillisChecked(8'640'000'000'000'001), RangeError);
}

TEST(Timestamp, DateTextsBeyondTheMillisecondRangeAreRefusedNotWrapped) {
  // The last instants integer timestamps may name read; six-digit years beyond them are refused.
  EXPECT_EQ(Timestamp::parseIso(QStringView(u"+275760-09-13T00:00:00.000Z")).toIso(), "+275760-09-13T00:00:00.000Z");
  EXPECT_EQ(Timestamp::parseIso(QStringView(u"-271821-04-20T00:00:00.000Z")).toIso(), "-271821-04-20T00:00:00.000Z");
  // These are well formed, so they must fail by range. In microseconds the year 999999 is about
  // 3.1e19, beyond the 9.2e18 that 64 signed bits hold, and would wrap to a plausible date. The
  // rows vary the offset, local time and the date-only form.
  for (const char16_t* text : {u"+999999-12-31T23:59:59.999999Z", u"-999999-01-01T00:00:00Z",
                               u"+275760-09-13T00:00:00.001Z", u"+999999-06-15T12:00:00+14:00",
                               u"+999999-06-15T12:00:00", u"-999999-06-15"}) {
    SCOPED_TRACE(QString::fromUtf16(text).toStdString());
    EXPECT_THROW(Timestamp::parseIso(QStringView(text)), RangeError);
  }
}

TEST(NumberText, DoublesReadLikeTheServerWritesThem) {
  struct Case {
    double value;
    const char* text;
  };
  // Whole values keep a trailing .0, and exponents are written without padding zeros.
  const Case cases[] = {{12.0, "12.0"}, {2.5, "2.5"}, {0.1, "0.1"}, {1e21, "1e+21"}, {1.5e-7, "1.5e-7"},
                        {-3.0, "-3.0"}, {123456789012.0, "123456789012.0"}, {0.000001, "0.000001"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatDouble(c.value), QString::fromLatin1(c.text));
  }
  EXPECT_EQ(roundHalfAwayFromZero(2.5), 3);
  // Adding 0.5 and rounding down would give -2 here.
  EXPECT_EQ(roundHalfAwayFromZero(-2.5), -3);
}

}  // namespace
}  // namespace qv
