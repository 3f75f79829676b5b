#pragma once

// Filler prose for the export benchmarks: `count` words from a small sea-side vocabulary, varied by seed.

#include <QString>

namespace qv::bench {

inline QString seaWords(int count, int seed) {
  static const QString words[] = {QStringLiteral("salt"),    QStringLiteral("harbor"), QStringLiteral("the"),
                                  QStringLiteral("lantern"), QStringLiteral("and"),    QStringLiteral("tide"),
                                  QStringLiteral("wind"),    QStringLiteral("over"),   QStringLiteral("rope"),
                                  QStringLiteral("gull")};
  QString out;
  for (int i = 0; i < count; ++i) {
    if (i) out += QLatin1Char(' ');
    out += words[(i * 7 + seed) % 10];
  }
  return out;
}

}  // namespace qv::bench
