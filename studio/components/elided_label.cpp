#include "studio/components/elided_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace qv {

ElidedLabel::ElidedLabel(const QString& text, int maxLines, QWidget* parent)
    : QLabel(parent), m_maxLines(std::max(1, maxLines)) {
  setTextFormat(Qt::PlainText);
  setText(text);
  QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  policy.setHeightForWidth(m_maxLines > 1);
  setSizePolicy(policy);
}

int ElidedLabel::linesAt(int width) const { return linesFor(text(), font(), width, m_maxLines); }

int ElidedLabel::linesFor(const QString& text, const QFont& font, int width, int maxLines) {
  if (maxLines <= 1 || width <= 0) return 1;
  // Text shorter than the width on one line needs no layout.
  if (!text.contains(u'\n') && QFontMetrics(font).horizontalAdvance(text) <= width) return 1;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int lines = 0;
  while (lines < maxLines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    ++lines;
  }
  layout.endLayout();
  return std::max(1, lines);
}

void ElidedLabel::fixHeightAt(int narrowest) { setFixedHeight(heightForWidth(narrowest)); }

int ElidedLabel::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  return fontMetrics().lineSpacing() * linesAt(width - m.left() - m.right()) + m.top() + m.bottom();
}

QSize ElidedLabel::sizeHint() const {
  const QMargins m = contentsMargins();
  const int width = fontMetrics().horizontalAdvance(text()) + m.left() + m.right();
  return {width, fontMetrics().lineSpacing() + m.top() + m.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, sizeHint().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  painter.setFont(font());
  const QRect area = contentsRect();
  const QFontMetrics metrics = fontMetrics();
  if (m_maxLines == 1) {
    QString line = text();
    line.replace(u'\n', u' ');
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(line, Qt::ElideRight, area.width()));
    return;
  }
  QTextLayout layout(text(), font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int y = area.top();
  for (int n = 0; n < m_maxLines; ++n) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(area.width());
    const bool last = n == m_maxLines - 1;
    const QString piece = text().mid(line.textStart(), last ? -1 : line.textLength());
    if (last) {
      QString rest = piece;
      rest.replace(u'\n', u' ');
      painter.drawText(QPoint(area.left(), y + metrics.ascent()), metrics.elidedText(rest, Qt::ElideRight, area.width()));
    } else {
      painter.drawText(QPoint(area.left(), y + metrics.ascent()), piece.trimmed());
    }
    y += metrics.lineSpacing();
  }
  layout.endLayout();
}

}  // namespace qv
