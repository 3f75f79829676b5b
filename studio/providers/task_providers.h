#pragma once

// The author's tasks and the task lists of teams, and every task write of the studio. A task belongs
// to an author profile, not to a project: the author's list holds every task of the author.

#include "client/protocol/definitions/task.h"
#include "platform/state/family.h"
#include "platform/state/notifier.h"
#include "platform/state/provider.h"
#include "platform/state/shared_ref.h"

#include <QString>

#include <optional>
#include <vector>

namespace qv {

// The author's list: the server's list (stored under "tasks_" + profile id) in the server's order,
// else the stored list, else an empty list. A stored list that does not decode is the error state.
class TasksNotifier : public state::AsyncNotifier<std::vector<Task>> {
 public:
  QCoro::Task<std::vector<Task>> build(state::SharedRef ref) override;
  // The board's drop of a card on another column. Online the list shows its loading state until the
  // server answered; then only this task is replaced in the list as it is at that moment. A failure
  // puts the task back as it was, keeps the list and reaches the caller. Offline the list changes at
  // once, the stored list is patched and the update is queued.
  QCoro::Task<void> updateTaskStatus(Task task, QString status);
  // Replaces the task in its author's stored list; nothing when no list is stored.
  QCoro::Task<void> _patchTaskCache(Task task);

 private:
  std::vector<Task> _currentList() const;
};

extern const state::AsyncNotifierProvider<TasksNotifier> tasksProvider;

// One team's tasks, straight from the server: no cache and no retry.
extern const state::Family<state::FutureProvider<std::vector<Task>>, Uuid> teamTasksProvider;

class TaskActions {
 public:
  // Online: the server's task, TaskCreatedEvent fired. Offline: a local copy under a temporary id,
  // appended to the stored list, with a queued create; no event. Both reload the lists it is in.
  static QCoro::Task<Task> createTask(state::SharedRef ref, Task task);
  // Online only. A returned task is announced on the event bus (not fired: the activity list is not
  // reloaded); `previousStatus` is the status the task had before this write, so that listeners
  // count a completion only when the status changes into "completed".
  static QCoro::Task<std::optional<Task>> updateTask(state::SharedRef ref, Task task,
                                                     std::optional<QString> previousStatus = std::nullopt);
};

// The list with every task of `task`'s id replaced by it, in place.
std::vector<Task> replaceTaskById(std::vector<Task> list, const Task& task);

}  // namespace qv
