/*
 * Converts a Timestamp to and from ISO text, epoch milliseconds and QDateTime. Reading moves a
 * Cursor once from left to right over the trimmed text, checks the fields and then takes one of
 * two paths: with a zone the microseconds come from day arithmetic here, without one Qt resolves
 * the local time. Writing splits the count into a day and the rest of that day, then breaks each
 * into digits. Text that does not parse gives FormatError, an instant outside the limits
 * RangeError.
 */
#include "platform/core/timestamp.h"

#include "platform/core/errors.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>

namespace qv {
namespace {

constexpr std::int64_t kMicrosPerDay = 86'400'000'000LL;
// 100,000,000 days either side of the epoch; as microseconds this is 8.64e18, which still fits in
// 64 bits.
constexpr std::int64_t kMaxMillis = 8'640'000'000'000'000LL;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's civil algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the year before, so a leap day comes last in its
  // year. 1970-01-01 becomes year 1969, day 306, which is day 135080 of era 4, and 584388 + 135080
  // - 719468 gives 0.
  y -= m <= 2;
  // Rounds down for negative years so that yoe stays in 0..399: year -1 gives era -1 and yoe 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + std::int64_t(doe) - 719468;
}

// The inverse of daysFromCivil. Day 0 gives era 4, year 369 of that era and day 306 counted from 1
// March, hence mp 10 and 1 January 1970.
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = std::int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  y += m <= 2;
}

// Plain division cuts towards zero; stepping down keeps an instant before 1970 in its own day. -1
// microsecond falls on day -1, not day 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Steps through the text without passing its end: there peek gives a null character, which no
// caller asks take for, so take fails. A failed digits call may already have moved the position.
class Cursor {
 public:
  explicit Cursor(QStringView text) : m_text(text) {}
  bool atEnd() const { return m_pos >= m_text.size(); }
  QChar peek() const { return atEnd() ? QChar() : m_text[m_pos]; }
  bool peekDigit() const { return !atEnd() && peek().unicode() >= '0' && peek().unicode() <= '9'; }
  bool take(QChar c) {
    if (peek() != c) return false;
    ++m_pos;
    return true;
  }
  // Exactly n decimal digits.
  bool digits(int n, std::int64_t& out) {
    out = 0;
    for (int i = 0; i < n; ++i) {
      if (!peekDigit()) return false;
      out = out * 10 + (m_text[m_pos++].unicode() - '0');
    }
    return true;
  }
  // Takes the whole run but keeps only its first maxKept digits in value, so a long fraction
  // cannot overflow. The count returned covers the dropped digits too.
  int digitRun(std::int64_t& value, int maxKept) {
    value = 0;
    int count = 0;
    while (!atEnd() && peek().unicode() >= '0' && peek().unicode() <= '9') {
      if (count < maxKept) value = value * 10 + (peek().unicode() - '0');
      ++count;
      ++m_pos;
    }
    return count;
  }

 private:
  QStringView m_text;
  qsizetype m_pos = 0;
};

[[noreturn]] void badDate(QStringView text) {
  throw FormatError(QStringLiteral("Invalid date format"), text.toString());
}

}  // namespace

// The check must come before fromMillis multiplies by 1000, which could overflow for larger
// values.
Timestamp Timestamp::fromEpochMillisChecked(std::int64_t millis) {
  if (millis > kMaxMillis || millis < -kMaxMillis) {
    throw RangeError(QStringLiteral("Invalid value: Not in inclusive range -%1..%1: %2")
                         .arg(kMaxMillis)
                         .arg(millis));
  }
  return fromMillis(millis);
}

Timestamp Timestamp::fromDateTime(const QDateTime& dateTime) {
  return fromMillis(dateTime.toMSecsSinceEpoch());
}

Timestamp Timestamp::parseIso(std::string_view text) {
  return parseIso(QStringView(QString::fromUtf8(text.data(), qsizetype(text.size()))));
}

Timestamp Timestamp::parseIso(QStringView text) {
  Cursor c(text.trimmed());
  std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool negative = false;
  if (c.take(u'+')) {
    if (!c.digits(6, year)) badDate(text);
  } else if (c.take(u'-')) {
    negative = true;
    if (!c.digits(6, year)) badDate(text);
  } else if (!c.digits(4, year)) {
    badDate(text);
  }
  if (negative) year = -year;
  // A hyphen after the year asks for one after the month as well: 2024-01-02 and 20240102 are
  // read, 2024-0102 is refused.
  const bool extended = c.take(u'-');
  if (!c.digits(2, month)) badDate(text);
  if (extended && !c.take(u'-')) badDate(text);
  if (!c.digits(2, day)) badDate(text);
  std::int64_t fractionMicros = 0;
  bool hasTime = false;
  if (c.take(u'T') || c.take(u't') || c.take(u' ')) {
    hasTime = true;
    if (!c.digits(2, hour)) badDate(text);
    // Minutes and seconds may be left out, and so may the colons: 03, 0304 and 03:04:05 are all
    // read.
    if (c.take(u':') || c.peekDigit()) {
      if (!c.digits(2, minute)) badDate(text);
      if (c.take(u':') || c.peekDigit()) {
        if (!c.digits(2, second)) badDate(text);
        if (c.take(u'.') || c.take(u',')) {
          std::int64_t frac = 0;
          const int n = c.digitRun(frac, 6);
          if (n == 0) badDate(text);
          // Scales a short fraction to microseconds: .5 gives 5 with one digit, then five
          // multiplications make 500000.
          for (int i = std::min(n, 6); i < 6; ++i) frac *= 10;
          fractionMicros = frac;
        }
      }
    }
  }
  // Hour 24 is let through; both paths below carry it into the next day.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 24 || minute > 59 || second > 59) {
    badDate(text);
  }
  std::int64_t offsetMinutes = 0;
  bool utc = false;
  if (hasTime && (c.take(u'Z') || c.take(u'z'))) {
    utc = true;
  } else if (hasTime && (c.peek() == u'+' || c.peek() == u'-')) {
    const bool minus = c.take(u'-');
    if (!minus) c.take(u'+');
    std::int64_t oh = 0, om = 0;
    if (!c.digits(2, oh)) badDate(text);
    c.take(u':');
    // The result is not checked because the minutes are optional: +02 leaves om at 0.
    c.digits(2, om);
    offsetMinutes = (oh * 60 + om) * (minus ? -1 : 1);
    utc = true;
  }
  if (!c.atEnd()) badDate(text);

  const std::int64_t days = daysFromCivil(year, unsigned(month), unsigned(day));
  // The instants that integer timestamps may name, with a day to spare for the hour and the offset;
  // six-digit years reach beyond what microseconds in 64 bits can count.
  constexpr std::int64_t kMaxDays = kMaxMillis / 86'400'000 + 1;
  const auto outOfRange = [&text]() {
    return RangeError(QStringLiteral("Invalid date: %1 is outside the supported range").arg(text.toString()));
  };
  // Must come before the multiplication below: year 999999 lies about 3.65e8 days out, some 3.2e19
  // microseconds, while 64 bits end near 9.22e18.
  if (days > kMaxDays || days < -kMaxDays) throw outOfRange();
  const std::int64_t secondsOfDay = hour * 3600 + minute * 60 + second;
  std::int64_t micros = days * kMicrosPerDay + secondsOfDay * 1'000'000 + fractionMicros;
  if (utc) {
    // A clock ahead of UTC shows a later time, so the offset is taken away: 12:00+02:00 is 10:00Z.
    micros -= offsetMinutes * 60'000'000;
    if (micros > kMaxMillis * 1000 || micros < -kMaxMillis * 1000) throw outOfRange();
    return fromMicros(micros);
  }

  // No zone: the wall-clock time is local. Qt resolves the local offset (and DST) for that date.
  const QDate date{int(year), int(month), int(day)};
  // QTime has no hour 24, so it is built as hour 0 and the date moves on one day afterwards.
  const QTime time{int(hour % 24), int(minute), int(second)};
  QDateTime local(date, time, Qt::LocalTime);
  if (hour == 24) local = local.addDays(1);
  if (!local.isValid()) badDate(text);
  const std::int64_t localMillis = local.toMSecsSinceEpoch();
  if (localMillis > kMaxMillis || localMillis < -kMaxMillis) throw outOfRange();
  // Qt was given whole seconds only, so the fraction is added here.
  return fromMicros(localMillis * 1000 + fractionMicros);
}

std::string Timestamp::toIsoStd() const {
  const std::int64_t days = floorDiv(m_micros, kMicrosPerDay);
  const std::int64_t rest = m_micros - days * kMicrosPerDay;
  std::int64_t y;
  unsigned mo, d;
  civilFromDays(days, y, mo, d);
  const std::int64_t secs = rest / 1'000'000;
  const std::int64_t micro = rest % 1'000'000;
  // Digits written directly: records write thousands of these, and snprintf dominated the cost.
  char buf[40];
  // The longest text, with a signed year and six fraction digits, takes 30 of the 40 characters.
  char* p = buf;
  const auto put = [&p](std::int64_t value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10) p[i] = char('0' + value % 10);
    p += width;
  };
  if (y >= 0 && y <= 9999) {
    put(y, 4);
  } else {
    *p++ = y < 0 ? '-' : '+';
    put(y < 0 ? -y : y, 6);
  }
  *p++ = '-';
  put(mo, 2);
  *p++ = '-';
  put(d, 2);
  *p++ = 'T';
  put(secs / 3600, 2);
  *p++ = ':';
  put(secs / 60 % 60, 2);
  *p++ = ':';
  put(secs % 60, 2);
  *p++ = '.';
  put(micro / 1000, 3);
  if (micro % 1000 != 0) put(micro % 1000, 3);
  *p++ = 'Z';
  return std::string(buf, std::size_t(p - buf));
}

QString Timestamp::toIso() const { return QString::fromLatin1(toIsoStd()); }

QDateTime Timestamp::toDateTime() const {
  // millis() rounds towards the earlier time, so -1 microsecond becomes -1 millisecond, not 0.
  return QDateTime::fromMSecsSinceEpoch(millis(), QTimeZone::utc());
}

}  // namespace qv
