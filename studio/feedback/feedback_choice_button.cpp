/*
 * Draws a checkable button whose marked and hovered looks fade in and out. Two numbers from 0 to
 * 1, m_mark and m_hover, hold the current look, and paintEvent() derives its colours, icon and
 * label weight from them. Toggling, entering and leaving all go through glide(), which restarts
 * one shared animation from wherever the look stands. Its ticks move both numbers towards the
 * button's actual state and ask for a repaint.
 */
#include "studio/feedback/feedback_choice_button.h"

#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"

#include <QEnterEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace qv {

namespace {

// Dark enough to read on the dialog's light surface.
const QColor kChoiceGreyInk = QColor(0x5E, 0x5E, 0x5E);
const QColor kChoiceGreyBorder = QColor(0xCC, 0xCC, 0xCC);

QColor choiceAlpha(QColor color, double alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

// Blends alpha along with the colour channels, so a transparent fill can fade into a tinted one.
QColor choiceMix(const QColor& from, const QColor& to, double t) {
  auto mix = [t](float a, float b) { return float(a + (b - a) * t); };
  return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                          mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

}  // namespace

FeedbackChoiceButton::FeedbackChoiceButton(const QString& iconName, const QString& text, const QColor& color,
                                           double markedFillAlpha, QWidget* parent)
    : QToolButton(parent),
      m_iconName(iconName),
      m_color(color),
      m_fillAlpha(markedFillAlpha),
      m_animation(new QVariantAnimation(this)) {
  setText(text);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  m_animation->setDuration(120);
  m_animation->setEasingCurve(QEasingCurve::InOutCubic);
  m_animation->setStartValue(0.0);
  m_animation->setEndValue(1.0);
  // The targets are read afresh on each tick, while the starting points are those glide() stored.
  // At t = 1 the target is taken directly, so no rounding remainder is left for glide()'s equality
  // test.
  connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    const double t = value.toDouble();
    const double mark = isChecked() ? 1.0 : 0.0;
    const double hover = m_hovered ? 1.0 : 0.0;
    m_mark = t >= 1.0 ? mark : m_markFrom + (mark - m_markFrom) * t;
    m_hover = t >= 1.0 ? hover : m_hoverFrom + (hover - m_hoverFrom) * t;
    update();
  });
  connect(m_animation, &QVariantAnimation::finished, this, [this] {
    m_mark = isChecked() ? 1.0 : 0.0;
    m_hover = m_hovered ? 1.0 : 0.0;
    update();
  });
  // toggled also fires for setChecked() from code, so marks set by the dialog glide just as clicks
  // do.
  connect(this, &QAbstractButton::toggled, this, &FeedbackChoiceButton::glide);
}

bool FeedbackChoiceButton::isAnimating() const { return m_animation->state() == QAbstractAnimation::Running; }

QSize FeedbackChoiceButton::sizeHint() const {
  QFont bold = font();
  bold.setBold(true);
  // Measured in bold even while unmarked, so the button does not change width when marked. The
  // fixed parts add up to 52 px: a label 60 px wide gives a 112 by 34 button.
  return {16 + 12 + 16 + 8 + QFontMetrics(bold).horizontalAdvance(text()), 34};
}

void FeedbackChoiceButton::glide() {
  const double mark = isChecked() ? 1.0 : 0.0;
  const double hover = m_hovered ? 1.0 : 0.0;
  m_animation->stop();
  // Off screen, or with nothing to change, the look jumps to its target without an animation.
  if (!isVisible() || (m_mark == mark && m_hover == hover)) {
    m_mark = mark;
    m_hover = hover;
    update();
    return;
  }
  // Starting from the current look keeps an interrupted fade smooth: if the pointer leaves at
  // m_hover 0.6, the fade runs from 0.6 down to 0 instead of jumping to 1 first.
  m_markFrom = m_mark;
  m_hoverFrom = m_hover;
  m_animation->start();
}

void FeedbackChoiceButton::enterEvent(QEnterEvent* event) {
  // Set before glide(), which reads it as the new target.
  m_hovered = true;
  glide();
  QToolButton::enterEvent(event);
}

void FeedbackChoiceButton::leaveEvent(QEvent* event) {
  m_hovered = false;
  glide();
  QToolButton::leaveEvent(event);
}

void FeedbackChoiceButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset centres the 1 px border on whole pixels, so it stays sharp and inside the
  // widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Resting: no fill, or black at 4 % while hovered; marked: the colour's light fill.
  const QColor rest = QColor(0, 0, 0, int(std::lround(255 * 0.04 * m_hover)));
  p.setBrush(choiceMix(rest, choiceAlpha(m_color, m_fillAlpha), m_mark));
  p.setPen(QPen(choiceMix(kChoiceGreyBorder, choiceAlpha(m_color, 0.35), m_mark), 1));
  p.drawRoundedRect(box, 8, 8);
  // Font weight cannot be blended here, so it switches halfway through the fade.
  const bool marked = m_mark >= 0.5;
  // Marked, the label and icon take the colour darkened as far as small text on its own tint needs.
  const QColor markedInk = accentInk(m_color);
  const QColor ink = choiceMix(kChoiceGreyInk, markedInk, m_mark);
  const int side = 16;
  const QPointF iconAt(12, (height() - side) / 2.0);
  const qreal ratio = devicePixelRatioF();
  // Both inks cross-fade, so the icon cache only ever holds the two end colours.
  p.setOpacity(1.0 - m_mark);
  p.drawPixmap(iconAt, materialIconPixmap(m_iconName, kChoiceGreyInk, side, IconStyle::outlined, ratio));
  p.setOpacity(m_mark);
  p.drawPixmap(iconAt, materialIconPixmap(m_iconName, markedInk, side, IconStyle::outlined, ratio));
  p.setOpacity(1.0);
  QFont label = font();
  label.setBold(marked);
  p.setFont(label);
  p.setPen(ink);
  // The label starts at 36 px, after margin, icon and gap, and ends 8 px before the right edge.
  p.drawText(QRectF(12 + side + 8, 0, width() - (12 + side + 8) - 8, height()), Qt::AlignVCenter | Qt::AlignLeft,
             text());
}

}  // namespace qv
