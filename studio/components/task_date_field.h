#pragma once

// The calendar days of tasks. A picked day is local midnight; stored dates come back as UTC times,
// so every day shown, compared or put in a picker is taken in local time first.

#include "platform/core/timestamp.h"

#include <QDate>
#include <QPushButton>

#include <functional>
#include <optional>

namespace qv {

// The local calendar day of a stored time.
QDate localDayOf(const Timestamp& at);
// Local midnight at the start of `day`.
Timestamp localMidnight(const QDate& day);
// The numeric date of the locale with the full year ("1/5/2025" in en_US).
QString numericDate(const QDate& day);
// The abbreviated month and the day of the month ("Jan 5" in en_US).
QString monthDayText(const QDate& day);

// A button that shows a date (or `emptyText`) and opens a calendar of the days from 1 January 2000
// to 1 January 2100 when pressed. A picked day replaces the value; closing the calendar without a
// pick leaves it. There is no way to empty the value again.
class TaskDateButton : public QPushButton {
  Q_OBJECT
 public:
  TaskDateButton(QString emptyText, std::optional<Timestamp> value, std::function<void(Timestamp)> onPicked,
                 QWidget* parent = nullptr);

  std::optional<Timestamp> value() const { return m_value; }
  // What a pick in the calendar does: the day's local midnight becomes the value.
  void pick(const QDate& day);
  // Opens the calendar at the value's day, or at today without a value.
  void openCalendar();
  QWidget* calendarPopup() const { return m_popup; }

 private:
  void render();

  QString m_emptyText;
  std::optional<Timestamp> m_value;
  std::function<void(Timestamp)> m_onPicked;
  QWidget* m_popup = nullptr;
};

}  // namespace qv
