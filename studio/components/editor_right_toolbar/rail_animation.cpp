/*
 * Runs three kinds of motion on repeating clock timers: an eased widget width, an even on/off
 * share and an opacity fade. Each records a start time and works out its progress from the elapsed
 * time, not from the number of ticks, so late or missed ticks do not stretch the motion. Holding
 * the timer handle is what marks a width or share as running, and dropping it ends the motion.
 */
#include "studio/components/editor_right_toolbar/rail_animation.h"

#include "platform/async/clock.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace qv {

namespace rail_animation_detail {
namespace {

constexpr std::chrono::milliseconds kFrame{16};
constexpr const char* kFadeInName = "railFadeIn";

// Ends with its widget, which owns it.
class FadeIn : public QObject {
 public:
  FadeIn(QWidget* widget, Clock* clock, std::chrono::milliseconds duration)
      : QObject(widget), m_widget(widget), m_clock(clock), m_duration(duration) {
    setObjectName(QLatin1String(kFadeInName));
    // The effect starts at opacity 0 before the first tick, so the widget does not flash at full
    // strength. setGraphicsEffect hands its ownership to the widget.
    m_effect = new QGraphicsOpacityEffect(widget);
    m_effect->setOpacity(0.0);
    widget->setGraphicsEffect(m_effect);
    m_start = clock->monotonicMillis();
    m_timer = clock->repeating(kFrame, [this] { step(); });
  }

 private:
  void step() {
    const double t = std::clamp(double(m_clock->monotonicMillis() - m_start) / double(m_duration.count()), 0.0, 1.0);
    if (t >= 1.0) {
      m_timer.reset();
      if (m_widget) m_widget->setGraphicsEffect(nullptr);  // deletes the effect
      setObjectName(QString());  // done, though deleted only on a later turn
      deleteLater();
      return;
    }
    m_effect->setOpacity(t);
  }

  QPointer<QWidget> m_widget;
  QGraphicsOpacityEffect* m_effect;
  Clock* m_clock;
  std::chrono::milliseconds m_duration;
  std::int64_t m_start = 0;
  std::unique_ptr<TimerHandle> m_timer;
};

}  // namespace
}  // namespace rail_animation_detail

// Fast at first and slow at the end: at t = 0.5, u is 0.5 and the result is 1 - 0.125 = 0.875.
// Input outside 0..1 is clamped.
double easeOutCubic(double t) {
  const double u = 1.0 - std::clamp(t, 0.0, 1.0);
  return 1.0 - u * u * u;
}

RailWidthAnimator::RailWidthAnimator(QWidget* target, Clock* clock, std::chrono::milliseconds duration)
    : QObject(target), m_target(target), m_clock(clock), m_duration(duration) {}

RailWidthAnimator::~RailWidthAnimator() = default;

bool RailWidthAnimator::isRunning() const { return m_timer != nullptr; }

void RailWidthAnimator::animateTo(int width) {
  if (!m_target) return;
  if (width == m_to) return;
  // A negative m_to means no target was set yet, so the first width is taken without a slide.
  if (m_to < 0 || !m_clock) {
    jumpTo(width);
    return;
  }
  m_from = m_target->width();
  // Equal limits mean a fixed width, as left by an earlier step or jump. Starting from it makes a
  // change of target midway continue from the last width set.
  if (m_target->maximumWidth() == m_target->minimumWidth()) m_from = m_target->maximumWidth();
  m_to = width;
  m_startedAt = m_clock->monotonicMillis();
  // A running timer is kept and only its start values change, so a new target midway gets the full
  // duration again.
  if (!m_timer) m_timer = m_clock->repeating(rail_animation_detail::kFrame, [this] { step(); });
}

void RailWidthAnimator::jumpTo(int width) {
  // Stops a slide under way, whose next step would otherwise overwrite this width.
  m_timer.reset();
  m_to = width;
  m_from = width;
  if (m_target) m_target->setFixedWidth(width);
}

void RailWidthAnimator::step() {
  if (!m_target) {
    m_timer.reset();
    return;
  }
  const double t = double(m_clock->monotonicMillis() - m_startedAt) / double(m_duration.count());
  if (t >= 1.0) {
    m_target->setFixedWidth(m_to);
    m_timer.reset();
    return;
  }
  // From 0 to 320 over 220 ms, at 110 ms the eased share is 0.875 and the width 280.
  m_target->setFixedWidth(int(std::lround(m_from + (m_to - m_from) * easeOutCubic(t))));
}

LookTransition::LookTransition(Clock* clock, std::chrono::milliseconds duration, std::function<void()> onStep)
    : m_clock(clock), m_duration(duration), m_onStep(std::move(onStep)) {}

LookTransition::~LookTransition() = default;

void LookTransition::setOn(bool on) {
  if (m_known && on == m_on) return;
  m_on = on;
  if (!m_known || !m_clock || m_duration.count() <= 0) {
    m_known = true;
    m_timer.reset();
    m_share = on ? 1.0 : 0.0;
    if (m_onStep) m_onStep();
    return;
  }
  m_from = m_share;
  m_startedAt = m_clock->monotonicMillis();
  if (!m_timer) m_timer = m_clock->repeating(rail_animation_detail::kFrame, [this] { step(); });
}

// With a duration of 200 ms, turning off at a share of 0.5 gives a distance of 0.5 and so 100 ms
// to finish; after 50 ms of that the share is 0.25.
void LookTransition::step() {
  const double target = m_on ? 1.0 : 0.0;
  // A turn back midway takes only the time its distance needs.
  const double distance = std::abs(target - m_from);
  // The distance is 0 when the state flips back before any step has moved the share; ending at
  // once avoids dividing by zero.
  const double t = distance <= 0 ? 1.0
                                 : double(m_clock->monotonicMillis() - m_startedAt) /
                                       (double(m_duration.count()) * distance);
  if (t >= 1.0) {
    m_share = target;
    m_timer.reset();
  } else {
    m_share = m_from + (target - m_from) * t;
  }
  // Runs last, so on the final move the owner already sees the exact target share and isRunning()
  // as false.
  if (m_onStep) m_onStep();
}

void fadeIn(QWidget* widget, Clock* clock, std::chrono::milliseconds duration) {
  if (!widget || !clock || duration.count() <= 0) return;
  new rail_animation_detail::FadeIn(widget, clock, duration);
}

// Looks for the fade's helper object by name among direct children only, so a fade on a nested
// widget does not count.
bool isFadingIn(const QWidget* widget) {
  return widget && widget->findChild<QObject*>(QLatin1String(rail_animation_detail::kFadeInName),
                                               Qt::FindDirectChildrenOnly) != nullptr;
}

}  // namespace qv
