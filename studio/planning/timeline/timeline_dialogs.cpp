/*
 * Asks the author for a timeline, its settings, an event or a lane, and hands back a plain result
 * for the caller to store. A static show builds its dialog, keeps the dialog's result holder,
 * waits for the overlay to close and returns the result only when the answer is true; onSubmit
 * fills the holder before it closes. Dates are held as local QDateTime while a dialog is open and
 * become a Timestamp on submit. The range forms share the number parser, and the date and time
 * pickers are passed in as functions. The Main row switch is the exception: it writes its shared
 * value at once.
 */
#include "studio/planning/timeline/timeline_dialogs.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "platform/text/number_text.h"
#include "studio/components/snack_bar_host.h"
#include "studio/planning/timeline/timeline_layout.h"
#include "studio/planning/timeline/timeline_painter.h"
#include "studio/planning/timeline/timeline_show_main_row.h"
#include "platform/async/clock.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/project_tree_lists.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

namespace timeline_dialogs {
namespace {

const QLocale& english() {
  static const QLocale locale(QLocale::English, QLocale::UnitedStates);
  return locale;
}

// This and utcOf are the two ends of one rule: a stored Timestamp is turned to local time on the
// way into a dialog and back on the way out, so everything compared in between is local.
QDateTime localOf(const Timestamp& at) { return at.toDateTime().toLocalTime(); }
Timestamp utcOf(const QDateTime& local) { return Timestamp::fromDateTime(local); }

// A local date-time from a date and the hour and minute of `base`; seconds and below 0.
QDateTime composed(const QDate& date, const QTime& time) {
  // Picking a date for 14:30:45 gives 14:30:00 on the new day. Comparisons after a pick therefore
  // work on whole minutes for the picked side.
  return QDateTime(date, QTime(time.hour(), time.minute()), Qt::LocalTime);
}

QLabel* caption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Plain text keeps Qt from guessing that a text with angle brackets is rich text and rendering
  // it as markup.
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("font-weight: 600;"));
  return label;
}

QLabel* errorLine(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: #B3261E;"));
  // Takes no room until a check fails; whoever owns the label sets its text and shows it.
  label->hide();
  return label;
}

// Shows a calendar limited to first..last and gives the chosen day, or nullopt when the dialog
// closes without a result. OK and activating a day in the calendar both close it with a date.
QCoro::Task<std::optional<QDate>> studioPickDate(Theme theme, QWidget* anchor, QDate initial, QDate first, QDate last) {
  auto* calendar = new QCalendarWidget;
  calendar->setDateRange(first, last);
  calendar->setSelectedDate(initial);
  calendar->setGridVisible(false);
  calendar->setObjectName(QStringLiteral("timelineCalendar"));
  // The buttons must exist before the dialog that holds them, so their handlers capture this
  // variable by reference and read it only on a click. It lives in the coroutine frame, which
  // stays alive while the dialog is awaited.
  QuorvantaDialog* dialog = nullptr;
  auto* cancel = QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [&dialog] { dialog->closeWithoutResult(); }, false);
  auto* ok = QuorvantaDialog::actionButton(QStringLiteral("OK"), [&dialog, calendar] {
    dialog->closeWith(calendar->selectedDate());
  });
  dialog = new QuorvantaDialog(theme, QStringLiteral("Select date"), calendar, std::vector<QWidget*>{cancel, ok}, 360);
  // activated comes from a double click or the Enter key on a day; a single click only moves the
  // selection and leaves the choice to OK.
  QObject::connect(calendar, &QCalendarWidget::activated, dialog, [dialog](QDate d) { dialog->closeWith(d); });
  const std::optional<QVariant> answer = co_await showOverlayDialog(anchor, dialog);
  if (!answer) co_return std::nullopt;
  co_return answer->toDate();
}

QCoro::Task<std::optional<QTime>> studioPickTime(Theme theme, QWidget* anchor, QTime initial) {
  auto* edit = new QTimeEdit(initial);
  // Only hours and minutes can be edited. Seconds carried in by the initial time don't matter,
  // because the dialogs pass the answer through composed, which drops them.
  edit->setDisplayFormat(QStringLiteral("HH:mm"));
  edit->setObjectName(QStringLiteral("timelineTimeEdit"));
  // Set after the buttons are made and captured by reference, as in studioPickDate.
  QuorvantaDialog* dialog = nullptr;
  auto* cancel = QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [&dialog] { dialog->closeWithoutResult(); }, false);
  auto* ok = QuorvantaDialog::actionButton(QStringLiteral("OK"), [&dialog, edit] { dialog->closeWith(edit->time()); });
  dialog = new QuorvantaDialog(theme, QStringLiteral("Select time"), edit, std::vector<QWidget*>{cancel, ok}, 300);
  const std::optional<QVariant> answer = co_await showOverlayDialog(anchor, dialog);
  if (!answer) co_return std::nullopt;
  co_return answer->toTime();
}

QWidget* row(QWidget* parent, std::initializer_list<QWidget*> children) {
  auto* box = new QWidget(parent);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  // Equal stretch gives the children equal widths. Adding them to this layout also makes the box
  // their parent, so hiding the box hides the whole row; the event dialog does that with its end
  // row.
  for (QWidget* child : children) layout->addWidget(child, 1);
  return box;
}

// A click handler can't wait for a coroutine, so the pick is handed to startBackground together
// with a short text saying what was being done.
void startPick(QObject* context, const char* doing, QCoro::Task<void> task) {
  Q_UNUSED(context);
  startBackground(QString::fromLatin1(doing), std::move(task));
}

}  // namespace
}  // namespace timeline_dialogs

// Numbers ------------------------------------------------------------------------------------------

std::optional<double> parseTimelineNumber(const QString& text) {
  static const QRegularExpression number(
      QRegularExpression::anchoredPattern(QStringLiteral(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)")));
  const QString trimmed = text.trimmed();
  if (!number.match(trimmed).hasMatch()) return std::nullopt;
  bool ok = false;
  const double value = trimmed.toDouble(&ok);
  // toDouble reports overflow (1e999) as a failure; either way only finite numbers pass.
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Returns the message to show, or nullopt when the text is good. Blank text gets its own message,
// so it is tested before the parser, which would refuse it too.
std::optional<QString> validateTimelineNumber(const QString& text) {
  if (text.trimmed().isEmpty()) return QStringLiteral("Enter a number");
  if (!parseTimelineNumber(text)) return QStringLiteral("Enter a finite number");
  return std::nullopt;
}

// The end must be a number in its own right first; that is what makes the dereference below valid.
// With start "10", an end of "5" is refused and "10" is accepted, since an empty range is allowed.
std::optional<QString> validateTimelineEndValue(const QString& endText, const QString& startText) {
  if (auto message = validateTimelineNumber(endText)) return message;
  // A start that doesn't parse is passed over here: the start field's own rule reports it, and the
  // author doesn't get a second message under the end field.
  const std::optional<double> start = parseTimelineNumber(startText);
  if (start && *parseTimelineNumber(endText) < *start)
    return QStringLiteral("End value must be greater than or equal to start value");
  return std::nullopt;
}

QString formatTimelineFormNumber(double value) { return numericLabel(value); }

// Writes up to 12 decimals without an exponent and trims the tail: 2.5 becomes "2.500000000000"
// and then "2.5", and 3 becomes "3." and then "3". No value gives an empty text, which the event
// dialog shows as an empty field.
QString formatTimelineEventNumber(std::optional<double> value) {
  if (!value) return {};
  QString text = QString::number(*value, 'f', 12);
  // Trimming is tied to the decimal point, so the zeros of a whole number such as 100 can't be
  // cut.
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  // A negative zero, or a negative value too small for 12 decimals, is trimmed down to "-0"; the
  // sign is removed so the field reads 0.
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  return text;
}

// With kTimelineLastDate, the widest range the calendar offers and the bounds an event is checked
// against when its timeline has no start or end of its own.
QDateTime kTimelineFirstDate() {
  static const QDateTime first(QDate(-9999, 1, 1), QTime(0, 0), Qt::LocalTime);
  return first;
}

QDateTime kTimelineLastDate() {
  static const QDateTime last(QDate(9999, 12, 31), QTime(0, 0), Qt::LocalTime);
  return last;
}

// The pickers that open real overlay dialogs. The dialogs call them only through the two functions
// in TimelinePickers, so another pair with the same signatures can take their place.
TimelinePickers TimelinePickers::studio() {
  return {timeline_dialogs::studioPickDate, timeline_dialogs::studioPickTime};
}

// Form pieces --------------------------------------------------------------------------------------

TimelineDateField::TimelineDateField(const Theme& theme, Kind kind, const QString& label, QWidget* parent)
    : QPushButton(parent), m_kind(kind), m_label(label) {
  setObjectName(kind == Kind::date ? QStringLiteral("timelineDateField") : QStringLiteral("timelineTimeField"));
  setIcon(materialIcon(kind == Kind::date ? QStringLiteral("calendar_today") : QStringLiteral("schedule"),
                       accentInk(theme.accent), 18));
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 10px; border: 1px solid rgba(0,0,0,40); "
                               "border-radius: 8px; background: transparent; color: %1; }")
                    .arg(cssColor(theme.ink)));
}

// The field only displays: the date-time itself stays with the dialog, which must call this after
// a change. Dates use a fixed English form such as "Mar 5, 2024", while times follow the default
// locale's short format.
void TimelineDateField::setValue(const QDateTime& value) {
  m_valueText = m_kind == Kind::date ? timeline_dialogs::english().toString(value.date(), QStringLiteral("MMM d, yyyy"))
                                     : QLocale().toString(value.time(), QLocale::ShortFormat);
  setText(m_label + QStringLiteral("\n") + m_valueText);
}

TimelineCoordinateModeSelector::TimelineCoordinateModeSelector(std::shared_ptr<state::Ref> ref,
                                                               TimelineCoordinateMode mode,
                                                               std::function<void(TimelineCoordinateMode)> onChanged,
                                                               QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_mode(mode), m_onChanged(std::move(onChanged)) {
  // An empty onChanged is the sign that the mode is locked; render and choose both test it, so
  // there is no separate flag to keep in step.
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("timelineModeSelector"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_timestamp = new QPushButton(QStringLiteral("Timestamp"), this);
  m_numeric = new QPushButton(QStringLiteral("Numeric"), this);
  m_timestamp->setIcon(materialIcon(QStringLiteral("calendar_today"), theme.inkBlack, 16));
  m_numeric->setIcon(materialIcon(QStringLiteral("numbers"), theme.inkBlack, 16));
  for (auto [button, value] : {std::pair{m_timestamp, TimelineCoordinateMode::timestamp},
                               std::pair{m_numeric, TimelineCoordinateMode::numeric}}) {
    button->setCheckable(true);
    layout->addWidget(button, 1);
    // The lambda outlives the loop, so it holds its own copy of the mode. It listens to clicked,
    // which setChecked in render doesn't emit, so redrawing can't call choose again.
    connect(button, &QPushButton::clicked, this, [this, value = value] { choose(value); });
  }
  render();
}

QPushButton* TimelineCoordinateModeSelector::segment(TimelineCoordinateMode mode) const {
  return mode == TimelineCoordinateMode::timestamp ? m_timestamp : m_numeric;
}

// A click on a checkable button has already flipped its checked state when this runs, so render is
// needed on both paths to put the pair back in line with m_mode. The callback comes last and sees
// the selector already updated.
void TimelineCoordinateModeSelector::choose(TimelineCoordinateMode mode) {
  if (!m_onChanged) {
    render();  // disabled: the shown choice stays
    return;
  }
  m_mode = mode;
  render();
  m_onChanged(mode);
}

void TimelineCoordinateModeSelector::render() {
  const Theme& theme = themeOf(m_ref);
  const bool enabled = bool(m_onChanged);
  const QColor accent = theme.accent;
  // Dark text on a light accent and white on a dark one, so the chosen segment stays readable
  // whatever the theme's accent colour is.
  const QColor selectedText = timelineRelativeLuminance(accent) > 0.5 ? theme.inkBlack : QColor(Qt::white);
  for (QPushButton* button : {m_timestamp, m_numeric}) {
    const bool selected = button == segment(m_mode);
    button->setChecked(selected);
    button->setEnabled(enabled);
    QColor fill = accent;
    // Fading applies when the selector is locked. The chosen segment keeps its accent at reduced
    // strength, so the author can still see which mode the timeline has.
    if (!enabled) fill.setAlphaF(0.38f);
    QColor text = selected ? selectedText : theme.inkBlack;
    if (!selected && !enabled) text.setAlphaF(0.4f);
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 6px 12px; border: 1px solid rgba(0,0,0,50); "
                                         "background: %1; color: %2; }")
                              .arg(selected ? fill.name(QColor::HexArgb) : QStringLiteral("transparent"),
                                   text.name(QColor::HexArgb)));
  }
}

// New timeline and settings ---------------------------------------------------------------------------

TimelineFormDialog::TimelineFormDialog(state::Ref& ref, const QString& title, const QString& primary, QDateTime start,
                                       QDateTime end, TimelineCoordinateMode mode, bool modeLocked,
                                       TimelinePickers pickers)
    : EntityDialog(ref, title, 450),
      m_pickers(std::move(pickers)),
      m_coordinateMode(mode),
      m_start(std::move(start)),
      m_end(std::move(end)) {
  // Builds both sets of range fields whatever the mode; renderRange then shows one and hides the
  // other. The constructor takes start and end as given, without checking their order, which is
  // why onSubmit does.
  const Theme& theme = themeOf(ref);
  using namespace timeline_dialogs;
  m_name = addField(QStringLiteral("Timeline name"), QStringLiteral("e.g., Main story arc"),
                    materialIcon(QStringLiteral("timeline"), theme.inkBlack, 18), {}, false);
  m_name->setRule(requiredText());
  form()->addWidget(caption(QStringLiteral("Coordinate mode"), this));
  std::function<void(TimelineCoordinateMode)> onChanged;
  // When the mode is locked onChanged stays empty, and the selector shows itself disabled.
  if (!modeLocked) onChanged = [this](TimelineCoordinateMode next) { setCoordinateMode(next); };
  m_mode = new TimelineCoordinateModeSelector(sharedRef(), mode, onChanged, this);
  form()->addWidget(m_mode);
  // An empty slot that a derived dialog can fill; the settings dialog puts its Main row switch
  // here.
  m_extras = new QVBoxLayout;
  m_extras->setContentsMargins(0, 0, 0, 0);
  form()->addLayout(m_extras);

  m_timestampFields = new QWidget(this);
  auto* stamps = new QVBoxLayout(m_timestampFields);
  stamps->setContentsMargins(0, 0, 0, 0);
  m_startDate = new TimelineDateField(theme, TimelineDateField::Kind::date, QStringLiteral("Start date"), m_timestampFields);
  m_endDate = new TimelineDateField(theme, TimelineDateField::Kind::date, QStringLiteral("End date"), m_timestampFields);
  m_startTime = new TimelineDateField(theme, TimelineDateField::Kind::time, QStringLiteral("Start time"), m_timestampFields);
  m_endTime = new TimelineDateField(theme, TimelineDateField::Kind::time, QStringLiteral("End time"), m_timestampFields);
  stamps->addWidget(row(m_timestampFields, {m_startDate, m_endDate}));
  stamps->addWidget(row(m_timestampFields, {m_startTime, m_endTime}));
  connect(m_startDate, &QPushButton::clicked, this, [this] { startPick(this, "picking a date", pickDate(Which::start)); });
  connect(m_endDate, &QPushButton::clicked, this, [this] { startPick(this, "picking a date", pickDate(Which::end)); });
  connect(m_startTime, &QPushButton::clicked, this, [this] { startPick(this, "picking a time", pickTime(Which::start)); });
  connect(m_endTime, &QPushButton::clicked, this, [this] { startPick(this, "picking a time", pickTime(Which::end)); });

  m_numericFields = new QWidget(this);
  auto* numbers = new QVBoxLayout(m_numericFields);
  numbers->setContentsMargins(0, 0, 0, 0);
  m_startValue = new EntityTextField(theme, QStringLiteral("Start value"), {}, {}, QStringLiteral("0"), m_numericFields);
  m_endValue = new EntityTextField(theme, QStringLiteral("End value"), {}, {}, QStringLiteral("100"), m_numericFields);
  m_prefix = new EntityTextField(theme, QStringLiteral("Prefix"), QStringLiteral("e.g., Year"), {}, {}, m_numericFields);
  m_suffix = new EntityTextField(theme, QStringLiteral("Suffix"), QStringLiteral("e.g., CE"), {}, {}, m_numericFields);
  m_startValue->setRule(validateTimelineNumber);
  // The rule reads the start field when it runs, not when it is set, so the end is judged against
  // the start text of that moment.
  m_endValue->setRule([this](const QString& text) { return validateTimelineEndValue(text, m_startValue->text()); });
  numbers->addWidget(row(m_numericFields, {m_startValue, m_endValue}));
  numbers->addWidget(row(m_numericFields, {m_prefix, m_suffix}));

  // Both field groups are placed by the selector's index, timestamps first and numbers after them,
  // which pushes the extras added earlier below the range.
  form()->insertWidget(form()->indexOf(m_mode) + 1, m_timestampFields);
  form()->insertWidget(form()->indexOf(m_mode) + 2, m_numericFields);
  focusOnOpen(m_name->edit());
  // Runs once all fields exist, since it touches both groups and the four date and time buttons.
  renderRange();
  addActions(primary, true);
}

void TimelineFormDialog::setInitialNumbers(const QString& start, const QString& end, const QString& prefix,
                                           const QString& suffix) {
  m_startValue->edit()->setText(start);
  m_endValue->edit()->setText(end);
  m_prefix->edit()->setText(prefix);
  m_suffix->edit()->setText(suffix);
}

// Only visibility changes. Dates and numbers entered in the other mode stay in their fields and
// come back if the author switches again; onSubmit reads just the mode that is chosen at the end.
void TimelineFormDialog::setCoordinateMode(TimelineCoordinateMode mode) {
  m_coordinateMode = mode;
  renderRange();
}

// Refreshes the date and time buttons even while they are hidden, so they are right when timestamp
// mode is shown again.
void TimelineFormDialog::renderRange() {
  const bool stamps = m_coordinateMode == TimelineCoordinateMode::timestamp;
  m_timestampFields->setVisible(stamps);
  m_numericFields->setVisible(!stamps);
  m_startDate->setValue(m_start);
  m_endDate->setValue(m_end);
  m_startTime->setValue(m_start);
  m_endTime->setValue(m_end);
}

// Moving the start past the end pulls the end along. With a range of 10 to 12 March, a start of 15
// March makes the end 15 March too, so a pick can't leave the range reversed.
void TimelineFormDialog::applyStart(QDateTime value) {
  m_start = std::move(value);
  if (m_end < m_start) m_end = m_start;
  renderRange();
}

// Unlike applyStart, this never moves the other bound. With a start of 10 March 14:00 and an end
// of 10 March 18:00, picking 13:00 for the end changes nothing and the button keeps 18:00.
void TimelineFormDialog::applyEnd(QDateTime value) {
  if (value < m_start) return;  // an end before the start is dropped
  m_end = std::move(value);
  renderRange();
}

void TimelineFormDialog::applyPickedDate(Which which, const QDate& date) {
  // base is a reference to the member that is about to change, so next has to be complete before
  // applyStart or applyEnd assigns to it. The time of day is carried over from the old value.
  const QDateTime& base = which == Which::start ? m_start : m_end;
  const QDateTime next = timeline_dialogs::composed(date, base.time());
  which == Which::start ? applyStart(next) : applyEnd(next);
}

void TimelineFormDialog::applyPickedTime(Which which, const QTime& time) {
  const QDateTime& base = which == Which::start ? m_start : m_end;
  const QDateTime next = timeline_dialogs::composed(base.date(), time);
  which == Which::start ? applyStart(next) : applyEnd(next);
}

QCoro::Task<void> TimelineFormDialog::pickDate(Which which) {
  // The dialog can be destroyed while the picker is open. The guarded pointer turns null then, and
  // the answer is discarded instead of being applied to a dead object.
  QPointer<TimelineFormDialog> self(this);
  const QDate initial = (which == Which::start ? m_start : m_end).date();
  auto pick = m_pickers.pickDate(theme(), this, initial, kTimelineFirstDate().date(), kTimelineLastDate().date());
  const std::optional<QDate> date = co_await std::move(pick);
  if (self && date) self->applyPickedDate(which, *date);
}

QCoro::Task<void> TimelineFormDialog::pickTime(Which which) {
  QPointer<TimelineFormDialog> self(this);
  // The dialog's current time is read before the wait and only seeds the picker; applyPickedTime
  // reads the date again afterwards.
  auto pick = m_pickers.pickTime(theme(), this, (which == Which::start ? m_start : m_end).time());
  const std::optional<QTime> time = co_await std::move(pick);
  if (self && time) self->applyPickedTime(which, *time);
}

// Each validate call stands before "&& ok", so it runs even after an earlier failure and the
// author sees all the errors at once.
bool TimelineFormDialog::validateForm() {
  bool ok = m_name->validate();
  if (m_coordinateMode == TimelineCoordinateMode::numeric) {
    ok = m_startValue->validate() && ok;
    ok = m_endValue->validate() && ok;
  } else {
    // Errors left from numeric mode are cleared, because these fields are hidden now and play no
    // part in the result.
    m_startValue->setError(std::nullopt);
    m_endValue->setError(std::nullopt);
  }
  return ok;
}

// Fills only the fields of the chosen mode and leaves the others at their defaults. The result is
// written before closeWith(true), because show reads it as soon as the wait ends.
void TimelineFormDialog::onSubmit() {
  NewTimelineResult result;
  result.name = m_name->trimmed();
  result.coordinateMode = m_coordinateMode;
  if (m_coordinateMode == TimelineCoordinateMode::timestamp) {
    // applyStart and applyEnd keep the order, but the first values may come from a stored
    // timeline. One with a past end and no start opens with now as its start, so its end lies
    // before it; the dialog then stays open with this message.
    if (m_end < m_start) {
      SnackBarHost::showMessage(this, QStringLiteral("End date must be on or after the start date."),
                                std::chrono::seconds(4));
      return;
    }
    result.startTimestamp = timeline_dialogs::utcOf(m_start);
    result.endTimestamp = timeline_dialogs::utcOf(m_end);
  } else {
    result.startValue = parseTimelineNumber(m_startValue->text());
    result.endValue = parseTimelineNumber(m_endValue->text());
    const QString prefix = m_prefix->text(), suffix = m_suffix->text();
    // An empty prefix or suffix is left unset instead of being stored as an empty text.
    if (!prefix.isEmpty()) result.valuePrefix = prefix;
    if (!suffix.isEmpty()) result.valueSuffix = suffix;
  }
  *m_result = result;
  closeWith(true);
}

namespace {

QDateTime nowLocal(state::Ref& ref) { return ref.read(clockProvider)->now().toDateTime().toLocalTime(); }

}  // namespace

// Opens in timestamp mode, unlocked, running from now to 2592000 seconds later, which is 30 days
// of 86400 seconds.
NewTimelineDialog::NewTimelineDialog(state::Ref& ref, TimelinePickers pickers)
    : TimelineFormDialog(ref, QStringLiteral("New Timeline"), QStringLiteral("Create"), nowLocal(ref),
                         nowLocal(ref).addSecs(2592000), TimelineCoordinateMode::timestamp, false, std::move(pickers)) {}

QCoro::Task<std::optional<NewTimelineResult>> NewTimelineDialog::show(QWidget* anchor, state::SharedRef ref) {
  auto* dialog = new NewTimelineDialog(*ref);
  // The holder is taken before the wait, so the dialog pointer isn't touched after the overlay has
  // closed.
  const auto result = dialog->result();
  const std::optional<QVariant> answer = co_await showEntityDialog(anchor, dialog);
  // Both a dismissed dialog and an answer other than true count as no result; only onSubmit closes
  // with true.
  if (!answer || !answer->toBool()) co_return std::nullopt;
  co_return *result;
}

namespace {

// A timeline without a start, such as a numeric one, still needs dates for the hidden fields, so
// now stands in for it.
QDateTime settingsStart(state::Ref& ref, const Timeline& t) {
  return t.startTimestamp ? timeline_dialogs::localOf(*t.startTimestamp) : nowLocal(ref);
}

QDateTime settingsEnd(state::Ref& ref, const Timeline& t) {
  // A missing end is set 30 days after the start that settingsStart gives: a start of 1 March
  // shows 31 March. A stored end is used as it is, even if it lies before that start.
  return t.endTimestamp ? timeline_dialogs::localOf(*t.endTimestamp) : settingsStart(ref, t).addSecs(2592000);
}

}  // namespace

EditTimelineSettingsDialog::EditTimelineSettingsDialog(state::Ref& ref, const Timeline& timeline, TimelinePickers pickers)
    : TimelineFormDialog(ref, QStringLiteral("Edit Timeline Settings"), QStringLiteral("Save"),
                         settingsStart(ref, timeline), settingsEnd(ref, timeline), timeline.coordinateMode,
                         timeline.events && !timeline.events->empty(), std::move(pickers)) {
  // The numeric fields are filled in either mode, with 0 and 100 for missing values, so an
  // unlocked timeline can be switched to numeric and already has a valid range.
  nameField()->edit()->setText(timeline.name);
  setInitialNumbers(formatTimelineFormNumber(timeline.startValue.value_or(0)),
                    formatTimelineFormNumber(timeline.endValue.value_or(100)), timeline.valuePrefix.value_or(QString()),
                    timeline.valueSuffix.value_or(QString()));
  // The same condition that locks the mode in the base constructor call. The two must agree, or
  // the selector would be locked without a reason given, or the note shown beside a working
  // selector.
  if (timeline.events && !timeline.events->empty()) {
    m_lockNote = new QLabel(QStringLiteral("Coordinate mode can\u2019t be changed after events have been added."), this);
    m_lockNote->setObjectName(QStringLiteral("timelineModeLockNote"));
    m_lockNote->setWordWrap(true);
    form()->insertWidget(form()->indexOf(modeSelector()) + 1, m_lockNote);
  }
  m_mainRow = new QCheckBox(QStringLiteral("Show empty Main row on all timelines on this device"), this);
  m_mainRow->setObjectName(QStringLiteral("timelineMainRowSwitch"));
  extras()->addWidget(m_mainRow);
  // The switch follows the shared value and changes it at once, whatever the dialog's answer.
  m_watcher = new state::ProviderWatcher(ref, this, [this] {
    // Signals are blocked so that showing a value that came from the provider doesn't fire toggled
    // and write the same value back.
    const QSignalBlocker block(m_mainRow);
    m_mainRow->setChecked(m_watcher->watch(timelineShowMainRowProvider));
  });
  // The first read comes before the connect below, so setting the opening state isn't taken for a
  // change by the author.
  m_mainRow->setChecked(m_watcher->watch(timelineShowMainRowProvider));
  // The handler holds its own share of the ref, so it stays valid for as long as the connection
  // does.
  std::shared_ptr<state::Ref> shared = ref.shared_from_this();
  connect(m_mainRow, &QCheckBox::toggled, this,
          [shared](bool on) { shared->notifier(timelineShowMainRowProvider).setShowMainRow(on); });
  // The extras go below the range.
  form()->removeItem(extras());
  form()->addLayout(extras());
}

QCoro::Task<std::optional<TimelineSettingsResult>> EditTimelineSettingsDialog::show(QWidget* anchor, state::SharedRef ref,
                                                                                      Timeline timeline) {
  // The timeline is only read while the dialog is built. Cancelling leaves the range, name and
  // mode as they were, but not the Main row switch, which has already taken effect.
  auto* dialog = new EditTimelineSettingsDialog(*ref, timeline);
  const auto result = dialog->result();
  const std::optional<QVariant> answer = co_await showEntityDialog(anchor, dialog);
  if (!answer || !answer->toBool()) co_return std::nullopt;
  co_return *result;
}

// Searchable link lists ----------------------------------------------------------------------------

TimelineLinkList::TimelineLinkList(const Theme& theme, const QString& heading, const QString& hint,
                                   const QString& searchKey, std::vector<Uuid> selected, QWidget* parent)
    : QWidget(parent), m_selected(std::move(selected)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(timeline_dialogs::caption(heading, this));
  m_search = new QLineEdit(this);
  m_search->setObjectName(searchKey);
  m_search->setPlaceholderText(hint);
  m_search->setClearButtonEnabled(true);
  m_search->addAction(materialIcon(QStringLiteral("search"), theme.inkBlack, 16), QLineEdit::LeadingPosition);
  column->addWidget(m_search);
  m_rows = new QVBoxLayout;
  m_rows->setSpacing(0);
  column->addLayout(m_rows);
  // Typing is the one path by which m_query changes; setQuery also goes through the search box, so
  // the box and the filter can't disagree.
  connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
    m_query = text;
    render();
  });
  render();
}

// Clears a standing message, so the rows appear again. The ticks in m_selected are kept, including
// ids that the new items don't contain, so a list that loads late or changes doesn't lose a link.
void TimelineLinkList::setItems(std::vector<std::pair<Uuid, QString>> items) {
  m_items = std::move(items);
  m_message.reset();
  render();
}

// The message takes the place of the rows until setItems is called; typing in the search box
// meanwhile doesn't bring them back.
void TimelineLinkList::setMessage(const QString& text) {
  m_message = text;
  render();
}

void TimelineLinkList::setQuery(const QString& query) { m_search->setText(query); }

// Adds an id at most once and ignores the removal of one that isn't there, so repeated calls are
// harmless. New ticks go to the end, keeping the order in which they were made.
void TimelineLinkList::setTicked(const Uuid& id, bool ticked) {
  const auto it = std::find(m_selected.begin(), m_selected.end(), id);
  if (ticked && it == m_selected.end()) m_selected.push_back(id);
  if (!ticked && it != m_selected.end()) m_selected.erase(it);
}

// Reads the layout and not the child widgets, because rows replaced by render leave the layout at
// once but live on until deleteLater takes effect. A message or "No matches" is returned as well.
QStringList TimelineLinkList::shownTitles() const {
  QStringList out;
  for (int i = 0; i < m_rows->count(); ++i) {
    QWidget* w = m_rows->itemAt(i)->widget();
    if (auto* box = qobject_cast<QCheckBox*>(w)) out << box->text();
    if (auto* label = qobject_cast<QLabel*>(w)) out << label->text();
  }
  return out;
}

// Rebuilds the rows from the items, the query and the ticks. The boxes hold no state that matters:
// a title ticked and then filtered out has no box, yet it is ticked again when the search is
// cleared.
void TimelineLinkList::render() {
  while (QLayoutItem* item = m_rows->takeAt(0)) {
    // takeAt hands over only the layout item. The widget is a separate object and is deleted
    // later, once control is back in the event loop.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  if (m_message) {
    auto* label = new QLabel(*m_message, this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    m_rows->addWidget(label);
    return;
  }
  const QString query = m_query.toLower();
  int shown = 0;
  for (const auto& [id, title] : m_items) {
    // Matches any part of the title, ignoring case: "arr" finds "The Arrival". An empty query
    // shows every item.
    if (!query.isEmpty() && !title.toLower().contains(query)) continue;
    auto* box = new QCheckBox(title, this);
    // Set before the connect, so showing an existing tick doesn't go through setTicked.
    box->setChecked(std::find(m_selected.begin(), m_selected.end(), id) != m_selected.end());
    connect(box, &QCheckBox::toggled, this, [this, id = id](bool on) { setTicked(id, on); });
    m_rows->addWidget(box);
    ++shown;
  }
  // Also reached when there are no items at all, not just when the search filters them out.
  if (shown == 0) {
    auto* none = new QLabel(QStringLiteral("No matches"), this);
    m_rows->addWidget(none);
  }
}

// Event dialog -------------------------------------------------------------------------------------

EditTimelineEventDialog::EditTimelineEventDialog(state::Ref& ref, EditTimelineEventOptions options,
                                                 TimelinePickers pickers)
    : EntityDialog(ref, options.event ? QStringLiteral("Edit Event") : QStringLiteral("Add Event"), 560),
      m_options(std::move(options)),
      m_pickers(std::move(pickers)) {
  using namespace timeline_dialogs;
  // Read from m_options from here on, since the options were moved into it. The window title could
  // still use the parameter because the base class is built before the members.
  const std::optional<TimelineEvent>& event = m_options.event;
  m_numeric = m_options.coordinateMode == TimelineCoordinateMode::numeric;
  m_title = addField(QStringLiteral("Event Title"), QStringLiteral("e.g., The Journey Begins"), {},
                     event ? event->title : QString(), false);
  m_title->setRule(requiredText(QStringLiteral("Please enter a title")));
  form()->addWidget(caption(QStringLiteral("Description"), this));
  m_description = new QPlainTextEdit(event ? event->description : QString(), this);
  m_description->setPlaceholderText(QStringLiteral("Describe what happens..."));
  m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 3 + 16);
  form()->addWidget(m_description);

  m_lane = new QComboBox(this);
  // Main carries no id, and onSubmit takes that as an event without a lane. The other entries
  // carry their lane's id as text.
  m_lane->addItem(QStringLiteral("Main"), QString());
  for (const TimelineLane& lane : m_options.lanes) m_lane->addItem(lane.name, lane.id.toString());
  // The prefilled lane counts only for a new event. An existing event without a lane stays on
  // Main, even if the caller offers a prefill.
  const std::optional<Uuid> laneId = event && event->laneId ? event->laneId : (event ? std::nullopt : m_options.prefillLaneId);
  if (laneId) {
    const int index = m_lane->findData(laneId->toString());
    if (index >= 0) {
      m_lane->setCurrentIndex(index);
    } else {
      // A lane that is no longer offered (deleted meanwhile) stays the event's lane unless the author
      // picks another: saving must not move the event by itself.
      m_lane->addItem(QStringLiteral("Deleted lane"), laneId->toString());
      m_lane->setCurrentIndex(m_lane->count() - 1);
    }
  }
  form()->addWidget(labelledChoice(QStringLiteral("Lane"), m_lane, this));

  // Range fields of the timeline's mode.
  if (m_numeric) {
    // The first value present wins: the event's own start, then the prefill, then the timeline's
    // start. With none of them the field opens empty.
    std::optional<double> start = event ? event->startValue : std::nullopt;
    if (!start) start = m_options.prefillValue;
    if (!start) start = m_options.timelineStartValue;
    m_startValue = new EntityTextField(theme(), QStringLiteral("Start value"), {}, {}, formatTimelineEventNumber(start), this);
    m_hasEnd = event && event->endValue;
    m_endValue = new EntityTextField(theme(), QStringLiteral("End value"), {}, {},
                                     formatTimelineEventNumber(event ? event->endValue : std::nullopt), this);
    const QString bounds = QStringLiteral("%1 and %2").arg(formatTimelineEventNumber(m_options.timelineStartValue),
                                                             formatTimelineEventNumber(m_options.timelineEndValue));
    // Both bounds are inclusive and a missing bound doesn't limit: with 0 to 100, 100 passes and
    // 100.5 fails; with only a start of 0, 100.5 passes.
    auto inBounds = [this](double v) {
      return !(m_options.timelineStartValue && v < *m_options.timelineStartValue) &&
             !(m_options.timelineEndValue && v > *m_options.timelineEndValue);
    };
    m_startValue->setRule([inBounds, bounds](const QString& text) -> std::optional<QString> {
      const std::optional<double> v = parseTimelineNumber(text);
      if (!v) return QStringLiteral("Enter a finite start value");
      if (!inBounds(*v)) return QStringLiteral("Start must be between ") + bounds;
      return std::nullopt;
    });
    // Applies only while the end is switched on, which it checks when it runs. The tests go from
    // the end alone to the end against the start, and a start that doesn't parse is left to its
    // own rule.
    m_endValue->setRule([this, inBounds, bounds](const QString& text) -> std::optional<QString> {
      if (!m_hasEnd) return std::nullopt;
      const std::optional<double> v = parseTimelineNumber(text);
      if (!v) return QStringLiteral("Enter a finite end value");
      if (!inBounds(*v)) return QStringLiteral("End must be between ") + bounds;
      const std::optional<double> start = parseTimelineNumber(m_startValue->text());
      if (start && *start > *v) return QStringLiteral("End must be greater than or equal to start");
      return std::nullopt;
    });
    form()->addWidget(m_startValue);
  } else {
    // Falls back like the numeric start, with the clock as the last resort, because m_start isn't
    // optional and must hold a date.
    std::optional<Timestamp> start = event ? event->startTimestamp : std::nullopt;
    if (!start) start = m_options.prefillDate;
    if (!start) start = m_options.timelineStart;
    if (!start) start = ref.read(clockProvider)->now();
    m_start = localOf(*start);
    m_hasEnd = event && event->endTimestamp;
    if (m_hasEnd) m_end = localOf(*event->endTimestamp);
    m_startDate = new QPushButton(this);
    m_startTime = new QPushButton(this);
    m_endDate = new QPushButton(this);
    m_endTimeButton = new QPushButton(this);
    form()->addWidget(row(this, {m_startDate, m_startTime}));
    connect(m_startDate, &QPushButton::clicked, this, [this] { startPick(this, "picking a date", pickDate(Which::start)); });
    connect(m_startTime, &QPushButton::clicked, this, [this] { startPick(this, "picking a time", pickTime(Which::start)); });
    connect(m_endDate, &QPushButton::clicked, this, [this] { startPick(this, "picking a date", pickDate(Which::end)); });
    connect(m_endTimeButton, &QPushButton::clicked, this, [this] { startPick(this, "picking a time", pickTime(Which::end)); });
  }
  m_hasEndSwitch = new QCheckBox(QStringLiteral("Add end"), this);
  // Set before the connect, because _toggleEnd uses m_endRow and m_timestampError, which in
  // timestamp mode are built only further down.
  m_hasEndSwitch->setChecked(m_hasEnd);
  connect(m_hasEndSwitch, &QCheckBox::toggled, this, [this](bool on) { _toggleEnd(on); });
  form()->addWidget(m_hasEndSwitch);
  if (m_numeric) {
    form()->addWidget(m_endValue);
  } else {
    m_endRow = row(this, {m_endDate, m_endTimeButton});
    form()->addWidget(m_endRow);
    m_timestampError = errorLine(this);
    form()->addWidget(m_timestampError);
  }

  // An event may hold several links to one scene or node. The lists work on distinct ids, so
  // repeats are dropped here and the first one's place is kept.
  std::vector<Uuid> scenes, nodes;
  if (event && event->sceneLinks)
    for (const auto& link : *event->sceneLinks)
      if (std::find(scenes.begin(), scenes.end(), link.sceneId) == scenes.end()) scenes.push_back(link.sceneId);
  if (event && event->worldNodeLinks)
    for (const auto& link : *event->worldNodeLinks)
      if (std::find(nodes.begin(), nodes.end(), link.worldNodeId) == nodes.end()) nodes.push_back(link.worldNodeId);
  m_scenes = new TimelineLinkList(themeOf(ref), QStringLiteral("Scenes"), QStringLiteral("Search scenes"), QStringLiteral("scene-search"),
                                  scenes, this);
  m_worldNodes = new TimelineLinkList(themeOf(ref), QStringLiteral("World nodes"), QStringLiteral("Search world nodes"),
                                      QStringLiteral("world-node-search"), nodes, this);
  form()->addWidget(m_scenes);
  form()->addWidget(m_worldNodes);
  // Both lists and the end widgets must exist by now: watchLists fills the lists, and renderRange
  // shows or hides the end.
  watchLists();
  renderRange();
  focusOnOpen(m_title->edit());
  addActions(event ? QStringLiteral("Save Changes") : QStringLiteral("Add Event"), true);
}

EditTimelineEventDialog::~EditTimelineEventDialog() = default;

void EditTimelineEventDialog::watchLists() {
  m_watcher = new state::ProviderWatcher(ref(), this, [this] { watchLists(); });
  // Scene rows appear once a value is there. Ticks don't depend on it, since the list holds them
  // apart from its items.
  const auto& scenes = m_watcher->watch(allScenesProvider(OptionalId(m_options.projectId)));
  std::vector<std::pair<Uuid, QString>> sceneItems;
  if (scenes.hasValue())
    for (const Scene& scene : *scenes.value) sceneItems.emplace_back(scene.id, scene.title);
  m_scenes->setItems(std::move(sceneItems));
  const auto& nodes = m_watcher->watch(worldNodesProvider(ListOwnerId(m_options.projectId)));
  // The error is tested first, so a failed load shows its text even if an earlier value is still
  // held. Waiting shows a message too, and setItems clears it when the nodes arrive.
  if (nodes.hasError()) {
    m_worldNodes->setMessage(userFailureText(QStringLiteral("Could not load world nodes: "), nodes.error));
  } else if (!nodes.hasValue()) {
    m_worldNodes->setMessage(QStringLiteral("Loading…"));
  } else {
    std::vector<std::pair<Uuid, QString>> items;
    for (const WorldNode& node : *nodes.value) items.emplace_back(node.id, node.name);
    m_worldNodes->setItems(std::move(items));
  }
}

// In numeric mode the fields hold their own text, so only the end's visibility follows m_hasEnd.
// In timestamp mode the buttons are redrawn from m_start and m_end.
void EditTimelineEventDialog::renderRange() {
  if (m_numeric) {
    m_endValue->setVisible(m_hasEnd);
    return;
  }
  const QLocale& en = timeline_dialogs::english();
  auto show = [&](QPushButton* button, const QString& label, const QString& value) {
    button->setText(label + QStringLiteral("\n") + value);
    button->setAccessibleName(label);
  };
  show(m_startDate, QStringLiteral("Start date"), en.toString(m_start.date(), QStringLiteral("MMM d, yyyy")));
  show(m_startTime, QStringLiteral("Start time"), QLocale().toString(m_start.time(), QLocale::ShortFormat));
  // Without an end the buttons get the start's date and time, so they have a text even while their
  // row is hidden.
  const QDateTime end = m_end.value_or(m_start);
  show(m_endDate, QStringLiteral("End date"), en.toString(end.date(), QStringLiteral("MMM d, yyyy")));
  show(m_endTimeButton, QStringLiteral("End time"), QLocale().toString(end.time(), QLocale::ShortFormat));
  m_endRow->setVisible(m_hasEnd);
}

void EditTimelineEventDialog::_toggleEnd(bool on) {
  m_hasEnd = on;
  // True only when the call didn't come from the switch itself. The blocker then keeps setChecked
  // from firing toggled and entering this method a second time.
  if (m_hasEndSwitch->isChecked() != on) {
    const QSignalBlocker block(m_hasEndSwitch);
    m_hasEndSwitch->setChecked(on);
  }
  if (m_numeric) {
    // An empty end takes the start's text: a start of "12" gives an end of "12", which passes the
    // rule as an equal end. Switching off clears the field, so the next switch on copies the start
    // again.
    if (on && m_endValue->text().isEmpty()) m_endValue->edit()->setText(m_startValue->text());
    if (!on) m_endValue->edit()->clear();
  } else {
    // Switched on the end starts at the start: an end chosen before is not remembered.
    if (on) {
      if (!m_end) m_end = m_start;
    } else {
      m_end.reset();
    }
    // The error may have been about the end that was just added or removed, so it is withdrawn
    // until the next submit.
    m_timestampError->hide();
  }
  renderRange();
}

// Takes the value without comparing start and end, unlike the timeline form, which moves or drops
// one of them. _validateTimestamps judges the pair on submit. It belongs to timestamp mode, the
// only one in which the error label exists.
void EditTimelineEventDialog::setPicked(Which which, QDateTime value) {
  if (which == Which::start) {
    m_start = std::move(value);
  } else {
    m_end = std::move(value);
  }
  m_timestampError->hide();
  renderRange();
}

void EditTimelineEventDialog::applyPickedDate(Which which, const QDate& date) {
  // An end not yet set borrows the start as its base: with a start of 10 March 09:00, picking 12
  // March for the end gives 12 March 09:00.
  const QDateTime base = which == Which::end && m_end ? *m_end : m_start;
  setPicked(which, timeline_dialogs::composed(date, base.time()));
}

void EditTimelineEventDialog::applyPickedTime(Which which, const QTime& time) {
  const QDateTime base = which == Which::end && m_end ? *m_end : m_start;
  setPicked(which, timeline_dialogs::composed(base.date(), time));
}

QCoro::Task<void> EditTimelineEventDialog::pickDate(Which which) {
  QPointer<EditTimelineEventDialog> self(this);
  const QDateTime base = which == Which::end && m_end ? *m_end : m_start;
  // The calendar limits whole days only. If the timeline starts on 10 March at 09:00, that day can
  // be picked for an event at 08:00; the submit check then refuses it.
  const QDate first = m_options.timelineStart ? timeline_dialogs::localOf(*m_options.timelineStart).date()
                                              : kTimelineFirstDate().date();
  const QDate last = m_options.timelineEnd ? timeline_dialogs::localOf(*m_options.timelineEnd).date()
                                           : kTimelineLastDate().date();
  auto pick = m_pickers.pickDate(theme(), this, base.date(), first, last);
  const std::optional<QDate> date = co_await std::move(pick);
  if (self && date) self->applyPickedDate(which, *date);
}

QCoro::Task<void> EditTimelineEventDialog::pickTime(Which which) {
  // Guards against the dialog going away while the picker is open, as in the timeline form.
  QPointer<EditTimelineEventDialog> self(this);
  const QDateTime base = which == Which::end && m_end ? *m_end : m_start;
  auto pick = m_pickers.pickTime(theme(), this, base.time());
  const std::optional<QTime> time = co_await std::move(pick);
  if (self && time) self->applyPickedTime(which, *time);
}

// Shows the first problem found and returns whether there is none. Start and end may equal the
// timeline's bounds and each other, and a timeline without a bound uses the widest calendar dates.
bool EditTimelineEventDialog::_validateTimestamps() {
  const QDateTime first = m_options.timelineStart ? timeline_dialogs::localOf(*m_options.timelineStart) : kTimelineFirstDate();
  const QDateTime last = m_options.timelineEnd ? timeline_dialogs::localOf(*m_options.timelineEnd) : kTimelineLastDate();
  std::optional<QString> error;
  if (m_start < first || m_start > last) {
    error = QStringLiteral("Start must be within the timeline bounds");
  } else if (m_hasEnd && !m_end) {
    error = QStringLiteral("Choose an end date and time");
  } else if (m_hasEnd && *m_end < m_start) {
    error = QStringLiteral("End must be greater than or equal to start");
  } else if (m_hasEnd && (*m_end < first || *m_end > last)) {
    error = QStringLiteral("End must be within the timeline bounds");
  }
  m_timestampError->setText(error.value_or(QString()));
  m_timestampError->setVisible(error.has_value());
  return !error;
}

// Covers the title and the numbers. Timestamps have no field rules; onSubmit checks them before it
// builds the event.
bool EditTimelineEventDialog::validateForm() {
  bool ok = m_title->validate();
  if (m_numeric) {
    ok = m_startValue->validate() && ok;
    ok = m_endValue->validate() && ok;
  }
  return ok;
}

void EditTimelineEventDialog::onSubmit() {
  // Leaves the dialog open with the error shown, and the result holder untouched.
  if (!m_numeric && !_validateTimestamps()) return;
  const std::optional<TimelineEvent>& edited = m_options.event;
  // Starts from an empty event, so anything not copied below is lost from the edited one. The id,
  // timeline, creation and update times are carried over; the links aren't set here but travel as
  // two id lists beside the event.
  TimelineEvent event{};
  if (edited) event.id = edited->id;
  event.timelineId = edited ? edited->timelineId : m_options.timelineId;
  const QString laneText = m_lane->currentData().toString();
  if (!laneText.isEmpty()) event.laneId = Uuid::parse(laneText);
  event.title = m_title->trimmed();
  event.description = m_description->toPlainText().trimmed();
  if (m_numeric) {
    event.startValue = parseTimelineNumber(m_startValue->text());
    // Without an end the value stays unset, so switching the end off on an existing event removes
    // it.
    if (m_hasEnd) event.endValue = parseTimelineNumber(m_endValue->text());
  } else {
    event.startTimestamp = timeline_dialogs::utcOf(m_start);
    if (m_hasEnd && m_end) event.endTimestamp = timeline_dialogs::utcOf(*m_end);
  }
  // Editing keeps the original creation time; only a new event reads the clock.
  event.createdAt = edited ? edited->createdAt : ref().read(clockProvider)->now();
  if (edited) event.updatedAt = edited->updatedAt;
  *m_result = EditTimelineEventResult{event, m_scenes->selected(), m_worldNodes->selected()};
  closeWith(true);
}

QCoro::Task<std::optional<EditTimelineEventResult>> EditTimelineEventDialog::show(QWidget* anchor, state::SharedRef ref,
                                                                                 EditTimelineEventOptions options) {
  // The options are moved into the dialog, so they can't be used here afterwards.
  auto* dialog = new EditTimelineEventDialog(*ref, std::move(options));
  const auto result = dialog->result();
  const std::optional<QVariant> answer = co_await showEntityDialog(anchor, dialog);
  if (!answer || !answer->toBool()) co_return std::nullopt;
  co_return *result;
}

// Lane dialog --------------------------------------------------------------------------------------

const QStringList& timelineLanePalette() {
  // The order carries meaning: the first colour is the default for a lane without one, and a
  // swatch's index is its colour's index in this list.
  static const QStringList palette{"#7C9C74", "#C08457", "#5B7FA6", "#B0567E",
                                   "#8A6FB0", "#4FA3A0", "#C2954A", "#6B7280"};
  return palette;
}

namespace {

// A filled circle in the swatch's colour; the chosen one with an ink ring and a white tick.
class LaneSwatch : public QPushButton {
 public:
  LaneSwatch(std::shared_ptr<state::Ref> ref, QString colorText, QWidget* parent)
      : QPushButton(parent), m_ref(std::move(ref)), m_colorText(std::move(colorText)) {
    setFixedSize(32, 32);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_colorText);
    setObjectName(QStringLiteral("laneSwatch"));
  }

 protected:
  // Replaces the button's own painting entirely, so the checked and focused states show only
  // because they are drawn here. The theme is read again on each paint.
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = themeOf(m_ref);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the ring: its 2.5 wide pen reaches 1.25 beyond the circle's edge,
    // which lies 1.5 inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(parseTimelineLaneColor(m_colorText));
    p.drawEllipse(r);
    if (isChecked()) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(theme.inkBlack, 2.5));
      p.drawEllipse(r);
      p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      const QPointF c = r.center();
      // In the 32 by 32 button the centre is (16, 16), so the tick runs from (10, 16) down to (14,
      // 20) and up to (22, 12).
      p.drawPolyline(QPolygonF{c + QPointF(-6, 0), c + QPointF(-2, 4), c + QPointF(6, -4)});
    }
    if (hasFocus()) {
      p.setPen(QPen(theme.accent, 1.5, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
  }

 private:
  std::shared_ptr<state::Ref> m_ref;
  QString m_colorText;
};

}  // namespace

// A colour from outside the palette is kept in m_color: no swatch is shown as chosen, and saving
// returns it unchanged unless the author clicks one.
EditTimelineLaneDialog::EditTimelineLaneDialog(state::Ref& ref, const QString& name, std::optional<QString> color,
                                               bool isNew)
    : EntityDialog(ref, isNew ? QStringLiteral("Add Lane") : QStringLiteral("Edit Lane"), 450),
      m_color(color.value_or(timelineLanePalette().first())) {
  m_name = addField(QStringLiteral("Lane Name"), QStringLiteral("e.g., Mira Solberg, Political intrigue, Flashbacks"), {},
                    name, true);
  m_name->setRule(requiredText());
  form()->addWidget(timeline_dialogs::caption(QStringLiteral("Color"), this));
  auto* swatches = new QWidget(this);
  auto* flow = new QHBoxLayout(swatches);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->setSpacing(10);
  for (const QString& text : timelineLanePalette()) {
    auto* swatch = new LaneSwatch(sharedRef(), text, swatches);
    connect(swatch, &QPushButton::clicked, this, [this, text] {
      m_color = text;
      // Needed even when the chosen swatch is clicked again, because the click has just unchecked
      // it and render checks it anew.
      render();
    });
    flow->addWidget(swatch);
    // Kept in palette order, because render compares positions here with the index from
    // selectedSwatch.
    m_swatches.push_back(swatch);
  }
  flow->addStretch(1);
  form()->addWidget(swatches);
  render();
  focusOnOpen(m_name->edit());
  addActions(isNew ? QStringLiteral("Add Lane") : QStringLiteral("Save"), true);
}

// Compares without regard to case, so a stored "#c08457" finds "#C08457" at index 1. A colour not
// in the palette gives -1, which matches no swatch.
int EditTimelineLaneDialog::selectedSwatch() const {
  const QStringList& palette = timelineLanePalette();
  for (int i = 0; i < palette.size(); ++i)
    if (palette[i].toUpper() == m_color.toUpper()) return i;
  return -1;
}

void EditTimelineLaneDialog::render() {
  const int selected = selectedSwatch();
  for (std::size_t i = 0; i < m_swatches.size(); ++i) {
    // Checks one swatch at most and unchecks the others, so the set behaves as a single choice
    // without a button group.
    m_swatches[i]->setChecked(int(i) == selected);
    m_swatches[i]->update();
  }
}

// Hands back the trimmed name and the colour as text, written before closing so that show can read
// them.
void EditTimelineLaneDialog::onSubmit() {
  *m_result = TimelineLaneResult{m_name->trimmed(), m_color};
  closeWith(true);
}

QCoro::Task<std::optional<TimelineLaneResult>> EditTimelineLaneDialog::show(QWidget* anchor, state::SharedRef ref, QString name,
                                                                            std::optional<QString> color, bool isNew) {
  auto* dialog = new EditTimelineLaneDialog(*ref, name, color, isNew);
  // Taken before the wait, as in the other dialogs, so the lane result doesn't depend on the
  // dialog pointer afterwards.
  const auto result = dialog->result();
  const std::optional<QVariant> answer = co_await showEntityDialog(anchor, dialog);
  if (!answer || !answer->toBool()) co_return std::nullopt;
  co_return *result;
}

}  // namespace qv
