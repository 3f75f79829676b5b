/*
 * Checks a typed crop fraction and formats layer values for display, as plain functions without
 * shared state.
 */
#include "studio/cover_designer/cover_number_text.h"

#include "platform/text/number_text.h"

#include <cmath>

namespace qv {

QString coverCropCheck(const QString& text) {
  const std::optional<double> value = parseDecimalNumber(text);
  return value && *value >= 0 && *value <= 1 ? QString() : QStringLiteral("0\u20131");
}

QString coverInspectorNumber(double value) {
  if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e15) {
    return QString::number(static_cast<qlonglong>(value));
  }
  QString text = QString::number(value, 'f', 3);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  // A tiny negative keeps only its sign after rounding: -0.0004 becomes "-0.000", is trimmed to
  // "-0", and loses the minus here.
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  return text;
}

}  // namespace qv
