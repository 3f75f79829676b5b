/*
 * Draws a pill-shaped switch and sends clicks to the callback given to setValue, so the checked
 * state stays put until setValue is called with the new value.
 */
#include "studio/settings_section/backup_schedule_active_toggle.h"

#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include <QPainter>

namespace qv {

BackupScheduleActiveToggle::BackupScheduleActiveToggle(std::shared_ptr<state::Ref> ref, QWidget* parent)
    : QAbstractButton(parent), m_ref(std::move(ref)) {
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(QStringLiteral("Active"));
}

void BackupScheduleActiveToggle::setValue(bool value, std::function<void(bool)> onChange) {
  m_onChange = std::move(onChange);
  setChecked(value);
  // An empty callback disables the switch, since a click would have nobody to ask.
  setEnabled(bool(m_onChange));
  update();
}

void BackupScheduleActiveToggle::nextCheckState() {
  // Replaces the base class's own toggling: a click on a switch that is on calls m_onChange(false)
  // and leaves isChecked() true.
  if (m_onChange) m_onChange(!isChecked());
}

void BackupScheduleActiveToggle::paintEvent(QPaintEvent*) {
  const Theme& theme = themeOf(m_ref);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(rect()).adjusted(2, 3, -2, -3);
  const qreal radius = track.height() / 2;
  QColor fill = isChecked() ? theme.accent : QColor::fromRgba(0xFFC9C3B8);
  if (!isEnabled()) fill.setAlphaF(0.38);
  if (hasFocus()) {
    p.setPen(QPen(theme.accent, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius + 2, radius + 2);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(track, radius, radius);
  // At the 40 by 24 size hint the track is 36 by 18, so the thumb is 14 wide and starts at x 22
  // when on, 4 when off.
  const qreal d = track.height() - 4;
  const qreal x = isChecked() ? track.right() - 2 - d : track.left() + 2;
  p.setBrush(isChecked() ? QColor(Qt::white) : QColor::fromRgba(0xFFFAF7F2));
  p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

}  // namespace qv
