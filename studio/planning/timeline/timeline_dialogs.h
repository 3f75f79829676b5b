#pragma once

// The timeline dialogs: a new timeline, a timeline's settings, one event and one lane. Each asks and
// answers a result (nothing when dismissed); the caller writes. Dates and times are picked, never
// typed; numbers are typed and checked when the primary action is pressed.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/timeline.h"
#include "client/protocol/definitions/timeline_event.h"
#include "client/protocol/definitions/timeline_lane.h"
#include "studio/frame/workspace_tabs/project_tree_services.h"
#endif
#include "studio/components/dialogs/entity/entity_dialog.h"
#include "studio/theme/theme.h"

#include <QDate>
#include <QDateTime>
#include <QPushButton>
#include <QTime>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace qv {

namespace state {
class ProviderWatcher;
}

// A decimal number after trimming: sign, digits with an optional fraction, an optional exponent; no
// grouping, no hexadecimal. Nothing for other text and for values that are not finite (1e999).
std::optional<double> parseTimelineNumber(const QString& text);
// "Enter a number" for empty text, "Enter a finite number" for anything parseTimelineNumber refuses.
std::optional<QString> validateTimelineNumber(const QString& text);
// The number rule on the end, then "End value must be greater than or equal to start value" when the
// start reads as a finite number above it.
std::optional<QString> validateTimelineEndValue(const QString& endText, const QString& startText);
// Whole numbers without a decimal point (100), others in their shortest form (2.5).
QString formatTimelineFormNumber(double value);
// At most twelve fractional digits, trailing zeros dropped, no grouping ("1500", "2.5").
QString formatTimelineEventNumber(std::optional<double> value);

// The picker bounds: 1 January of year -9999 and 31 December 9999, both at local midnight.
QDateTime kTimelineFirstDate();
QDateTime kTimelineLastDate();

// How a dialog asks for a date or a time of day, in the theme the dialog paints in. The studio's own
// pickers by default; tests pass their own answers.
struct TimelinePickers {
  std::function<QCoro::Task<std::optional<QDate>>(Theme theme, QWidget* anchor, QDate initial, QDate first, QDate last)>
      pickDate;
  std::function<QCoro::Task<std::optional<QTime>>(Theme theme, QWidget* anchor, QTime initial)> pickTime;
  static TimelinePickers studio();
};

// A date or time of day shown as a tappable box with its label above (the owner opens the picker).
class TimelineDateField : public QPushButton {
  Q_OBJECT
 public:
  enum class Kind { date, time };
  TimelineDateField(const Theme& theme, Kind kind, const QString& label, QWidget* parent = nullptr);
  void setValue(const QDateTime& value);
  QString valueText() const { return m_valueText; }

 private:
  Kind m_kind;
  QString m_label;
  QString m_valueText;
};

// "Timestamp" and "Numeric" as two segments; disabled (showing its choice) without a change action.
class TimelineCoordinateModeSelector : public QWidget {
  Q_OBJECT
 public:
  TimelineCoordinateModeSelector(std::shared_ptr<state::Ref> ref, TimelineCoordinateMode mode,
                                 std::function<void(TimelineCoordinateMode)> onChanged, QWidget* parent = nullptr);
  TimelineCoordinateMode mode() const { return m_mode; }
  QPushButton* segment(TimelineCoordinateMode mode) const;
  void choose(TimelineCoordinateMode mode);

 private:
  void render();
  std::shared_ptr<state::Ref> m_ref;
  TimelineCoordinateMode m_mode;
  std::function<void(TimelineCoordinateMode)> m_onChanged;
  QPushButton* m_timestamp;
  QPushButton* m_numeric;
};

using TimelineSettingsResult = NewTimelineResult;

// The form shared by the new-timeline and settings dialogs: name, mode, the range of each mode.
class TimelineFormDialog : public EntityDialog {
  Q_OBJECT
 public:
  enum class Which { start, end };

  EntityTextField* nameField() const { return m_name; }
  TimelineCoordinateModeSelector* modeSelector() const { return m_mode; }
  EntityTextField* startValueField() const { return m_startValue; }
  EntityTextField* endValueField() const { return m_endValue; }
  EntityTextField* prefixField() const { return m_prefix; }
  EntityTextField* suffixField() const { return m_suffix; }
  TimelineDateField* dateField(Which which) const { return which == Which::start ? m_startDate : m_endDate; }
  TimelineDateField* timeField(Which which) const { return which == Which::start ? m_startTime : m_endTime; }
  QDateTime startTime() const { return m_start; }
  QDateTime endTime() const { return m_end; }
  TimelineCoordinateMode coordinateMode() const { return m_coordinateMode; }
  void setCoordinateMode(TimelineCoordinateMode mode);
  // A pick from the pickers: the date keeps the current hour and minute, the time keeps the date;
  // seconds become 0. A new start pulls a later end along; an end before the start is dropped.
  void applyPickedDate(Which which, const QDate& date);
  void applyPickedTime(Which which, const QTime& time);
  std::shared_ptr<std::optional<NewTimelineResult>> result() const { return m_result; }

 protected:
  TimelineFormDialog(state::Ref& ref, const QString& title, const QString& primary, QDateTime start, QDateTime end,
                     TimelineCoordinateMode mode, bool modeLocked, TimelinePickers pickers);
  bool validateForm() override;
  void onSubmit() override;
  // Room for what the settings dialog adds below the range.
  QVBoxLayout* extras() const { return m_extras; }
  void setInitialNumbers(const QString& start, const QString& end, const QString& prefix, const QString& suffix);

 private:
  void applyStart(QDateTime value);
  void applyEnd(QDateTime value);
  void renderRange();
  QCoro::Task<void> pickDate(Which which);
  QCoro::Task<void> pickTime(Which which);

  TimelinePickers m_pickers;
  TimelineCoordinateMode m_coordinateMode;
  QDateTime m_start;
  QDateTime m_end;
  EntityTextField* m_name = nullptr;
  TimelineCoordinateModeSelector* m_mode = nullptr;
  QWidget* m_timestampFields = nullptr;
  QWidget* m_numericFields = nullptr;
  TimelineDateField* m_startDate = nullptr;
  TimelineDateField* m_endDate = nullptr;
  TimelineDateField* m_startTime = nullptr;
  TimelineDateField* m_endTime = nullptr;
  EntityTextField* m_startValue = nullptr;
  EntityTextField* m_endValue = nullptr;
  EntityTextField* m_prefix = nullptr;
  EntityTextField* m_suffix = nullptr;
  QVBoxLayout* m_extras = nullptr;
  std::shared_ptr<std::optional<NewTimelineResult>> m_result = std::make_shared<std::optional<NewTimelineResult>>();
};

class NewTimelineDialog : public TimelineFormDialog {
  Q_OBJECT
 public:
  NewTimelineDialog(state::Ref& ref, TimelinePickers pickers = TimelinePickers::studio());
  static QCoro::Task<std::optional<NewTimelineResult>> show(QWidget* anchor, state::SharedRef ref);
};

class EditTimelineSettingsDialog : public TimelineFormDialog {
  Q_OBJECT
 public:
  EditTimelineSettingsDialog(state::Ref& ref, const Timeline& timeline, TimelinePickers pickers = TimelinePickers::studio());
  static QCoro::Task<std::optional<TimelineSettingsResult>> show(QWidget* anchor, state::SharedRef ref, Timeline timeline);
  QCheckBox* mainRowSwitch() const { return m_mainRow; }
  QLabel* lockNote() const { return m_lockNote; }

 private:
  QCheckBox* m_mainRow = nullptr;
  QLabel* m_lockNote = nullptr;
  state::ProviderWatcher* m_watcher = nullptr;
};

struct EditTimelineEventResult {
  TimelineEvent event;  // links left empty: they travel as the two id lists
  std::vector<Uuid> sceneIds;
  std::vector<Uuid> worldNodeIds;
};

struct EditTimelineEventOptions {
  Uuid projectId;
  Uuid timelineId;
  std::optional<TimelineEvent> event;
  TimelineCoordinateMode coordinateMode = TimelineCoordinateMode::timestamp;
  std::optional<Timestamp> timelineStart;
  std::optional<Timestamp> timelineEnd;
  std::optional<Timestamp> prefillDate;
  std::optional<double> timelineStartValue;
  std::optional<double> timelineEndValue;
  std::optional<double> prefillValue;
  std::vector<TimelineLane> lanes;
  std::optional<Uuid> prefillLaneId;
};

// One searchable list of ticks (scenes or world nodes); ticks of rows filtered out stay ticked.
class TimelineLinkList : public QWidget {
  Q_OBJECT
 public:
  TimelineLinkList(const Theme& theme, const QString& heading, const QString& hint, const QString& searchKey,
                   std::vector<Uuid> selected, QWidget* parent = nullptr);
  void setItems(std::vector<std::pair<Uuid, QString>> items);
  void setMessage(const QString& text);  // in place of the rows (loading, a failure)
  void setQuery(const QString& query);
  const std::vector<Uuid>& selected() const { return m_selected; }
  void setTicked(const Uuid& id, bool ticked);
  QStringList shownTitles() const;  // the rows now shown, or "No matches"

 private:
  void render();
  std::vector<std::pair<Uuid, QString>> m_items;
  std::vector<Uuid> m_selected;
  QString m_query;
  std::optional<QString> m_message;
  QVBoxLayout* m_rows = nullptr;
  class QLineEdit* m_search = nullptr;
};

class EditTimelineEventDialog : public EntityDialog {
  Q_OBJECT
 public:
  using Which = TimelineFormDialog::Which;
  EditTimelineEventDialog(state::Ref& ref, EditTimelineEventOptions options,
                          TimelinePickers pickers = TimelinePickers::studio());
  ~EditTimelineEventDialog() override;
  static QCoro::Task<std::optional<EditTimelineEventResult>> show(QWidget* anchor, state::SharedRef ref,
                                                                  EditTimelineEventOptions options);

  EntityTextField* titleField() const { return m_title; }
  QPlainTextEdit* descriptionField() const { return m_description; }
  QComboBox* laneChoice() const { return m_lane; }
  EntityTextField* startValueField() const { return m_startValue; }
  EntityTextField* endValueField() const { return m_endValue; }
  QCheckBox* endSwitch() const { return m_hasEndSwitch; }
  QLabel* timestampError() const { return m_timestampError; }
  TimelineLinkList* sceneList() const { return m_scenes; }
  TimelineLinkList* worldNodeList() const { return m_worldNodes; }
  QDateTime startTime() const { return m_start; }
  std::optional<QDateTime> endTime() const { return m_end; }
  void _toggleEnd(bool on);
  void applyPickedDate(Which which, const QDate& date);
  void applyPickedTime(Which which, const QTime& time);
  // Runs the checks on saving in timestamp mode; true when none failed.
  bool _validateTimestamps();
  std::shared_ptr<std::optional<EditTimelineEventResult>> result() const { return m_result; }

 protected:
  bool validateForm() override;
  void onSubmit() override;

 private:
  void renderRange();
  void watchLists();
  void setPicked(Which which, QDateTime value);
  QCoro::Task<void> pickDate(Which which);
  QCoro::Task<void> pickTime(Which which);

  EditTimelineEventOptions m_options;
  TimelinePickers m_pickers;
  bool m_numeric = false;
  bool m_hasEnd = false;
  QDateTime m_start;
  std::optional<QDateTime> m_end;
  EntityTextField* m_title = nullptr;
  QPlainTextEdit* m_description = nullptr;
  QComboBox* m_lane = nullptr;
  QCheckBox* m_hasEndSwitch = nullptr;
  QWidget* m_endRow = nullptr;
  QPushButton* m_startDate = nullptr;
  QPushButton* m_startTime = nullptr;
  QPushButton* m_endDate = nullptr;
  QPushButton* m_endTimeButton = nullptr;
  QLabel* m_timestampError = nullptr;
  EntityTextField* m_startValue = nullptr;
  EntityTextField* m_endValue = nullptr;
  TimelineLinkList* m_scenes = nullptr;
  TimelineLinkList* m_worldNodes = nullptr;
  state::ProviderWatcher* m_watcher = nullptr;
  std::shared_ptr<std::optional<EditTimelineEventResult>> m_result =
      std::make_shared<std::optional<EditTimelineEventResult>>();
};

struct TimelineLaneResult {
  QString name;   // trimmed
  QString color;  // as held: a swatch's text when one was tapped, else the text the dialog opened with
};

// The lane colours offered, in display order; the first is a new lane's colour.
const QStringList& timelineLanePalette();

class EditTimelineLaneDialog : public EntityDialog {
  Q_OBJECT
 public:
  EditTimelineLaneDialog(state::Ref& ref, const QString& name = {}, std::optional<QString> color = std::nullopt,
                         bool isNew = true);
  static QCoro::Task<std::optional<TimelineLaneResult>> show(QWidget* anchor, state::SharedRef ref, QString name = {},
                                                             std::optional<QString> color = std::nullopt,
                                                             bool isNew = true);
  EntityTextField* nameField() const { return m_name; }
  QPushButton* swatch(int index) const { return m_swatches.at(std::size_t(index)); }
  // The palette entry marked as chosen, or -1.
  int selectedSwatch() const;
  std::shared_ptr<std::optional<TimelineLaneResult>> result() const { return m_result; }

 protected:
  void onSubmit() override;

 private:
  void render();
  QString m_color;
  EntityTextField* m_name = nullptr;
  std::vector<QPushButton*> m_swatches;
  std::shared_ptr<std::optional<TimelineLaneResult>> m_result = std::make_shared<std::optional<TimelineLaneResult>>();
};

}  // namespace qv
