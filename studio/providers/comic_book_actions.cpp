/*
 * Sends comic book and illustration writes to the server and reloads the providers that show the
 * changed data. Each write waits for its call first, so a failed call reloads nothing. The reloads
 * then take their keys from the arguments, which the coroutine holds by value, and any reply goes
 * back to the caller. fetchLatest only reads and reloads nothing.
 */
#include "studio/providers/comic_book_actions.h"

#include "client/protocol/client.h"
#include "platform/core/errors.h"
#include "studio/providers/comic_book_providers.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"

namespace qv {

QCoro::Task<ComicBookDocument> ComicBookActions::createDocument(state::SharedRef ref, ComicBookDocument document) {
  Client* client = ref->read(serverClientProvider);
  ComicBookDocument created = co_await client->comicBook.createDocument(document);
  ref->invalidate(comicBookDocumentsProvider(document.projectId));
  ref->invalidate(initialLoadProvider);
  co_return created;
}

QCoro::Task<ComicBookDocument> ComicBookActions::saveLayout(state::SharedRef ref, ComicBookDocument document,
                                                            std::vector<ComicBookSpread> spreads) {
  Client* client = ref->read(serverClientProvider);
  ComicBookDocument saved = co_await client->comicBook.saveDocumentLayout(document, spreads);
  ref->invalidate(comicBookDocumentProvider(document.id));
  ref->invalidate(comicBookSpreadsProvider(document.id));
  ref->invalidate(comicBookDocumentsProvider(document.projectId));
  // The provider yields a function, called here with this action's ref. The default one ignores a
  // kind it does not recognise, so the name must match a creative document type.
  ref->read(creativeProgressRefreshProvider)(*ref, QStringLiteral("comicBook"), document.id);
  co_return saved;
}

// Asks the server directly rather than through the providers, so the answer is not a value they
// already hold, and they keep what they have.
QCoro::Task<ComicBookSnapshot> ComicBookActions::fetchLatest(state::SharedRef ref, Uuid documentId) {
  Client* client = ref->read(serverClientProvider);
  std::optional<ComicBookDocument> document = co_await client->comicBook.getDocument(documentId);
  if (!document) throw Error(QStringLiteral("Comic book not found."));
  std::vector<ComicBookSpread> spreads = co_await client->comicBook.getSpreads(documentId);
  co_return ComicBookSnapshot{std::move(*document), std::move(spreads)};
}

QCoro::Task<IllustrationAsset> ComicBookActions::uploadIllustration(state::SharedRef ref, QByteArray bytes,
                                                                    QString fileName, Uuid projectId) {
  Client* client = ref->read(serverClientProvider);
  IllustrationAsset asset = co_await client->fileUpload.uploadPictureBookIllustration(bytes, fileName, projectId);
  ref->invalidate(comicBookAssetsProvider(projectId));
  co_return asset;
}

// Illustrations are edited through the picture book calls, while the library to reload is the
// comic book one, keyed by the asset's project.
QCoro::Task<IllustrationAsset> ComicBookActions::updateAssetAltText(state::SharedRef ref, IllustrationAsset asset,
                                                                    QString altText) {
  Client* client = ref->read(serverClientProvider);
  IllustrationAsset updated = co_await client->pictureBook.updateAssetAltText(asset.id, altText);
  ref->invalidate(comicBookAssetsProvider(asset.projectId));
  co_return updated;
}

// Only the illustration library is reloaded; spreads already loaded are left as they are.
QCoro::Task<void> ComicBookActions::deleteAsset(state::SharedRef ref, IllustrationAsset asset) {
  Client* client = ref->read(serverClientProvider);
  co_await client->pictureBook.deleteAsset(asset.id);
  ref->invalidate(comicBookAssetsProvider(asset.projectId));
}

}  // namespace qv
