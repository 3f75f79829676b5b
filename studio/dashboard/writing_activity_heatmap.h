#pragma once

// The dashboard's card of the last 20 weeks of writing: one square per day, shaded by how much was
// written that day against the best day of the whole history. The whole card is painted by this one
// widget.

#ifndef Q_MOC_RUN
#include "studio/dashboard/dashboard_figures.h"
#endif

#include <QWidget>

#include <memory>

namespace qv {

struct Theme;

class TimerHandle;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

class WritingActivityHeatmap : public QWidget {
  Q_OBJECT
 public:
  // Shows the author's word-goal history; `compact` for a narrow window (smaller squares).
  WritingActivityHeatmap(state::Ref& ref, bool compact, QWidget* parent = nullptr);
  // Without a data layer: the bench and the tests set the records themselves.
  explicit WritingActivityHeatmap(bool compact, QWidget* parent = nullptr);
  ~WritingActivityHeatmap() override;

  void setHistory(const std::vector<AuthorWordGoal>& history, QDate today);
  const WritingActivityGrid& grid() const { return m_grid; }

  // 0 below one word; 4 when the best day is 1 or less; else the quarter of the maximum it reaches.
  static int _level(std::int64_t words, std::int64_t maximum);
  static QColor _levelColor(const Theme& theme, int level);
  // "1,234 words · Mar 5", "1 word · Mar 5", "No words · Mar 5".
  static QString tooltipText(std::int64_t words, QDate day);

  // The square's rectangle in the widget, or an empty one for a day after today.
  QRect squareRect(int column, int row) const;
  // The text of the tooltip on screen (or last shown), empty when none.
  QString shownTooltip() const { return m_shownTooltip; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int square() const { return m_compact ? 11 : 13; }
  int gap() const { return m_compact ? 3 : 4; }
  QPoint gridOrigin() const;
  void refresh();

  state::Ref* m_ref = nullptr;
  state::ProviderWatcher* m_watcher = nullptr;
  bool m_compact;
  WritingActivityGrid m_grid;
  std::unique_ptr<TimerHandle> m_tooltipTimer;
  QPoint m_hovered{-1, -1};
  QString m_shownTooltip;
};

}  // namespace qv
