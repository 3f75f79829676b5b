/*
 * Loads a project's planning folders and creates, changes and deletes them with or without a
 * connection. Online, an action calls the server and invalidates the list, whose loader then
 * fetches it and stores a copy. Offline, it patches that stored copy, queues an operation and only
 * then invalidates, so a reload that can't reach the server finds the change. Deleting offline
 * also clears the items filed in the removed folders from the project's other cached lists.
 */
#include "studio/providers/planning_folder_provider.h"

#include "studio/providers/project_update_rules.h"
#include "studio/providers/store_updates.h"
#include "client/protocol/client.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "studio/local/cache_store.h"
#include "studio/providers/action_support.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/research_board_provider.h"
#include "studio/providers/write_queue_notifier.h"

#include <map>

namespace qv {

namespace planning_folder_provider {
namespace {

using actions::RefPtr;

QCoro::Task<std::vector<PlanningFolder>> noFolders() { co_return std::vector<PlanningFolder>{}; }

std::vector<PlanningFolder> decodeFolders(const QString& text) {
  const Json list = parseJson(text.toUtf8());
  // A stored text that isn't an array raises an error instead of passing for an empty project.
  if (!list.is_array()) throw FormatError(QStringLiteral("The stored folder list is not a list"));
  std::vector<PlanningFolder> folders;
  for (const Json& element : list) folders.push_back(fromJson<PlanningFolder>(element));
  return folders;
}

QString foldersText(const std::vector<PlanningFolder>& folders) {
  Json list = Json::array();
  for (const PlanningFolder& folder : folders) list.push_back(toJson(folder));
  return QString::fromUtf8(dumpJson(list));
}

// One request, no retry; a failure serves the stored list.
QCoro::Task<std::vector<PlanningFolder>> loadFolders(RefPtr ref, Uuid projectId) {
  const CacheStore cache = ref->read(cacheStoreProvider);
  const QString key = CK::planningFolders(projectId);
  // Carries the result out of the try block. The stored list is read after the catch block because
  // co_await is not allowed inside one.
  std::optional<std::vector<PlanningFolder>> fetched;
  try {
    Client* client = &actions::clientOf(*ref);
    auto call = client->planningFolder.getFoldersForProject(projectId);
    std::vector<PlanningFolder> folders = co_await std::move(call);
    // The copy is stored before fetched is set, so an exception from the request or from this step
    // leads to the stored list.
    co_await cache.mirror(key, foldersText(folders));
    fetched = std::move(folders);
  } catch (...) {
  }
  if (fetched) co_return std::move(*fetched);
  const std::optional<QString> stored = co_await cache.get(key);
  // Nothing stored yet gives an empty list, so a first load without a connection doesn't fail.
  if (!stored) co_return std::vector<PlanningFolder>{};
  co_return decodeFolders(*stored);
}

QCoro::Task<void> enqueue(RefPtr ref, OpType type, Json payload) {
  OperationEntry entry = OperationEntry::make(*ref->read(clockProvider), type, std::move(payload));
  auto queued = ref->notifier(writeQueueProvider).enqueue(std::move(entry));
  co_await std::move(queued);
}

// The JSON values hold UTF-8 std::string, not QString.
std::string textOf(const Uuid& id) { return id.toString().toStdString(); }

// The online road: the call, on failure the debug line and the error passed on.
template <class R>
QCoro::Task<R> online(QCoro::Task<R> call, QString failurePrefix) {
  // An optional, so that R needs no default constructor.
  std::optional<R> reply;
  std::exception_ptr failure;
  try {
    reply = co_await std::move(call);
  } catch (...) {
    failure = std::current_exception();
  }
  // Logged and rethrown outside the handler; the caller gets the original exception, and its own
  // steps after the await, such as the invalidation, are skipped.
  if (failure) {
    actions::logFailure(failurePrefix, failure);
    std::rethrow_exception(failure);
  }
  co_return std::move(*reply);
}

}  // namespace
}  // namespace planning_folder_provider

using namespace planning_folder_provider;

const state::Family<state::FutureProvider<std::vector<PlanningFolder>>, ListOwnerId> planningFoldersProvider(
    [](state::Ref& ref, ListOwnerId projectId) {
      // Without a project there is nothing to ask for, and neither the server nor the cache is
      // touched.
      if (!projectId) return noFolders();
      return loadFolders(ref.shared_from_this(), *projectId);
    },
    {.name = QStringLiteral("planningFoldersProvider"), .accountData = true});

// Walks the flat list from the given folder down through the parent links. With B under A, C under
// B and D at the top, A gives {A, B, C}.
std::set<QString> planningFolderSubtree(const std::vector<PlanningFolder>& folders, const QString& folderId) {
  // Children grouped by parent, built once so that the walk doesn't scan the whole list for each
  // folder. Folders without a parent are left out, as nothing leads to them.
  std::map<QString, std::vector<QString>> children;
  for (const PlanningFolder& folder : folders)
    if (folder.parentId) children[folder.parentId->toString()].push_back(folder.id.toString());
  // The starting folder belongs to the result even when the list doesn't contain it.
  std::set<QString> result{folderId};
  std::vector<QString> stack{folderId};
  while (!stack.empty()) {
    const QString id = stack.back();
    stack.pop_back();
    const auto found = children.find(id);
    if (found == children.end()) continue;
    for (const QString& child : found->second) {
      // Only an id seen for the first time is walked further, so parent links that form a circle
      // can't keep the loop running.
      if (result.insert(child).second) stack.push_back(child);
    }
  }
  return result;
}

// Returns the server's record when online. Offline the result is a local record under a temporary
// id, which callers mustn't take for the id the server will give.
QCoro::Task<PlanningFolder> PlanningFolderActions::createFolder(state::SharedRef r, PlanningFolder folder) {
  const RefPtr ref = r->shared_from_this();
  if (isOnlineNow(*ref)) {
    Client* client = &actions::clientOf(*ref);
    auto done = online(client->planningFolder.createFolder(folder), QStringLiteral("Error creating planning folder: "));
    PlanningFolder created = co_await std::move(done);
    ref->invalidate(planningFoldersProvider(folder.projectId));
    co_return created;
  }
  // The folder needs an id at once, because the cached list is searched, updated and walked by id.
  const QString tempId = Uuid::mint().toString();
  Json record = toJson(folder);
  // The id is replaced in the JSON form, from which both the local record and the queued payload
  // are made, so the two agree in their other fields.
  record["id"] = tempId.toStdString();
  const PlanningFolder local = fromJson<PlanningFolder>(record);
  // The cache is patched before the operation is queued. If the patch fails, nothing is queued.
  auto patched = _patchFolderList(*ref, folder.projectId, Add{local});
  co_await std::move(patched);
  // The temporary id travels in its own field, and the folder itself is queued without one.
  Json withoutId = record;
  withoutId.erase("id");
  Json payload = Json::object();
  payload["tempId"] = tempId.toStdString();
  payload["projectId"] = planning_folder_provider::textOf(folder.projectId);
  payload["folderJson"] = dumpJson(withoutId).toStdString();
  auto queued = planning_folder_provider::enqueue(ref, OpType::createPlanningFolder, std::move(payload));
  co_await std::move(queued);
  // Comes last, so that a reload falling back to the cache reads the list with the new folder in
  // it.
  ref->invalidate(planningFoldersProvider(folder.projectId));
  co_return local;
}

// Offline the folder is returned as it was passed in; online it is the server's version, which may
// differ.
QCoro::Task<PlanningFolder> PlanningFolderActions::updateFolder(state::SharedRef r, PlanningFolder folder) {
  const RefPtr ref = r->shared_from_this();
  if (isOnlineNow(*ref)) {
    Client* client = &actions::clientOf(*ref);
    auto done = online(client->planningFolder.updateFolder(folder), QStringLiteral("Error updating planning folder: "));
    PlanningFolder saved = co_await std::move(done);
    ref->invalidate(planningFoldersProvider(folder.projectId));
    co_return saved;
  }
  // A folder that isn't in the cached list is not added by this patch, yet the operation is still
  // queued.
  auto patched = _patchFolderList(*ref, folder.projectId, Update{folder});
  co_await std::move(patched);
  Json payload = Json::object();
  payload["id"] = planning_folder_provider::textOf(folder.id);
  payload["projectId"] = planning_folder_provider::textOf(folder.projectId);
  // Unlike in createFolder, the folder keeps its id here, since the record already exists.
  payload["folderJson"] = dumpJson(toJson(folder)).toStdString();
  auto queued = planning_folder_provider::enqueue(ref, OpType::updatePlanningFolder, std::move(payload));
  co_await std::move(queued);
  ref->invalidate(planningFoldersProvider(folder.projectId));
  co_return folder;
}

// Removes a folder together with the folders below it. Offline the cached lists are cleaned here,
// while the queued operation names just the top folder.
QCoro::Task<bool> PlanningFolderActions::deleteFolder(state::SharedRef r, PlanningFolder folder) {
  const RefPtr ref = r->shared_from_this();
  if (isOnlineNow(*ref)) {
    Client* client = &actions::clientOf(*ref);
    auto done = online(client->planningFolder.deleteFolder(folder.id), QStringLiteral("Error deleting planning folder: "));
    const bool answer = co_await std::move(done);
    // Items can be filed in the deleted folders, so the lists that hold them are reloaded along
    // with the folders, whatever the server answered.
    _invalidateAll(*ref, folder.projectId);
    co_return answer;
  }
  // The subtree has to be collected before the folders are removed: it is worked out from the
  // parent links in the same cached list.
  auto collected = _subtreeIds(*ref, folder.projectId, folder.id);
  const std::set<QString> ids = co_await std::move(collected);
  auto removed = _patchFolderList(*ref, folder.projectId, RemoveIds{ids});
  co_await std::move(removed);
  // Uses the full set of ids, so a note in a nested folder goes too, not just those directly in
  // the deleted one.
  auto purged = _purgeItemsInFolders(*ref, folder.projectId, ids);
  co_await std::move(purged);
  Json payload = Json::object();
  payload["id"] = planning_folder_provider::textOf(folder.id);
  auto queued = planning_folder_provider::enqueue(ref, OpType::deletePlanningFolder, std::move(payload));
  co_await std::move(queued);
  _invalidateAll(*ref, folder.projectId);
  // Means that the deletion was applied to the cache and queued, not that the server has confirmed
  // it.
  co_return true;
}

QCoro::Task<std::vector<PlanningFolder>> PlanningFolderActions::_readCachedFolders(state::SharedRef r, Uuid projectId) {
  const CacheStore cache = r->read(cacheStoreProvider);
  const std::optional<QString> stored = co_await cache.get(CK::planningFolders(projectId));
  if (!stored) co_return std::vector<PlanningFolder>{};
  co_return decodeFolders(*stored);
}

// Applies one change to the stored list and writes it back whole; the type held by the variant
// picks the change.
QCoro::Task<void> PlanningFolderActions::_patchFolderList(state::SharedRef r, Uuid projectId, Patch patch) {
  const CacheStore cache = r->read(cacheStoreProvider);
  // Read, change and write with no other wait in between.
  const std::optional<QString> stored = co_await cache.get(CK::planningFolders(projectId));
  // With nothing stored the change starts from an empty list, so adding a folder stores a list
  // with just that one.
  std::vector<PlanningFolder> folders = stored ? decodeFolders(*stored) : std::vector<PlanningFolder>{};
  if (const auto* add = std::get_if<Add>(&patch)) {
    folders.push_back(add->folder);
  } else if (const auto* update = std::get_if<Update>(&patch)) {
    for (PlanningFolder& listed : folders) {
      if (listed.id == update->folder.id) {
        // Replaced in place, so the folder keeps its position. The loop ends there because an id
        // stands for one folder.
        listed = update->folder;
        break;
      }
    }
  } else if (const auto* remove = std::get_if<RemoveIds>(&patch)) {
    std::erase_if(folders, [&](const PlanningFolder& listed) { return remove->ids.contains(listed.id.toString()); });
  }
  co_await cache.put(CK::planningFolders(projectId), foldersText(folders));
}

QCoro::Task<std::set<QString>> PlanningFolderActions::_subtreeIds(state::SharedRef r, Uuid projectId, Uuid folderId) {
  auto read = _readCachedFolders(r, projectId);
  const std::vector<PlanningFolder> folders = co_await std::move(read);
  co_return planningFolderSubtree(folders, folderId.toString());
}

// Works on the raw JSON, so five kinds of record share one loop and the fields it doesn't know are
// kept as they are.
QCoro::Task<void> PlanningFolderActions::_purgeItemsInFolders(state::SharedRef r, Uuid projectId, std::set<QString> ids) {
  const CacheStore cache = r->read(cacheStoreProvider);
  const QString keys[] = {CK::mindMaps(projectId), CK::researchBoards(projectId), CK::timelines(projectId),
                          CK::plots(projectId), CK::notes(projectId)};
  for (const QString& key : keys) {
    const std::optional<QString> stored = co_await cache.get(key);
    // A list that was never stored stays absent; writing an empty one would make it look loaded.
    if (!stored) continue;
    Json list = parseJson(stored->toUtf8());
    // Stops at the first malformed list. The lists before it have already been rewritten, and the
    // offline delete fails before anything is queued.
    if (!list.is_array()) throw FormatError(QStringLiteral("The stored list %1 is not a list").arg(key));
    Json kept = Json::array();
    for (Json& item : list) {
      // Null for an element that isn't an object or has no folderId; such items are kept.
      const Json* folderId = item.is_object() && item.contains("folderId") ? &item["folderId"] : nullptr;
      // A text id is compared as it is, another type by its JSON text, so a stored number 7 is
      // compared as "7". An item with a null folderId lies in no folder and stays.
      const bool filed = folderId && !folderId->is_null() &&
                         ids.contains(folderId->is_string() ? jsonToQString(folderId->get<std::string>())
                                                            : QString::fromUtf8(dumpJson(*folderId)));
      if (!filed) kept.push_back(std::move(item));
    }
    co_await cache.put(key, QString::fromUtf8(dumpJson(kept)));
  }
}

// Covers the folder list and the five lists that _purgeItemsInFolders rewrites; a new kind of
// filed item has to be added in both places.
void PlanningFolderActions::_invalidateAll(state::Ref& ref, Uuid projectId) {
  ref.invalidate(planningFoldersProvider(projectId));
  ref.invalidate(mindMapsProvider(projectId));
  ref.invalidate(researchBoardsProvider(projectId));
  ref.invalidate(timelinesProvider(projectId));
  ref.invalidate(plotsProvider(projectId));
  ref.invalidate(notesProvider(projectId));
}

// The two registrations meet in the planningFolders target: the rule names it for planning folder
// updates, and the refresh installed for it is that of the folder list.
void registerPlanningFolderUpdates() {
  installUpdateTargetRefresh(UpdateTarget::planningFolders, refreshOf(planningFoldersProvider));
  registerProjectUpdateRule(QStringLiteral("planningFolder"),
                            projectListRule(UpdateTarget::planningFolders, QStringLiteral("Planning folder")));
}

}  // namespace qv
