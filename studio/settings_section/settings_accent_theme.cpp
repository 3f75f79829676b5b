/*
 * Derives a small set of colours from one accent and draws the settings controls with them. A
 * stylesheet on the wrapper widget colours buttons and check boxes by their dynamic properties,
 * while the switch, which paints itself, holds its own copy of the colours. A new accent therefore
 * takes two steps in setAccent: rebuild the stylesheet, then hand the accent to the switches found
 * below the wrapper. A switch added later needs its own setAccent call.
 */
#include "studio/settings_section/settings_accent_theme.h"

#include "studio/theme/quorvanta_theme.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

namespace {

// Undoes the sRGB transfer curve for one channel of 0 to 255, giving 0 to 1, so that the weighted
// sum below is a relative luminance.
double linear(int channel) {
  const double v = channel / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

QColor withOpacity(QColor c, double opacity) {
  // Replaces the alpha instead of multiplying it, so an accent that is itself translucent does not
  // fade further.
  c.setAlphaF(float(opacity));
  return c;
}

}  // namespace

bool accentCountsAsLight(Argb accent) {
  // The limit lies at a luminance of about 0.337. For 0xFF6366F1 the luminance is about 0.185, and
  // 0.235 squared is 0.055, so it counts as dark and gets white on it.
  const QColor c = QColor::fromRgba(accent);
  const double l = 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
  return (l + 0.05) * (l + 0.05) > 0.15;
}

SettingsAccentColors settingsAccentColors(Argb accent) {
  const QColor a = QColor::fromRgba(accent);
  return {a,
          accentCountsAsLight(accent) ? QColor(Qt::black) : QColor(Qt::white),
          withOpacity(a, 0.12),
          withOpacity(a, 0.45),
          withOpacity(a, 0.38),
          withOpacity(a, 0.20)};
}

SettingsAccentTheme::SettingsAccentTheme(Argb accent, QWidget* content, QWidget* parent)
    : QWidget(parent), m_accent(accent) {
  setObjectName(QStringLiteral("settingsAccentTheme"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(content);
  setStyleSheet(pageStyleSheet());
}

void SettingsAccentTheme::setAccent(Argb accent) {
  if (accent == m_accent) return;
  m_accent = accent;
  setStyleSheet(pageStyleSheet());
  // The stylesheet does not reach what paintEvent draws, so the switches are told one by one; the
  // search covers nested children too.
  for (auto* s : findChildren<SettingsSwitch*>()) s->setAccent(accent);
}

QString SettingsAccentTheme::pageStyleSheet() const {
  const SettingsAccentColors c = settingsAccentColors(m_accent);
  const QString a = cssColor(c.accent), on = cssColor(c.on), edge = cssColor(c.edge),
                off = cssColor(c.disabled), offEdge = cssColor(c.disabledEdge);
  QString css;
  css += QStringLiteral("QPushButton[actionKind=\"primary\"] { background: %1; color: %2; border: none; }\n"
                        "QPushButton[actionKind=\"primary\"]:disabled { background: %3; }\n")
             .arg(a, on, off);
  css += QStringLiteral("QPushButton[actionKind=\"text\"], QToolButton[actionKind=\"text\"] { background: transparent; color: %1;"
                        " border: none; padding: 4px 8px; font-weight: 600; }\n"
                        "QPushButton[actionKind=\"text\"]:disabled, QToolButton[actionKind=\"text\"]:disabled { color: %2; }\n")
             .arg(a, off);
  css += QStringLiteral("QPushButton[actionKind=\"outlined\"] { background: transparent; color: %1; border: 1px solid %2;"
                        " border-radius: 8px; padding: 6px 14px; font-weight: 600; }\n"
                        "QPushButton[actionKind=\"outlined\"]:disabled { color: %3; border-color: %4; }\n")
             .arg(a, edge, off, offEdge);
  // The rule for checked and disabled together is the more specific one, so the chosen segment
  // stays filled while its picker is disabled.
  css += QStringLiteral("QPushButton[segment=\"true\"] { background: transparent; color: %1; border: 1px solid %2;"
                        " padding: 6px 14px; border-radius: 0; }\n"
                        "QPushButton[segment=\"true\"]:checked { background: %1; color: %3; }\n"
                        "QPushButton[segment=\"true\"]:disabled { color: %4; }\n"
                        "QPushButton[segment=\"true\"]:checked:disabled { background: %4; color: %3; }\n")
             .arg(a, edge, on, off);
  css += QStringLiteral("QPushButton[chip=\"true\"] { background: transparent; color: %1; border: 1px solid %2; border-radius: 8px; padding: 4px 10px; }\n"
                        "QPushButton[chip=\"true\"]:checked { background: %1; color: %3; border-color: %1; }\n")
             .arg(a, edge, on);
  css += QStringLiteral("QCheckBox::indicator:checked { background: %1; border: 1px solid %1; border-radius: 3px; }\n").arg(a);
  return css;
}

SettingsSwitch::SettingsSwitch(QWidget* parent) : QAbstractButton(parent), m_colors(settingsAccentColors(0xFF6366F1)) {
  setObjectName(QStringLiteral("settingsSwitch"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(sizeHint());
  // m_on is left alone here. Only setOn moves the thumb, so a refused change needs no undoing.
  connect(this, &QAbstractButton::clicked, this, [this] { emit requested(!m_on); });
}

void SettingsSwitch::setOn(bool on) {
  if (on == m_on) return;
  m_on = on;
  setAccessibleDescription(on ? QStringLiteral("On") : QStringLiteral("Off"));
  update();
}

void SettingsSwitch::setAccent(Argb accent) {
  m_colors = settingsAccentColors(accent);
  update();
}

void SettingsSwitch::setThumbWhenOn(QColor color) {
  m_thumbWhenOn = color;
  update();
}

void SettingsSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // At 44 by 24 the track is 42 by 22 and the thumb 16 across, with its left edge at x = 24 when
  // on and x = 4 when off.
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  const double fade = isEnabled() ? 1.0 : 0.45;
  p.setOpacity(fade);
  p.setPen(QPen(m_colors.edge, 1));
  p.setBrush(m_on ? m_colors.accent : m_colors.tint);
  p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  const double d = track.height() - 6;
  const double x = m_on ? track.right() - 3 - d : track.left() + 3;
  p.setPen(Qt::NoPen);
  // An invalid m_thumbWhenOn, its default, means that no override was set.
  p.setBrush(m_on ? (m_thumbWhenOn.isValid() ? m_thumbWhenOn : m_colors.on) : m_colors.accent);
  p.drawEllipse(QRectF(x, track.top() + 3, d, d));
  if (hasFocus()) {
    p.setOpacity(1);
    p.setPen(QPen(m_colors.accent, 1.5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
  }
}

}  // namespace qv
