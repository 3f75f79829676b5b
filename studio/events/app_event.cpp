/*
 * Holds the process-wide clock and hook behind the events, each in a function-local static that is
 * ready on first use. An event takes its timestamp in its constructor, so a clock scope must
 * already be open by then.
 */
#include "studio/events/app_event.h"

#include "platform/async/clock.h"
#include "platform/state/ref.h"
#include "studio/events/fired_events.h"

namespace qv {

namespace {

Clock*& eventClockSlot() {
  static Clock* clock = nullptr;
  return clock;
}

Timestamp eventNow() {
  if (Clock* clock = eventClockSlot()) return clock->now();
  static QtClock system;
  return system.now();
}

AppEventHook& hookSlot() {
  static AppEventHook hook;
  return hook;
}

}  // namespace

const state::NotifierProvider<FiredEventsNotifier> firedEventsProvider(
    [] { return std::make_unique<FiredEventsNotifier>(); }, {.name = QStringLiteral("firedEventsProvider")});

AppEvent::AppEvent(EventComponent component) : m_component(component), m_timestamp(eventNow()) {}

// The slot does not own the clock, which must outlive the scope. Nested scopes must end in reverse
// order, since each puts back the clock it found.
AppEventClockScope::AppEventClockScope(Clock* clock) : m_previous(std::exchange(eventClockSlot(), clock)) {}

AppEventClockScope::~AppEventClockScope() { eventClockSlot() = m_previous; }

void setAppEventHook(AppEventHook hook) { hookSlot() = std::move(hook); }

const AppEventHook& appEventHook() { return hookSlot(); }

QString quoted(const QString& value) { return QLatin1Char('"') + value + QLatin1Char('"'); }

QString pluralS(qint64 count) { return count == 1 ? QString() : QStringLiteral("s"); }

}  // namespace qv
