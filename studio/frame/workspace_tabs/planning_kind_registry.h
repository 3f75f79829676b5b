#pragma once

// What the project tree does with the items of a planning kind, brought by the kind's feature from
// its own folder: each feature's register function (called once by studio/app at start-up) adds the
// steps it serves (make, rename, delete, file into a folder), and the tree runs them through
// tree_services (project_tree_services.h). A step nobody registered says it is not available yet
// ("Renaming timelines is not available yet.").

#include "platform/state/shared_ref.h"
#include "studio/frame/workspace_tabs/tree_item_kinds.h"
#include "studio/providers/project_tree_lists.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace qv {

struct PlanningKindSteps {
  // Asks for and makes an item of the project; nothing when the author cancels.
  std::function<QCoro::Task<std::optional<TreeCreatedItem>>(QPointer<QWidget> anchor, state::SharedRef ref,
                                                            Uuid projectId)>
      create;
  // Looks the item up and shows its rename dialog; nothing when it is not found.
  std::function<QCoro::Task<void>(QPointer<QWidget> anchor, state::SharedRef ref, Uuid id, Uuid projectId)> rename;
  // Looks the item up (nothing when not found) and deletes it.
  std::function<QCoro::Task<void>(state::SharedRef ref, Uuid id, Uuid projectId)> remove;
  // Looks the item up and writes it with the folder, also when it already sits there.
  std::function<QCoro::Task<void>(state::SharedRef ref, Uuid id, Uuid projectId, std::optional<Uuid> folderId)>
      moveToFolder;
};

// Adds the steps of the kind, or replaces what was registered for it.
void registerPlanningKind(TreePlanningKind kind, PlanningKindSteps steps);
// The steps registered for the kind, or null.
const PlanningKindSteps* registeredPlanningKind(TreePlanningKind kind);

// For tests: keeps the registrations as they stand and puts them back when it ends; `cleared`
// starts the test with none.
class PlanningKindsScope {
 public:
  explicit PlanningKindsScope(bool cleared = false);
  ~PlanningKindsScope();
  PlanningKindsScope(const PlanningKindsScope&) = delete;
  PlanningKindsScope& operator=(const PlanningKindsScope&) = delete;

 private:
  std::shared_ptr<void> m_saved;
};

// The project's item of that id from one of the tree's lists (nothing when it is not there).
template <class T, class Family>
QCoro::Task<std::optional<T>> findPlanningItem(state::SharedRef ref, const Family& family, Uuid id, Uuid projectId) {
  auto load = ref->future(family(ListOwnerId(projectId)));
  const std::vector<T> items = co_await std::move(load);
  for (const T& item : items) {
    if (item.id == id) co_return item;
  }
  co_return std::nullopt;
}

// Moves one item of a list into a folder (or out of every folder) through its store's `update`.
template <class T, class Family, class Update>
QCoro::Task<void> movePlanningItem(state::SharedRef ref, const Family& family, Uuid id, Uuid projectId,
                                   std::optional<Uuid> folderId, Update update) {
  auto find = findPlanningItem<T>(ref, family, id, projectId);
  std::optional<T> item = co_await std::move(find);
  if (!item) co_return;
  item->folderId = folderId;
  co_await update(ref, std::move(*item));
}

// The steps of a kind kept in one of the tree's lists (`family`) whose dialogs make and rename an item
// and whose store deletes and updates it: each step looks the item up by id first.
template <class T, class Family>
struct ListedPlanningKind {
  const Family* family = nullptr;
  std::function<QCoro::Task<std::optional<T>>(QWidget* anchor, state::SharedRef ref, Uuid projectId)> ask;
  std::function<QCoro::Task<std::optional<bool>>(QWidget* anchor, state::SharedRef ref, T item)> rename;
  std::function<QCoro::Task<void>(state::SharedRef ref, T item)> remove;
  std::function<QCoro::Task<T>(state::SharedRef ref, T item)> update;
};

template <class T, class Family>
QCoro::Task<std::optional<TreeCreatedItem>> createListedItem(ListedPlanningKind<T, Family> kind,
                                                             QPointer<QWidget> anchor, state::SharedRef ref,
                                                             Uuid projectId) {
  auto asking = kind.ask(anchor, ref, projectId);
  const std::optional<T> created = co_await std::move(asking);
  if (!created) co_return std::nullopt;
  co_return TreeCreatedItem{created->id, created->name};
}

template <class T, class Family>
QCoro::Task<void> renameListedItem(ListedPlanningKind<T, Family> kind, QPointer<QWidget> anchor, state::SharedRef ref,
                                   Uuid id, Uuid projectId) {
  auto finding = findPlanningItem<T>(ref, *kind.family, id, projectId);
  const std::optional<T> item = co_await std::move(finding);
  if (!item || !anchor) co_return;
  co_await kind.rename(anchor, ref, *item);
}

template <class T, class Family>
QCoro::Task<void> removeListedItem(ListedPlanningKind<T, Family> kind, state::SharedRef ref, Uuid id, Uuid projectId) {
  auto finding = findPlanningItem<T>(ref, *kind.family, id, projectId);
  const std::optional<T> item = co_await std::move(finding);
  if (item) co_await kind.remove(ref, *item);
}

template <class T, class Family>
PlanningKindSteps listedPlanningKindSteps(ListedPlanningKind<T, Family> kind) {
  PlanningKindSteps steps;
  steps.create = [kind](QPointer<QWidget> anchor, state::SharedRef ref, Uuid projectId) {
    return createListedItem(kind, anchor, std::move(ref), projectId);
  };
  steps.rename = [kind](QPointer<QWidget> anchor, state::SharedRef ref, Uuid id, Uuid projectId) {
    return renameListedItem(kind, anchor, std::move(ref), id, projectId);
  };
  steps.remove = [kind](state::SharedRef ref, Uuid id, Uuid projectId) {
    return removeListedItem(kind, std::move(ref), id, projectId);
  };
  steps.moveToFolder = [kind](state::SharedRef ref, Uuid id, Uuid projectId, std::optional<Uuid> folderId) {
    return movePlanningItem<T>(std::move(ref), *kind.family, id, projectId, folderId, kind.update);
  };
  return steps;
}

}  // namespace qv
