/*
 * Converts numbers to text and back. formatDouble takes the shortest digits from the standard
 * library and places the decimal point itself; numericLabel handles whole numbers and leaves
 * everything else to formatDouble. parseDecimalNumber goes the other way and checks the spelling
 * before it converts.
 */
#include "platform/text/number_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace qv {

QString formatDouble(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

  // Shortest round-trip digits and exponent, then laid out by the magnitude rules.
  char buf[64];
  // For 1234.5 this gives "1.2345e+03", from which the digits "12345" and the exponent 3 are
  // taken.
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  const bool negative = sci[0] == '-';
  if (negative) sci.erase(0, 1);
  const auto ePos = sci.find('e');
  const int exponent = std::stoi(sci.substr(ePos + 1));
  std::string digits = sci.substr(0, ePos);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out;
  if (exponent >= 21 || exponent < -6) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "e" + std::string(exponent > 0 ? "+" : "") + std::to_string(exponent);
  } else if (exponent >= 0) {
    // Exponent 3 means four integer digits: "12345" becomes "1234.5", while 1200 has only the
    // digits "12" and is padded to "1200.0".
    const std::size_t intLen = std::size_t(exponent) + 1;
    if (digits.size() <= intLen) {
      out = digits + std::string(intLen - digits.size(), '0') + ".0";
    } else {
      out = digits.substr(0, intLen) + "." + digits.substr(intLen);
    }
  } else {
    // 0.00015 has exponent -4, so three zeros go between the point and "15".
    out = "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
  }
  return QString::fromLatin1((negative ? "-" : "") + out);
}

QString numericLabel(double value) {
  if (!std::isfinite(value) || std::trunc(value) != value) return formatDouble(value);
  // Negative zero compares equal to 0 as well, so a label never reads "-0" for it.
  if (value == 0) return QStringLiteral("0");
  // Fixed notation with no fraction prints the exact integer, however large: no cast to int64.
  return QString::number(value, 'f', 0);
}

std::int64_t roundHalfAwayFromZero(double value) { return std::int64_t(std::round(value)); }

std::optional<double> parseDecimalNumber(const QString& text) {
  static const QRegularExpression decimal(QRegularExpression::anchoredPattern(
      QStringLiteral("[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?")));
  const QString trimmed = text.trimmed();
  if (!decimal.match(trimmed).hasMatch()) return std::nullopt;
  bool ok = false;
  const double value = trimmed.toDouble(&ok);
  // "1e400" fits the pattern and is turned away only here.
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

QString groupedDigits(std::int64_t value) {
  // The magnitude in unsigned arithmetic: negating the smallest int64 would overflow.
  const std::uint64_t magnitude = value < 0 ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
  QString digits = QString::number(magnitude);
  // Going from the right keeps the remaining positions valid: "1234567" gets a comma at 4, then at
  // 1.
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
  return value < 0 ? QLatin1Char('-') + digits : digits;
}

}  // namespace qv
