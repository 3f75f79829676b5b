#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

// Shortest text that reads back as the same double, with ".0" on whole numbers: 12.0, 2.5, 1e+21,
// 1.5e-7, NaN, Infinity. Exponent form below 1e-6 and from 1e21, as the server's runtime writes them.
QString formatDouble(double value);

// A number as an axis or export label: a finite whole number without decimals ("3", "-2", and every
// digit of huge ones), anything else as formatDouble writes it ("2.5", "NaN", "Infinity").
QString numericLabel(double value);

// A decimal number as an author types it ("0.25", " 12 ", "-3", ".5", "1e-2"), finite; none for
// anything else, among it "nan", "inf", numbers too large for a double ("1e400") and digits of other
// scripts (QString::toDouble alone takes the first two).
std::optional<double> parseDecimalNumber(const QString& text);

// The value's decimal digits with "," between groups of three counted from the right, the sign kept:
// 0, 999, 1,000, 1,234,567, -1,234; the smallest int64 too.
QString groupedDigits(std::int64_t value);

// Rounds halves away from zero (2.5 -> 3, -2.5 -> -3), unlike banker's rounding.
std::int64_t roundHalfAwayFromZero(double value);

}  // namespace qv
