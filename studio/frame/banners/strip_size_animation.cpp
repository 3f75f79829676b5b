#include "studio/frame/banners/strip_size_animation.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QWidget>

#include <algorithm>

namespace qv {

StripSizeAnimation::StripSizeAnimation(QWidget* strip, std::chrono::milliseconds duration)
    : QObject(strip), m_strip(strip), m_animation(new QPropertyAnimation(strip, "maximumHeight", this)) {
  m_animation->setObjectName(QStringLiteral("stripSizeAnimation"));
  m_animation->setEasingCurve(QEasingCurve::OutCubic);
  setDuration(duration);
  connect(m_animation, &QPropertyAnimation::finished, this, &StripSizeAnimation::settle);
}

void StripSizeAnimation::setDuration(std::chrono::milliseconds duration) {
  m_animation->setDuration(int(std::max<std::chrono::milliseconds::rep>(0, duration.count())));
}

bool StripSizeAnimation::isRunning() const { return m_animation->state() == QAbstractAnimation::Running; }

int StripSizeAnimation::currentHeight() const {
  // Uncapped, the strip has the height it last grew to.
  return m_strip->maximumHeight() < QWIDGETSIZE_MAX ? m_strip->maximumHeight() : m_target;
}

bool StripSizeAnimation::isSettledAt(int height) const {
  return !isRunning() && m_target == height && m_strip->maximumHeight() == (height > 0 ? QWIDGETSIZE_MAX : 0);
}

void StripSizeAnimation::animateTo(int height) {
  height = std::max(0, height);
  // Already there, or on the way: a repeated target neither restarts nor lengthens the animation.
  if (height == m_target && (isRunning() || isSettledAt(height))) return;
  const int from = currentHeight();
  m_animation->stop();
  m_target = height;
  if (from == height || m_animation->duration() == 0) {
    settle();
    return;
  }
  m_strip->setMaximumHeight(from);
  m_animation->setStartValue(from);
  m_animation->setEndValue(height);
  m_animation->start();
}

void StripSizeAnimation::jumpTo(int height) {
  m_animation->stop();
  m_target = std::max(0, height);
  settle();
}

void StripSizeAnimation::settle() {
  // A strip with content is no longer capped, so content that grows later is never cut off.
  m_strip->setMaximumHeight(m_target > 0 ? QWIDGETSIZE_MAX : 0);
  emit settled(m_target);
}

}  // namespace qv
