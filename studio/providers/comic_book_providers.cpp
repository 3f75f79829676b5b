/*
 * Fetches comic book data for the id a family is keyed by, and supplies the function that
 * refreshes creative progress. Each family's lambda reads the client at once and hands it with the
 * id to a loader coroutine, so the Ref itself is not needed after the loader suspends. A loader
 * without an id finishes with an empty value before it makes a call.
 */
#include "studio/providers/comic_book_providers.h"

#include "client/protocol/client.h"
#include "studio/providers/creative_progress_provider.h"
#include "studio/providers/server_client_provider.h"

#include <qcoro/qcorotask.h>

namespace qv {

namespace comic_book_providers {
namespace {

QCoro::Task<std::vector<ComicBookDocument>> loadDocuments(Client* client, std::optional<Uuid> projectId) {
  if (!projectId) co_return {};
  co_return co_await client->comicBook.getDocumentsForProject(*projectId);
}

// No id and a document the server does not have both end as nullopt, so the value alone does not
// tell a watcher which it was.
QCoro::Task<std::optional<ComicBookDocument>> loadDocument(Client* client, std::optional<Uuid> documentId) {
  if (!documentId) co_return std::nullopt;
  co_return co_await client->comicBook.getDocument(*documentId);
}

QCoro::Task<std::vector<ComicBookSpread>> loadSpreads(Client* client, std::optional<Uuid> documentId) {
  if (!documentId) co_return {};
  co_return co_await client->comicBook.getSpreads(*documentId);
}

// Illustrations come through the picture book part of the client, which the comic book actions
// also use to edit and delete them.
QCoro::Task<std::vector<IllustrationAsset>> loadAssets(Client* client, std::optional<Uuid> projectId) {
  if (!projectId) co_return {};
  co_return co_await client->pictureBook.getAssetsForProject(*projectId);
}

}  // namespace
}  // namespace comic_book_providers

using namespace comic_book_providers;

const state::Family<state::FutureProvider<std::vector<ComicBookDocument>>, std::optional<Uuid>>
    comicBookDocumentsProvider(
        [](state::Ref& ref, std::optional<Uuid> id) { return loadDocuments(ref.read(serverClientProvider), id); },
        {.name = QStringLiteral("comicBookDocumentsProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::optional<ComicBookDocument>>, std::optional<Uuid>>
    comicBookDocumentProvider(
        [](state::Ref& ref, std::optional<Uuid> id) { return loadDocument(ref.read(serverClientProvider), id); },
        {.name = QStringLiteral("comicBookDocumentProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<ComicBookSpread>>, std::optional<Uuid>>
    comicBookSpreadsProvider(
        [](state::Ref& ref, std::optional<Uuid> id) { return loadSpreads(ref.read(serverClientProvider), id); },
        {.name = QStringLiteral("comicBookSpreadsProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<IllustrationAsset>>, std::optional<Uuid>>
    comicBookAssetsProvider(
        [](state::Ref& ref, std::optional<Uuid> id) { return loadAssets(ref.read(serverClientProvider), id); },
        {.name = QStringLiteral("comicBookAssetsProvider"), .accountData = true});

// Not marked as account data: the value is a function without state, which works on the ref its
// caller passes in, not on this provider's own.
const state::Provider<CreativeProgressRefresh> creativeProgressRefreshProvider(
    [](state::Ref&) -> CreativeProgressRefresh {
      return [](state::Ref& ref, const QString& kind, const Uuid& id) {
        // A kind that names no creative document type is ignored, so nothing is reloaded for it.
        if (const auto type = creativeDocumentTypeNamed(kind)) ref.invalidate(creativeProgressProvider(CreativeProgressTarget{*type, id}));
      };
    },
    {.name = QStringLiteral("creativeProgressRefreshProvider")});

}  // namespace qv
