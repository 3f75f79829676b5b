#pragma once

// The Tasks section's board: the author's tasks in three columns by status under a header with the
// "New Task" button. Dropping a card on another column changes the task's status; tapping a card
// opens the task's details. A narrow window shows one column at a time behind tabs, where a card can
// only be dropped back on its own column, so dragging does not change the status there.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/task.h"
#endif
#include "platform/core/timestamp.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMimeData;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// One column of the board.
struct KanbanColumnInfo {
  const char* status;
  const char* label;
  const char* icon;
  QRgb color;
};
const std::array<KanbanColumnInfo, 3>& kanbanColumns();

// The tasks of each column, in list order; tasks of any other status are in no column.
std::array<std::vector<const Task*>, 3> splitTaskColumns(const std::vector<Task>& tasks);
// The plain text of a description's rich-text operations, trimmed; empty for anything else.
QString _plainText(const QString& description);
// 0xFF6366F1 for "high" and "medium", 0xFF6F8A7A for every other priority.
QColor taskPriorityColor(const QString& priority);
// The due date's chip: its local day as "MMMd", in 0xFF6366F1 when it lies before `now` and the task
// is not completed, else in 0xFF9698B4. Nothing without a due date.
struct TaskChip {
  QString text;
  QColor color;
};
std::optional<TaskChip> taskDueChip(const Task& task, const Timestamp& now);

class TaskCard;

// A column: its header, then its cards or "No tasks here". A drop target for dragged cards.
class KanbanColumn : public QFrame {
  Q_OBJECT
 public:
  // `now` decides which due dates are past.
  KanbanColumn(std::shared_ptr<state::Ref> ref, const KanbanColumnInfo& info, std::vector<Task> tasks, Timestamp now,
               std::function<void(const Task&, QString)> onDrop, std::function<void(const Task&)> onOpen,
               QWidget* parent = nullptr);

  QString status() const { return QString::fromLatin1(m_info.status); }
  bool acceptsTask(const Task& task) const { return task.status != status(); }
  // True while a dragged card is over the column.
  bool isHovered() const { return m_hovered; }
  bool isHighlighted() const { return m_highlighted; }
  const std::vector<Task>& tasks() const { return m_tasks; }
  QList<TaskCard*> cards() const;
  QLabel* countBadge() const { return m_count; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void setHover(bool hovered, bool accepted);
  void renderHighlight();

  std::shared_ptr<state::Ref> m_ref;
  KanbanColumnInfo m_info;
  std::vector<Task> m_tasks;
  std::function<void(const Task&, QString)> m_onDrop;
  QLabel* m_count;
  bool m_hovered = false;
  bool m_highlighted = false;
};

// One task's card; a drag carries the task, a tap opens it.
class TaskCard : public QFrame {
  Q_OBJECT
 public:
  TaskCard(std::shared_ptr<state::Ref> ref, Task task, Timestamp now, bool placeholder,
           std::function<void(const Task&)> onOpen, QWidget* parent = nullptr);
  const Task& task() const { return m_task; }
  QLabel* titleLabel() const { return m_title; }
  QLabel* previewLabel() const { return m_preview; }
  // The chips of the meta row, in order.
  QList<QLabel*> chips() const { return m_chips; }
  // The drag's data: the task's record.
  static QMimeData* mimeFor(const Task& task);
  static std::optional<Task> taskFrom(const QMimeData* mime);
  static constexpr const char* kMimeType = "application/x-quorvanta-task";

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void renderHover();

  std::shared_ptr<state::Ref> m_ref;
  Task m_task;
  bool m_placeholder;
  std::function<void(const Task&)> m_onOpen;
  QLabel* m_title;
  QLabel* m_preview;
  QList<QLabel*> m_chips;
  QPoint m_pressAt;
  bool m_pressed = false;
  bool m_hovered = false;
};

class TaskManagerScreen : public QWidget {
  Q_OBJECT
 public:
  // `helpButton` opens the help topic "tasks"; the screen places it in its header and owns it.
  TaskManagerScreen(state::Ref& ref, Uuid projectId, QWidget* helpButton = nullptr, QWidget* parent = nullptr);

  Uuid projectId() const { return m_projectId; }
  QPushButton* addButton() const { return m_add; }
  // What the board area shows now.
  enum class Phase { loading, error, board };
  Phase phase() const { return m_phase; }
  QLabel* errorLabel() const { return m_error; }
  QList<KanbanColumn*> columns() const { return m_columns; }
  // The tabs of a narrow window; null on a wide one.
  QTabBar* tabs() const;
  QStackedWidget* pages() const;
  // A card's drag runs from the first to the second: a board replaced meanwhile (a change arriving
  // mid-drag) stays hidden until the drag has ended, as the dragged card may be one of its cards.
  void cardDragStarted();
  void cardDragEnded();
  bool isCardDragging() const { return m_dragsRunning > 0; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  void buildBoard(const std::vector<Task>& tasks);
  void retireBoard(QWidget* board);
  void changeStatus(const Task& task, QString status);
  void openTask(const Task& task);

  std::shared_ptr<state::Ref> m_ref;
  Uuid m_projectId;
  state::ProviderWatcher* m_watcher;
  QPushButton* m_add;
  QVBoxLayout* m_area;
  QWidget* m_spinner;
  QLabel* m_error;
  QWidget* m_board = nullptr;
  QList<KanbanColumn*> m_columns;
  QPointer<QTabBar> m_tabs;
  QPointer<QStackedWidget> m_pages;
  Phase m_phase = Phase::loading;
  bool m_narrow = false;
  int m_currentTab = 0;
  int m_dragsRunning = 0;
  std::vector<QPointer<QWidget>> m_retiredBoards;
  std::optional<std::vector<Task>> m_shown;
};

}  // namespace qv
