/*
 * Shows one timeline as lane chips, event cards and an interactive view, and carries out the
 * changes the user asks for there. The widget keeps a single record, m_timeline, and render
 * rebuilds the sections from it after a change. Events and lanes are written through
 * TimelineActions first and enter the record once the write has succeeded. Settings go the other
 * way: they enter the record at once, are saved through a TimelineSaveSession and are taken back
 * on failure. The actions are coroutines that may outlive the widget, so they keep their own
 * reference to the state and test a QPointer before touching the editor again after a wait.
 */
#include "studio/planning/timeline/timeline_editor.h"

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/state/clock_provider.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/editor_session/editor_save_session.h"
#include "studio/components/editor_session/editor_session_deps.h"
#include "studio/components/flow_layout.h"
#include "studio/components/snack_bar_host.h"
#include "studio/frame/workspace_tabs/workspace_tab_opener.h"
#include "studio/planning/timeline/timeline_widget.h"
#include "studio/providers/theme_provider.h"
#include "studio/providers/timeline_provider.h"
#include "studio/providers/timeline_scale.h"
#include "studio/services/thumbnail_service.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace timeline_editor {
namespace {

// The parameters are taken by value because a coroutine keeps its own copies of them in its frame.
// References could dangle while the dialog is open, for example a theme that belongs to the
// provider.
QCoro::Task<bool> confirmDelete(Theme theme, QWidget* anchor, QString title, QString message) {
  co_return co_await ConfirmDeleteDialog::run(std::move(theme), anchor, std::move(title), std::move(message));
}

// The native dialog blocks until it is answered, so this coroutine never suspends. Qt returns an
// empty path when the user cancels, which becomes nullopt here. The extension "png" gives the
// filter "PNG (*.png)".
QCoro::Task<std::optional<QString>> nativeSavePath(QWidget* anchor, QString title, QString fileName, QString extension) {
  const QString path = QFileDialog::getSaveFileName(anchor, title, fileName,
                                                    QStringLiteral("%1 (*.%2)").arg(extension.toUpper(), extension));
  co_return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

// Names, titles and descriptions are typed by the user. A QLabel left on automatic format would
// render text such as "<b>x</b>" as markup, so plain text is forced. The object name is set only
// when one is given; the stylesheets and card lookups depend on such names.
QLabel* text(const QString& value, QWidget* parent, const QString& name = {}) {
  auto* label = new QLabel(value, parent);
  label->setTextFormat(Qt::PlainText);
  if (!name.isEmpty()) label->setObjectName(name);
  return label;
}

QLabel* heading(const QString& value, QWidget* parent) {
  QLabel* label = text(value, parent);
  label->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
  return label;
}

// The button carries no text, so the tooltip is also given as the accessible name; without it a
// screen reader would have nothing to announce.
QToolButton* iconButton(const QString& icon, const QString& tip, const QColor& color, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(materialIcon(icon, color, 20));
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// A fresh QPixmap has undefined contents, so it must be filled with transparency before painting;
// otherwise the corners around the circle could show garbage.
QPixmap dot(const QColor& color) {
  QPixmap pixmap(10, 10);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(QRectF(0, 0, 10, 10));
  return pixmap;
}

QString quoted(const QString& value) { return QLatin1Char('"') + value + QLatin1Char('"'); }

// The bound checks the editor needs before it formats or opens a dialog.
void requireNumericBounds(const Timeline& t) {
  // Callers dereference both optionals right after this check, so it has to come first. The error
  // thrown here ends up as the text that render shows in place of the content.
  if (!t.startValue || !t.endValue) throw Error(QStringLiteral("Numeric timeline bounds are missing"));
}

// Picks the start that belongs to the timeline's mode and ignores the other one: a numeric
// timeline needs startValue even if the event also has a timestamp. A missing start throws with
// the event's title in the message. render turns that into its error text, while _editEvent
// reports it and opens no dialog.
TimelineCoordinate _eventStart(const Timeline& t, const TimelineEvent& event) {
  if (t.coordinateMode == TimelineCoordinateMode::numeric) {
    if (!event.startValue) throw Error(QStringLiteral("Event %1 start value is missing").arg(quoted(event.title)));
    return NumericCoordinate{*event.startValue};
  }
  if (!event.startTimestamp)
    throw Error(QStringLiteral("Event %1 start is missing its typed timestamp").arg(quoted(event.title)));
  return TimestampCoordinate{*event.startTimestamp};
}

}  // namespace

// Runs when an upload has finished, which may be after the tab was closed. The QPointer is then
// null and the path is dropped. Being a free function, it holds its arguments in its own frame and
// does not depend on the captures of the lambda that called it.
QCoro::Task<void> handOverThumbnail(QPointer<TimelineEditor> editor, QString path) {
  if (editor) editor->thumbnailStored(std::move(path));
  co_return;
}

}  // namespace timeline_editor

// The saving of the timeline's record: its settings, and beside them the thumbnail path.
class TimelineSaveSession : public EditorSaveSession<Timeline> {
 public:
  // The constructor is private, so std::make_shared could not reach it; the plain new inside this
  // member can. Sessions therefore always start out under shared ownership, which _saveTimeline
  // relies on to keep one alive across a wait.
  static std::shared_ptr<TimelineSaveSession> create(Deps deps) {
    return std::shared_ptr<TimelineSaveSession>(new TimelineSaveSession(std::move(deps)));
  }

  std::function<Timeline()> record;     // the record as the editor holds it
  std::function<void()> captureThumbnail;

  // The editor is going: saves already asked for send `last`.
  void editorGone(Timeline last) {
    // The closure installed by the editor reads through a pointer that becomes null once the
    // widget is destroyed. It is replaced by one that owns a copy of the final record, so a later
    // save step still has something to send.
    record = [last = std::move(last)] { return last; };
    captureThumbnail = nullptr;
    detachEditor();
  }
  // A save that failed was taken back by the editor: nothing is left unsaved.
  void dropChanges() { startOver(); }

 protected:
  // The record is fetched when a step is prepared, not when the save was asked for, so a step
  // sends whatever the editor holds at that moment. An edit must therefore be in m_timeline before
  // its save is requested.
  Timeline prepareSave(const SaveStep&) override { return record(); }
  void saveSucceeded(const SaveStep& step) override {
    // Only steps that carried content lead to a new thumbnail. A capture itself ends in another
    // write, the one for the path made by thumbnailStored, and that must not count as a reason to
    // capture again. The callback is null once the editor has gone.
    if (step.content && captureThumbnail) captureThumbnail();
  }

 private:
  explicit TimelineSaveSession(Deps deps)
      : EditorSaveSession(std::move(deps), {.saveErrorPrefix = QStringLiteral("Error saving timeline: "),
                                            .savedMessage = {},
                                            .taskName = QStringLiteral("saving timeline"),
                                            .followUp = FollowUp::atOnce}) {}
};

// The path goes into m_timeline before it is written, because later settings saves send the whole
// record; one still holding the old path would put it back on the server.
void TimelineEditor::thumbnailStored(QString path) {
  m_timeline.thumbnailPath = std::move(path);
  renderHeader();
  // After a save in flight, never beside it; a path that does not reach the server is taken again
  // with the next capture.
  m_session->writeAside(m_timeline);
}

// The editor asks its questions through these function objects alone, so a caller can hand in its
// own answers and drive the actions without opening a window. Replacements must return tasks of
// the same types.
TimelineEditorDialogs TimelineEditorDialogs::studio() {
  TimelineEditorDialogs d;
  d.editEvent = [](QWidget* anchor, state::Ref& ref, EditTimelineEventOptions options) {
    return EditTimelineEventDialog::show(anchor, ref, std::move(options));
  };
  d.editLane = [](QWidget* anchor, state::Ref& ref, QString name, std::optional<QString> color, bool isNew) {
    return EditTimelineLaneDialog::show(anchor, ref, std::move(name), std::move(color), isNew);
  };
  d.editSettings = [](QWidget* anchor, state::Ref& ref, Timeline timeline) {
    return EditTimelineSettingsDialog::show(anchor, ref, std::move(timeline));
  };
  d.confirm = timeline_editor::confirmDelete;
  d.chooseExportPath = timeline_editor::nativeSavePath;
  return d;
}

QString timelineExportBaseName(const QString& name) {
  QString out;
  out.reserve(name.size());
  for (const QChar c : name) {
    if (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c)) continue;
    out.append(c);
  }
  out = out.trimmed();
  return out.isEmpty() ? QStringLiteral("timeline") : out;
}

// Builds the fixed frame once: the header with its buttons and a scroll area whose body render
// fills. The order at the end matters. m_view must exist before render places it, and the editor
// registers itself for unsaved changes only when its session is there to answer. The registry may
// be null, in which case closing the tab asks nobody here.
TimelineEditor::TimelineEditor(state::Ref& ref, Uuid projectId, Timeline timeline, std::function<void()> onClose,
                               QString tabId, WorkspaceEditorRegistry* registry, TimelineEditorDialogs dialogs,
                               QWidget* parent)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_projectId(projectId),
      m_timeline(normalizeTimelineForStudio(timeline)),
      m_onClose(std::move(onClose)),
      m_tabId(std::move(tabId)),
      m_registry(registry),
      m_dialogs(std::move(dialogs)) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("timelineEditor"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 16, 24, 16);
  auto* header = new QHBoxLayout;
  m_name = timeline_editor::text(QString(), this, QStringLiteral("timelineName"));
  m_name->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700;"));
  m_indicator = timeline_editor::text(QString(), this, QStringLiteral("timelineSaveIndicator"));
  header->addWidget(m_name);
  header->addSpacing(12);
  header->addWidget(m_indicator);
  header->addStretch(1);
  auto* exportButton = timeline_editor::iconButton(QStringLiteral("download"), QStringLiteral("Export as image"),
                                                   theme.inkBlack, this);
  auto* settingsButton = timeline_editor::iconButton(QStringLiteral("edit"), QStringLiteral("Edit timeline settings"),
                                                     theme.inkBlack, this);
  auto* deleteButton = timeline_editor::iconButton(QStringLiteral("delete"), QStringLiteral("Delete timeline"),
                                                   theme.inkBlack, this);
  connect(exportButton, &QToolButton::clicked, this, [this] { startBackground(QStringLiteral("exporting timeline"), _exportImage()); });
  connect(settingsButton, &QToolButton::clicked, this, [this] { startBackground(QStringLiteral("editing timeline"), _editSettings()); });
  connect(deleteButton, &QToolButton::clicked, this, [this] { startBackground(QStringLiteral("deleting timeline"), _deleteTimeline()); });
  header->addWidget(exportButton);
  header->addWidget(settingsButton);
  header->addWidget(deleteButton);
  outer->addLayout(header);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scroll);
  m_body = new QVBoxLayout(content);
  m_body->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);

  TimelineWidgetRequests requests;
  // The coordinate is a variant, so exactly one of date and value gets filled, matching the kind
  // of point that was clicked. The other stays empty and reaches the dialog as no prefill.
  requests.onAddEvent = [this](TimelineCoordinate at, std::optional<Uuid> laneId) {
    std::optional<Timestamp> date;
    std::optional<double> value;
    if (const auto* stamp = std::get_if<TimestampCoordinate>(&at)) date = stamp->value;
    if (const auto* number = std::get_if<NumericCoordinate>(&at)) value = number->value;
    startBackground(QStringLiteral("adding event"), _addEvent(laneId, date, value));
  };
  requests.onEditEvent = [this](TimelineEvent event) {
    startBackground(QStringLiteral("updating event"), _editEvent(std::move(event)));
  };
  requests.onMoveEvent = [this](TimelineEvent event, TimelineCoordinate start) {
    startBackground(QStringLiteral("moving event"), _moveEvent(std::move(event), std::move(start)));
  };
  m_view = new TimelineWidget(*m_ref, m_timeline, std::move(requests), content);
  _startSession();
  render();
  if (m_registry) m_registry->registerDirtyAware(m_tabId, this);
}

// The session may outlive the widget, so it gets the last record here, while m_timeline still
// exists. Unregistering then keeps the registry from holding a pointer to a destroyed editor.
TimelineEditor::~TimelineEditor() {
  m_session->editorGone(m_timeline);
  if (m_registry) m_registry->unregisterDirtyAware(m_tabId, this);
}

// Wires the session to the editor through a QPointer instead of a bare this, because the session
// can still be working after the widget is destroyed. The changed and thumbnail callbacks then do
// nothing.
void TimelineEditor::_startSession() {
  TimelineSaveSession::Deps deps;
  deps.clock = m_ref->read(clockProvider);
  // The writes hold the studio's state, so a save asked for still reaches the server after the tab.
  deps.write = [ref = m_ref, projectId = m_projectId](Timeline timeline) {
    return detail::dropResult(TimelineActions::updateTimeline(*ref, projectId, std::move(timeline)));
  };
  deps.notify = editor_session::snackBarsOn(this);
  const QPointer<TimelineEditor> self(this);
  deps.changed = [self] {
    if (self) self->renderHeader();
  };
  // The key contains the timeline's id, so two timelines never share one, whereas a tab reopened
  // on the same timeline asks for the same key as before.
  deps.lane = SaveLane::of(*m_ref, QStringLiteral("timeline:") + m_timeline.id.toString());
  m_session = TimelineSaveSession::create(std::move(deps));
  // This closure does not test self. It depends on the destructor calling editorGone, which swaps
  // it for a fixed copy before the pointer turns null; keep that call if the destructor changes.
  m_session->record = [self] { return self->m_timeline; };
  m_session->captureThumbnail = [self] {
    if (self) self->_captureThumbnail();
  };
}

// Content that is already on its way still counts as unsaved, since the write can fail. Asking
// only for waiting changes would report a clean state in the middle of a save.
bool TimelineEditor::hasUnsavedChanges() const { return m_session->unsaved() || m_session->savingContent(); }

void TimelineEditor::flushPendingSaves() { m_session->flush(); }

// Takes over a record that comes from outside, normalized in the same way as in the constructor.
// It replaces everything the editor held and does not ask the session to save.
void TimelineEditor::recordHandedOver(const Timeline& timeline) {
  m_timeline = normalizeTimelineForStudio(timeline);
  render();
}

// The session is tested for null because the header can be drawn before _startSession has assigned
// it. Only content saves show as "Saving…"; the side write of a thumbnail path leaves the
// indicator alone.
QString TimelineEditor::saveIndicatorText() const {
  return m_session && m_session->savingContent() ? QStringLiteral("Saving…") : QStringLiteral("Saved");
}

QString TimelineEditor::headerName() const { return m_name->text(); }

void TimelineEditor::renderHeader() {
  m_name->setText(m_timeline.name);
  const QString icon = m_session && m_session->savingContent() ? QStringLiteral("sync") : QStringLiteral("cloud_done");
  m_indicator->setText(saveIndicatorText());
  m_indicator->setToolTip(saveIndicatorText());
  Q_UNUSED(icon);
}

// Rebuilds lanes, events and the view's surroundings from m_timeline. Only m_view survives from
// one call to the next; it is moved into the new sections. Pointers to chips, cards or buttons
// must not be kept across a call.
void TimelineEditor::render() {
  renderHeader();
  if (m_sections) {
    m_body->removeWidget(m_sections);
    // On a repeated render m_view is still a child of the old sections at this point. Deleting
    // them at once would destroy the view too; deferring it leaves time to move the view out. It
    // also lets a click handler of a button inside them return first.
    m_sections->deleteLater();
  }
  m_sections = new QWidget(m_body->parentWidget());
  auto* column = new QVBoxLayout(m_sections);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  m_errorText.clear();
  try {
    column->addWidget(buildLanes());
    column->addWidget(buildEvents());
    column->addWidget(timeline_editor::heading(QStringLiteral("View"), m_sections));
    column->addWidget(timeline_editor::text(
        QStringLiteral("Click the line to add an event, click a dot to edit it, or long-press and drag a dot to reschedule."),
        m_sections));
    m_view->setTimeline(m_timeline);
    column->addWidget(m_view);
    m_view->show();
    // The view can report a problem through its own text without throwing. That text is kept as
    // the editor's error, but the lanes and events already built stay visible.
    if (!m_view->errorText().isEmpty()) m_errorText = m_view->errorText();
  } catch (...) {
    // A timeline the editor cannot show (missing bounds or starts): its reason in place of the content.
    m_errorText = describeException(std::current_exception());
    // The failure may have come before or after the view was moved, so it can sit in the old
    // sections or in the half-built new ones. It is first reparented to the scroll content, then
    // hidden, and only then are the new sections deleted. Any other order could delete the view,
    // which a later render with a repaired record needs again.
    m_view->setParent(m_body->parentWidget());
    m_view->hide();
    delete m_sections;
    m_sections = new QWidget(m_body->parentWidget());
    auto* only = new QVBoxLayout(m_sections);
    QLabel* error = timeline_editor::text(m_errorText, m_sections, QStringLiteral("timelineEditorError"));
    error->setWordWrap(true);
    only->addWidget(error);
  }
  m_body->insertWidget(0, m_sections);
}

QWidget* TimelineEditor::buildLanes() {
  const Theme& theme = themeOf(m_ref);
  auto* section = new QWidget(m_sections);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  auto* head = new QHBoxLayout;
  head->addWidget(timeline_editor::heading(QStringLiteral("Lanes"), section));
  auto* add = new QPushButton(materialIcon(QStringLiteral("add"), theme.inkBlack, 16), QStringLiteral("Add Lane"), section);
  add->setObjectName(QStringLiteral("addLaneButton"));
  connect(add, &QPushButton::clicked, this, [this] { startBackground(QStringLiteral("adding lane"), _addLane()); });
  head->addWidget(add);
  head->addStretch(1);
  column->addLayout(head);
  // A record without a lane list is treated like one with an empty list; both show the hint
  // instead of chips.
  const std::vector<TimelineLane> lanes = m_timeline.lanes.value_or(std::vector<TimelineLane>{});
  if (lanes.empty()) {
    column->addWidget(timeline_editor::text(
        QStringLiteral("No lanes yet. Add lanes to group events into parallel tracks (e.g. per character or plot thread)."),
        section, QStringLiteral("noLanes")));
    return section;
  }
  auto* chips = new QWidget(section);
  auto* flow = new FlowLayout(chips, 8);
  for (const TimelineLane& lane : lanes) {
    auto* chip = new QWidget(chips);
    chip->setObjectName(QStringLiteral("laneChip"));
    // laneChipTexts reads this property back, so the chip's name can be found without digging
    // through its child buttons.
    chip->setProperty("laneName", lane.name);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 2, 2, 2);
    auto* name = new QPushButton(QIcon(timeline_editor::dot(parseTimelineLaneColor(lane.color))), lane.name, chip);
    name->setFlat(true);
    // The lane is captured by value. The loop variable refers to a local vector that is gone when
    // this method returns, long before anyone clicks.
    connect(name, &QPushButton::clicked, this, [this, lane] { startBackground(QStringLiteral("updating lane"), _editLane(lane)); });
    auto* remove = timeline_editor::iconButton(QStringLiteral("close"), QStringLiteral("Delete lane"), theme.inkBlack, chip);
    connect(remove, &QToolButton::clicked, this, [this, lane] { startBackground(QStringLiteral("deleting lane"), _deleteLane(lane)); });
    row->addWidget(name);
    row->addWidget(remove);
    chip->setStyleSheet(QStringLiteral("#laneChip { border: 1px solid rgba(0,0,0,30); border-radius: 14px; }"));
    flow->addWidget(chip);
  }
  column->addWidget(chips);
  return section;
}

// Lists the events by start, not in the order of the record. Starts are worked out for all events
// before any card is made, so one event without a start throws here and makes render show its
// reason instead of a partial list.
QWidget* TimelineEditor::buildEvents() {
  using timeline_editor::_eventStart;
  auto* section = new QWidget(m_sections);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  auto* head = new QHBoxLayout;
  head->addWidget(timeline_editor::heading(QStringLiteral("Timeline Events"), section));
  auto* add = new QPushButton(materialIcon(QStringLiteral("add_location_alt"), Qt::white, 16), QStringLiteral("Add Event"), section);
  add->setObjectName(QStringLiteral("addEventButton"));
  connect(add, &QPushButton::clicked, this, [this] { startBackground(QStringLiteral("adding event"), _addEvent()); });
  head->addWidget(add);
  head->addStretch(1);
  column->addLayout(head);
  std::vector<TimelineEvent> events = m_timeline.events.value_or(std::vector<TimelineEvent>{});
  if (events.empty()) {
    column->addWidget(timeline_editor::text(QStringLiteral("No events added yet."), section, QStringLiteral("noEvents")));
    return section;
  }
  std::vector<std::pair<TimelineCoordinate, TimelineEvent>> sorted;
  for (const TimelineEvent& event : events) sorted.emplace_back(_eventStart(m_timeline, event), event);
  // A stable sort keeps events with equal starts in record order, so cards do not swap places
  // between renders. Starts 5, 2, 5 come out as 2, then the first 5, then the second.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return compareCoordinates(a.first, b.first) < 0; });
  auto* cards = new QWidget(section);
  auto* flow = new FlowLayout(cards, 12);
  for (const auto& [start, event] : sorted) flow->addWidget(eventCard(event));
  column->addWidget(cards);
  return section;
}

QWidget* TimelineEditor::eventCard(const TimelineEvent& event) {
  const Theme& theme = themeOf(m_ref);
  auto* card = new QWidget;
  card->setObjectName(QStringLiteral("timelineEventCard"));
  card->setFixedWidth(250);
  card->setStyleSheet(QStringLiteral("#timelineEventCard { border: 1px solid rgba(0,0,0,30); border-radius: 12px; }"));
  auto* column = new QVBoxLayout(card);
  auto* top = new QHBoxLayout;
  QLabel* title = timeline_editor::text(event.title, card, QStringLiteral("eventTitle"));
  title->setStyleSheet(QStringLiteral("font-weight: 700;"));
  top->addWidget(title, 1);
  auto* edit = timeline_editor::iconButton(QStringLiteral("edit"), QStringLiteral("Edit event"), theme.inkBlack, card);
  auto* remove = timeline_editor::iconButton(QStringLiteral("delete"), QStringLiteral("Delete event"), QColor(0xB3, 0x26, 0x1E), card);
  connect(edit, &QToolButton::clicked, this, [this, event] { startBackground(QStringLiteral("updating event"), _editEvent(event)); });
  connect(remove, &QToolButton::clicked, this, [this, event] { startBackground(QStringLiteral("deleting event"), _deleteEvent(event)); });
  top->addWidget(edit);
  top->addWidget(remove);
  column->addLayout(top);
  QLabel* range = timeline_editor::text(_formatEventRange(event), card, QStringLiteral("eventRange"));
  range->setStyleSheet(QStringLiteral("color: %1;").arg(theme.accent.name()));
  column->addWidget(range);
  QStringList parts{event.title, range->text()};
  // The lane row appears only when the id matches a lane in the record. _deleteLane removes the
  // lane but leaves laneId on the events held here, and this lookup is what makes such events show
  // as unassigned.
  if (event.laneId && m_timeline.lanes) {
    const auto lane = std::find_if(m_timeline.lanes->begin(), m_timeline.lanes->end(), [&](const TimelineLane& l) {
      return l.id.toString() == event.laneId->toString();
    });
    if (lane != m_timeline.lanes->end()) {
      auto* laneRow = new QHBoxLayout;
      auto* swatch = new QLabel(card);
      swatch->setPixmap(timeline_editor::dot(parseTimelineLaneColor(lane->color)));
      laneRow->addWidget(swatch);
      laneRow->addWidget(timeline_editor::text(lane->name, card, QStringLiteral("eventLane")), 1);
      column->addLayout(laneRow);
      parts << lane->name;
    }
  }
  for (const TimelineEventSceneLink& link : event.sceneLinks.value_or(std::vector<TimelineEventSceneLink>{})) {
    // A link can hold just the scene's id without the scene itself. There is then no title to show
    // and nothing to open, so it gets no button, though _moveEvent still passes its id on.
    if (!link.scene) continue;
    const Scene scene = *link.scene;
    auto* open = new QPushButton(materialIcon(QStringLiteral("movie"), theme.inkBlack, 14),
                                 QStringLiteral("Open scene: ") + scene.title, card);
    open->setFlat(true);
    open->setObjectName(QStringLiteral("openSceneButton"));
    open->setStyleSheet(QStringLiteral("text-decoration: underline; text-align: left;"));
    connect(open, &QPushButton::clicked, this, [this, scene] { _openScene(scene); });
    column->addWidget(open);
    parts << open->text();
  }
  if (!event.description.isEmpty()) {
    QLabel* description = timeline_editor::text(event.description, card, QStringLiteral("eventDescription"));
    description->setWordWrap(true);
    // Limits the description to two lines of text plus 2 pixels; with a line spacing of 16 that is
    // 34 pixels. Longer text is cut off, not shortened in the record.
    description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(description);
  }
  card->setProperty("cardText", parts.join(QStringLiteral(" | ")));
  return card;
}

QStringList TimelineEditor::eventCardTexts() const {
  QStringList out;
  if (!m_sections) return out;
  // The search starts at the current sections, not at the editor, because replaced sections wait
  // for deferred deletion and their old cards would otherwise be counted as well.
  for (QWidget* card : m_sections->findChildren<QWidget*>(QStringLiteral("timelineEventCard")))
    out << card->property("cardText").toString();
  return out;
}

QStringList TimelineEditor::laneChipTexts() const {
  QStringList out;
  if (!m_sections) return out;
  for (QWidget* chip : m_sections->findChildren<QWidget*>(QStringLiteral("laneChip"))) out << chip->property("laneName").toString();
  return out;
}

// Formats the start and, if there is one, the end, joined by a dash. Numeric values go through a
// scale built from the timeline's bounds, prefix and suffix, so missing bounds throw even when the
// event itself is complete. An event without an end shows as a single point.
QString TimelineEditor::_formatEventRange(const TimelineEvent& event) const {
  auto format = [&](const TimelineCoordinate& c) {
    if (const auto* stamp = std::get_if<TimestampCoordinate>(&c)) return formatTimelineTimestamp(stamp->value);
    timeline_editor::requireNumericBounds(m_timeline);
    return TimelineScale::numeric(*m_timeline.startValue, *m_timeline.endValue, m_timeline.valuePrefix.value_or(QString()),
                                  m_timeline.valueSuffix.value_or(QString()))
        .format(c);
  };
  const TimelineCoordinate start = timeline_editor::_eventStart(m_timeline, event);
  std::optional<TimelineCoordinate> end;
  if (m_timeline.coordinateMode == TimelineCoordinateMode::numeric) {
    if (event.endValue) end = NumericCoordinate{*event.endValue};
  } else if (event.endTimestamp) {
    end = TimestampCoordinate{*event.endTimestamp};
  }
  QString text = format(start);
  if (end) text += QStringLiteral(" – ") + format(*end);
  return text;
}

// Collects what the event dialog needs from the timeline. In timestamp mode both ends must be
// present, otherwise it throws; callers must therefore call it inside a try block. Numeric bounds
// are passed on as they are, even when empty.
EditTimelineEventOptions TimelineEditor::dialogOptions() const {
  EditTimelineEventOptions o;
  o.projectId = m_projectId;
  o.timelineId = m_timeline.id;
  o.coordinateMode = m_timeline.coordinateMode;
  o.lanes = m_timeline.lanes.value_or(std::vector<TimelineLane>{});
  if (m_timeline.coordinateMode == TimelineCoordinateMode::timestamp) {
    if (!m_timeline.startTimestamp) throw Error(QStringLiteral("Timeline start is missing its typed timestamp"));
    if (!m_timeline.endTimestamp) throw Error(QStringLiteral("Timeline end is missing its typed timestamp"));
    o.timelineStart = m_timeline.startTimestamp;
    o.timelineEnd = m_timeline.endTimestamp;
  }
  o.timelineStartValue = m_timeline.startValue;
  o.timelineEndValue = m_timeline.endValue;
  return o;
}

void TimelineEditor::notify(const QString& message) { SnackBarHost::showMessage(this, message); }

// The action is a phrase such as "adding event", which gives a message starting with "Error adding
// event: ".
void TimelineEditor::_reportError(const std::exception_ptr& error, const QString& action) {
  notify(userFailureText(QStringLiteral("Error ") + action + QStringLiteral(": "), error));
}

void TimelineEditor::_openScene(const Scene& scene) {
  if (const auto opener = m_ref->read(workspaceTabOpenerProvider))
    opener->openTab(WorkspaceTab{WorkspaceTabKind::scene, scene.id, scene.title, {}});
}

// Starts a capture in the background and returns at once. Without a service or a surface it does
// nothing. When the upload is done, the path comes back through handOverThumbnail to
// thumbnailStored, which does the writing.
void TimelineEditor::_captureThumbnail() {
  const std::shared_ptr<ThumbnailService> service = m_ref->read(thumbnailServiceProvider);
  QWidget* surface = m_view ? m_view->captureSurface() : nullptr;
  if (!service || !surface) return;
  QPointer<TimelineEditor> self(this);
  ThumbnailService::OnUploaded stored = [self](QString path) { return timeline_editor::handOverThumbnail(self, std::move(path)); };
  startBackground(QStringLiteral("capturing timeline thumbnail"),
                  service->capture(m_timeline.id, QPointer<QWidget>(surface), std::move(stored)));
}

// Asks for the event, writes it, then adds the server's version to the record. Nothing is shown
// before the write succeeds, so a failure needs no undoing, only a message.
QCoro::Task<void> TimelineEditor::_addEvent(std::optional<Uuid> laneId, std::optional<Timestamp> prefillDate,
                                            std::optional<double> prefillValue) {
  // This and the copies below are taken before the first wait. Afterwards the widget may be gone,
  // so the rest works from these locals and reaches the editor only through self.
  QPointer<TimelineEditor> self(this);
  const std::shared_ptr<state::Ref> ref = m_ref;
  const Uuid projectId = m_projectId;
  EditTimelineEventOptions options;
  try {
    options = dialogOptions();
  } catch (...) {
    _reportError(std::current_exception(), QStringLiteral("adding event"));
    co_return;
  }
  options.prefillDate = prefillDate;
  options.prefillValue = prefillValue;
  options.prefillLaneId = laneId;
  const Uuid timelineId = m_timeline.id;
  auto ask = m_dialogs.editEvent(this, *ref, options);
  const std::optional<EditTimelineEventResult> result = co_await std::move(ask);
  // self is not tested here on purpose of the flow below: the write needs only locals, so an event
  // that was confirmed is still stored when the editor has closed meanwhile. Only the update of
  // the record is skipped then.
  if (!result) co_return;
  try {
    auto write = TimelineActions::addEvent(*ref, projectId, timelineId, result->event, result->sceneIds, result->worldNodeIds);
    const TimelineEvent added = co_await std::move(write);
    if (!self) co_return;
    // The list is read again after the write instead of being remembered from before the dialog,
    // so events added or removed during the wait are kept.
    auto events = self->m_timeline.events.value_or(std::vector<TimelineEvent>{});
    events.push_back(added);
    self->m_timeline.events = std::move(events);
    self->render();
    self->_captureThumbnail();
  } catch (...) {
    if (self) self->_reportError(std::current_exception(), QStringLiteral("adding event"));
  }
}

QCoro::Task<void> TimelineEditor::_editEvent(TimelineEvent event) {
  QPointer<TimelineEditor> self(this);
  const std::shared_ptr<state::Ref> ref = m_ref;
  const Uuid projectId = m_projectId;
  EditTimelineEventOptions options;
  try {
    options = dialogOptions();
    // Called only for its exception; the result is not used. An event without a start for the
    // current mode is refused before the dialog opens.
    timeline_editor::_eventStart(m_timeline, event);
  } catch (...) {
    _reportError(std::current_exception(), QStringLiteral("updating event"));
    co_return;
  }
  options.timelineId = event.timelineId;
  options.event = event;
  auto ask = m_dialogs.editEvent(this, *ref, options);
  const std::optional<EditTimelineEventResult> result = co_await std::move(ask);
  if (!result) co_return;
  try {
    auto write = TimelineActions::updateEvent(*ref, projectId, result->event, result->sceneIds, result->worldNodeIds);
    const TimelineEvent saved = co_await std::move(write);
    if (!self) co_return;
    auto events = self->m_timeline.events.value_or(std::vector<TimelineEvent>{});
    // The saved event replaces the entry with the same id. If that entry was removed while the
    // write was running, nothing matches and the event is not brought back.
    for (TimelineEvent& e : events)
      if (e.id.toString() == event.id.toString()) e = saved;
    self->m_timeline.events = std::move(events);
    self->render();
    self->_captureThumbnail();
  } catch (...) {
    if (self) self->_reportError(std::current_exception(), QStringLiteral("updating event"));
  }
}

// Moves an event to a new start and keeps its length. No dialog is involved, so the write begins
// directly, and the record changes only with the event the server returns.
QCoro::Task<void> TimelineEditor::_moveEvent(TimelineEvent event, TimelineCoordinate start) {
  QPointer<TimelineEditor> self(this);
  const std::shared_ptr<state::Ref> ref = m_ref;
  const Uuid projectId = m_projectId;
  TimelineEvent moved = event;
  if (const auto* stamp = std::get_if<TimestampCoordinate>(&start)) {
    moved.startTimestamp = stamp->value;
    moved.endTimestamp.reset();
    // The end moves by the same distance as the start. An event from 1,000,000 to 4,000,000
    // microseconds dropped at 10,000,000 ends at 13,000,000. If either old value is missing, the
    // length is unknown and the end stays empty.
    if (event.startTimestamp && event.endTimestamp)
      moved.endTimestamp = Timestamp::fromMicros(stamp->value.micros() + (event.endTimestamp->micros() - event.startTimestamp->micros()));
    moved.date.reset();
  } else {
    const double v = std::get<NumericCoordinate>(start).value;
    moved.startValue = v;
    moved.endValue.reset();
    // The same rule for numbers: an event from 10 to 14 moved to 20 ends at 20 + (14 - 10) = 24.
    if (event.startValue && event.endValue) moved.endValue = v + (*event.endValue - *event.startValue);
  }
  std::vector<Uuid> scenes, nodes;
  // updateEvent takes the links as separate id lists, so a move has to hand over the existing
  // ones. Each id goes in once, in the order of first appearance: links to A, B, A give A, B. The
  // world nodes below follow the same rule.
  for (const auto& link : event.sceneLinks.value_or(std::vector<TimelineEventSceneLink>{}))
    if (std::find(scenes.begin(), scenes.end(), link.sceneId) == scenes.end()) scenes.push_back(link.sceneId);
  for (const auto& link : event.worldNodeLinks.value_or(std::vector<TimelineEventWorldNodeLink>{}))
    if (std::find(nodes.begin(), nodes.end(), link.worldNodeId) == nodes.end()) nodes.push_back(link.worldNodeId);
  try {
    auto write = TimelineActions::updateEvent(*ref, projectId, moved, scenes, nodes);
    const TimelineEvent saved = co_await std::move(write);
    if (!self) co_return;
    self->m_timeline = replaceTimelineEvent(self->m_timeline, saved);
    self->render();
    self->_captureThumbnail();
  } catch (...) {
    if (self) self->_reportError(std::current_exception(), QStringLiteral("moving event"));
  }
}

QCoro::Task<void> TimelineEditor::_deleteEvent(TimelineEvent event) {
  QPointer<TimelineEditor> self(this);
  const std::shared_ptr<state::Ref> ref = m_ref;
  const Uuid projectId = m_projectId, timelineId = m_timeline.id;
  auto ask = m_dialogs.confirm(themeOf(ref), this, QStringLiteral("Delete event?"),
                               timeline_editor::quoted(event.title) + QStringLiteral(" will be permanently removed."));
  const bool confirmed = co_await std::move(ask);
  if (!confirmed) co_return;
  try {
    auto write = TimelineActions::deleteEvent(*ref, projectId, timelineId, event.id);
    co_await std::move(write);
    if (!self) co_return;
    auto events = self->m_timeline.events.value_or(std::vector<TimelineEvent>{});
    // Removal goes by id on the current list, because the list may have changed during the
    // question and the write. An id that is no longer there simply removes nothing.
    std::erase_if(events, [&](const TimelineEvent& e) { return e.id == event.id; });
    self->m_timeline.events = std::move(events);
    self->render();
    self->_captureThumbnail();
  } catch (...) {
    if (self) self->_reportError(std::current_exception(), QStringLiteral("deleting event"));
  }
}

QCoro::Task<void> TimelineEditor::_addLane() {
  QPointer<TimelineEditor> self(this);
  const std::shared_ptr<state::Ref> ref = m_ref;
  const Uuid projectId = m_projectId;
  auto ask = m_dialogs.editLane(this, *ref, QString(), std::nullopt, true);
  const std::optional<TimelineLaneResult> result = co_await std::move(ask);
  // Unlike _addEvent, this stops when the editor has closed during the dialog, because the new
  // lane is built from m_timeline in the lines that follow.
  if (!result || !self) co_return;
  TimelineLane lane{};
  lane.timelineId = m_timeline.id;
  lane.name = result->name;
  lane.color = result->color;
  // The order number is the present count of lanes, so with lanes 0, 1 and 2 the next one gets 3.
  // A missing list counts as 0.
  lane.sortOrder = std::int64_t(m_timeline.lanes ? m_timeline.lanes->size() : 0);
  lane.createdAt = ref->read(clockProvider)->now();
  try {
    auto write = TimelineActions::addLane(*ref, projectId, lane.timelineId, lane);
    const TimelineLane added = co_await std::move(write);
    if (!self) co_return;
    auto lanes = self->m_timeline.lanes.value_or(std::vector<TimelineLane>{});
    // The lane the server returned is stored, not the local one, whose id was never filled in
    // here. Later edits and deletions look lanes up by that id.
    lanes.push_back(added);
    self->m_timeline.lanes = std::move(lanes);
    self->render();
  } catch (...) {
    if (self) self->_reportError(std::current_exception(), QStringLiteral("adding lane"));
  }
}

QCoro::Task<void> TimelineEditor::_editLane(TimelineLane lane) {
  QPointer<TimelineEditor> self(this);
  const std::shared_ptr<state::Ref> ref = m_ref;
  const Uuid projectId = m_projectId;
  auto ask = m_dialogs.editLane(this, *ref, lane.name, lane.color, false);
  const std::optional<TimelineLaneResult> result = co_await std::move(ask);
  if (!result) co_return;
  // Starting from a full copy keeps the id, the order and the other fields as they were; only name
  // and colour come from the dialog. Once the write succeeds this copy enters the record, as the
  // reply is not used.
  TimelineLane changed = lane;
  changed.name = result->name;
  changed.color = result->color;
  try {
    auto write = TimelineActions::updateLane(*ref, projectId, changed);
    co_await std::move(write);
    if (!self) co_return;
    auto lanes = self->m_timeline.lanes.value_or(std::vector<TimelineLane>{});
    for (TimelineLane& l : lanes)
      if (l.id.toString() == changed.id.toString()) l = changed;
    self->m_timeline.lanes = std::move(lanes);
    self->render();
  } catch (...) {
    if (self) self->_reportError(std::current_exception(), QStringLiteral("updating lane"));
  }
}

QCoro::Task<void> TimelineEditor::_deleteLane(TimelineLane lane) {
  QPointer<TimelineEditor> self(this);
  const std::shared_ptr<state::Ref> ref = m_ref;
  const Uuid projectId = m_projectId, timelineId = m_timeline.id;
  auto ask = m_dialogs.confirm(themeOf(ref), this, QStringLiteral("Delete Lane"),
                               QStringLiteral("Delete %1? Events in it become unassigned (they are not deleted).")
                                   .arg(timeline_editor::quoted(lane.name)));
  const bool confirmed = co_await std::move(ask);
  if (!confirmed) co_return;
  try {
    auto write = TimelineActions::deleteLane(*ref, projectId, timelineId, lane.id);
    co_await std::move(write);
    if (!self) co_return;
    auto lanes = self->m_timeline.lanes.value_or(std::vector<TimelineLane>{});
    // Only the lane leaves the record. Its events keep their laneId, and eventCard shows no lane
    // for an id it cannot find.
    std::erase_if(lanes, [&](const TimelineLane& l) { return l.id == lane.id; });
    self->m_timeline.lanes = std::move(lanes);
    self->render();
  } catch (...) {
    if (self) self->_reportError(std::current_exception(), QStringLiteral("deleting lane"));
  }
}

namespace {

// Compares just the fields that _editSettings copies from the dialog's result; a field added there
// must be added here too, or a change to it alone would be ignored. A missing prefix or suffix
// equals an empty one, so leaving such a field blank is no change.
bool _hasSameSettings(const Timeline& a, const Timeline& b) {
  return a.name == b.name && a.coordinateMode == b.coordinateMode && a.startTimestamp == b.startTimestamp &&
         a.endTimestamp == b.endTimestamp && a.startValue == b.startValue && a.endValue == b.endValue &&
         a.valuePrefix.value_or(QString()) == b.valuePrefix.value_or(QString()) &&
         a.valueSuffix.value_or(QString()) == b.valueSuffix.value_or(QString());
}

}  // namespace

QCoro::Task<void> TimelineEditor::_editSettings() {
  QPointer<TimelineEditor> self(this);
  const std::shared_ptr<state::Ref> ref = m_ref;
  auto ask = m_dialogs.editSettings(this, *ref, m_timeline);
  const std::optional<TimelineSettingsResult> result = co_await std::move(ask);
  if (!result || !self) co_return;
  // The old record is taken after the dialog closes, so changes that arrived while it was open are
  // part of both the candidate and the state to return to.
  const Timeline old = m_timeline;
  Timeline candidate = old;
  candidate.name = result->name;
  candidate.coordinateMode = result->coordinateMode;
  candidate.startTimestamp = result->startTimestamp;
  candidate.endTimestamp = result->endTimestamp;
  candidate.startValue = result->startValue;
  candidate.endValue = result->endValue;
  candidate.valuePrefix = result->valuePrefix;
  candidate.valueSuffix = result->valueSuffix;
  if (_hasSameSettings(old, candidate)) co_return;
  // The candidate must be in m_timeline before the save starts, since the session reads the record
  // from there. The user sees the new settings at once; if the save fails, the old record is put
  // back and drawn again.
  m_timeline = candidate;
  render();
  const bool saved = co_await _saveTimeline();
  if (!saved && self) {
    self->m_timeline = old;
    self->render();
  }
}

// Turns the outcome of a save into true or false. It holds its own pointer to the session and does
// not use the editor after the wait, so it can finish even if the editor is destroyed meanwhile.
QCoro::Task<bool> TimelineEditor::_saveTimeline() {
  // The session tells a failure; the caller takes the change back.
  const std::shared_ptr<TimelineSaveSession> session = m_session;
  try {
    auto save = session->saveAndWait(false);
    co_await std::move(save);
  } catch (...) {
    // The caller is about to restore the old record, so the session must forget the change as
    // well; otherwise the editor would keep reporting unsaved changes that no longer exist.
    session->dropChanges();
    co_return false;
  }
  co_return true;
}

QCoro::Task<void> TimelineEditor::_deleteTimeline() {
  QPointer<TimelineEditor> self(this);
  const std::shared_ptr<state::Ref> ref = m_ref;
  const Uuid projectId = m_projectId, timelineId = m_timeline.id;
  auto ask = m_dialogs.confirm(themeOf(ref), this, QStringLiteral("Delete Timeline"),
                               QStringLiteral("Are you sure you want to delete %1? This cannot be undone.")
                                   .arg(timeline_editor::quoted(m_timeline.name)));
  const bool confirmed = co_await std::move(ask);
  // The question belongs to this editor, so if it closed while the question was open the timeline
  // is not deleted, even after a yes.
  if (!confirmed || !self) co_return;
  try {
    auto write = TimelineActions::deleteTimeline(*ref, projectId, timelineId);
    co_await std::move(write);
  } catch (...) {
    if (self) self->notify(userFailureText(QStringLiteral("Error deleting timeline: "), std::current_exception()));
    co_return;
  }
  // Closing comes only after a successful delete; on failure the editor stays open with its
  // message. The callback is the last step because it may destroy the editor, and nothing may
  // touch self afterwards.
  if (self && self->m_onClose) self->m_onClose();
}

// Captures the picture first and asks for the path second, so the file shows the timeline as it
// was on the click. With no surface the image stays empty, which leads to the same message as a
// failed capture.
QCoro::Task<void> TimelineEditor::_exportImage() {
  QPointer<TimelineEditor> self(this);
  QWidget* surface = m_view ? m_view->captureSurface() : nullptr;
  std::optional<QByteArray> png;
  if (surface) {
    auto capture = ThumbnailService::capturePng(QPointer<QWidget>(surface), m_view->captureRatio(2.5));
    png = co_await std::move(capture);
  }
  if (!self) co_return;
  if (!png) {
    notify(QStringLiteral("Could not capture the timeline image."));
    co_return;
  }
  const QString fileName = timelineExportBaseName(m_timeline.name) + QStringLiteral(".png");
  auto choose = m_dialogs.chooseExportPath(this, QStringLiteral("Export Timeline as Image"), fileName, QStringLiteral("png"));
  const std::optional<QString> path = co_await std::move(choose);
  if (!path || !self) co_return;
  // Written whole or not at all; a failure is told, not thrown into the event loop.
  QSaveFile file(*path);
  // The tests run left to right and stop at the first failure. A write that returns fewer bytes
  // than the image has, or -1, counts as failed. Until commit succeeds the data sits in a
  // temporary file, so a file already at that path keeps its old content.
  if (!file.open(QIODevice::WriteOnly) || file.write(*png) != png->size() || !file.commit()) {
    notify(QStringLiteral("Error exporting image: ") + file.errorString());
    co_return;
  }
  notify(QStringLiteral("Exported \"%1\".").arg(fileName));
}

}  // namespace qv
