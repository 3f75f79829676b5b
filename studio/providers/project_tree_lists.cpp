#include "studio/providers/project_tree_lists.h"

#include "client/protocol/client.h"
#include "studio/local/cache_store.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/fetch_with_cache.h"
#include "studio/providers/server_client_provider.h"

#include <qcoro/qcorotask.h>

namespace qv {

namespace project_tree_lists {
namespace {

// Straight from the server, as every picture-book read: no cache behind it.
QCoro::Task<std::vector<PictureBookSpread>> loadPictureBookSpreads(Client* client, ListOwnerId documentId) {
  if (!documentId) co_return std::vector<PictureBookSpread>{};
  co_return co_await client->pictureBook.getSpreads(*documentId);
}

QCoro::Task<std::vector<MindMap>> loadMindMaps(state::SharedRef ref, ListOwnerId projectId) {
  if (!projectId) co_return std::vector<MindMap>{};
  Clock* clock = ref->read(clockProvider);
  const CacheStore cache = ref->read(cacheStoreProvider);
  Client* client = ref->read(serverClientProvider);
  const Uuid id = *projectId;
  const std::function<QCoro::Task<std::vector<MindMap>>()> call = [client, id] {
    return client->mindMap.getMindMapsForProject(id);
  };
  const std::function<MindMap(const Json&)> read = [](const Json& json) { return fromJson<MindMap>(json); };
  const std::function<Json(const MindMap&)> write = [](const MindMap& map) { return toJson(map); };
  auto fetch = fetchListWithCache<MindMap>(*clock, cache, CK::mindMaps(id), call, read, QStringLiteral("mindMaps"),
                                           write);
  co_return co_await std::move(fetch);
}

}  // namespace
}  // namespace project_tree_lists

// The notes and the planning folders load in their stores (note_provider, planning_folder_provider),
// the world nodes in the world-building store (world_node_store), the timelines in the timeline store
// (timeline_provider).
const state::Family<state::FutureProvider<std::vector<MindMap>>, ListOwnerId> mindMapsProvider(
    [](state::Ref& ref, ListOwnerId projectId) { return project_tree_lists::loadMindMaps(ref, projectId); },
    {.name = QStringLiteral("mindMapsProvider"), .accountData = true});
const state::Family<state::FutureProvider<std::vector<PictureBookSpread>>, ListOwnerId> pictureBookSpreadsProvider(
    [](state::Ref& ref, ListOwnerId documentId) {
      return project_tree_lists::loadPictureBookSpreads(ref.read(serverClientProvider), documentId);
    },
    {.name = QStringLiteral("pictureBookSpreadsProvider"), .accountData = true});

}  // namespace qv
