#pragma once

// The planning stores and views over the local server behind the double (PlanningServer): the manuscript
// fixture with a window for dialogs, the planning server, and the events the bus carries.

#include "studio/events/app_event_bus.h"
#include "studio/events/planning_events.h"
#include "studio/local/operation_queue.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/task_providers.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"
#include "tests/studio/planning/tasks/planning_server.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>

namespace qvtest {

inline QCoro::Task<qv::AuthorProfile> signedInAuthor() { co_return qv::test::testProfile(); }

struct PlanningFixture : EntityDialogFixture {
  PlanningServer planning{server, qv::test::kProfileId, qv::test::kProjectId};
  std::vector<qv::AppEventPtr> events;
  qv::AppEventSubscription subscription;

  PlanningFixture() {
    extraOverrides.push_back(qv::authorProfileProvider.overrideWith([](qv::state::Ref&) { return signedInAuthor(); }));
    restart();
    subscription = qv::appEventBus().subscribe([this](const qv::AppEventPtr& e) { events.push_back(e); });
  }
  ~PlanningFixture() { subscription.cancel(); }

  void offline() {
    planning.reachable = false;
    goOffline();
  }
  void online() {
    planning.reachable = true;
    goOnline();
  }

  // The snack bar shows a message that starts with `prefix` (the error's own words follow).
  bool snackStarts(const QString& prefix) {
    return pumpUntil([&] {
      auto* host = qv::SnackBarHost::of(&window);
      return host->isShowingMessage() && host->currentText().startsWith(prefix);
    });
  }

  // Awaits a provider's value while the fake clock moves on, for loaders that wait between attempts.
  template <class P>
  auto awaitTicking(const P& provider) {
    auto pending = start(c().future(provider));
    pumpUntil([&] {
      clock.advance(std::chrono::milliseconds(300));
      return pending.done();
    });
    return pending.value();
  }

  template <class E>
  std::vector<std::shared_ptr<const E>> eventsOf() const {
    std::vector<std::shared_ptr<const E>> out;
    for (const auto& e : events)
      if (auto typed = std::dynamic_pointer_cast<const E>(e)) out.push_back(typed);
    return out;
  }

  std::optional<qv::Json> cached(const QString& key) {
    const auto text = await(cache.get(key));
    if (!text) return std::nullopt;
    return qv::parseJson(text->toUtf8());
  }
  void putCached(const QString& key, const QString& text) { await(cache.put(key, text)); }

  // The queue's entries of one kind, in order.
  std::vector<qv::OperationEntry> queued(qv::OpType type) {
    std::vector<qv::OperationEntry> out;
    for (const auto& e : stored())
      if (e.type == type) out.push_back(e);
    return out;
  }

  const qv::state::AsyncValue<std::vector<qv::Task>>& tasks() { return c().read(qv::tasksProvider); }
  std::vector<qv::Task> loadTasks() { return await(c().future(qv::tasksProvider)); }
};

inline const qv::Uuid kTeamId = qv::test::fixedId("7e7e7e7e-0000-4000-8000-000000000071");
inline const qv::Uuid kOtherTeamId = qv::test::fixedId("7e7e7e7e-0000-4000-8000-000000000072");

// A task of the fixture's author; ids of the form 00000000-0000-4000-8000-0000000000NN.
inline qv::Task sampleTask(int n, const char* title, const char* status, const char* priority = "medium") {
  qv::Task task{};
  task.id = qv::Uuid::parse(QStringLiteral("00000000-0000-4000-8000-0000000000%1").arg(n, 2, 10, QLatin1Char('0')));
  task.title = QString::fromLatin1(title);
  task.description = QStringLiteral(R"([{"insert":"Notes for )") + task.title + QStringLiteral(R"(\n"}])");
  task.status = QString::fromLatin1(status);
  task.priority = QString::fromLatin1(priority);
  task.authorProfileId = qv::test::kProfileId;
  task.createdAt = qv::Timestamp::fromMillis(1'700'000'000'000);
  return task;
}

// Sets the process's time zone for the scope (TZ names as in the tz database).
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) : m_previous(qgetenv("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~ScopedTimeZone() {
    qputenv("TZ", m_previous);
    tzset();
  }

 private:
  QByteArray m_previous;
};

}  // namespace qvtest
