/*
 * Provides a project's research boards and connects them to the refresh of changed entities. A
 * load goes through fetchListWithCache, which gets the server call and the JSON conversions for
 * the cached copy. registerResearchBoardUpdates has to run before notices can refresh the list.
 */
#include "studio/providers/research_board_provider.h"

#include "studio/providers/project_update_rules.h"
#include "studio/providers/store_updates.h"
#include "client/protocol/client.h"
#include "platform/json/json.h"
#include "platform/state/shared_ref.h"
#include "studio/local/cache_store.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/fetch_with_cache.h"
#include "studio/providers/server_client_provider.h"

namespace qv {

namespace {

QCoro::Task<std::vector<ResearchBoard>> noBoards() { co_return {}; }

QCoro::Task<std::vector<ResearchBoard>> loadBoards(Client* client, Clock* clock, CacheStore cache, Uuid projectId) {
  const std::function<QCoro::Task<std::vector<ResearchBoard>>()> call = [client, projectId] {
    return client->researchBoard.getResearchBoardsForProject(projectId);
  };
  const std::function<ResearchBoard(const Json&)> decode = [](const Json& json) { return fromJson<ResearchBoard>(json); };
  const std::function<Json(const ResearchBoard&)> encode = [](const ResearchBoard& board) { return toJson(board); };
  const QString key = CK::researchBoards(projectId), label = QStringLiteral("researchBoards");
  auto fetch = fetchListWithCache<ResearchBoard>(*clock, cache, key, call, decode, label, encode);
  // Awaiting here, rather than returning the task, keeps the key, the label and the three
  // functions alive in this frame until the fetch has finished.
  co_return co_await std::move(fetch);
}

}  // namespace

const state::Family<state::FutureProvider<std::vector<ResearchBoard>>, std::optional<Uuid>> researchBoardsProvider(
    [](state::SharedRef ref, std::optional<Uuid> projectId) -> QCoro::Task<std::vector<ResearchBoard>> {
      // The provider function is no coroutine, so the empty case also needs a task; the return
      // comes before the client or the cache is read.
      if (!projectId) return noBoards();
      return loadBoards(ref->read(serverClientProvider), ref->read(clockProvider), ref->read(cacheStoreProvider),
                        *projectId);
    },
    {.name = QStringLiteral("researchBoardsProvider"), .accountData = true});

void registerResearchBoardUpdates() {
  // Both steps are needed: the rule maps the kind to the target, and the refresh maps the target
  // to the provider. With either one absent, a notice refreshes no boards.
  installUpdateTargetRefresh(UpdateTarget::researchBoards, refreshOf(researchBoardsProvider));
  registerProjectUpdateRule(QStringLiteral("researchBoard"),
                            projectListRule(UpdateTarget::researchBoards, QStringLiteral("Research board")));
}

}  // namespace qv
