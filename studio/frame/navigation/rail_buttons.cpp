#include "studio/frame/navigation/rail_buttons.h"

#include "studio/frame/navigation/above_tooltip.h"

#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QEnterEvent>
#include <cmath>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace qv {

namespace {

const QColor kRailCream = QColor::fromRgba(0xFFF2EBDD);

QColor railAlpha(QColor color, double alpha) {
  color.setAlphaF(alpha);
  return color;
}

void drawRailIcon(QPainter& p, const QString& name, const QColor& color, int side, const QPointF& topLeft,
                  qreal ratio) {
  p.drawPixmap(topLeft, materialIconPixmap(name, color, side, IconStyle::outlined, ratio));
}

double railMix(double from, double to, double t) { return from + (to - from) * t; }

QColor railMixColor(const QColor& from, const QColor& to, double t) {
  return QColor::fromRgbF(float(railMix(from.redF(), to.redF(), t)), float(railMix(from.greenF(), to.greenF(), t)),
                          float(railMix(from.blueF(), to.blueF(), t)), float(railMix(from.alphaF(), to.alphaF(), t)));
}

// The icon in its resting ink faded into its selected ink, so a gliding selection never asks the
// icon cache for in-between colours.
void drawRailIconBlend(QPainter& p, const QString& name, const QColor& rest, const QColor& selected, double look,
                       int side, const QPointF& topLeft, qreal ratio) {
  const double saved = p.opacity();
  if (look < 1.0) {
    p.setOpacity(saved * (1.0 - look));
    drawRailIcon(p, name, rest, side, topLeft, ratio);
  }
  if (look > 0.0) {
    p.setOpacity(saved * look);
    drawRailIcon(p, name, selected, side, topLeft, ratio);
  }
  p.setOpacity(saved);
}

}  // namespace

RailItemButton::RailItemButton(std::shared_ptr<state::Ref> ref, const QString& iconName, const QString& label,
                               bool subEntry, QWidget* parent)
    : QToolButton(parent), m_ref(std::move(ref)), m_iconName(iconName), m_label(label), m_sub(subEntry), m_look(new QVariantAnimation(this)) {
  setText(label);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(themeOf(m_ref).scaled(subEntry ? 36 : 44));
  setMinimumWidth(0);
  m_now = target();
  m_from = m_now;
  m_look->setDuration(subEntry ? 150 : 180);
  m_look->setEasingCurve(QEasingCurve::InOutCubic);
  m_look->setStartValue(0.0);
  m_look->setEndValue(1.0);
  connect(m_look, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    const double t = value.toDouble();
    if (t >= 1.0) return;  // the finished signal sets the exact end state
    const Look to = target();
    m_now = {railMix(m_from.selected, to.selected, t), railMix(m_from.hovered, to.hovered, t),
             railMix(m_from.radius, to.radius, t)};
    update();
  });
  connect(m_look, &QVariantAnimation::finished, this, [this] {
    m_now = target();
    update();
  });
  connect(this, &QAbstractButton::toggled, this, [this] { glideToTarget(); });
  AboveToolTip::attach(this, 400);
}

RailItemButton::Look RailItemButton::target() const {
  return {isChecked() ? 1.0 : 0.0, m_hovered ? 1.0 : 0.0, cornerRadius()};
}

bool RailItemButton::isAnimating() const { return m_look->state() == QAbstractAnimation::Running; }

void RailItemButton::glideToTarget() {
  const Look to = target();
  m_look->stop();
  if (!isVisible() || m_now == to) {
    m_now = to;
    update();
    return;
  }
  m_from = m_now;
  m_look->start();
}

void RailItemButton::setCollapsed(bool collapsed) {
  m_collapsed = collapsed;
  setToolTip(collapsed ? m_label : QString());
  glideToTarget();
}

double RailItemButton::cornerRadius() const {
  if (m_sub) return m_collapsed ? 10 : 6;
  return m_collapsed ? 12 : 4;
}

void RailItemButton::enterEvent(QEnterEvent* event) {
  m_hovered = true;
  glideToTarget();
  QToolButton::enterEvent(event);
}

void RailItemButton::leaveEvent(QEvent* event) {
  m_hovered = false;
  glideToTarget();
  QToolButton::leaveEvent(event);
}

void RailItemButton::paintEvent(QPaintEvent*) {
  const Theme& theme = themeOf(m_ref);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool selected = m_now.selected >= 0.5;
  if (m_sub) {
    paintSubEntry(p, theme, selected);
  } else {
    paintSection(p, theme, selected);
  }
}

void RailItemButton::paintSection(QPainter& p, const Theme& theme, bool selected) {
  const QColor primary = theme.accent;
  const double look = m_now.selected;
  const double radius = m_now.radius;
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Resting fill: white at 3 % while hovered; selected: white at 5 % with the primary border.
  const double fillAlpha = railMix(8.0 * m_now.hovered, 13.0, look) / 255.0;
  if (fillAlpha > 0 || look > 0) {
    p.setPen(look > 0 ? QPen(railAlpha(primary, 0.55 * look), 1) : QPen(Qt::NoPen));
    p.setBrush(QColor(255, 255, 255, int(std::lround(fillAlpha * 255))));
    p.drawRoundedRect(box, radius, radius);
  }
  const qreal ratio = devicePixelRatioF();
  // Icon only while collapsed, or while the width animation has not yet made room for the label.
  if (m_collapsed || width() < 60) {
    const int side = theme.scaled(22);
    drawRailIconBlend(p, m_iconName, theme.mist, primary, look, side,
                      QPointF((width() - side) / 2.0, (height() - side) / 2.0), ratio);
    return;
  }
  double x = 2;
  const double barHeight = theme.scaled(28) * look;
  if (barHeight > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(primary);
    p.drawRoundedRect(QRectF(x, (height() - barHeight) / 2.0, 3, barHeight), 1.5, 1.5);
  }
  x += 3 + theme.scaled(12);
  const int side = theme.scaled(21);
  drawRailIconBlend(p, m_iconName, theme.mist, primary, look, side, QPointF(x, (height() - side) / 2.0),
                    ratio);
  x += side + theme.scaled(12);
  QFont font = this->font();
  font.setPixelSize(15);
  font.setWeight(selected ? QFont::DemiBold : QFont::Medium);
  p.setFont(font);
  p.setPen(railMixColor(theme.mist, kRailCream, look));
  const QRectF textBox(x, 0, std::max(0.0, width() - x - 6), height());
  p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(font).elidedText(m_label, Qt::ElideRight, int(textBox.width())));
}

void RailItemButton::paintSubEntry(QPainter& p, const Theme& theme, bool selected) {
  const QColor primary = theme.accent;
  const QColor muted = railAlpha(theme.mist, 0.85);  // muted, still readable on the rail
  const double look = m_now.selected;
  const qreal ratio = devicePixelRatioF();
  const double radius = m_now.radius;
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (m_collapsed || width() < 60) {
    if (look > 0) {
      p.setPen(QPen(railAlpha(primary, 0.6 * look), 1));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(box, radius, radius);
    }
    const int side = theme.scaled(18);
    drawRailIconBlend(p, m_iconName, muted, primary, look, side,
                      QPointF((width() - side) / 2.0, (height() - side) / 2.0), ratio);
    return;
  }
  if (look > 0 || m_now.hovered > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(railMixColor(QColor(255, 255, 255, int(std::lround(8 * m_now.hovered))), railAlpha(primary, 0.12),
                            look));
    p.drawRoundedRect(box, radius, radius);
  }
  double x = theme.scaled(28);
  if (look > 0) {
    const double barHeight = theme.scaled(20) * look;
    p.setPen(Qt::NoPen);
    p.setBrush(primary);
    p.drawRoundedRect(QRectF(x, (height() - barHeight) / 2.0, 2, barHeight), 1, 1);
  }
  x += 2 + theme.scaled(10);
  const int side = theme.scaled(16);
  drawRailIconBlend(p, m_iconName, muted, primary, look, side, QPointF(x, (height() - side) / 2.0), ratio);
  x += side + theme.scaled(8);
  QFont font = this->font();
  font.setPixelSize(13);
  font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
  p.setFont(font);
  p.setPen(railMixColor(muted, kRailCream, look));
  const QRectF textBox(x, 0, std::max(0.0, width() - x - 6), height());
  p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(font).elidedText(m_label, Qt::ElideRight, int(textBox.width())));
}

CollapseToggleButton::CollapseToggleButton(std::shared_ptr<state::Ref> ref, QWidget* parent)
    : QToolButton(parent), m_ref(std::move(ref)), m_animation(new QVariantAnimation(this)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setFixedWidth(themeOf(m_ref).scaled(14));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  AboveToolTip::attach(this, 400);
  m_animation->setDuration(220);
  m_animation->setEasingCurve(QEasingCurve::OutCubic);
  connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    m_turn = value.toDouble();
    update();
  });
}

void CollapseToggleButton::setCollapsed(bool collapsed) {
  const double target = collapsed ? 180.0 : 0.0;
  if (collapsed == m_collapsed && m_animation->state() != QAbstractAnimation::Running && m_turn == target) return;
  m_collapsed = collapsed;
  m_animation->stop();
  if (!isVisible()) {
    m_turn = target;
    update();
    return;
  }
  m_animation->setStartValue(m_turn);
  m_animation->setEndValue(target);
  m_animation->start();
}

void CollapseToggleButton::paintEvent(QPaintEvent*) {
  const Theme& theme = themeOf(m_ref);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), theme.interfaceBlue);
  const double tabHeight = theme.scaled(40);
  const QRectF tab(0, (height() - tabHeight) / 2.0, width(), tabHeight);
  const double r = std::min(6.0, width() / 2.0);
  QPainterPath path;
  path.moveTo(tab.topLeft());
  path.lineTo(tab.right() - r, tab.top());
  path.quadTo(tab.topRight(), QPointF(tab.right(), tab.top() + r));
  path.lineTo(tab.right(), tab.bottom() - r);
  path.quadTo(tab.bottomRight(), QPointF(tab.right() - r, tab.bottom()));
  path.lineTo(tab.bottomLeft());
  path.closeSubpath();
  p.fillPath(path, underMouse() ? theme.storm : theme.interfaceSecondary);
  const int side = theme.scaled(13);
  p.translate(tab.center());
  p.rotate(m_turn);
  p.drawPixmap(QPointF(-side / 2.0, -side / 2.0),
               materialIconPixmap(QStringLiteral("chevron_left"), theme.mist, side, IconStyle::filled,
                                  devicePixelRatioF()));
}

}  // namespace qv
