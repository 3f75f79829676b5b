/*
 * Works out the size hints of a plain-text label as QLabel would, but remembers the measurements,
 * so repeated layout passes don't break the text into lines again. The public size methods first
 * check that the label is of a kind handled here, then call refresh(), which empties the caches if
 * anything recorded has changed. Only after that may sizeFor() and textRect() run, since they read
 * the stored inputs, extra room and flags. A separate helper sets the font and colour of a widget.
 */
#include "studio/dashboard/measured_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPalette>
#include <QStyle>

#include <algorithm>

namespace qv {

MeasuredLabel::MeasuredLabel(const QString& text, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setText(text);
}

// The style is not among the recorded inputs, so a change of it has to drop the measurements here.
void MeasuredLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) m_valid = false;
  QLabel::changeEvent(event);
}

// Other labels are left to QLabel, which lays them out differently: with a buddy, for one, "&"
// marks a shortcut and is not shown as itself.
bool MeasuredLabel::measurable() const {
  // An empty label may be a text label or none, which QLabel sizes differently: it answers for itself.
  return textFormat() == Qt::PlainText && !text().isEmpty() && pixmap().isNull() && !buddy() &&
         !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
}

MeasuredLabel::Inputs MeasuredLabel::inputs() const {
  Inputs in;
  in.text = text();
  in.font = font();
  in.alignment = alignment();
  // The wrap flag travels with the alignment, so switching wrapping also empties the caches and
  // reaches m_flags.
  if (wordWrap()) in.alignment |= Qt::Alignment(int(Qt::TextWordWrap));
  in.margin = margin();
  in.indent = indent();
  in.frameWidth = frameWidth();
  in.contents = contentsMargins();
  in.minimum = minimumSize();
  in.maximumWidth = maximumWidth();
  return in;
}

void MeasuredLabel::refresh() const {
  Inputs now = inputs();
  if (m_valid && now == m_inputs) return;
  m_inputs = std::move(now);
  m_valid = true;
  // An invalid rectangle or size stands for "not measured yet".
  m_oneLine = QRect();
  m_knownCount = 0;
  m_knownNext = 0;
  m_hint = QSize();
  m_minimumHint = QSize();
  // The extra room and the layout flags QLabel gives its text.
  const QFontMetrics metrics = fontMetrics();
  const Qt::LayoutDirection direction = m_inputs.text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
  const int align = int(QStyle::visualAlignment(direction, QFlag(int(m_inputs.alignment) | Qt::TextExpandTabs)));
  m_hextra = 2 * m_inputs.margin;
  m_vextra = m_hextra;
  int indentation = m_inputs.indent;
  // A negative indent means automatic and counts only with a frame. With an "x" 7 pixels wide and
  // a margin of 2 it is 7 - 4 = 3, so left-aligned text gets 4 + 3 = 7 pixels of extra width.
  if (indentation < 0 && m_inputs.frameWidth) indentation = metrics.horizontalAdvance(u'x') - m_inputs.margin * 2;
  if (indentation > 0) {
    if (align & (Qt::AlignLeft | Qt::AlignRight)) m_hextra += indentation;
    if (align & (Qt::AlignTop | Qt::AlignBottom)) m_vextra += indentation;
  }
  m_flags = align & ~(Qt::AlignVCenter | Qt::AlignHCenter);
}

QRect MeasuredLabel::textRect(int width) const {
  const QFontMetrics metrics = fontMetrics();
  const QString& text = m_inputs.text;
  const int room = m_hextra + m_inputs.contents.left() + m_inputs.contents.right();
  if (!(m_flags & Qt::TextWordWrap)) {
    // Unwrapped, the width only moves the box sideways: its size is the same at every width.
    if (!m_oneLine.isValid()) m_oneLine = metrics.boundingRect(0, 0, width, 2000, m_flags, text);
    return m_oneLine;
  }
  if (!m_oneLine.isValid()) {
    m_oneLine = metrics.boundingRect(0, 0, QWIDGETSIZE_MAX - room, 2000, m_flags, text);
    // With the widest character to spare, the text breaks where it does on an unbounded line.
    m_oneLineRoom = m_oneLine.width() + metrics.maxWidth();
  }
  // If the line is 200 pixels wide and the widest character 20, any width from 220 up is answered
  // without measuring.
  if (width >= m_oneLineRoom) return m_oneLine;
  for (int i = 0; i < m_knownCount; ++i)
    if (m_known[i].width == width) return m_known[i].rect;
  const QRect rect = metrics.boundingRect(0, 0, width, 2000, m_flags, text);
  // The slots are reused in turn: once they are full, a new width overwrites the oldest.
  m_known[m_knownNext] = {width, rect};
  m_knownNext = (m_knownNext + 1) % int(m_known.size());
  m_knownCount = std::min(m_knownCount + 1, int(m_known.size()));
  return rect;
}

QSize MeasuredLabel::sizeFor(int width) const {
  // As QLabel works it out: a wrapping label that is free to choose tries narrower widths while the
  // text stays within a few lines.
  if (m_inputs.minimum.width() > 0) width = std::max(width, m_inputs.minimum.width());
  const QSize contents(m_inputs.contents.left() + m_inputs.contents.right(), m_inputs.contents.top() + m_inputs.contents.bottom());
  const QFontMetrics metrics = fontMetrics();
  // Tested after the minimum width is applied: -1 with a minimum of 120 has become 120, and no
  // narrower widths are tried.
  const bool tryWidth = width < 0 && (m_flags & Qt::TextWordWrap);
  if (tryWidth)
    width = std::min(metrics.averageCharWidth() * 80, m_inputs.maximumWidth);
  else if (width < 0)
    width = 2000;
  width -= m_hextra + contents.width();
  QRect box = textRect(width);
  // With an average character of 7 pixels and no extra room, width is 560: a box under four lines
  // high and over 280 wide is measured again at 280. The next test judges that new box.
  if (tryWidth && box.height() < 4 * metrics.lineSpacing() && box.width() > width / 2) box = textRect(width / 2);
  if (tryWidth && box.height() < 2 * metrics.lineSpacing() && box.width() > width / 4) box = textRect(width / 4);
  return (QSize(box.width() + m_hextra, box.height() + m_vextra) + contents).expandedTo(m_inputs.minimum);
}

QSize MeasuredLabel::minimumSizeHint() const {
  if (!measurable()) return QLabel::minimumSizeHint();
  // Polishing can change the font, so it has to come before the inputs are read.
  ensurePolished();
  refresh();
  if (!m_minimumHint.isValid()) {
    m_hint = sizeFor(-1);
    // The width comes from the text broken wherever it can be, the height from the text with all
    // the room it could want.
    QSize least(sizeFor(0).width(), sizeFor(QWIDGETSIZE_MAX).height());
    if (m_hint.height() < least.height()) least.setHeight(m_hint.height());
    m_minimumHint = least;
  }
  return m_minimumHint;
}

QSize MeasuredLabel::sizeHint() const {
  if (!measurable()) return QLabel::sizeHint();
  (void)minimumSizeHint();
  // Called for its side effect: it fills in m_hint along with the minimum.
  return m_hint;
}

int MeasuredLabel::heightForWidth(int width) const {
  if (!measurable()) return QLabel::heightForWidth(width);
  refresh();
  return sizeFor(width).height();
}

// An empty family, a size or weight of 0, or an invalid colour leaves that property alone.
void applyTextLook(QWidget& widget, const TextLook& look) {
  // A fresh font and palette carry only what is set here, so the rest follows the parent.
  QFont font;
  bool ownFont = false;
  if (!look.family.isEmpty()) {
    font.setFamilies({look.family});
    ownFont = true;
  }
  if (look.pixelSize > 0) {
    font.setPixelSize(look.pixelSize);
    ownFont = true;
  }
  if (look.weight > 0) {
    font.setWeight(QFont::Weight(look.weight));
    ownFont = true;
  }
  if (look.italic) {
    font.setStyle(QFont::StyleItalic);
    ownFont = true;
  }
  // A look with no font property skips this, so a font set earlier stays; otherwise the new font
  // replaces it whole.
  if (ownFont) widget.setFont(font);
  if (look.color.isValid()) {
    QPalette palette;
    palette.setColor(QPalette::WindowText, look.color);
    palette.setColor(QPalette::Text, look.color);
    palette.setColor(QPalette::ButtonText, look.color);
    widget.setPalette(palette);
  }
}

}  // namespace qv
