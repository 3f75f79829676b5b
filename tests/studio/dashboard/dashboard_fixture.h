/*
 * Lets a test describe its data as plain fields first and turns them into a container later, on
 * the first call of ref(). The provider overrides point back at the DashboardWorld and read its
 * fields when a provider is built, so a field has to be set before the page under test asks for
 * it. The small coroutine helpers decide how an answer arrives: at once, as an exception, or after
 * a delay on the fake clock, which moves only when the test advances it.
 */
#pragma once

// A state container for the dashboard's pages: every provider they read is set by the test, on a
// fake clock, with no server.

#include "platform/async/fake_clock.h"
#include "platform/state/container.h"
#include "studio/dashboard/dashboard_community.h"
#include "studio/providers/author_activity_log_provider.h"
#include "studio/providers/author_profile_provider.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/quest_provider.h"
#include "studio/providers/task_providers.h"
#include "tests/support/await_task.h"

#include <QDateTime>
#include <QTimeZone>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace qvtest::dashboard {

template <class T>
QCoro::Task<T> ready(T value) {
  co_return value;
}

template <class T>
QCoro::Task<T> failing(const char* message) {
  throw std::runtime_error(message);
  // Not reached, but a co_return is what makes this function a coroutine: the exception then lands
  // in the task and is seen by whoever awaits it, instead of leaving the call itself.
  co_return T{};
}

// Never answers while the clock stands still.
template <class T>
QCoro::Task<T> pending(qv::Clock* clock) {
  co_await clock->delay(std::chrono::hours(1000));
  co_return T{};
}

// Answers once the clock has moved on by a second.
template <class T>
QCoro::Task<T> later(qv::Clock* clock, T value) {
  // The value is a by-value parameter, so the coroutine frame keeps its own copy through the
  // delay.
  co_await clock->delay(std::chrono::seconds(1));
  co_return value;
}

inline qv::Timestamp utcAt(int y, int m, int d, int h = 12, int min = 0) {
  return qv::Timestamp::fromDateTime(QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC));
}

struct DashboardWorld {
  qv::AuthorProfile profile{};
  std::vector<qv::Project> projects;
  std::vector<qv::Task> tasks;
  std::optional<qv::QuestBoard> board;  // none: the board never arrives
  std::vector<qv::ActivityLog> activity;
  bool activityFails = false;
  bool profileLater = false;  // the profile answers only when the clock moves on
  qv::DashboardCommunity community;
  qv::FakeClock clock{utcAt(2026, 3, 5, 12)};
  QWidget window;
  // Declared last and so destroyed first, then the window with the pages parented to it, and only
  // then the clock, whose address the providers hold.
  std::unique_ptr<qv::state::Container> container;

  class Tasks : public qv::TasksNotifier {
   public:
    explicit Tasks(std::vector<qv::Task> tasks) : m_tasks(std::move(tasks)) {}
    QCoro::Task<std::vector<qv::Task>> build(qv::state::SharedRef) override { return ready(m_tasks); }

   private:
    std::vector<qv::Task> m_tasks;
  };

  DashboardWorld() {
    profile.penName = QStringLiteral("Ilse Marrow");
    window.resize(1200, 900);
  }

  qv::state::Ref& ref() {
    // Built once; later calls return the same container, so state a page has written can be read
    // back through ref().
    if (!container) {
      container = std::make_unique<qv::state::Container>(std::vector<qv::state::Override>{
          qv::clockProvider.overrideWithValue(&clock),
          qv::authorProfileProvider.overrideWith([this](qv::state::Ref&) {
            return profileLater ? later(&clock, profile) : ready(profile);
          }),
          qv::projectFullListProvider.overrideWith([this](qv::state::Ref&) { return ready(projects); }),
          qv::tasksProvider.overrideWith([this] { return std::make_unique<Tasks>(tasks); }),
          qv::questBoardProvider.overrideWith([this](qv::state::Ref&) {
            // The type is spelled out because pending() takes no value to deduce it from.
            return board ? ready(*board) : pending<qv::QuestBoard>(&clock);
          }),
          qv::authorActivityLogProvider.overrideWith([this](qv::state::Ref&) {
            return activityFails ? failing<std::vector<qv::ActivityLog>>("activity service down") : ready(activity);
          }),
          qv::authorWordGoalHistoryProvider.overrideWith(
              [](qv::state::Ref&) { return ready(std::vector<qv::AuthorWordGoal>{}); }),
          qv::dashboardCommunityProvider.overrideWith([this](qv::state::Ref&) { return community; }),
      });
    }
    return container->ref();
  }
};

inline qv::ActivityLog logEntry(qv::EventComponent component, const QString& description,
                                std::optional<QString> sub = std::nullopt,
                                std::optional<qv::Timestamp> at = std::nullopt) {
  qv::ActivityLog e{};
  e.component = component;
  e.description = description;
  e.subDescription = std::move(sub);
  e.timestamp = at;
  return e;
}

}  // namespace qvtest::dashboard
