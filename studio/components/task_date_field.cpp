/*
 * Converts between stored times and local calendar days, formats those days, and offers a button
 * for picking one. Both the calendar and the button's text get their day through localDayOf, and a
 * pick is stored through localMidnight, so a day survives the round trip. A click opens the
 * calendar, whose signals lead to pick.
 */
#include "studio/components/task_date_field.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QLocale>
#include <QMenu>
#include <QTime>
#include <QWidgetAction>

namespace qv {

// The conversion must come before date(): 23:00 UTC on 4 January is already 5 January at UTC+2.
QDate localDayOf(const Timestamp& at) { return at.toDateTime().toLocalTime().date(); }

Timestamp localMidnight(const QDate& day) {
  return Timestamp::fromDateTime(QDateTime(day, QTime(0, 0), Qt::LocalTime));
}

// A short format of "dd/MM/yy" becomes "dd/MM/yyyy"; one that already has "yyyy" is left alone, as
// the replacement would double it.
QString numericDate(const QDate& day) {
  QString format = QLocale().dateFormat(QLocale::ShortFormat);
  // The short format may carry a two-digit year; the numeric date always shows the full year.
  if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  // Leading zeros belong to the short format of some locales, not to the numeric date of en_US.
  if (QLocale().name() == u"en_US") format = QStringLiteral("M/d/yyyy");
  return QLocale().toString(day, format);
}

QString monthDayText(const QDate& day) { return QLocale().toString(day, QStringLiteral("MMM d")); }

TaskDateButton::TaskDateButton(QString emptyText, std::optional<Timestamp> value, std::function<void(Timestamp)> onPicked,
                               QWidget* parent)
    : QPushButton(parent), m_emptyText(std::move(emptyText)), m_value(value), m_onPicked(std::move(onPicked)) {
  setObjectName(QStringLiteral("taskDateButton"));
  setCursor(Qt::PointingHandCursor);
  connect(this, &QPushButton::clicked, this, &TaskDateButton::openCalendar);
  render();
}

// The value and text are updated before the callback, so it sees the new state. An invalid day
// changes nothing and calls nobody.
void TaskDateButton::pick(const QDate& day) {
  if (!day.isValid()) return;
  m_value = localMidnight(day);
  render();
  if (m_onPicked) m_onPicked(*m_value);
}

void TaskDateButton::openCalendar() {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  auto* calendar = new QCalendarWidget(menu);
  calendar->setObjectName(QStringLiteral("taskDateCalendar"));
  calendar->setMinimumDate(QDate(2000, 1, 1));
  calendar->setMaximumDate(QDate(2100, 1, 1));
  calendar->setSelectedDate(m_value ? localDayOf(*m_value) : QDate::currentDate());
  auto* action = new QWidgetAction(menu);
  action->setDefaultWidget(calendar);
  menu->addAction(action);
  connect(calendar, &QCalendarWidget::clicked, this, [this, menu](const QDate& day) {
    menu->close();
    pick(day);
  });
  // Enter in the calendar emits activated rather than clicked, so both are connected.
  connect(calendar, &QCalendarWidget::activated, this, [this, menu](const QDate& day) {
    menu->close();
    pick(day);
  });
  m_popup = menu;
  menu->popup(mapToGlobal(QPoint(0, height())));
}

void TaskDateButton::render() {
  setText(m_value ? numericDate(localDayOf(*m_value)) : m_emptyText);
}

}  // namespace qv
