// The bus, and the firing of an event that posts on it (kept here so that an event never needs the bus).

#include "studio/events/app_event_bus.h"

#include "platform/async/user_action.h"
#include "platform/state/ref.h"
#include "studio/events/fired_events.h"

#include <QDebug>

#include <algorithm>

namespace qv {

void AppEvent::fire(state::Ref& ref, std::shared_ptr<const AppEvent> event) {
  appEventBus().post(event);
  ref.notifier(firedEventsProvider).count();
  if (const AppEventHook hook = appEventHook()) {
    // The action that fired has already succeeded; a failing hook must not turn it into a failure.
    try {
      hook(event);
    } catch (...) {
      qDebug().noquote() << QStringLiteral("Error notifying about an event: %1, <no stack>")
                                .arg(describeException(std::current_exception()));
    }
  }
}

void AppEventBus::post(const AppEventPtr& event) {
  // A snapshot: callbacks subscribed during this post wait for the next one.
  const std::vector<Entry> entries = m_entries;
  for (const Entry& entry : entries) {
    if (!*entry.active) continue;
    try {
      (*entry.callback)(event);
    } catch (...) {
      qDebug().noquote() << QStringLiteral("Error delivering an event: %1, <no stack>")
                                .arg(describeException(std::current_exception()));
    }
  }
  std::erase_if(m_entries, [](const Entry& e) { return !*e.active; });
}

AppEventSubscription AppEventBus::subscribe(Callback callback) {
  auto active = std::make_shared<bool>(true);
  m_entries.push_back({active, std::make_shared<const Callback>(std::move(callback))});
  return AppEventSubscription(active);
}

int AppEventBus::subscriberCount() const {
  return int(std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return *e.active; }));
}

AppEventBus& appEventBus() {
  static AppEventBus bus;
  return bus;
}

}  // namespace qv
