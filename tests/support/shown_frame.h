#pragma once

// Checks a canvas that repaints only what changed: the window as it is shown after those partial
// repaints (its backing store) against the same widget painted afresh in full. A spot a partial
// repaint missed, a moved item's old place left behind say, shows up as differing pixels.

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace qvtest {

// The number of pixels in which what `window` shows differs from a full paint of it.
inline int pixelsUnlikeAFullPaint(QWidget& window) {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  const QImage shown = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage full = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (shown.isNull() || shown.size() != full.size()) return -1;
  int differing = 0;
  for (int y = 0; y < full.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(full.constScanLine(y));
    for (int x = 0; x < full.width(); ++x) differing += a[x] != b[x] ? 1 : 0;
  }
  return differing;
}

}  // namespace qvtest
