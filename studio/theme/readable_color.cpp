/*
 * Measures how strongly two colours contrast and shifts an ink towards black or white until it
 * stands out enough from its background. The ratio rests on linear luminance, and readableOn
 * measures it again after each mixing step. Alpha plays no part in the measure.
 */
#include "studio/theme/readable_color.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

double channel(double value) { return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); }

double luminance(const QColor& c) {
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor mix(const QColor& from, const QColor& to, double share) {
  return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
                          float(from.greenF() + (to.greenF() - from.greenF()) * share),
                          float(from.blueF() + (to.blueF() - from.blueF()) * share), from.alphaF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  // The 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& ink, const QColor& background, double minimumRatio) {
  if (!ink.isValid() || !background.isValid() || contrastRatio(ink, background) >= minimumRatio) return ink;
  const QColor target = luminance(background) < 0.5 ? QColor(Qt::white) : QColor(Qt::black);
  // Small steps keep as much of the ink's own hue as the ratio permits; step 3 is 30 % of the way
  // to the target.
  for (int step = 1; step <= 10; ++step) {
    const QColor next = mix(ink, target, step / 10.0);
    if (contrastRatio(next, background) >= minimumRatio) return next;
  }
  return target;
}

QColor blend(const QColor& from, const QColor& to, double t) {
  auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
  QColor color;
  color.setRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                mix(from.alphaF(), to.alphaF()));
  return color;
}

}  // namespace qv
