/*
 * Turns stored titles and texts into the strings an export writes: file names, single-line labels,
 * Markdown and dates. The single-line helpers stack up: lineText trims what collapseSpace returns,
 * and nodeLabel and cleanName substitute characters before calling lineText, so blanks put in by
 * cleanName are collapsed as well. fitName is a separate step for a name that is already clean and
 * only shortens it. The functions keep no state between calls.
 */
#include "export/project/project_export_text.h"

#include "export/delta_convert.h"
#include "platform/core/errors.h"
#include "platform/core/timestamp.h"
#include "platform/json/json.h"
#include "platform/richtext/document_text.h"

#include <cstdint>

namespace qv::project_export {

namespace {

bool isForbiddenInName(char16_t c) {
  switch (c) {
    case u'/':
    case u'\\':
    case u':':
    case u'*':
    case u'?':
    case u'<':
    case u'>':
    case u'|':
    case u'"':
      return true;
    default:
      return c < 0x20;
  }
}

// Runs of white space (the set a regular expression's \s matches) become one blank.
QString collapseSpace(QStringView text) {
  QString out;
  out.reserve(text.size());
  bool inSpace = false;
  for (QChar c : text) {
    if (isWordSeparator(c.unicode())) {
      // Only the first separator of a run writes a blank. A run at either end still leaves one,
      // which lineText trims.
      if (!inSpace) out += QLatin1Char(' ');
      inSpace = true;
    } else {
      out += c;
      inSpace = false;
    }
  }
  return out;
}

// Strips full stops and blanks in any mix, so "Notes. ." becomes "Notes" and a text of nothing
// else becomes empty.
QString withoutTrailingDotsAndBlanks(QString text) {
  qsizetype end = text.size();
  while (end > 0 && (text.at(end - 1) == QLatin1Char('.') || text.at(end - 1) == QLatin1Char(' '))) --end;
  text.truncate(end);
  return text;
}

int utf8Length(char32_t codePoint) {
  if (codePoint < 0x80) return 1;
  if (codePoint < 0x800) return 2;
  if (codePoint < 0x10000) return 3;
  return 4;
}

bool isJsonList(const QString& text) {
  try {
    return parseJson(text.toUtf8()).is_array();
  } catch (const Error&) {
    return false;
  }
}

}  // namespace

bool isBlank(QStringView text) { return trimForCounts(text).isEmpty(); }

QString trimmed(QStringView text) { return trimForCounts(text).toString(); }

QString trimmedEnd(QStringView text) {
  qsizetype end = text.size();
  while (end > 0 && isTrimmedSpace(text[end - 1].unicode())) --end;
  return text.first(end).toString();
}

QString lineText(QStringView text) { return trimmed(collapseSpace(text)); }

QString nodeLabel(QStringView text) {
  QString label = text.toString();
  label.replace(QLatin1Char('"'), QLatin1Char('\''));
  label = lineText(label);
  return label.isEmpty() ? QStringLiteral(" ") : label;
}

QString cleanName(QStringView text, const QString& fallback) {
  QString name = text.toString();
  for (QChar& c : name) {
    if (isForbiddenInName(c.unicode())) c = QLatin1Char(' ');
  }
  // The substitution above can leave blanks anywhere, so lineText runs before the end is stripped:
  // "What? ..." becomes "What  ...", then "What ...", then "What". Leading full stops stay.
  name = withoutTrailingDotsAndBlanks(lineText(name));
  return name.isEmpty() ? fallback : name;
}

QString fitName(const QString& name) {
  int bytes = 0;
  qsizetype i = 0;
  while (i < name.size()) {
    const QChar c = name.at(i);
    qsizetype units = 1;
    char32_t codePoint = c.unicode();
    // A valid pair counts as one four-byte character and advances i by two units, so the cut can't
    // fall between its halves.
    if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
      codePoint = QChar::surrogateToUcs4(c, name.at(i + 1));
      units = 2;
    }
    // A lone surrogate is written as U+FFFD, three bytes.
    const int length = QChar::isSurrogate(codePoint) ? 3 : utf8Length(codePoint);
    // The character at i would pass the limit, so the units before it are kept: after 199 ASCII
    // letters an "é" needs 2 bytes, 201 in all, and is dropped.
    if (bytes + length > kMaxNameBytes) return withoutTrailingDotsAndBlanks(name.first(i));
    bytes += length;
    i += units;
  }
  // A name that fits comes back unchanged, even with a full stop at its end.
  return name;
}

QString convertContent(const std::optional<QString>& text, std::vector<QString>* notes) {
  if (!text) return {};
  // Trimmed first, so white space before a list does not hide its "[" from the test below.
  const QString content = trimmed(*text);
  if (content.isEmpty()) return {};
  // Only a real list of operations is rich text; a plain text that merely opens with "[" ("[Draft]
  // She left.") would otherwise come out empty.
  if (!content.startsWith(QLatin1Char('[')) || !isJsonList(content)) return content;
  try {
    return DeltaConvert::toMarkdown(content, notes);
  } catch (const Error&) {
    // A list the converter rejects is kept as its trimmed source text, so the export goes on.
    return content;
  }
}

QString utcDate(Timestamp moment) {
  // Civil date from days since 1970-01-01 (proleptic Gregorian), valid for every 64-bit moment.
  constexpr std::int64_t microsPerDay = 86'400'000'000;
  std::int64_t days = moment.micros() / microsPerDay;
  // Division truncates towards zero, so a moment before 1970 needs rounding down: -1 microsecond
  // gives day 0, corrected to -1, which is 1969-12-31.
  if (moment.micros() % microsPerDay < 0) --days;
  // Shifts day 0 to 0000-03-01. With years starting in March the leap day comes last, and 400-year
  // eras of 146097 days repeat exactly. For 1970-01-01, z is 719468, era 4, dayOfEra 135080,
  // yearOfEra 369 and dayOfYear 306.
  const std::int64_t z = days + 719468;
  // The offset makes the division round down for negative z as well: -1 gives era -1, so dayOfEra
  // stays within 0 to 146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March as 0. Day 306 gives mp 10, hence day 1 and month 1; January and
  // February belong to the next calendar year, so the year becomes 369 + 1600 + 1 = 1970.
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  // The sign is added after padding so that it takes no digit's place: year -5 becomes "-0005".
  QString yearText = QString::number(year < 0 ? -year : year).rightJustified(4, QLatin1Char('0'));
  if (year < 0) yearText.prepend(QLatin1Char('-'));
  return yearText + QLatin1Char('-') + QString::number(month).rightJustified(2, QLatin1Char('0')) + QLatin1Char('-') +
         QString::number(day).rightJustified(2, QLatin1Char('0'));
}

}  // namespace qv::project_export
