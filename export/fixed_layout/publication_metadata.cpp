/*
 * Normalizes and checks the publication settings of a fixed-layout book and converts its date from
 * and to text. Blank optional texts, ISBNs and dates come back as none, while a malformed ISBN or
 * date throws FormatError with a message that says what to enter. The language check throws
 * nothing and only answers yes or no.
 */
#include "export/fixed_layout/publication_metadata.h"

#include "platform/core/errors.h"
#include "platform/text/optional_text.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace qv {

namespace publication_metadata {
namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Expects separators already removed and letters in upper case: a hyphen or a lower-case x makes
// it fail.
bool isValidIsbn(const QString& isbn) {
  if (isbn.size() == 10) {
    int sum = 0;
    for (qsizetype i = 0; i < 10; ++i) {
      const QChar c = isbn[i];
      int value = 0;
      if (isAsciiDigit(c)) value = c.unicode() - '0';
      else if (c == u'X' && i == 9) value = 10;
      else return false;
      // For 0306406152 the products are 0+27+0+42+24+0+24+3+10+2 = 132, which is 11 times 12, so
      // it passes.
      sum += value * int(10 - i);
    }
    return sum % 11 == 0;
  }
  if (isbn.size() == 13) {
    int sum = 0;
    for (qsizetype i = 0; i < 13; ++i) {
      if (!isAsciiDigit(isbn[i])) return false;
      // For 9780306406157 the sum is 100, so it passes.
      sum += (isbn[i].unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    }
    return sum % 10 == 0;
  }
  return false;
}

}  // namespace
}  // namespace publication_metadata

std::optional<QString> normalizeFixedLayoutOptionalText(const std::optional<QString>& text) {
  return optionalText(text);
}

std::optional<QString> normalizeFixedLayoutIsbn(const std::optional<QString>& text) {
  const std::optional<QString> trimmed = normalizeFixedLayoutOptionalText(text);
  if (!trimmed) return std::nullopt;
  QString isbn;
  for (QChar c : *trimmed) {
    if (!c.isSpace() && c != u'-') isbn += c;
  }
  isbn = isbn.toUpper();
  // A text of hyphens alone is not blank, so it gets this far as an empty string and is refused
  // for its length.
  if (!publication_metadata::isValidIsbn(isbn)) throw FormatError(QStringLiteral("Enter a valid ISBN-10 or ISBN-13."));
  return isbn;
}

std::optional<Timestamp> parseFixedLayoutPublicationDate(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  static const QRegularExpression form(
      QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{4})-([0-9]{2})-([0-9]{2})")));
  const QRegularExpressionMatch match = form.match(trimmed);
  if (!match.hasMatch()) throw FormatError(QStringLiteral("Use YYYY-MM-DD."));
  // QDate refuses what does not exist rather than rolling it over; it has no year 0 either.
  const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
  if (!date.isValid()) throw FormatError(QStringLiteral("Enter a real calendar date."));
  return Timestamp::fromDateTime(QDateTime(date, QTime(0, 0), QTimeZone::utc()));
}

bool isValidFixedLayoutLanguage(const QString& text) {
  static const QRegularExpression tag(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]{2,8}(?:-[A-Za-z0-9]{1,8})*")));
  return tag.match(text.trimmed()).hasMatch();
}

QString _dateText(Timestamp time) {
  // Converting to UTC first keeps the day that the parser stored as midnight UTC; a local zone
  // west of it would show the day before.
  const QDate day = time.toDateTime().toUTC().date();
  return QStringLiteral("%1-%2-%3")
      .arg(day.year(), 4, 10, QLatin1Char('0'))
      .arg(day.month(), 2, 10, QLatin1Char('0'))
      .arg(day.day(), 2, 10, QLatin1Char('0'));
}

}  // namespace qv
