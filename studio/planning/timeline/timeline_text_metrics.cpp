#include "studio/planning/timeline/timeline_text_metrics.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>

namespace qv {

namespace {

const QFontMetricsF& titleMetrics() {
  static const QFontMetricsF metrics([] {
    QFont f;
    f.setPixelSize(11);
    f.setWeight(QFont::Bold);
    return f;
  }());
  return metrics;
}

const QFontMetricsF& labelMetrics() {
  static const QFontMetricsF metrics([] {
    QFont f;
    f.setPixelSize(10);
    return f;
  }());
  return metrics;
}

// Every zoom step and resize lays the timeline out again with the same texts, and shaping a text is
// the dearest part of a layout: sizes are kept for the run, the store emptied when it grows large.
constexpr qsizetype kMaxRemembered = 50000;
QHash<QString, QSizeF>& titleSizes() {
  static QHash<QString, QSizeF> sizes;
  return sizes;
}
QHash<QString, double>& labelWidths() {
  static QHash<QString, double> widths;
  return widths;
}

}  // namespace

QSizeF timelineEventLabelSize(const QString& title) {
  QHash<QString, QSizeF>& sizes = titleSizes();
  if (const auto it = sizes.constFind(title); it != sizes.constEnd()) return *it;
  const QFontMetricsF& metrics = titleMetrics();
  double width = metrics.horizontalAdvance(title);
  // Most titles fit: cutting one costs a second layout, so only those too wide are cut.
  if (width > 180) width = metrics.horizontalAdvance(metrics.elidedText(title, Qt::ElideRight, 180));
  if (sizes.size() >= kMaxRemembered) sizes.clear();
  return *sizes.insert(title, QSizeF(width, metrics.height()));
}

double timelineAxisLabelWidth(const QString& label) {
  QHash<QString, double>& widths = labelWidths();
  if (const auto it = widths.constFind(label); it != widths.constEnd()) return *it;
  if (widths.size() >= kMaxRemembered) widths.clear();
  return *widths.insert(label, labelMetrics().horizontalAdvance(label));
}

void forgetTimelineTextMetrics() {
  titleSizes().clear();
  labelWidths().clear();
}

}  // namespace qv
