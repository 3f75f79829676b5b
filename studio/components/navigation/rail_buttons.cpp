/*
 * Paints the rail's item buttons and its collapse toggle by hand instead of through the widget
 * style. RailItemButton picks a section look or an indented sub-entry look, each with an icon-only
 * form, from its checked, hovered and collapsed state and its current width. CollapseToggleButton
 * runs an animation that writes the angle into m_turn, and its paint code turns the chevron by it.
 * Setters and hover events only change state and ask for a repaint, so drawing stays inside
 * paintEvent.
 */
#include "studio/components/navigation/rail_buttons.h"

#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_colors.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace qv {

namespace {

const QColor kRailCream = QColor::fromRgba(0xFFF2EBDD);

// Takes the colour by value, so the shared colour constants keep their own alpha.
QColor railAlpha(QColor color, double alpha) {
  color.setAlphaF(alpha);
  return color;
}

void drawRailIcon(QPainter& p, const QString& name, const QColor& color, int side, const QPointF& topLeft,
                  qreal ratio) {
  p.drawPixmap(topLeft, materialIconPixmap(name, color, side, IconStyle::outlined, ratio));
}

}  // namespace

RailItemButton::RailItemButton(const QString& iconName, const QString& label, bool subEntry, QWidget* parent)
    : QToolButton(parent), m_iconName(iconName), m_label(label), m_sub(subEntry) {
  // paintEvent draws m_label itself, but the button's text still serves its size hint and its
  // accessible name.
  setText(label);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(scaled(subEntry ? 36 : 44));
  setMinimumWidth(0);
}

void RailItemButton::setCollapsed(bool collapsed) {
  m_collapsed = collapsed;
  // The name moves to the tooltip while only the icon is drawn.
  setToolTip(collapsed ? m_label : QString());
  update();
}

double RailItemButton::cornerRadius() const {
  if (m_sub) return m_collapsed ? 10 : 6;
  return m_collapsed ? 12 : 4;
}

void RailItemButton::enterEvent(QEnterEvent* event) {
  m_hovered = true;
  update();
  QToolButton::enterEvent(event);
}

void RailItemButton::leaveEvent(QEvent* event) {
  m_hovered = false;
  update();
  QToolButton::leaveEvent(event);
}

void RailItemButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (m_sub) {
    paintSubEntry(p, isChecked());
  } else {
    paintSection(p, isChecked());
  }
}

void RailItemButton::paintSection(QPainter& p, bool selected) {
  const QColor primary = activeAccentColor;
  const double radius = cornerRadius();
  // Half a pixel inwards puts the 1 px outline on pixel centres. On the bare rect it would blur
  // over two pixels and lose its outer half at the widget's edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (selected) {
    p.setPen(QPen(railAlpha(primary, 0.55), 1));
    p.setBrush(QColor(255, 255, 255, 13));
    p.drawRoundedRect(box, radius, radius);
  } else if (m_hovered) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 8));
    p.drawRoundedRect(box, radius, radius);
  }
  const QColor ink = selected ? primary : QuorvantaColors::mist;
  const qreal ratio = devicePixelRatioF();
  // Icon only while collapsed, or while the width animation has not yet made room for the label.
  if (m_collapsed || width() < 60) {
    const int side = scaled(22);
    drawRailIcon(p, m_iconName, ink, side, QPointF((width() - side) / 2.0, (height() - side) / 2.0), ratio);
    return;
  }
  // If scaled() returns its argument, the icon starts at 2 + 3 + 12 = 17 and the label at 17 + 21
  // + 12 = 50. A button 176 px wide then leaves 176 - 50 - 6 = 120 px for text.
  double x = 2;
  const double barHeight = selected ? scaled(28) : 0;
  if (barHeight > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(primary);
    p.drawRoundedRect(QRectF(x, (height() - barHeight) / 2.0, 3, barHeight), 1.5, 1.5);
  }
  // The bar's 3 px are added even when no bar is drawn, so icon and label do not shift on
  // selection.
  x += 3 + scaled(12);
  const int side = scaled(21);
  drawRailIcon(p, m_iconName, ink, side, QPointF(x, (height() - side) / 2.0), ratio);
  x += side + scaled(12);
  QFont font = this->font();
  font.setPixelSize(15);
  font.setWeight(selected ? QFont::DemiBold : QFont::Medium);
  p.setFont(font);
  p.setPen(selected ? kRailCream : QuorvantaColors::mist);
  // The width stops at zero where the label would start beyond the button's end.
  const QRectF textBox(x, 0, std::max(0.0, width() - x - 6), height());
  // Measured with the changed font, not the widget's own: the selected weight is heavier, so the
  // same label can need shortening sooner.
  p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(font).elidedText(m_label, Qt::ElideRight, int(textBox.width())));
}

void RailItemButton::paintSubEntry(QPainter& p, bool selected) {
  const QColor primary = activeAccentColor;
  const QColor muted = railAlpha(QuorvantaColors::mist, 0.75);
  const QColor ink = selected ? primary : muted;
  const qreal ratio = devicePixelRatioF();
  const double radius = cornerRadius();
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // In this narrow form selection shows as an outline without a fill, and hovering changes
  // nothing.
  if (m_collapsed || width() < 60) {
    if (selected) {
      p.setPen(QPen(railAlpha(primary, 0.6), 1));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(box, radius, radius);
    }
    const int side = scaled(18);
    drawRailIcon(p, m_iconName, ink, side, QPointF((width() - side) / 2.0, (height() - side) / 2.0), ratio);
    return;
  }
  if (selected || m_hovered) {
    p.setPen(Qt::NoPen);
    p.setBrush(selected ? railAlpha(primary, 0.12) : QColor(255, 255, 255, 8));
    p.drawRoundedRect(box, radius, radius);
  }
  // With scaled() returning its argument, the icon starts at 28 + 2 + 10 = 40 and the label at 40
  // + 16 + 8 = 64, against 17 and 50 in a section. That indent marks the entry as part of the
  // section above.
  double x = scaled(28);
  if (selected) {
    const double barHeight = scaled(20);
    p.setPen(Qt::NoPen);
    p.setBrush(primary);
    p.drawRoundedRect(QRectF(x, (height() - barHeight) / 2.0, 2, barHeight), 1, 1);
  }
  x += 2 + scaled(10);
  const int side = scaled(16);
  drawRailIcon(p, m_iconName, ink, side, QPointF(x, (height() - side) / 2.0), ratio);
  x += side + scaled(8);
  QFont font = this->font();
  font.setPixelSize(13);
  font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
  p.setFont(font);
  p.setPen(selected ? kRailCream : muted);
  const QRectF textBox(x, 0, std::max(0.0, width() - x - 6), height());
  p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(font).elidedText(m_label, Qt::ElideRight, int(textBox.width())));
}

CollapseToggleButton::CollapseToggleButton(QWidget* parent)
    : QToolButton(parent), m_animation(new QVariantAnimation(this)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setFixedWidth(scaled(14));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  m_animation->setDuration(220);
  m_animation->setEasingCurve(QEasingCurve::OutCubic);
  connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    // Keeping the angle here lets an interrupted turn go on from where it stands.
    m_turn = value.toDouble();
    update();
  });
}

void CollapseToggleButton::setCollapsed(bool collapsed) {
  const double target = collapsed ? 180.0 : 0.0;
  // All three tests are needed: the flag alone may match while the chevron is still turning. A
  // repeated call during a turn starts it again from the current angle with the full duration.
  if (collapsed == m_collapsed && m_animation->state() != QAbstractAnimation::Running && m_turn == target) return;
  m_collapsed = collapsed;
  m_animation->stop();
  // A button that is not on screen jumps straight to its angle, so it does not start turning when
  // it first appears.
  if (!isVisible()) {
    m_turn = target;
    update();
    return;
  }
  // Collapsing and then expanding at 120 degrees turns back from 120 to 0, without a jump to 180.
  m_animation->setStartValue(m_turn);
  m_animation->setEndValue(target);
  m_animation->start();
}

void CollapseToggleButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QuorvantaColors::interfaceBlue);
  const double tabHeight = scaled(40);
  const QRectF tab(0, (height() - tabHeight) / 2.0, width(), tabHeight);
  // At a width of 14 px this is min(6, 7) = 6; below 12 px the corner shrinks to half the width.
  const double r = std::min(6.0, width() / 2.0);
  QPainterPath path;
  // The left corners stay square and only the right ones are rounded, so the tab looks attached to
  // the body on its left.
  path.moveTo(tab.topLeft());
  path.lineTo(tab.right() - r, tab.top());
  path.quadTo(tab.topRight(), QPointF(tab.right(), tab.top() + r));
  path.lineTo(tab.right(), tab.bottom() - r);
  path.quadTo(tab.bottomRight(), QPointF(tab.right() - r, tab.bottom()));
  path.lineTo(tab.bottomLeft());
  path.closeSubpath();
  p.fillPath(path, underMouse() ? QuorvantaColors::storm : QuorvantaColors::interfaceSecondary);
  const int side = scaled(13);
  // With the origin at the tab's centre, the icon turns around its own middle. At 180 degrees the
  // left chevron points right.
  p.translate(tab.center());
  p.rotate(m_turn);
  p.drawPixmap(QPointF(-side / 2.0, -side / 2.0),
               materialIconPixmap(QStringLiteral("chevron_left"), QuorvantaColors::mist, side, IconStyle::filled,
                                  devicePixelRatioF()));
}

}  // namespace qv
