#pragma once

// How the Cover Designer's number fields read and write numbers.

#include <QString>

#include <optional>

namespace qv {

// The crop fields' check: empty when the text is a decimal number (parseDecimalNumber) from 0 to 1,
// else "0–1".
QString coverCropCheck(const QString& text);

// A number as the inspector's fields show it: whole numbers without decimals, others rounded to three
// decimals without trailing zeros or a bare decimal point.
QString coverInspectorNumber(double value);

}  // namespace qv
