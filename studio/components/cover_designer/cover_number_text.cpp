/*
 * Reads number fields' text into doubles and writes doubles back as short text. The crop check
 * builds on the parser and adds the range, with both 0 and 1 allowed.
 */
#include "studio/components/cover_designer/cover_number_text.h"

#include <QRegularExpression>

#include <cmath>

namespace qv {

std::optional<double> parseCoverDecimal(const QString& text) {
  // Plain ASCII digits only: QString::toDouble alone would also take "nan" and "inf".
  static const QRegularExpression decimal(QRegularExpression::anchoredPattern(
      QStringLiteral("[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?")));
  const QString trimmed = text.trimmed();
  if (!decimal.match(trimmed).hasMatch()) return std::nullopt;
  bool ok = false;
  const double value = trimmed.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

QString coverCropCheck(const QString& text) {
  const std::optional<double> value = parseCoverDecimal(text);
  return value && *value >= 0 && *value <= 1 ? QString() : QStringLiteral("0\u20131");
}

QString coverInspectorNumber(double value) {
  // Whole numbers below 1e15 are exact in a double and fit the integer type; the cast also turns
  // -0.0 into "0".
  if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e15) {
    return QString::number(static_cast<qlonglong>(value));
  }
  // Three fixed decimals, then trimmed: 0.5 goes from "0.500" to "0.5", and -0.0004 from "-0.000"
  // through "-0." and "-0" to "0".
  QString text = QString::number(value, 'f', 3);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  return text;
}

}  // namespace qv
