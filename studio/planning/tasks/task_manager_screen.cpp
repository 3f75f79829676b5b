/*
 * Shows tasks as a board of three status columns and lets the user change a status by dragging a
 * card. render() follows tasksProvider and shows the spinner, the error or the board; buildBoard()
 * replaces the whole board with new columns and cards holding their own copies of the tasks. A
 * dragged card carries its task as JSON, and the column it lands on hands that task and its own
 * status back to the screen, which starts the update. A board replaced during a drag is kept until
 * the drag ends, because the card being dragged is still running code.
 */
#include "studio/planning/tasks/task_manager_screen.h"

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/new_task_dialog.h"
#include "studio/components/dialogs/task_details_dialog.h"
#include "studio/components/flow_layout.h"
#include "studio/components/snack_bar_host.h"
#include "studio/components/task_date_field.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/task_providers.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace task_manager_screen {
namespace {

// kanbanColumns() writes the same three values out again, so a change here does not reach the
// column colours.
constexpr QRgb kAccent = 0xFF6366F1;
constexpr QRgb kMuted = 0xFF9698B4;
constexpr QRgb kLow = 0xFF6F8A7A;

// The screen a card sits on, through the board and column around it.
TaskManagerScreen* screenOf(QWidget* card) {
  // The search climbs the parent chain, so a card needs no pointer to its screen; a card placed
  // outside one gives null.
  for (QWidget* w = card ? card->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* screen = qobject_cast<TaskManagerScreen*>(w)) return screen;
  return nullptr;
}

// The colour's own alpha is ignored in favour of `alpha`, from 0 to 1: the accent at 0.1 gives
// rgba(99,102,241,0.1).
QString rgba(const QColor& color, double alpha) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

// A small rounded label in its colour on the same colour at 10 %.
QWidget* chip(const QString& text, const QColor& color, const QString& icon, QList<QLabel*>& labels, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("taskChip"));
  box->setAttribute(Qt::WA_StyledBackground, true);
  // Selecting by object name keeps the background and rounding off the labels inside the chip.
  box->setStyleSheet(QStringLiteral("QWidget#taskChip { background: %1; border-radius: 6px; }").arg(rgba(color, 0.10)));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(6, 2, 6, 2);
  row->setSpacing(3);
  if (!icon.isEmpty()) {
    auto* mark = new QLabel(box);
    mark->setPixmap(materialIconPixmap(icon, color, 12));
    row->addWidget(mark);
  }
  auto* label = new QLabel(text, box);
  // Team and pen names are shown as typed; by default a label would render text that looks like
  // HTML as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setProperty("chipColor", color);
  label->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 600;").arg(color.name()));
  row->addWidget(label);
  labels.push_back(label);
  return box;
}

}  // namespace
}  // namespace task_manager_screen

using namespace task_manager_screen;

// The order here is the order on screen and the index that splitTaskColumns() and buildBoard()
// share. A further column also means changing the array sizes and the tab limit in buildBoard().
const std::array<KanbanColumnInfo, 3>& kanbanColumns() {
  static const std::array<KanbanColumnInfo, 3> columns{{
      {"todo", "To Do", "radio_button_unchecked", 0xFF9698B4},
      {"in_progress", "In Progress", "timelapse", 0xFF6366F1},
      {"completed", "Completed", "check_circle", 0xFF6F8A7A},
  }};
  return columns;
}

std::array<std::vector<const Task*>, 3> splitTaskColumns(const std::vector<Task>& tasks) {
  std::array<std::vector<const Task*>, 3> out;
  const auto& columns = kanbanColumns();
  for (const Task& task : tasks) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (task.status == QLatin1String(columns[i].status)) {
        out[i].push_back(&task);
        break;
      }
    }
  }
  return out;
}

// Joins the string inserts of a description stored as a JSON list of operations. An insert that is
// not a string, such as an embedded object, is skipped: inserts "Draft ", an object and "scene\n"
// give "Draft scene". Text that is not JSON, is not a list or holds an entry that is not an object
// gives an empty preview.
QString _plainText(const QString& description) {
  try {
    const Json ops = parseJson(description.toUtf8());
    if (!ops.is_array()) return {};
    QString text;
    for (const Json& op : ops) {
      if (!op.is_object()) return {};
      const auto insert = op.find("insert");
      if (insert == op.end() || !insert->is_string()) continue;
      text += jsonToQString(insert->get<std::string>());
    }
    return text.trimmed();
  } catch (...) {
    return {};
  }
}

// High and medium share the accent; any other value, the empty one included, gets the low colour.
QColor taskPriorityColor(const QString& priority) {
  return QColor::fromRgba(priority == u"high" || priority == u"medium" ? kAccent : kLow);
}

std::optional<TaskChip> taskDueChip(const Task& task, const Timestamp& now) {
  if (!task.dueDate) return std::nullopt;
  // The comparison is strict, so a task due exactly at `now` is not yet overdue, and a completed
  // task never is.
  const bool overdue = *task.dueDate < now && task.status != u"completed";
  return TaskChip{monthDayText(localDayOf(*task.dueDate)), QColor::fromRgba(overdue ? kAccent : kMuted)};
}

// Card -----------------------------------------------------------------------------------------------

TaskCard::TaskCard(std::shared_ptr<state::Ref> ref, Task task, Timestamp now, bool placeholder,
                   std::function<void(const Task&)> onOpen, QWidget* parent)
    : QFrame(parent), m_ref(std::move(ref)), m_task(std::move(task)), m_placeholder(placeholder), m_onOpen(std::move(onOpen)) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("taskCard"));
  setAttribute(Qt::WA_StyledBackground, true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(m_task.title);
  const QColor priority = taskPriorityColor(m_task.priority);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* stripe = new QWidget(this);
  stripe->setFixedWidth(4);
  stripe->setAttribute(Qt::WA_StyledBackground, true);
  stripe->setStyleSheet(QStringLiteral("background: %1; border-top-left-radius: 8px; border-bottom-left-radius: 8px;")
                            .arg(priority.name()));
  row->addWidget(stripe);
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(6);
  m_title = new QLabel(m_task.title, body);
  m_title->setTextFormat(Qt::PlainText);
  m_title->setWordWrap(true);
  m_title->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(theme.inkBlack.name()));
  // Leaves room for two lines and a margin of 2 pixels, 32 pixels at a line spacing of 15; longer
  // titles are cut off so that cards stay compact.
  m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * 2 + 2);
  column->addWidget(m_title);
  const QString preview = _plainText(m_task.description);
  m_preview = new QLabel(preview, body);
  m_preview->setTextFormat(Qt::PlainText);
  m_preview->setWordWrap(true);
  m_preview->setStyleSheet(QStringLiteral("color: %1;").arg(theme.softInk.name()));
  m_preview->setMaximumHeight(m_preview->fontMetrics().lineSpacing() * 2 + 2);
  // A hidden label takes no room in the layout, so a card without a description has no gap below
  // its title.
  m_preview->setVisible(!preview.isEmpty());
  column->addWidget(m_preview);

  auto* meta = new QWidget(body);
  auto* flow = new FlowLayout(meta, 6);
  flow->setContentsMargins(0, 0, 0, 0);
  // Only the first letter stays upper case: "high" and "HIGH" both show as "High". An empty
  // priority passes through as it is.
  const QString priorityText =
      m_task.priority.isEmpty() ? m_task.priority : m_task.priority.left(1).toUpper() + m_task.priority.mid(1).toLower();
  flow->addWidget(chip(priorityText, priority, QString(), m_chips, meta));
  if (const auto due = taskDueChip(m_task, now))
    flow->addWidget(chip(due->text, due->color, QStringLiteral("calendar_today"), m_chips, meta));
  if (m_task.team) flow->addWidget(chip(m_task.team->name, theme.softInk, QStringLiteral("group"), m_chips, meta));
  if (m_task.assignedToProfile && m_task.assignedToProfile->penName)
    flow->addWidget(chip(*m_task.assignedToProfile->penName, theme.info, QStringLiteral("person"), m_chips, meta));
  column->addWidget(meta);
  row->addWidget(body, 1);
  // A placeholder card is faded from the start, and the mouse handlers refuse both drags and taps
  // on it.
  if (m_placeholder) {
    auto* fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0.35);
    setGraphicsEffect(fade);
  }
  renderHover();
}

void TaskCard::renderHover() {
  const Theme& theme = themeOf(m_ref);
  const QColor border = m_hovered ? taskPriorityColor(m_task.priority) : theme.softInk;
  // The border is 1 pixel wide in both states and changes only in colour, so hovering does not
  // shift the card's contents.
  setStyleSheet(QStringLiteral("QFrame#taskCard { background: white; border-radius: 8px; border: 1px solid %1; }")
                    .arg(rgba(border, m_hovered ? 0.35 : 0.09)));
}

void TaskCard::enterEvent(QEnterEvent* event) {
  m_hovered = true;
  renderHover();
  QFrame::enterEvent(event);
}

void TaskCard::leaveEvent(QEvent* event) {
  m_hovered = false;
  renderHover();
  QFrame::leaveEvent(event);
}


// The whole task travels with the drag, so a column can judge and report a drop without looking
// the task up. The caller must take ownership of the returned object; QDrag::setMimeData does.
QMimeData* TaskCard::mimeFor(const Task& task) {
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kMimeType), dumpJson(toJson(task)));
  return mime;
}

// Missing data, a foreign format and unreadable JSON all give none, which lets the columns turn
// away drags that did not come from a card.
std::optional<Task> TaskCard::taskFrom(const QMimeData* mime) {
  if (!mime || !mime->hasFormat(QString::fromLatin1(kMimeType))) return std::nullopt;
  try {
    return fromJson<Task>(parseJson(mime->data(QString::fromLatin1(kMimeType))));
  } catch (...) {
    return std::nullopt;
  }
}

void TaskCard::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    m_pressed = true;
    // Kept in the card's own coordinates, for both the drag threshold and the point at which the
    // carried picture is held.
    m_pressAt = event->position().toPoint();
  }
  QFrame::mousePressEvent(event);
}

void TaskCard::mouseMoveEvent(QMouseEvent* event) {
  if (!m_pressed || m_placeholder) return QFrame::mouseMoveEvent(event);
  // The distance is horizontal plus vertical movement: with a threshold of 10, moving 6 across and
  // 5 down starts a drag.
  if ((event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance()) return;
  // Cleared before the drag starts, because the drag consumes the button release and the card
  // might otherwise go on believing it is pressed.
  m_pressed = false;
  // The pointer carries a copy 280 pixels wide at 90 %, held where it was grabbed; the card's place
  // shows it faded meanwhile and ignores taps.
  const QPixmap shot = grab();
  // The picture's width counts device pixels, hence the ratio. A 350-wide card on a display with
  // ratio 2 gives 700 pixels and a scale of 280 × 2 / 700 = 0.8, so the copy is 560 pixels, shown
  // 280 wide.
  const double scale = shot.width() > 0 ? 280.0 * shot.devicePixelRatio() / shot.width() : 1.0;
  QPixmap carried(shot.size() * scale);
  carried.setDevicePixelRatio(shot.devicePixelRatio());
  carried.fill(Qt::transparent);
  {
    // The painter lives in its own block so that it has finished with the pixmap before the drag
    // takes it.
    QPainter painter(&carried);
    painter.setOpacity(0.9);
    painter.drawPixmap(QRectF(QPointF(0, 0), QSizeF(carried.size()) / carried.devicePixelRatio()), shot, shot.rect());
  }
  auto* drag = new QDrag(this);
  drag->setMimeData(mimeFor(m_task));
  drag->setPixmap(carried);
  // Scaled like the picture, so the pointer stays on the same spot of the card: a grab at (100,
  // 20) with scale 0.8 is held at (80, 16).
  drag->setHotSpot(m_pressAt * scale);
  // Applied only after grab(), otherwise the carried copy would be faded as well.
  auto* fade = new QGraphicsOpacityEffect(this);
  fade->setOpacity(0.35);
  setGraphicsEffect(fade);
  m_placeholder = true;
  // exec() runs its own event loop, in which the card or the screen can be destroyed. The guarded
  // pointers turn null then, and are tested before either is used again.
  const QPointer<TaskCard> self(this);
  const QPointer<TaskManagerScreen> screen = task_manager_screen::screenOf(this);
  // Must come before exec(), so that a task reload during the drag parks the old board instead of
  // deleting it with this card on it.
  if (screen) screen->cardDragStarted();
  drag->exec(Qt::MoveAction);
  if (screen) screen->cardDragEnded();
  if (!self) return;
  // Removing the effect also deletes it, and the card returns to full opacity.
  setGraphicsEffect(nullptr);
  m_placeholder = false;
}

void TaskCard::mouseReleaseEvent(QMouseEvent* event) {
  // A tap needs a left press that began on this card, did not turn into a drag and is released
  // inside its bounds.
  const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  m_pressed = false;
  QFrame::mouseReleaseEvent(event);
  if (tap && !m_placeholder && m_onOpen) m_onOpen(m_task);
}

// Column ---------------------------------------------------------------------------------------------

KanbanColumn::KanbanColumn(std::shared_ptr<state::Ref> ref, const KanbanColumnInfo& info, std::vector<Task> tasks,
                           Timestamp now, std::function<void(const Task&, QString)> onDrop,
                           std::function<void(const Task&)> onOpen, QWidget* parent)
    : QFrame(parent), m_ref(std::move(ref)), m_info(info), m_tasks(std::move(tasks)), m_onDrop(std::move(onDrop)) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("kanbanColumn"));
  setAttribute(Qt::WA_StyledBackground, true);
  // Without this the column would receive none of the drag events handled below.
  setAcceptDrops(true);
  const QColor color = QColor::fromRgba(m_info.color);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(10);

  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(8);
  auto* badge = new QLabel(header);
  badge->setFixedSize(28, 28);
  badge->setAlignment(Qt::AlignCenter);
  badge->setPixmap(materialIconPixmap(QString::fromLatin1(m_info.icon), color, 16));
  badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(rgba(color, 0.12)));
  headerRow->addWidget(badge);
  auto* label = new QLabel(QString::fromLatin1(m_info.label), header);
  label->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(theme.inkBlack.name()));
  headerRow->addWidget(label, 1);
  m_count = new QLabel(QString::number(m_tasks.size()), header);
  m_count->setObjectName(QStringLiteral("columnCount"));
  m_count->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 1px 8px; font-weight: 600;")
                             .arg(accentInk(color).name(), rgba(color, 0.12)));
  headerRow->addWidget(m_count);
  column->addWidget(header);

  if (m_tasks.empty()) {
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("emptyColumn"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* icon = new QLabel(empty);
    icon->setAlignment(Qt::AlignCenter);
    QColor faint = theme.softInk;
    faint.setAlphaF(0.4);
    icon->setPixmap(materialIconPixmap(QStringLiteral("inbox"), faint, 28));
    emptyColumn->addWidget(icon);
    auto* text = new QLabel(QStringLiteral("No tasks here"), empty);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(theme.ink, 0.72)));  // reads on the column
    emptyColumn->addWidget(text);
    emptyColumn->addStretch(1);
    column->addWidget(empty, 1);
  } else {
    auto* scroll = new QScrollArea(this);
    // The list follows the viewport's width, so card texts can wrap to the column.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("columnCards"));
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(8);
    // `onOpen` is only passed on to the cards, while the column keeps `onDrop` for itself.
    for (const Task& task : m_tasks) cards->addWidget(new TaskCard(m_ref, task, now, false, onOpen, list));
    // The stretch takes the spare height, so a few cards stay at the top instead of spreading out.
    cards->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
  }
  renderHighlight();
}

// Searches through the scroll area to any depth; an empty column gives an empty list.
QList<TaskCard*> KanbanColumn::cards() const { return findChildren<TaskCard*>(); }

void KanbanColumn::setHover(bool hovered, bool accepted) {
  m_hovered = hovered;
  m_highlighted = hovered && accepted;
  renderHighlight();
}

void KanbanColumn::renderHighlight() {
  const Theme& theme = themeOf(m_ref);
  const QColor color = QColor::fromRgba(m_info.color);
  const bool lit = m_highlighted || m_hovered;
  setStyleSheet(lit ? QStringLiteral("QFrame#kanbanColumn { background: %1; border: 2px solid %2; border-radius: 12px; }")
                          .arg(rgba(color, 0.07), rgba(color, 0.35))
                    : QStringLiteral("QFrame#kanbanColumn { background: %1; border: 1px solid %2; border-radius: 12px; }")
                          .arg(rgba(theme.softInk, 0.03), rgba(theme.softInk, 0.08)));
}

void KanbanColumn::dragEnterEvent(QDragEnterEvent* event) {
  const std::optional<Task> task = TaskCard::taskFrom(event->mimeData());
  if (!task) return event->ignore();
  const bool accepted = acceptsTask(*task);
  setHover(true, accepted);
  // Entering is accepted so that leaving is reported; the drop itself follows the rule.
  event->acceptProposedAction();
}

void KanbanColumn::dragMoveEvent(QDragMoveEvent* event) {
  // The task is decoded again on each move, and the answer decides whether the pointer shows that
  // a drop is possible here.
  const std::optional<Task> task = TaskCard::taskFrom(event->mimeData());
  if (task && acceptsTask(*task)) event->acceptProposedAction();
  else event->ignore();
}

void KanbanColumn::dragLeaveEvent(QDragLeaveEvent* event) {
  setHover(false, false);
  QFrame::dragLeaveEvent(event);
}

void KanbanColumn::dropEvent(QDropEvent* event) {
  // A drop is not followed by a leave event, so the highlight has to be cleared here, before any
  // early return.
  setHover(false, false);
  const std::optional<Task> task = TaskCard::taskFrom(event->mimeData());
  if (!task || !acceptsTask(*task)) return event->ignore();
  event->acceptProposedAction();
  // After the drag has finished: the change rebuilds the board, cards included.
  QTimer::singleShot(0, this, [this, dropped = *task] {
    // The column is the timer's context object, so the call is dropped if the column is destroyed
    // first. The task was copied because the event's data does not last until then.
    if (m_onDrop) m_onDrop(dropped, status());
  });
}

// Screen ---------------------------------------------------------------------------------------------

TaskManagerScreen::TaskManagerScreen(state::Ref& ref, Uuid projectId, QWidget* helpButton, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_projectId(projectId) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("taskManagerScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(16);

  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(10);
  auto* icon = new QLabel(header);
  icon->setPixmap(materialIconPixmap(QStringLiteral("task_alt"), theme.inkBlack, 22));
  headerRow->addWidget(icon);
  auto* title = new QLabel(QStringLiteral("Tasks"), header);
  title->setProperty("textRole", "titleLarge");
  title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
  headerRow->addWidget(title);
  headerRow->addStretch(1);
  // The button is optional; once given, it becomes a child of the header and is destroyed with it.
  if (helpButton) {
    helpButton->setParent(header);
    headerRow->addWidget(helpButton);
  }
  // A text button in the accent, darkened until it reads on the page; the studio's filled-button
  // background is cleared, or the label would vanish into a box of its own colour.
  const QColor addInk = readableOn(QColor::fromRgba(kAccent), palette().color(QPalette::Window));
  m_add = new QPushButton(materialIcon(QStringLiteral("add"), addInk, 18), QStringLiteral("New Task"), header);
  m_add->setObjectName(QStringLiteral("newTaskButton"));
  m_add->setFlat(true);
  m_add->setCursor(Qt::PointingHandCursor);
  m_add->setStyleSheet(
      QStringLiteral("QPushButton#newTaskButton { background: transparent; color: %1; font-weight: 600; border: none; padding: 6px 10px; }")
          .arg(addInk.name()));
  connect(m_add, &QPushButton::clicked, this, [this] {
    // Creating a task reloads the list; the dialog's answer is not needed here.
    startUserAction(this, QStringLiteral("creating task"), NewTaskDialog::show(this, *m_ref));
  });
  headerRow->addWidget(m_add);
  column->addWidget(header);

  auto* area = new QWidget(this);
  // The spinner, the error text and the board share this layout, and render() shows one of them at
  // a time.
  m_area = new QVBoxLayout(area);
  m_area->setContentsMargins(0, 0, 0, 0);
  m_spinner = new BusyRing(QColor::fromRgba(kAccent), 28, 3, area);
  m_area->addWidget(m_spinner, 0, Qt::AlignCenter);
  m_error = new QLabel(QStringLiteral("Could not load tasks."), area);
  m_error->setAlignment(Qt::AlignCenter);
  m_error->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(theme.softInk, 0.6)));
  m_area->addWidget(m_error, 1);
  column->addWidget(area, 1);

  // Created after the spinner and the error label, since its callback runs render(), which uses
  // both. The direct call that follows sets the first state and, through watch(), reads the
  // provider for the first time.
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  render();
}

QTabBar* TaskManagerScreen::tabs() const { return m_tabs; }
QStackedWidget* TaskManagerScreen::pages() const { return m_pages; }

void TaskManagerScreen::render() {
  const auto& value = m_watcher->watch(tasksProvider);
  // Loading is tested first, so a value that reports both loading and an error shows the spinner.
  if (value.isLoading()) {
    m_phase = Phase::loading;
  } else if (value.hasError()) {
    m_phase = Phase::error;
  } else {
    m_phase = Phase::board;
  }
  m_spinner->setVisible(m_phase == Phase::loading);
  m_error->setVisible(m_phase == Phase::error);
  if (m_phase == Phase::board) {
    // A copy is kept so that resizeEvent() can rebuild the board in the other layout without
    // reading the provider.
    m_shown = *value.value;
    buildBoard(*m_shown);
  } else if (m_board) {
    // The board is only hidden while loading or after an error; the next list of tasks replaces it
    // in buildBoard().
    m_board->hide();
  }
}

void TaskManagerScreen::retireBoard(QWidget* board) {
  board->hide();
  // During a drag even deleteLater() is too early: the drag's own event loop could carry out the
  // deletion while the card's mouse handler is still waiting in exec(). The board is therefore
  // parked until cardDragEnded().
  if (m_dragsRunning > 0) {
    m_retiredBoards.push_back(board);
    return;
  }
  board->deleteLater();
}

void TaskManagerScreen::cardDragStarted() { ++m_dragsRunning; }

void TaskManagerScreen::cardDragEnded() {
  // The count is kept from falling below zero, and parked boards are released only when the last
  // running drag has ended.
  if (m_dragsRunning > 0) --m_dragsRunning;
  if (m_dragsRunning > 0) return;
  // Later, not now: the card whose drag just ended may be one of these boards' cards.
  for (const QPointer<QWidget>& board : m_retiredBoards)
    if (board) board->deleteLater();
  m_retiredBoards.clear();
}

void TaskManagerScreen::buildBoard(const std::vector<Task>& tasks) {
  const Theme& theme = themeOf(m_ref);
  // Read before the old board is retired, because the tab bar belongs to it. In the wide layout
  // there is no tab bar, so the last chosen tab is remembered until the window is narrow again.
  if (m_tabs) m_currentTab = m_tabs->currentIndex();
  if (m_board) {
    // The old board may live on for a while, so it is taken out of the layout at once to leave its
    // place to the new one.
    m_area->removeWidget(m_board);
    retireBoard(m_board);
  }
  // These pointers lead to columns of the board just retired.
  m_columns.clear();
  m_board = new QWidget(m_area->parentWidget());
  m_board->setObjectName(QStringLiteral("kanbanBoard"));
  const auto split = splitTaskColumns(tasks);
  const auto& infos = kanbanColumns();
  auto onDrop = [this](const Task& task, QString status) { changeStatus(task, std::move(status)); };
  auto onOpen = [this](const Task& task) { openTask(task); };
  // Read once for the whole board, so that all cards judge overdue dates against the same moment.
  const Timestamp now = m_ref->read(clockProvider)->now();
  if (!m_narrow) {
    auto* row = new QHBoxLayout(m_board);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    for (std::size_t i = 0; i < infos.size(); ++i) {
      std::vector<Task> own;
      // The split holds pointers into `tasks`; the column gets copies because it outlives this
      // call.
      for (const Task* task : split[i]) own.push_back(*task);
      auto* column = new KanbanColumn(m_ref, infos[i], std::move(own), now, onDrop, onOpen, m_board);
      m_columns.push_back(column);
      row->addWidget(column, 1, Qt::AlignTop);
      column->setMinimumHeight(320);
    }
    // Set to null because the old tab bar and pages go away with the retired board, and tabs() and
    // pages() hand these pointers out.
    m_tabs = nullptr;
    m_pages = nullptr;
  } else {
    auto* stack = new QVBoxLayout(m_board);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    m_tabs = new QTabBar(m_board);
    m_tabs->setObjectName(QStringLiteral("kanbanTabs"));
    m_tabs->setExpanding(true);
    m_pages = new QStackedWidget(m_board);
    for (std::size_t i = 0; i < infos.size(); ++i) {
      m_tabs->addTab(materialIcon(QString::fromLatin1(infos[i].icon), theme.softInk, 18),
                     QString::fromLatin1(infos[i].label));
      std::vector<Task> own;
      for (const Task* task : split[i]) own.push_back(*task);
      auto* column = new KanbanColumn(m_ref, infos[i], std::move(own), now, onDrop, onOpen, m_pages);
      m_columns.push_back(column);
      m_pages->addWidget(column);
    }
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab:selected { color: %1; }").arg(QColor::fromRgba(kAccent).name()));
    // Connected only after the tabs are added, so adding the first tab, which makes it current,
    // does not reach the pages.
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    // Keeps the remembered index within the three tabs; -1, which a tab bar without tabs reports,
    // becomes 0.
    m_tabs->setCurrentIndex(std::clamp(m_currentTab, 0, 2));
    // Set explicitly, because choosing a tab that is already current sends no signal to the pages.
    m_pages->setCurrentIndex(m_tabs->currentIndex());
    stack->addWidget(m_tabs);
    stack->addWidget(m_pages, 1);
  }
  m_area->addWidget(m_board, 1);
}

void TaskManagerScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool narrow = isMobileWidth(width());
  // Most resizes stop here; the board is rebuilt only when the width crosses between the narrow
  // and the wide layout.
  if (narrow == m_narrow) return;
  m_narrow = narrow;
  // With no board showing, the new layout is only recorded, and the next render() builds with it.
  if (m_phase == Phase::board && m_shown) buildBoard(*m_shown);
}

namespace task_manager_screen {
namespace {
// A free coroutine with its arguments by value, so the update can finish after the screen has
// gone. The shared `ref` stays alive with it, while the guarded `screen` pointer turns null if the
// screen is destroyed.
QCoro::Task<void> runStatusChange(QPointer<TaskManagerScreen> screen, std::shared_ptr<state::Ref> ref, Task task,
                                  QString status) {
  std::exception_ptr failure;
  try {
    // The call sits inside the try together with the await, so a failure thrown at once is
    // reported in the same way as a later one.
    auto change = ref->notifier(tasksProvider).updateTaskStatus(std::move(task), std::move(status));
    co_await std::move(change);
  } catch (...) {
    failure = std::current_exception();
  }
  // Success shows no message, and a failure is shown only while the screen still exists.
  if (failure && screen)
    SnackBarHost::showMessage(screen, userFailureText(QStringLiteral("Error updating task: "), failure),
                              SnackBarHost::kDefaultDuration, QStringLiteral("error"));
}
}  // namespace
}  // namespace task_manager_screen

// Nothing on the board moves here: the card changes column when tasksProvider delivers a new list
// and render() rebuilds the board.
void TaskManagerScreen::changeStatus(const Task& task, QString status) {
  startBackground(QStringLiteral("changing a task's status"), runStatusChange(this, m_ref, task, std::move(status)));
}

void TaskManagerScreen::openTask(const Task& task) {
  startUserAction(this, QStringLiteral("opening task"), TaskDetailsDialog::show(this, *m_ref, task));
}

}  // namespace qv
