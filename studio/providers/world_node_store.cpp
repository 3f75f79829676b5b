/*
 * Loads a project's world nodes and templates, narrows the node list by type and name, and carries
 * edits to the server or the offline queue. The lists form a chain: the project's list feeds the
 * by-type lists, and those feed the search, character and location lists, each watching the one
 * before it, so a reload at the top travels down. Offline node edits keep one order: patch the
 * cached list, queue the write, then invalidate, because the reload that follows can only show the
 * edit if the cache already holds it. The coroutines take a shared reference and their arguments
 * by value, since they go on after the caller's frame is gone.
 */
#include "studio/providers/world_node_store.h"

#include "studio/providers/project_update_rules.h"
#include "studio/providers/store_updates.h"
#include "client/protocol/client.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "studio/events/planning_events.h"
#include "studio/local/cache_store.h"
#include "studio/local/operation_entry.h"
#include "studio/providers/action_support.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/fetch_with_cache.h"
#include "studio/providers/live_reload_notifier.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/write_queue_notifier.h"

#include <algorithm>

namespace qv {

namespace world_node_store {
namespace {

using actions::RefPtr;

// Ids go into payloads as their string form, which the replay in the write queue expects: it takes
// a "tempId" into account only when it is a JSON string.
Json idJson(const Uuid& id) { return id.toString().toStdString(); }

// A coroutine of its own, so that loadNodes, which is a plain function, has a finished task to
// return.
QCoro::Task<std::vector<WorldNode>> noNodes() { co_return {}; }

// Not a coroutine itself: the client, cache and clock are read from the ref before any waiting
// starts. Without a project id the result is an empty list, and neither server nor cache is asked.
QCoro::Task<std::vector<WorldNode>> loadNodes(state::SharedRef ref, ListOwnerId projectId) {
  if (!projectId) return noNodes();
  Client* client = ref->read(serverClientProvider);
  const Uuid id = *projectId;
  // The client pointer and the id are captured by value, because the call may run after this
  // function has returned.
  const std::function<QCoro::Task<std::vector<WorldNode>>()> call = [client, id] { return client->world.getAllNodes(id); };
  const std::function<WorldNode(const Json&)> read = [](const Json& json) { return fromJson<WorldNode>(json); };
  const std::function<Json(const WorldNode&)> write = [](const WorldNode& node) { return toJson(node); };
  return fetchListWithCache<WorldNode>(*ref->read(clockProvider), ref->read(cacheStoreProvider), CK::worldNodes(id), call,
                                       read, QStringLiteral("worldNodes"), write);
}

// Waits for the project's list, so a failure of that load becomes the failure of this one. The
// list is copied before filtering; the shared one is not changed.
QCoro::Task<std::vector<WorldNode>> nodesOfType(RefPtr ref, Uuid projectId, WorldNodeType type) {
  const std::vector<WorldNode> all = co_await ref->future(worldNodesProvider(ListOwnerId(projectId)));
  co_return worldNodesOfType(all, type);
}

QCoro::Task<std::vector<WorldNode>> searched(RefPtr ref, WorldNodesOfType ofType, QString query) {
  const std::vector<WorldNode> nodes = co_await ref->future(worldNodesByTypeProvider(ofType));
  co_return worldNodesMatching(nodes, query);
}

// The character and location lists are the by-type list under a fixed type, so they add no
// filtering of their own.
QCoro::Task<std::vector<WorldNode>> byType(RefPtr ref, WorldNodesOfType key) {
  co_return co_await ref->future(worldNodesByTypeProvider(key));
}

// Text that is valid JSON but not an array gives an empty list. An exception from parsing, or from
// a single element, leaves the function and makes loadTemplates drop the whole entry rather than
// show part of it.
std::vector<WorldNodeTemplate> templatesFromText(const QString& text) {
  const Json list = parseJson(text.toUtf8());
  std::vector<WorldNodeTemplate> out;
  if (!list.is_array()) return out;
  for (const Json& element : list) out.push_back(fromJson<WorldNodeTemplate>(element));
  return out;
}

// Takes the client and cache directly instead of a ref, so nothing is looked up after a wait. Both
// the server call and the cache read have their own try block, which is why the provider ends with
// a list whatever fails. The cache is read after the first catch block, not in it, as C++ allows
// no co_await inside a handler.
QCoro::Task<std::vector<WorldNodeTemplate>> loadTemplates(Client* client, CacheStore cache, Uuid projectId) {
  const QString key = CK::worldNodeTemplates(projectId);
  std::optional<std::vector<WorldNodeTemplate>> fetched;
  try {
    auto call = client->world.getTemplates(projectId);
    fetched = co_await std::move(call);
  } catch (...) {
    // Served from the cache below.
  }
  // Tests whether the server answered, not whether it had templates: an empty answer is shown as
  // empty and replaces the cached list, and only a failed call falls through to the cache.
  if (fetched) {
    try {
      Json list = Json::array();
      for (const WorldNodeTemplate& t : *fetched) list.push_back(toJson(t));
      co_await cache.mirror(key, QString::fromUtf8(dumpJson(list)));
    } catch (...) {
      // The list is shown all the same; the next load writes the cache again.
    }
    co_return std::move(*fetched);
  }
  std::vector<WorldNodeTemplate> cached;
  try {
    const auto stored = co_await cache.get(key);
    if (stored) cached = templatesFromText(*stored);
  } catch (...) {
    cached.clear();  // an unreadable entry counts as nothing cached
  }
  co_return cached;
}

// Stores the write for later and does not send it: enqueue stamps the signed-in author and saves
// the entry, and a later flush replays it.
QCoro::Task<void> queueWrite(RefPtr ref, OpType type, Json payload) {
  OperationEntry entry = OperationEntry::make(*ref->read(clockProvider), type, std::move(payload));
  co_await ref->notifier(writeQueueProvider).enqueue(std::move(entry));
}

}  // namespace
}  // namespace world_node_store

// The type goes in as its enum number, so the text of a key depends on the order of the enum's
// members.
QString familyKey(const WorldNodesOfType& key) {
  return key.projectId.toString() + QLatin1Char('|') + QString::number(int(key.type));
}

// The query comes last because it is free text and may hold the separator itself: type number 2
// with the query "a|b" gives "<project>|2|a|b", still unambiguous since neither the id nor the
// number contains a bar. Letter case is kept, so "Elf" and "elf" are separate keys although they
// match the same nodes.
QString familyKey(const WorldNodeSearch& key) {
  return key.projectId.toString() + QLatin1Char('|') + QString::number(int(key.type)) + QLatin1Char('|') + key.query;
}

std::vector<WorldNode> worldNodesOfType(const std::vector<WorldNode>& nodes, WorldNodeType type) {
  std::vector<WorldNode> out;
  std::copy_if(nodes.begin(), nodes.end(), std::back_inserter(out), [type](const WorldNode& n) { return n.type == type; });
  return out;
}

// Matches anywhere in the name, not only at the start: "ELF" becomes "elf" and finds "Shelf
// Keeper" through "shelf keeper". A space in the query has to match too.
std::vector<WorldNode> worldNodesMatching(const std::vector<WorldNode>& nodes, const QString& query) {
  if (query.isEmpty()) return nodes;
  const QString needle = query.toLower();
  std::vector<WorldNode> out;
  std::copy_if(nodes.begin(), nodes.end(), std::back_inserter(out),
               [&needle](const WorldNode& n) { return n.name.toLower().contains(needle); });
  return out;
}

const state::Family<state::FutureProvider<std::vector<WorldNode>>, ListOwnerId> worldNodesProvider(
    [](state::Ref& ref, ListOwnerId projectId) { return world_node_store::loadNodes(ref, projectId); },
    {.name = QStringLiteral("worldNodesProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<WorldNode>>, WorldNodesOfType> worldNodesByTypeProvider(
    [](state::Ref& ref, WorldNodesOfType key) {
      // Watched in the builder, before the coroutine starts, so that a reload of the project's
      // list builds this one again; the coroutine then awaits the list's value.
      ref.watch(worldNodesProvider(ListOwnerId(key.projectId)));
      return world_node_store::nodesOfType(ref.shared_from_this(), key.projectId, key.type);
    },
    {.name = QStringLiteral("worldNodesByTypeProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<WorldNode>>, WorldNodeSearch> searchWorldNodesProvider(
    [](state::Ref& ref, WorldNodeSearch key) {
      // Goes through the by-type list, so searches with different queries share one filtered list
      // and add only the name match.
      const WorldNodesOfType ofType{key.projectId, key.type};
      ref.watch(worldNodesByTypeProvider(ofType));
      return world_node_store::searched(ref.shared_from_this(), ofType, key.query);
    },
    {.name = QStringLiteral("searchWorldNodesProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<WorldNode>>, Uuid> characterNodesProvider(
    [](state::Ref& ref, Uuid projectId) {
      const WorldNodesOfType key{projectId, WorldNodeType::character};
      ref.watch(worldNodesByTypeProvider(key));
      return world_node_store::byType(ref.shared_from_this(), key);
    },
    {.name = QStringLiteral("characterNodesProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<WorldNode>>, Uuid> locationNodesProvider(
    [](state::Ref& ref, Uuid projectId) {
      const WorldNodesOfType key{projectId, WorldNodeType::location};
      ref.watch(worldNodesByTypeProvider(key));
      return world_node_store::byType(ref.shared_from_this(), key);
    },
    {.name = QStringLiteral("locationNodesProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<WorldNodeTemplate>>, Uuid> worldNodeTemplatesProvider(
    [](state::Ref& ref, Uuid projectId) {
      // Read, not watched: a change of client or cache does not load the templates again; that
      // takes an invalidation of this provider.
      return world_node_store::loadTemplates(ref.read(serverClientProvider), ref.read(cacheStoreProvider), projectId);
    },
    {.name = QStringLiteral("worldNodeTemplatesProvider"), .accountData = true});

using world_node_store::idJson;
using world_node_store::queueWrite;

// Connectivity is checked once, at the start. An online call that fails is logged and rethrown to
// the caller; it does not fall back to the offline path, so nothing is queued for it.
QCoro::Task<WorldNode> WorldBuilderActions::createNode(state::SharedRef r, WorldNode node) {
  const actions::RefPtr ref = r->shared_from_this();
  if (isOnlineNow(*ref)) {
    std::optional<WorldNode> created;
    std::exception_ptr failure;
    try {
      auto call = actions::clientOf(*ref).world.createNode(node);
      created = co_await std::move(call);
      invalidateWorldNodeCache(*ref, node.projectId);
      actions::fireEvent<WorldNodeCreatedEvent>(*ref, *created);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      actions::logFailure(QStringLiteral("Error creating world node: "), failure);
      std::rethrow_exception(failure);
    }
    co_return *created;
  }
  // The temporary id stands in until the queue is replayed. If the server then answers with id S
  // for temporary id T, the flush maps T to S in the entries still queued and in the cache, so
  // edits made offline to the new node reach the right record.
  const Uuid tempId = Uuid::mint();
  Json json = toJson(node);
  json["id"] = idJson(tempId);
  const WorldNode local = fromJson<WorldNode>(json);
  auto patched = _patchWorldNodeList(*ref, local.projectId, Add{local});
  co_await std::move(patched);
  // The node's own JSON goes out without an id, and the temporary one travels only as "tempId",
  // where the replay looks for it.
  json.erase("id");
  Json payload = Json::object();
  payload["tempId"] = idJson(tempId);
  payload["projectId"] = idJson(local.projectId);
  // The node is stored as a string of JSON text, not as a nested object; whatever replays the
  // entry has to parse it again.
  payload["nodeJson"] = dumpJson(json).toStdString();
  auto queued = queueWrite(ref, OpType::createWorldNode, std::move(payload));
  co_await std::move(queued);
  // Comes after the patch and the queueing, so the lists load again from a cache that already
  // holds the new node.
  invalidateWorldNodeCache(*ref, local.projectId);
  actions::fireEvent<WorldNodeCreatedEvent>(*ref, local);
  co_return local;
}

// The server's record goes into the event, since it may differ from the node sent. The offline
// path fires no event, unlike the one in createNode; there the invalidation alone brings the lists
// up to date.
QCoro::Task<WorldNode> WorldBuilderActions::updateNode(state::SharedRef r, WorldNode node) {
  const actions::RefPtr ref = r->shared_from_this();
  ref->notifier(liveReloadProvider).markSelfSaved(node.id);
  if (isOnlineNow(*ref)) {
    std::optional<WorldNode> saved;
    std::exception_ptr failure;
    try {
      auto call = actions::clientOf(*ref).world.updateNode(node);
      saved = co_await std::move(call);
      actions::fireEvent<WorldNodeUpdatedEvent>(*ref, *saved);
      invalidateWorldNodeCache(*ref, node.projectId);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      actions::logFailure(QStringLiteral("Error updating world node: "), failure);
      std::rethrow_exception(failure);
    }
    co_return *saved;
  }
  auto patched = _patchWorldNodeList(*ref, node.projectId, Update{node});
  co_await std::move(patched);
  Json payload = Json::object();
  // May still be a temporary id from createNode. Entries are replayed in queue order, so the
  // create goes first and its server id is put in here before this one is sent.
  payload["id"] = idJson(node.id);
  payload["projectId"] = idJson(node.projectId);
  // The whole node is queued, not just the changed fields.
  payload["nodeJson"] = dumpJson(toJson(node)).toStdString();
  auto queued = queueWrite(ref, OpType::updateWorldNode, std::move(payload));
  co_await std::move(queued);
  invalidateWorldNodeCache(*ref, node.projectId);
  co_return node;
}

// Three outcomes online: true after a deletion, false when the server declined, an exception when
// the call failed. Only the first touches the lists.
QCoro::Task<bool> WorldBuilderActions::deleteNode(state::SharedRef r, WorldNode node) {
  const actions::RefPtr ref = r->shared_from_this();
  if (isOnlineNow(*ref)) {
    bool deleted = false;
    std::exception_ptr failure;
    try {
      auto call = actions::clientOf(*ref).world.deleteNode(node.id);
      deleted = co_await std::move(call);
      if (deleted) {
        actions::fireEvent<WorldNodeDeletedEvent>(*ref, node.name);
        invalidateWorldNodeCache(*ref, node.projectId);
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      actions::logFailure(QStringLiteral("Error deleting world node: "), failure);
      std::rethrow_exception(failure);
    }
    co_return deleted;
  }
  auto patched = _patchWorldNodeList(*ref, node.projectId, Remove{node.id});
  co_await std::move(patched);
  Json payload = Json::object();
  payload["id"] = idJson(node.id);
  payload["projectId"] = idJson(node.projectId);
  auto queued = queueWrite(ref, OpType::deleteWorldNode, std::move(payload));
  co_await std::move(queued);
  invalidateWorldNodeCache(*ref, node.projectId);
  // Means the deletion is queued and gone from the cached list; the server has not been asked yet.
  co_return true;
}

QCoro::Task<std::vector<WorldNodeTemplate>> WorldBuilderActions::getTemplates(state::SharedRef ref, Uuid projectId) {
  return actions::clientOf(*ref).world.getTemplates(projectId);
}

// Has no offline path: a failed call goes to the caller without being logged here, and no event is
// fired.
QCoro::Task<WorldNodeTemplate> WorldBuilderActions::saveTemplate(state::SharedRef r, WorldNodeTemplate nodeTemplate) {
  const actions::RefPtr ref = r->shared_from_this();
  auto call = actions::clientOf(*ref).world.saveTemplate(nodeTemplate);
  const WorldNodeTemplate saved = co_await std::move(call);
  actions::fireEvent<WorldNodeTemplateSavedEvent>(*ref, saved);
  co_return saved;
}

QCoro::Task<bool> WorldBuilderActions::deleteTemplate(state::SharedRef r, WorldNodeTemplate nodeTemplate) {
  const actions::RefPtr ref = r->shared_from_this();
  bool deleted = false;
  std::exception_ptr failure;
  try {
    // Thrown inside the try block so that a missing id is logged and rethrown in the same way as a
    // failed call.
    if (!nodeTemplate.id) throw ArgumentError(QStringLiteral("The template has no id; only a stored template can be deleted."));
    auto call = actions::clientOf(*ref).world.deleteTemplate(*nodeTemplate.id);
    deleted = co_await std::move(call);
    if (deleted) actions::fireEvent<WorldNodeTemplateDeletedEvent>(*ref, nodeTemplate.name);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    actions::logFailure(QStringLiteral("Error deleting world node template: "), failure);
    std::rethrow_exception(failure);
  }
  co_return deleted;
}

QCoro::Task<std::vector<Scene>> WorldBuilderActions::getMentionedScenes(state::SharedRef ref, Uuid worldNodeId) {
  if (!appContextAuthor(*ref)) co_return std::vector<Scene>{};
  auto call = actions::clientOf(*ref).worldNodeMention.getMentionedScenes(worldNodeId);
  co_return co_await std::move(call);
}

// The by-type lists need no line here, as they watch the project's list. The search family is
// invalidated without a key, since its keys include type and query and the ones in use are not
// known here; searches in other projects therefore load again too.
void WorldBuilderActions::invalidateWorldNodeCache(state::Ref& ref, Uuid projectId) {
  ref.invalidate(worldNodesProvider(ListOwnerId(projectId)));
  ref.invalidate(characterNodesProvider(projectId));
  ref.invalidate(locationNodesProvider(projectId));
  ref.invalidate(searchWorldNodesProvider);
}

// Reads the cached list, changes it in memory and writes it back whole. The early returns leave
// the stored entry untouched, and the calling action still goes on to queue its write.
QCoro::Task<void> WorldBuilderActions::_patchWorldNodeList(state::SharedRef r, Uuid projectId,
                                                          std::variant<Add, Update, Remove> change) {
  const actions::RefPtr ref = r->shared_from_this();
  const CacheStore cache = ref->read(cacheStoreProvider);
  const QString key = CK::worldNodes(projectId);
  const auto stored = co_await cache.get(key);
  QString next;
  try {
    std::vector<WorldNode> list;
    // With no stored entry the list starts empty: an add then writes a list of one, a remove
    // writes "[]", and an update finds no match and writes nothing.
    if (stored && !stored->isEmpty()) {
      const Json json = parseJson(stored->toUtf8());
      if (!json.is_array()) co_return;
      for (const Json& element : json) list.push_back(fromJson<WorldNode>(element));
    }
    if (const auto* add = std::get_if<Add>(&change)) {
      // Appended without a check for the same id; createNode passes a freshly minted one.
      list.push_back(add->node);
    } else if (const auto* update = std::get_if<Update>(&change)) {
      const auto it = std::find_if(list.begin(), list.end(), [&](const WorldNode& n) { return n.id == update->node.id; });
      // A node the list does not hold leaves the entry alone; its update is still queued.
      if (it == list.end()) co_return;
      *it = update->node;
    } else {
      const Uuid id = std::get<Remove>(change).id;
      std::erase_if(list, [&](const WorldNode& n) { return n.id == id; });
    }
    Json out = Json::array();
    for (const WorldNode& n : list) out.push_back(toJson(n));
    next = QString::fromUtf8(dumpJson(out));
  } catch (const std::exception&) {
    // An unreadable entry is left as it is; the queued write still reaches the server.
    co_return;
  }
  // Outside the try block, so an exception from the write reaches the calling action, which then
  // ends before it queues anything.
  co_await cache.put(key, next);
}

// Only the project's list is tied to the update target, because the narrower lists follow it. The
// write queue names the same target after replaying world-node operations.
void registerWorldNodeUpdates() {
  installUpdateTargetRefresh(UpdateTarget::worldNodes, refreshOf(worldNodesProvider));
  registerProjectUpdateRule(QStringLiteral("worldNode"), projectListRule(UpdateTarget::worldNodes, QStringLiteral("World node")));
}

}  // namespace qv
