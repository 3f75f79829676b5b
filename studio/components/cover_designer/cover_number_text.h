#pragma once

// How the Cover Designer's number fields read and write numbers.

#include <QString>

#include <optional>

namespace qv {

// A decimal number as typed ("0.25", " 12 ", "-3", "1e-2"), finite; none for anything else, among it
// "nan", "inf" and numbers too large for a double ("1e400").
std::optional<double> parseCoverDecimal(const QString& text);

// The crop fields' check: empty when the text is a decimal number from 0 to 1, else "0–1".
QString coverCropCheck(const QString& text);

// A number as the inspector's fields show it: whole numbers without decimals, others rounded to three
// decimals without trailing zeros or a bare decimal point.
QString coverInspectorNumber(double value);

}  // namespace qv
