#pragma once

// The motion of the tool rails, timed on the studio's clock so that tests can drive it: a width that
// eases to its target (ease-out cubic) and a content that fades in.

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class QWidget;
class QGraphicsOpacityEffect;

namespace qv {

class Clock;
class TimerHandle;

// The eased share of an animation that is `t` (0..1) through: 1 − (1 − t)³.
double easeOutCubic(double t);

// Drives a widget's fixed width towards a target over `duration`.
class RailWidthAnimator : public QObject {
 public:
  RailWidthAnimator(QWidget* target, Clock* clock, std::chrono::milliseconds duration);
  ~RailWidthAnimator() override;

  // Starts moving from the current width; the same target again changes nothing.
  void animateTo(int width);
  // Sets the width at once (the first layout, a change of scale while nothing moves).
  void jumpTo(int width);
  int targetWidth() const { return m_to; }
  bool isRunning() const;

 private:
  void step();

  QPointer<QWidget> m_target;
  Clock* m_clock;
  std::chrono::milliseconds m_duration;
  int m_from = 0;
  int m_to = -1;
  std::int64_t m_startedAt = 0;
  std::unique_ptr<TimerHandle> m_timer;
};

// A look that changes between two states (a rail button turning active, a card turning highlighted):
// its share runs evenly from 0 (off) to 1 (on) over `duration`, on the clock, and `onStep` runs after
// each move so the owner repaints. A change midway turns back from where the share is.
class LookTransition {
 public:
  LookTransition(Clock* clock, std::chrono::milliseconds duration, std::function<void()> onStep);
  ~LookTransition();

  // The first call, or one without a clock, takes the state at once.
  void setOn(bool on);
  bool isOn() const { return m_on; }
  double share() const { return m_share; }
  bool isRunning() const { return m_timer != nullptr; }

 private:
  void step();

  Clock* m_clock;
  std::chrono::milliseconds m_duration;
  std::function<void()> m_onStep;
  bool m_known = false;
  bool m_on = false;
  double m_share = 0;
  double m_from = 0;
  std::int64_t m_startedAt = 0;
  std::unique_ptr<TimerHandle> m_timer;
};

// Fades a freshly shown widget in over `duration`; the effect is removed at the end so the widget
// paints normally afterwards. Owned by the widget.
void fadeIn(QWidget* widget, Clock* clock, std::chrono::milliseconds duration);
// Whether a fade started by fadeIn is still under way on the widget.
bool isFadingIn(const QWidget* widget);

}  // namespace qv
