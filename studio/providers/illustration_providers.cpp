/*
 * Loads a project's character sheets, style bibles and draft illustrations as three provider
 * families. Each family reads the client from serverClientProvider and passes it with the project
 * id to a small coroutine, which makes one server call and hands back its list. Only the drafts
 * are changed on the way, by a filter on their status.
 */
#include "studio/providers/illustration_providers.h"

#include "client/protocol/client.h"
#include "studio/providers/server_client_provider.h"

#include <qcoro/qcorotask.h>

namespace qv {

namespace illustration_providers {
namespace {

QCoro::Task<std::vector<CharacterSheet>> loadSheets(Client* client, std::optional<Uuid> projectId) {
  if (!projectId) co_return {};
  co_return co_await client->illustration.listCharacterSheets(*projectId);
}

QCoro::Task<std::vector<StyleBible>> loadBibles(Client* client, std::optional<Uuid> projectId) {
  if (!projectId) co_return {};
  co_return co_await client->illustration.listStyleBibles(*projectId);
}

QCoro::Task<std::vector<IllustrationAsset>> loadDrafts(Client* client, std::optional<Uuid> projectId) {
  if (!projectId) co_return {};
  std::vector<IllustrationAsset> assets = co_await client->pictureBook.getAssetsForProject(*projectId);
  // The filter runs here on the returned list, and erase_if keeps the remaining assets in order.
  // The comparison is case-sensitive, so an asset with status "Draft" is dropped.
  std::erase_if(assets, [](const IllustrationAsset& asset) { return asset.status != QStringLiteral("draft"); });
  co_return assets;
}

}  // namespace
}  // namespace illustration_providers

using namespace illustration_providers;

// serverClientProvider is read before the loader runs, so an error from it surfaces even for a
// missing id.
const state::Family<state::FutureProvider<std::vector<CharacterSheet>>, std::optional<Uuid>> characterSheetsProvider(
    [](state::Ref& ref, std::optional<Uuid> id) { return loadSheets(ref.read(serverClientProvider), id); },
    {.name = QStringLiteral("characterSheetsProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<StyleBible>>, std::optional<Uuid>> styleBiblesProvider(
    [](state::Ref& ref, std::optional<Uuid> id) { return loadBibles(ref.read(serverClientProvider), id); },
    {.name = QStringLiteral("styleBiblesProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<IllustrationAsset>>, std::optional<Uuid>>
    illustrationDraftsProvider(
        [](state::Ref& ref, std::optional<Uuid> id) { return loadDrafts(ref.read(serverClientProvider), id); },
        {.name = QStringLiteral("illustrationDraftsProvider"), .accountData = true});

}  // namespace qv
