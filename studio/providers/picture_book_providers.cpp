/*
 * Fetches picture books and illustrations for the provider families defined at the end. Each
 * family reads the server client and passes it with its key to a loader coroutine, which makes one
 * request or, without a key, none. A failed request is not caught here, so it becomes the
 * provider's error.
 */
#include "studio/providers/picture_book_providers.h"

#include "client/protocol/client.h"
#include "studio/providers/server_client_provider.h"

#include <qcoro/qcorotask.h>

namespace qv {

namespace picture_book_providers {
namespace {

// The id is taken by value, so it lives in the coroutine while the request is running.
QCoro::Task<std::vector<PictureBookDocument>> loadDocuments(Client* client, std::optional<Uuid> projectId) {
  if (!projectId) co_return {};
  co_return co_await client->pictureBook.getDocumentsForProject(*projectId);
}

QCoro::Task<std::optional<PictureBookDocument>> loadDocument(Client* client, std::optional<Uuid> documentId) {
  // A missing id and an unknown document give the same empty result; a reader can't tell them
  // apart from the value.
  if (!documentId) co_return std::nullopt;
  co_return co_await client->pictureBook.getDocument(*documentId);
}

QCoro::Task<std::vector<IllustrationAsset>> loadAssets(Client* client, std::optional<Uuid> projectId) {
  // No project chosen is an ordinary state, shown as an empty library and not as an error.
  if (!projectId) co_return {};
  co_return co_await client->pictureBook.getAssetsForProject(*projectId);
}

}  // namespace
}  // namespace picture_book_providers

using namespace picture_book_providers;

// One entry for each key, so invalidating one project's list leaves the others loaded. The key
// without an id is an entry too.
const state::Family<state::FutureProvider<std::vector<PictureBookDocument>>, std::optional<Uuid>>
    pictureBookDocumentsProvider(
        [](state::Ref& ref, std::optional<Uuid> id) { return loadDocuments(ref.read(serverClientProvider), id); },
        {.name = QStringLiteral("pictureBookDocumentsProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::optional<PictureBookDocument>>, std::optional<Uuid>>
    pictureBookDocumentProvider(
        [](state::Ref& ref, std::optional<Uuid> id) { return loadDocument(ref.read(serverClientProvider), id); },
        {.name = QStringLiteral("pictureBookDocumentProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<IllustrationAsset>>, std::optional<Uuid>>
    pictureBookAssetsProvider(
        [](state::Ref& ref, std::optional<Uuid> id) { return loadAssets(ref.read(serverClientProvider), id); },
        {.name = QStringLiteral("pictureBookAssetsProvider"), .accountData = true});

}  // namespace qv
