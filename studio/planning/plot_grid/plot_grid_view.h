#pragma once

// The plot grid of one manuscript draft: the project's plot threads as rows against the draft's scenes
// in reading order, each cell holding what the thread does in that scene. Built from the state
// container (the project, the draft's chapters, the threads and their cells); it keeps no state of
// its own and rebuilds whenever one of them changes.

#include "platform/core/uuid.h"
#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "studio/planning/plot_grid/plot_grid_model.h"
#endif

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace qv {

class WordWrap;

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// The painted grid: header row and one row per thread. A click or Enter on a thread's first cell asks
// to edit the thread, on any other cell to edit that cell's note; the arrow keys move the focused cell.
class PlotGridCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit PlotGridCanvas(state::Ref& ref, QWidget* parent = nullptr);
  ~PlotGridCanvas() override;

  void setGrid(std::vector<_SceneCol> columns, std::vector<PlotThread> threads, QHash<plot_grid::CellKey, PlotThreadCell> cells);
  QSize sizeHint() const override;

  int rowHeight(int row) const { return m_rowHeights.at(std::size_t(row)); }
  int headerHeight() const { return plot_grid::kMinRowHeight; }
  // The rectangle of a cell; column -1 is the thread's own cell, row -1 the header.
  QRect cellRect(int row, int column) const;
  // The colour a thread's row is drawn in: its own, else the accent the grid was set with.
  QColor threadColor(int row) const;
  // The cell holding the focus: (row, column), column -1 for the thread cell.
  std::pair<int, int> focusedCell() const { return m_focus; }

 signals:
  void threadRequested(int row);
  void cellRequested(int row, int column);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void activate(int row, int column);
  int columnX(int column) const;

  std::shared_ptr<state::Ref> m_ref;
  std::vector<_SceneCol> m_columns;
  std::vector<PlotThread> m_threads;
  QHash<plot_grid::CellKey, PlotThreadCell> m_cells;
  std::vector<int> m_rowHeights;
  std::vector<QColor> m_colors;
  // The widths of the words of names and notes, kept from one build to the next.
  std::unique_ptr<WordWrap> m_nameWrap;
  std::unique_ptr<WordWrap> m_noteWrap;
  std::pair<int, int> m_focus{0, -1};
};

class PlotGridView : public QWidget {
  Q_OBJECT
 public:
  PlotGridView(state::Ref& ref, Uuid draftId, QWidget* parent = nullptr);
  ~PlotGridView() override;

  Uuid draftId() const { return m_draftId; }
  QPushButton* addThreadButton() const { return m_add; }
  // What the body shows: a centred text, the progress ring, or the grid.
  enum class Body { message, loading, grid };
  Body body() const;
  QString message() const;
  PlotGridCanvas* canvas() const { return m_canvas; }

  // The flows behind the toolbar and the cells.
  void _addThread();
  void _editThread(int row);
  void _editCell(int row, int column);

 private:
  void build();
  std::optional<Uuid> projectId() const;
  static QCoro::Task<void> addThreadFlow(QPointer<PlotGridView> self, std::shared_ptr<state::Ref> ref, Uuid projectId,
                                         QString color);
  static QCoro::Task<void> editThreadFlow(QPointer<PlotGridView> self, std::shared_ptr<state::Ref> ref, Uuid projectId,
                                          PlotThread thread);
  static QCoro::Task<void> editCellFlow(QPointer<PlotGridView> self, std::shared_ptr<state::Ref> ref, Uuid projectId,
                                        PlotThread thread, _SceneCol column, QString note);

  std::shared_ptr<state::Ref> m_ref;
  Uuid m_draftId;
  std::unique_ptr<state::ProviderWatcher> m_watcher;
  QPushButton* m_add;
  QStackedWidget* m_stack;
  QLabel* m_message;
  QScrollArea* m_scroll;
  PlotGridCanvas* m_canvas;
  std::vector<_SceneCol> m_columns;
  std::vector<PlotThread> m_threads;
  QHash<plot_grid::CellKey, PlotThreadCell> m_cells;
  bool m_buildQueued = false;
};

}  // namespace qv
