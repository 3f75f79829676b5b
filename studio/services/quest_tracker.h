#pragma once

// The studio's side of the quests: counted actions go to the server as goal reports, and every
// completion the server answers with goes onto the celebration bus, from which the celebration host
// shows it.

#include "client/protocol/definitions/quest_completion.h"
#include "client/protocol/definitions/quest_goal_type.h"
#include "studio/events/app_event_bus.h"
#include "studio/events/event_bus_listener.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class Client;

// A bus of quest completions. A publication reaches every subscriber of that moment at once, in
// subscription order; a subscriber that throws stops the publication and the exception reaches the
// publisher. The same completion published twice is delivered twice.
class QuestCelebrationBus {
 public:
  using Callback = std::function<void(const QuestCompletion&)>;
  void publish(const QuestCompletion& completion);
  AppEventSubscription subscribe(Callback callback);
  // The running number of the last publication (0 before the first).
  std::int64_t lastEventNumber() const { return m_counter; }

 private:
  struct Entry {
    std::shared_ptr<bool> active;
    std::shared_ptr<const Callback> callback;
  };
  std::vector<Entry> m_entries;
  std::int64_t m_counter = 0;
};

// Created on first use; lives for the process.
QuestCelebrationBus& questCelebrationBus();

class QuestTracker final : public EventBusListener {
 public:
  // The server client, or null (or a throw) while there is none yet.
  using ClientSource = std::function<Client*()>;

  explicit QuestTracker(AppEventBus& events = appEventBus(), QuestCelebrationBus& celebrations = questCelebrationBus());
  QuestTracker(const QuestTracker&) = delete;
  QuestTracker& operator=(const QuestTracker&) = delete;

  void setClientSource(ClientSource source) { m_client = std::move(source); }

  // Subscribes to the event bus; each call adds one more subscription. Each counted event becomes one
  // report of 1; the completions of its reply are published in the reply's order. Every failure is
  // silent: an action that cannot be reported is simply not counted.
  void listen() override;
  // Fetches the completions the server still holds and publishes them in order. A call while a fetch
  // runs returns at once. Never fails.
  QCoro::Task<void> flushPending();
  bool busy() const { return m_busy; }

  // The goal an event counts towards, tested on the event's exact class.
  static std::optional<QuestGoalType> _goalTypeFor(const AppEvent& event);

 private:
  QCoro::Task<void> report(QuestGoalType goal);
  Client* client() const;

  AppEventBus& m_events;
  QuestCelebrationBus& m_celebrations;
  ClientSource m_client;
  std::vector<AppEventSubscription> m_subscriptions;
  bool m_busy = false;
};

// The one tracker of the process, created on first use.
QuestTracker& questTracker();

}  // namespace qv
