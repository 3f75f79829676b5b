#include "export/epub/epub_cover.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>

namespace qv {

namespace epub_cover {
namespace {

// The lines of `text` broken to `width` in `font`, or none when a single word is wider than that.
std::optional<QStringList> linesOf(const QString& text, const QFont& font, double width) {
  QStringList lines;
  QString line;
  const QFontMetricsF metrics(font);
  for (const QString& word : text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (metrics.horizontalAdvance(word) > width) return std::nullopt;
    const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    if (metrics.horizontalAdvance(longer) <= width) {
      line = longer;
    } else {
      lines << line;
      line = word;
    }
  }
  if (!line.isEmpty()) lines << line;
  return lines;
}

// The largest size from `largest` down to `smallest` pixels at which `text` fits `box` (lines of 1.15
// times the size), and its lines; at the smallest size, the lines as they come.
std::pair<QFont, QStringList> fitted(const QString& text, QFont font, const QSizeF& box, int largest, int smallest) {
  for (int size = largest; size >= smallest; size -= 4) {
    font.setPixelSize(size);
    const std::optional<QStringList> lines = linesOf(text, font, box.width());
    if (lines && lines->size() * size * 1.15 <= box.height()) return {font, *lines};
  }
  font.setPixelSize(smallest);
  // Words wider than the picture are cut at its edge rather than lost from view.
  QStringList lines = linesOf(text, font, box.width()).value_or(QStringList{text.simplified()});
  return {font, lines};
}

void drawCentred(QPainter& painter, const QFont& font, const QStringList& lines, double top, double width) {
  painter.setFont(font);
  const double step = font.pixelSize() * 1.15;
  double y = top;
  for (const QString& line : lines) {
    painter.drawText(QRectF(0, y, width, step), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip, line);
    y += step;
  }
}

// Whether the picture is light on the whole: dark text then reads better than white.
bool isLight(const QImage& image) {
  const QImage small = image.scaled(16, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  double sum = 0;
  for (int y = 0; y < small.height(); ++y)
    for (int x = 0; x < small.width(); ++x) sum += qGray(small.pixel(x, y));
  return sum / (small.width() * small.height()) > 150;
}

}  // namespace
}  // namespace epub_cover

QByteArray titledCoverPng(const QImage& background, const QString& title, const std::optional<QString>& author,
                          const QFont& titleFont, const QFont& authorFont) {
  using namespace epub_cover;
  const int w = kTitledCoverWidth, h = kTitledCoverHeight;
  QImage cover(w, h, QImage::Format_RGB32);
  QPainter painter(&cover);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QColor gold(0xC8, 0xB8, 0x8A);
  if (!background.isNull()) {
    const QImage scaled = background.scaled(w, h, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    painter.drawImage(QPointF((w - scaled.width()) / 2.0, (h - scaled.height()) / 2.0), scaled);
  } else {
    // The studio's own cover: slate blue darkening downwards inside a thin gold frame.
    QLinearGradient shade(0, 0, 0, h);
    shade.setColorAt(0, QColor(0x4A, 0x57, 0x6C));
    shade.setColorAt(1, QColor(0x20, 0x27, 0x33));
    painter.fillRect(cover.rect(), shade);
    painter.setPen(QPen(gold, 10));
    const double inset = w * 0.06;
    painter.drawRect(QRectF(inset, inset, w - 2 * inset, h - 2 * inset));
  }
  const bool light = isLight(cover);
  painter.setPen(light ? QColor(0x1A, 0x1A, 0x1A) : QColor(Qt::white));
  const double side = w * 0.1;
  const QSizeF titleBox(w - 2 * side, h * 0.3);
  const auto [titleFace, titleLines] = fitted(title.trimmed(), titleFont, titleBox, 180, 64);
  const double titleHeight = titleLines.size() * titleFace.pixelSize() * 1.15;
  painter.translate(side, 0);
  drawCentred(painter, titleFace, titleLines, h * 0.18 + (titleBox.height() - titleHeight) / 2, titleBox.width());
  if (author && !author->trimmed().isEmpty()) {
    const auto [authorFace, authorLines] = fitted(author->trimmed(), authorFont, QSizeF(titleBox.width(), h * 0.12), 96, 40);
    if (!light && background.isNull()) painter.setPen(gold);
    drawCentred(painter, authorFace, authorLines, h * 0.8, titleBox.width());
  }
  painter.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  cover.save(&buffer, "PNG");
  return png;
}

}  // namespace qv
