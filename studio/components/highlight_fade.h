#pragma once

// How strongly each row of a list is highlighted, fading from one selection to the next. Lists
// with hand-drawn rows read `strength` when they paint and repaint on `changed`.

#include <QObject>

#include <chrono>
#include <vector>

class QVariantAnimation;

namespace qv {

class HighlightFade : public QObject {
  Q_OBJECT
 public:
  HighlightFade(std::chrono::milliseconds duration, QObject* parent);

  // Whether each row is highlighted now. Rows that changed fade to their new state, starting from
  // where they are; a different number of rows is new content and shows its state at once.
  void setHighlighted(const std::vector<bool>& highlighted);
  // Exactly one row highlighted (none when `row` is outside the list).
  void setHighlightedRow(int row, int rowCount);

  // 0 for a plain row, 1 for a highlighted one; in between while fading.
  double strength(int row) const;
  bool isRunning() const;
  QVariantAnimation* animation() const { return m_animation; }

 signals:
  void changed();

 private:
  void reset(const std::vector<bool>& highlighted);

  std::vector<double> m_from;
  std::vector<bool> m_to;
  double m_progress = 1.0;
  QVariantAnimation* m_animation;
};

}  // namespace qv
