/*
 * Draws plain text on a bounded number of lines. heightForWidth() counts the wrapped lines through
 * linesFor(), and paintEvent() wraps the text again when text, font or width has changed since it
 * last did so. Both use the same wrap mode and have to keep doing so, or the height reserved would
 * not match the lines drawn.
 */
#include "studio/components/elided_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QHash>
#include <QTextLayout>

#include <algorithm>

namespace qv {

ElidedLabel::ElidedLabel(const QString& text, int maxLines, QWidget* parent)
    : QLabel(parent), m_maxLines(std::max(1, maxLines)) {
  setTextFormat(Qt::PlainText);
  setText(text);
  // Ignored lets a layout make the label narrower than its size hint, which is as wide as the
  // whole text. Height follows width only when the text may wrap.
  QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  policy.setHeightForWidth(m_maxLines > 1);
  setSizePolicy(policy);
}

int ElidedLabel::linesAt(int width) const { return linesFor(text(), font(), width, m_maxLines); }

int ElidedLabel::linesFor(const QString& text, const QFont& font, int width, int maxLines) {
  if (maxLines <= 1 || width <= 0) return 1;
  // Text shorter than the width on one line needs no layout.
  if (!text.contains(u'\n') && QFontMetrics(font).horizontalAdvance(text) <= width) return 1;
  // Boards ask again for every card they place and show: the answers are kept (a bounded set, per thread).
  thread_local QHash<QString, int> known;
  // The key holds everything the answer depends on. The text goes last, so a '|' inside it cannot
  // shift the fields before it.
  const QString key = font.key() + u'|' + QString::number(width) + u'|' + QString::number(maxLines) + u'|' + text;
  if (auto it = known.constFind(key); it != known.constEnd()) return *it;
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
  if (known.size() >= 8192) known.clear();
  known.insert(key, std::max(1, lines));
  return std::max(1, lines);
}

void ElidedLabel::fixHeightAt(int narrowest) { setFixedHeight(heightForWidth(narrowest)); }

// With a line spacing of 16, margins of 4 above and below and text that takes two lines, this
// gives 16 * 2 + 4 + 4 = 40.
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
  // The colour is not compared: static text is drawn with the painter's current pen, so a palette
  // change needs no new layout.
  if (m_laid.text != text() || m_laid.font != font() || m_laid.width != area.width()) {
    m_laid.text = text();
    m_laid.font = font();
    m_laid.width = area.width();
    m_laid.lines.clear();
    auto add = [&](const QString& piece) {
      QStaticText line(piece);
      // Without this QStaticText guesses the format and could read typed tags as rich text.
      line.setTextFormat(Qt::PlainText);
      line.prepare(QTransform(), font());
      m_laid.lines.push_back(std::move(line));
    };
    if (m_maxLines == 1) {
      QString line = text();
      line.replace(u'\n', u' ');
      add(metrics.elidedText(line, Qt::ElideRight, area.width()));
    } else {
      QTextLayout layout(text(), font());
      QTextOption option;
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      layout.setTextOption(option);
      layout.beginLayout();
      for (int n = 0; n < m_maxLines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(area.width());
        const bool last = n == m_maxLines - 1;
        // The last line takes the whole rest of the text, so that elidedText() sees what does not
        // fit and adds the ellipsis. If line two of two starts at character 40 of 100, its piece
        // is characters 40 to 99.
        const QString piece = text().mid(line.textStart(), last ? -1 : line.textLength());
        if (last) {
          QString rest = piece;
          rest.replace(u'\n', u' ');
          add(metrics.elidedText(rest, Qt::ElideRight, area.width()));
        } else {
          add(piece.trimmed());
        }
      }
      layout.endLayout();
    }
  }
  if (m_maxLines == 1) {
    // One line sits in the middle of the label's height.
    if (!m_laid.lines.empty()) {
      painter.drawStaticText(QPoint(area.left(), area.top() + (area.height() - metrics.height()) / 2), m_laid.lines[0]);
    }
    return;
  }
  int y = area.top();
  for (const QStaticText& line : m_laid.lines) {
    painter.drawStaticText(QPoint(area.left(), y), line);
    y += metrics.lineSpacing();
  }
}

}  // namespace qv
