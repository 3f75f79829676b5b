/*
 * Loads task lists and carries out task writes, with one path for online and one for offline. A
 * load asks the server first, mirrors the answer into the cache and falls back on the stored list
 * when that fails. Online writes go to the server and then patch or reload the lists. Offline
 * writes change the stored list and then queue an operation, so a load that cannot reach the
 * server still finds them. Loads and writes build the cache key with CK::tasks from the profile
 * id, which keeps them on the same entry.
 */
#include "studio/providers/task_providers.h"

#include "studio/providers/collaboration_session.h"

#include "studio/providers/project_update_rules.h"
#include "studio/providers/store_updates.h"
#include "client/protocol/client.h"
#include "platform/async/clock.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "studio/events/app_event_bus.h"
#include "studio/events/planning_events.h"
#include "studio/local/cache_store.h"
#include "studio/providers/action_support.h"
#include "studio/providers/author_profile_provider.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/write_queue_notifier.h"

namespace qv {

namespace task_providers {
namespace {

using actions::RefPtr;

Json tasksJson(const std::vector<Task>& tasks) {
  Json list = Json::array();
  for (const Task& task : tasks) list.push_back(toJson(task));
  return list;
}

// Throws when the text is not a list of tasks.
std::vector<Task> decodeTasks(const QString& text) {
  const Json list = parseJson(text.toUtf8());
  if (!list.is_array()) throw FormatError(QStringLiteral("The stored task list is not a list"));
  std::vector<Task> tasks;
  tasks.reserve(list.size());
  for (const Json& element : list) tasks.push_back(fromJson<Task>(element));
  return tasks;
}

// The profile is awaited first because its id forms both the request and the cache key; a failed
// profile load therefore ends this load with an error and does not reach the cache.
QCoro::Task<std::vector<Task>> loadTasks(RefPtr ref) {
  const AuthorProfile profile = co_await ref->future(authorProfileProvider);
  const CacheStore cache = ref->read(cacheStoreProvider);
  const QString key = CK::tasks(profile.id);
  Client* client = &actions::clientOf(*ref);
  // An empty optional after the try block means the server path failed. The fallback has to wait
  // until then, because C++ forbids co_await inside a catch handler. An empty list from the server
  // is still a value and is returned as such.
  std::optional<std::vector<Task>> fetched;
  try {
    auto call = client->task.getTasks(profile.id);
    std::vector<Task> tasks = co_await std::move(call);
    const QString text = QString::fromUtf8(dumpJson(tasksJson(tasks)));
    co_await cache.mirror(key, text);
    fetched = std::move(tasks);
  } catch (...) {
  }
  if (fetched) co_return std::move(*fetched);
  const std::optional<QString> stored = co_await cache.get(key);
  if (!stored) co_return std::vector<Task>{};
  // Decoding happens outside the try block, so a damaged stored list surfaces as this load's
  // error.
  co_return decodeTasks(*stored);
}

QCoro::Task<std::vector<Task>> loadTeamTasks(RefPtr ref, Uuid teamId) {
  Client* client = &actions::clientOf(*ref);
  auto call = client->task.getTeamTasks(teamId);
  co_return co_await std::move(call);
}

// Stamps the operation through the clock provider, not the system clock directly, and finishes
// once the write queue has taken the entry.
QCoro::Task<void> enqueue(RefPtr ref, OpType type, Json payload) {
  OperationEntry entry = OperationEntry::make(*ref->read(clockProvider), type, std::move(payload));
  auto queued = ref->notifier(writeQueueProvider).enqueue(std::move(entry));
  co_await std::move(queued);
}

Json textOf(const QString& text) { return text.toStdString(); }

// The read-change-write of one stored list runs without any other wait in between, so two offline
// writes never lose each other's change.
QCoro::Task<void> appendToStoredList(RefPtr ref, Task task) {
  const CacheStore cache = ref->read(cacheStoreProvider);
  const QString key = CK::tasks(task.authorProfileId);
  const std::optional<QString> stored = co_await cache.get(key);
  // With nothing stored, a new list is started, unlike _patchTaskCache, which then does nothing.
  // The entries stay raw JSON here, so the ones already stored are written back without passing
  // through Task.
  Json list = stored ? parseJson(stored->toUtf8()) : Json::array();
  if (!list.is_array()) throw FormatError(QStringLiteral("The stored task list is not a list"));
  list.push_back(toJson(task));
  co_await cache.put(key, QString::fromUtf8(dumpJson(list)));
}

void invalidateLists(state::Ref& ref, const Task& task) {
  ref.invalidate(tasksProvider);
  // A task without a team is in no team list, so only the author's list reloads.
  if (task.teamId) ref.invalidate(teamTasksProvider(*task.teamId));
}

}  // namespace
}  // namespace task_providers

using namespace task_providers;

std::vector<Task> replaceTaskById(std::vector<Task> list, const Task& task) {
  for (Task& listed : list)
    if (listed.id == task.id) listed = task;
  return list;
}

QCoro::Task<std::vector<Task>> TasksNotifier::build(state::SharedRef ref) {
  // A new author (sign-in, impersonation) loads the list again.
  watchSessionAuthorId(*ref);
  // The coroutine gets a shared pointer and keeps it in its frame, so the ref outlives this call
  // while the load waits.
  return loadTasks(ref->shared_from_this());
}

// Copies the list out of the state, also while it is loading or failed but still carries a value.
// With no value the result is an empty list.
std::vector<Task> TasksNotifier::_currentList() const {
  const auto& current = state();
  return current.value ? *current.value : std::vector<Task>{};
}

QCoro::Task<void> TasksNotifier::updateTaskStatus(Task task, QString status) {
  const RefPtr r = ref().shared_from_this();
  // `task` stays untouched: it supplies the old status for the event and is the card to put back
  // after a failure. `copy` is what gets sent, shown and stored.
  Task copy = task;
  copy.status = status;
  if (isOnlineNow(*r)) {
    // The loading state carries the present list along, so _currentList still finds it after the
    // wait.
    setState(State::loading(_currentList()));
    std::exception_ptr failure;
    try {
      auto update = TaskActions::updateTask(*r, copy, task.status);
      co_await std::move(update);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      // Only this card goes back; the rest of the list stays as it is now.
      setData(replaceTaskById(_currentList(), task));
      std::rethrow_exception(failure);
    }
    // The list is read again after the wait, so changes made to other cards in the meantime are
    // kept. The new card is the local copy, not the task the server returned.
    setData(replaceTaskById(_currentList(), copy));
    // The author's own list was just patched by hand; the team's list is a separate load and has
    // to be fetched again.
    if (copy.teamId) r->invalidate(teamTasksProvider(*copy.teamId));
    co_return;
  }
  setData(replaceTaskById(_currentList(), copy));
  // The stored list is patched before the operation is queued, and a throw here means nothing is
  // queued.
  auto patched = _patchTaskCache(copy);
  co_await std::move(patched);
  Json payload = Json::object();
  payload["id"] = textOf(copy.id.toString());
  payload["profileId"] = textOf(copy.authorProfileId.toString());
  // The task travels as JSON text inside the payload, not as a nested object.
  payload["taskJson"] = dumpJson(toJson(copy)).toStdString();
  auto queued = enqueue(r, OpType::updateTask, std::move(payload));
  co_await std::move(queued);
}

QCoro::Task<void> TasksNotifier::_patchTaskCache(Task task) {
  const RefPtr r = ref().shared_from_this();
  const CacheStore cache = r->read(cacheStoreProvider);
  const QString key = CK::tasks(task.authorProfileId);
  const std::optional<QString> stored = co_await cache.get(key);
  // No stored list means there is nothing to patch, and a list made of this one task would pass
  // for the author's whole list.
  if (!stored) co_return;
  std::vector<Task> tasks = decodeTasks(*stored);
  for (Task& listed : tasks) {
    if (listed.id == task.id) {
      listed = task;
      break;
    }
  }
  co_await cache.put(key, QString::fromUtf8(dumpJson(tasksJson(tasks))));
}

const state::AsyncNotifierProvider<TasksNotifier> tasksProvider(
    [] { return std::make_unique<TasksNotifier>(); },
    {.name = QStringLiteral("tasksProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<Task>>, Uuid> teamTasksProvider(
    [](state::Ref& ref, Uuid teamId) { return loadTeamTasks(ref.shared_from_this(), teamId); },
    {.name = QStringLiteral("teamTasksProvider"), .accountData = true});

QCoro::Task<Task> TaskActions::createTask(state::SharedRef r, Task task) {
  const RefPtr ref = r->shared_from_this();
  if (isOnlineNow(*ref)) {
    std::optional<Task> created;
    std::exception_ptr failure;
    try {
      Client* client = &actions::clientOf(*ref);
      auto call = client->task.createTask(task, task.authorProfileId);
      created = co_await std::move(call);
      actions::fireEvent<TaskCreatedEvent>(*ref, *created);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      actions::logFailure(QStringLiteral("Error creating task: "), failure);
      std::rethrow_exception(failure);
    }
    invalidateLists(*ref, *created);
    co_return *created;
  }
  // The record gets its temporary id through JSON: the task is encoded, "id" is overwritten and
  // the result decoded again. `local` therefore equals the given task as JSON carries it, apart
  // from the id.
  const QString tempId = Uuid::mint().toString();
  Json record = toJson(task);
  record["id"] = tempId.toStdString();
  const Task local = fromJson<Task>(record);
  auto appended = appendToStoredList(ref, local);
  co_await std::move(appended);
  // The queued task text leaves out the id, and the temporary one goes beside it as "tempId",
  // where it can be matched with the stored copy.
  Json withoutId = record;
  withoutId.erase("id");
  Json payload = Json::object();
  payload["tempId"] = tempId.toStdString();
  payload["profileId"] = textOf(task.authorProfileId.toString());
  payload["taskJson"] = dumpJson(withoutId).toStdString();
  auto queued = enqueue(ref, OpType::createTask, std::move(payload));
  co_await std::move(queued);
  // Comes last, because the reload may fall back on the stored list and must find the appended
  // task there.
  invalidateLists(*ref, local);
  co_return local;
}

QCoro::Task<std::optional<Task>> TaskActions::updateTask(state::SharedRef r, Task task,
                                                         std::optional<QString> previousStatus) {
  const RefPtr ref = r->shared_from_this();
  std::optional<Task> updated;
  std::exception_ptr failure;
  try {
    Client* client = &actions::clientOf(*ref);
    auto call = client->task.updateTask(task);
    updated = co_await std::move(call);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    actions::logFailure(QStringLiteral("Error updating task: "), failure);
    std::rethrow_exception(failure);
  }
  // When the server returns no task, nothing is posted and the caller gets the empty optional.
  if (updated) appEventBus().post(std::make_shared<const TaskUpdatedEvent>(*updated, std::move(previousStatus)));
  co_return updated;
}

void registerTaskUpdates() {
  installUpdateTargetRefresh(UpdateTarget::tasks, refreshOf(tasksProvider));
  registerProjectUpdateRule(QStringLiteral("task"), {{{UpdateTarget::tasks, TargetScope::single}},
                                                     {{UpdateTarget::tasks, TargetScope::single}},
                                                     QStringLiteral("Task")});
}

}  // namespace qv
