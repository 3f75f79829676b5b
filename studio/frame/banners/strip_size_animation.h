#pragma once

// Grows and shrinks a full-width strip to the height of its content by animating its maximum
// height. At rest a strip with content is uncapped (it follows its content's size hint from then
// on), and a strip without content is capped at zero.

#include <QObject>

#include <chrono>

class QPropertyAnimation;
class QWidget;

namespace qv {

class StripSizeAnimation : public QObject {
  Q_OBJECT
 public:
  // Owned by `strip`, so it goes with the strip even while running.
  StripSizeAnimation(QWidget* strip, std::chrono::milliseconds duration);

  void setDuration(std::chrono::milliseconds duration);
  // Animates from the strip's present height to `height` (zero: no content). A new target while
  // running starts from where the strip is now.
  void animateTo(int height);
  // Sets `height` at once, without animating.
  void jumpTo(int height);

  bool isRunning() const;
  int target() const { return m_target; }
  QPropertyAnimation* animation() const { return m_animation; }

 signals:
  // The strip has finished growing to `height`, or has shrunk to nothing (zero).
  void settled(int height);

 private:
  int currentHeight() const;
  bool isSettledAt(int height) const;
  void settle();

  QWidget* m_strip;
  QPropertyAnimation* m_animation;
  int m_target = 0;
};

}  // namespace qv
