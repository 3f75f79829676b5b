#pragma once

// The motion of the tool rails, timed on the studio's clock so that tests can drive it: a width that
// eases to its target (ease-out cubic) and a content that fades in.

#include <QObject>
#include <QPointer>

#include <chrono>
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

// Fades a freshly shown widget in over `duration`; the effect is removed at the end so the widget
// paints normally afterwards. Owned by the widget.
void fadeIn(QWidget* widget, Clock* clock, std::chrono::milliseconds duration);

}  // namespace qv
