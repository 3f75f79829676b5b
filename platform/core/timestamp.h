#pragma once

#include <QString>

#include <compare>
#include <cstdint>
#include <string_view>

class QDateTime;

namespace qv {

// An instant to the microsecond, as microseconds since 1970-01-01T00:00:00Z (QDateTime keeps only
// milliseconds). "Now" comes from the injectable clock, never from here.
class Timestamp {
 public:
  constexpr Timestamp() = default;
  static constexpr Timestamp fromMicros(std::int64_t micros) { return Timestamp(micros); }
  static constexpr Timestamp fromMillis(std::int64_t millis) { return Timestamp(millis * 1000); }
  // Milliseconds since the epoch as the record form reads them: |millis| <= 8.64e15, else RangeError.
  static Timestamp fromEpochMillisChecked(std::int64_t millis);
  static Timestamp fromDateTime(const QDateTime& dateTime);

  // ISO 8601 date-time: "Z" or a "+hh:mm"/"-hh:mm"/"+hhmm" offset gives that instant; no zone means
  // local time. Fractions up to microseconds (longer ones are cut). Throws FormatError.
  static Timestamp parseIso(QStringView text);
  static Timestamp parseIso(std::string_view text);

  // YYYY-MM-DDTHH:MM:SS.mmmZ in UTC, with three more digits when the microseconds are not zero and
  // a signed six-digit year outside 0..9999.
  QString toIso() const;
  std::string toIsoStd() const;
  QDateTime toDateTime() const;  // UTC, milliseconds

  constexpr std::int64_t micros() const { return m_micros; }
  constexpr std::int64_t millis() const {
    return m_micros >= 0 ? m_micros / 1000 : -((-m_micros + 999) / 1000);
  }
  auto operator<=>(const Timestamp&) const = default;
  bool operator==(const Timestamp&) const = default;

 private:
  constexpr explicit Timestamp(std::int64_t micros) : m_micros(micros) {}
  std::int64_t m_micros = 0;
};

}  // namespace qv
