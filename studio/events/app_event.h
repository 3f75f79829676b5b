#pragma once

// The studio's announcement of one change or achievement of the user: which area it belongs to, when
// it happened, and one line (plus an optional second line) describing it. Events are immutable and
// shared: the bus and every listener hold the same object.

#include "client/protocol/definitions/event_component.h"
#include "platform/core/timestamp.h"

#include <QString>

#include <functional>
#include <memory>

namespace qv {

class Clock;
namespace state {
class Ref;
}

class AppEvent {
 public:
  virtual ~AppEvent() = default;
  AppEvent(const AppEvent&) = delete;
  AppEvent& operator=(const AppEvent&) = delete;

  EventComponent component() const { return m_component; }
  // UTC, from the event clock at construction.
  Timestamp timestamp() const { return m_timestamp; }

  // The one-line activity description.
  virtual QString text() const = 0;
  // The second line of the activity entry; empty unless the event has one.
  virtual QString subDescription() const { return {}; }

  // Posts the event on the bus, counts it in firedEventsProvider (which the author's activity log
  // watches), then calls the hook if one is installed; all before returning. Called once per change, after the change succeeded.
  static void fire(state::Ref& ref, std::shared_ptr<const AppEvent> event);

 protected:
  explicit AppEvent(EventComponent component);

 private:
  EventComponent m_component;
  Timestamp m_timestamp;
};

using AppEventPtr = std::shared_ptr<const AppEvent>;

// The clock that stamps events while the scope lives: start-up installs the studio's clock, tests a
// FakeClock; without one events read the system time. The previous clock comes back when the scope
// ends, so a test cannot leave its clock to the next.
class AppEventClockScope {
 public:
  explicit AppEventClockScope(Clock* clock);
  ~AppEventClockScope();
  AppEventClockScope(const AppEventClockScope&) = delete;
  AppEventClockScope& operator=(const AppEventClockScope&) = delete;

 private:
  Clock* m_previous;
};

// The one notification hook; empty at start. Installing replaces the previous hook; an empty
// function removes it.
using AppEventHook = std::function<void(const AppEventPtr&)>;
void setAppEventHook(AppEventHook hook);
const AppEventHook& appEventHook();

// Text helpers shared by the event classes: ‹x› is x in straight double quotes, and a count takes
// the plural "s" unless it is exactly 1.
QString quoted(const QString& value);
QString pluralS(qint64 count);

}  // namespace qv
