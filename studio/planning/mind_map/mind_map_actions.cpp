/*
 * Carries out mind-map writes on one of two routes, chosen by isOnlineNow. Online, the server is
 * called, then an event is fired and the project's list invalidated; a failure there is rethrown
 * and not moved to the queue. Offline, the cached list is patched, the write queued and the list
 * invalidated last, so that a reload finds the patch in place.
 */
#include "studio/planning/mind_map/mind_map_actions.h"

#include "studio/providers/project_update_rules.h"
#include "client/protocol/client.h"
#include "platform/json/json.h"
#include "studio/events/planning_events.h"
#include "studio/local/cache_store.h"
#include "studio/local/operation_entry.h"
#include "studio/providers/action_support.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/live_reload_notifier.h"
#include "studio/providers/project_tree_lists.h"
#include "studio/providers/write_queue_notifier.h"

namespace qv {

namespace {

using actions::fireEvent;
using actions::logFailure;
using actions::RefPtr;

Json mindMapIdJson(const Uuid& id) { return id.toString().toStdString(); }

// The shared ref is taken by value so that the coroutine's frame keeps it alive while enqueue is
// awaited.
QCoro::Task<void> queueMindMapWrite(RefPtr ref, OpType type, Json payload) {
  OperationEntry entry = OperationEntry::make(*ref->read(clockProvider), type, std::move(payload));
  co_await ref->notifier(writeQueueProvider).enqueue(std::move(entry));
}

void invalidateMindMapList(state::Ref& ref, const Uuid& projectId) { ref.invalidate(mindMapsProvider(ListOwnerId(projectId))); }

}  // namespace

// Offline, the map gets a freshly minted id, so the caller and the cached list can refer to it
// before the server has stored it. That id goes into the payload as tempId, apart from the map's
// own fields.
QCoro::Task<MindMap> MindMapActions::createMindMap(state::SharedRef r, MindMap mindMap) {
  const RefPtr ref = r->shared_from_this();
  if (isOnlineNow(*ref)) {
    std::optional<MindMap> created;
    // The exception is kept beyond the handler, then logged and rethrown as it was.
    std::exception_ptr failure;
    try {
      auto call = actions::clientOf(*ref).mindMap.createMindMap(mindMap);
      created = co_await std::move(call);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      logFailure(QStringLiteral("Error creating mind map: "), failure);
      std::rethrow_exception(failure);
    }
    // The event, the list and the caller all use the map the server returned, not the argument.
    fireEvent<MindMapCreatedEvent>(*ref, *created);
    invalidateMindMapList(*ref, created->projectId);
    co_return *created;
  }
  const Uuid tempId = Uuid::mint();
  Json json = toJson(mindMap);
  json["id"] = mindMapIdJson(tempId);
  const MindMap offline = fromJson<MindMap>(json);
  auto patched = _patchMindMapList(*ref, offline.projectId, Add{offline});
  co_await std::move(patched);
  // The temporary id was only needed in the cached copy; the queued map leaves without an id.
  json.erase("id");
  Json payload = Json::object();
  payload["tempId"] = mindMapIdJson(tempId);
  payload["projectId"] = mindMapIdJson(offline.projectId);
  payload["mindMapJson"] = dumpJson(json).toStdString();
  auto queued = queueMindMapWrite(ref, OpType::createMindMap, std::move(payload));
  co_await std::move(queued);
  invalidateMindMapList(*ref, offline.projectId);
  co_return offline;
}

// Unlike a create, the queued payload names the map by its own id and holds it whole, id included.
// The argument is returned offline, the server's copy online.
QCoro::Task<MindMap> MindMapActions::updateMindMap(state::SharedRef r, MindMap mindMap) {
  const RefPtr ref = r->shared_from_this();
  ref->notifier(liveReloadProvider).markSelfSaved(mindMap.id);
  if (isOnlineNow(*ref)) {
    std::optional<MindMap> saved;
    std::exception_ptr failure;
    try {
      auto call = actions::clientOf(*ref).mindMap.updateMindMap(mindMap);
      saved = co_await std::move(call);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      logFailure(QStringLiteral("Error updating mind map: "), failure);
      std::rethrow_exception(failure);
    }
    fireEvent<MindMapUpdatedEvent>(*ref, *saved);
    invalidateMindMapList(*ref, saved->projectId);
    co_return *saved;
  }
  auto patched = _patchMindMapList(*ref, mindMap.projectId, Update{mindMap});
  co_await std::move(patched);
  Json payload = Json::object();
  payload["id"] = mindMapIdJson(mindMap.id);
  payload["projectId"] = mindMapIdJson(mindMap.projectId);
  payload["mindMapJson"] = dumpJson(toJson(mindMap)).toStdString();
  auto queued = queueMindMapWrite(ref, OpType::updateMindMap, std::move(payload));
  co_await std::move(queued);
  invalidateMindMapList(*ref, mindMap.projectId);
  co_return mindMap;
}

QCoro::Task<void> MindMapActions::deleteMindMap(state::SharedRef r, MindMap mindMap) {
  const RefPtr ref = r->shared_from_this();
  if (isOnlineNow(*ref)) {
    std::exception_ptr failure;
    try {
      auto call = actions::clientOf(*ref).mindMap.deleteMindMap(mindMap.id);
      co_await std::move(call);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      logFailure(QStringLiteral("Error deleting mind map: "), failure);
      std::rethrow_exception(failure);
    }
    // The event takes the name from the caller's copy, as the delete call hands back nothing that
    // is used here.
    fireEvent<MindMapDeletedEvent>(*ref, mindMap.name);
    invalidateMindMapList(*ref, mindMap.projectId);
    co_return;
  }
  auto patched = _patchMindMapList(*ref, mindMap.projectId, Remove{mindMap.id});
  co_await std::move(patched);
  Json payload = Json::object();
  payload["id"] = mindMapIdJson(mindMap.id);
  payload["projectId"] = mindMapIdJson(mindMap.projectId);
  auto queued = queueMindMapWrite(ref, OpType::deleteMindMap, std::move(payload));
  co_await std::move(queued);
  invalidateMindMapList(*ref, mindMap.projectId);
}

// Reads the cached JSON list, applies the change and writes it all back. The entry is left
// untouched when it is not an array, when one of its maps cannot be read, or when an update names
// an unlisted map. Reading and writing the cache stand outside the try, so their exceptions reach
// the caller.
QCoro::Task<void> MindMapActions::_patchMindMapList(state::SharedRef r, Uuid projectId,
                                                     std::variant<Add, Update, Remove> change) {
  const RefPtr ref = r->shared_from_this();
  const CacheStore cache = ref->read(cacheStoreProvider);
  const QString key = CK::mindMaps(projectId);
  const auto stored = co_await cache.get(key);
  QString next;
  try {
    std::vector<MindMap> list;
    if (stored) {
      const Json json = parseJson(stored->toUtf8());
      if (!json.is_array()) co_return;
      for (const Json& element : json) list.push_back(fromJson<MindMap>(element));
    }
    if (const auto* add = std::get_if<Add>(&change)) {
      list.push_back(add->mindMap);
    } else if (const auto* update = std::get_if<Update>(&change)) {
      const auto it = std::find_if(list.begin(), list.end(), [&](const MindMap& m) { return m.id == update->mindMap.id; });
      // A map the list does not hold leaves the entry alone; its update is still queued.
      if (it == list.end()) co_return;
      *it = update->mindMap;
    } else {
      // An id that is not in the list removes nothing, and the list is written back with the same
      // maps.
      const Uuid id = std::get<Remove>(change).id;
      std::erase_if(list, [&](const MindMap& m) { return m.id == id; });
    }
    Json out = Json::array();
    for (const MindMap& m : list) out.push_back(toJson(m));
    next = QString::fromUtf8(dumpJson(out));
  } catch (const std::exception&) {
    // An unreadable entry is left as it is; the queued write still reaches the server.
    co_return;
  }
  co_await cache.put(key, next);
}

void registerMindMapUpdates() {
  registerProjectUpdateRule(QStringLiteral("mindMap"), projectListRule(UpdateTarget::mindMaps, QStringLiteral("Mind map")));
}

}  // namespace qv
