/*
 * Sends picture book and illustration changes to the server and invalidates the providers that
 * show them. The page commands are built on two other actions: they fetch the latest snapshot,
 * change its spreads in memory and send the whole layout through saveLayout, which also does the
 * reloads. An exception from an awaited call skips the steps after it, so nothing is invalidated
 * for a failed write.
 */
#include "studio/providers/picture_book_actions.h"

#include "client/protocol/client.h"
#include "export/fixed_layout/picture_book_editing.h"
#include "platform/async/clock.h"
#include "platform/core/errors.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/comic_book_providers.h"
#include "studio/providers/picture_book_providers.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"

#include <algorithm>

namespace qv {

QCoro::Task<PictureBookDocument> PictureBookActions::createDocument(state::SharedRef ref, PictureBookDocument document) {
  Client* client = ref->read(serverClientProvider);
  PictureBookDocument created = co_await client->pictureBook.createDocument(document);
  ref->invalidate(pictureBookDocumentsProvider(document.projectId));
  ref->invalidate(initialLoadProvider);
  co_return created;
}

QCoro::Task<PictureBookDocument> PictureBookActions::saveLayout(state::SharedRef ref, PictureBookDocument document,
                                                                std::vector<PictureBookSpread> spreads) {
  Client* client = ref->read(serverClientProvider);
  PictureBookDocument saved = co_await client->pictureBook.saveDocumentLayout(document, spreads);
  ref->invalidate(pictureBookDocumentProvider(document.id));
  ref->invalidate(pictureBookSpreadsProvider(document.id));
  ref->invalidate(pictureBookDocumentsProvider(document.projectId));
  ref->invalidate(initialLoadProvider);
  // The provider holds a function, which is called at once with the book's kind and id.
  ref->read(creativeProgressRefreshProvider)(*ref, QStringLiteral("pictureBook"), document.id);
  co_return saved;
}

QCoro::Task<PictureBookSnapshot> PictureBookActions::fetchLatest(state::SharedRef ref, Uuid documentId) {
  Client* client = ref->read(serverClientProvider);
  std::optional<PictureBookDocument> document = co_await client->pictureBook.getDocument(documentId);
  // Thrown before the second request, and before the optional is dereferenced below.
  if (!document) throw Error(QStringLiteral("Picture book not found."));
  std::vector<PictureBookSpread> spreads = co_await client->pictureBook.getSpreads(documentId);
  co_return PictureBookSnapshot{std::move(*document), std::move(spreads)};
}

QCoro::Task<IllustrationAsset> PictureBookActions::uploadIllustration(state::SharedRef ref, QByteArray bytes,
                                                                      QString fileName, Uuid projectId) {
  Client* client = ref->read(serverClientProvider);
  IllustrationAsset asset = co_await client->fileUpload.uploadPictureBookIllustration(bytes, fileName, projectId);
  // The library is reloaded under the project the caller named, so the new illustration shows
  // without being inserted by hand.
  ref->invalidate(pictureBookAssetsProvider(projectId));
  co_return asset;
}

QCoro::Task<void> PictureBookActions::deleteAsset(state::SharedRef ref, IllustrationAsset asset) {
  Client* client = ref->read(serverClientProvider);
  co_await client->pictureBook.deleteAsset(asset.id);
  ref->invalidate(pictureBookAssetsProvider(asset.projectId));
}

QCoro::Task<IllustrationAsset> PictureBookActions::updateAssetAltText(state::SharedRef ref, IllustrationAsset asset,
                                                                      QString altText) {
  Client* client = ref->read(serverClientProvider);
  IllustrationAsset updated = co_await client->pictureBook.updateAssetAltText(asset.id, altText);
  ref->invalidate(pictureBookAssetsProvider(asset.projectId));
  co_return updated;
}

// Starts from the server's current layout instead of what is on screen, because saveLayout sends
// the complete list of spreads and a stale one would undo other changes.
QCoro::Task<Uuid> PictureBookActions::appendPage(state::SharedRef ref, Uuid documentId) {
  auto fetch = fetchLatest(ref, documentId);
  PictureBookSnapshot latest = co_await std::move(fetch);
  // One reading of the clock serves both the spread and its page, so their creation times are
  // equal.
  const Timestamp now = ref->read(clockProvider)->now();
  std::int64_t next = 0;
  // One above the highest order in use, whatever the sequence of the list or its gaps: orders 0, 1
  // and 4 give 5, and a book without spreads gives 0. Counting the spreads would give 3 in the
  // first case and land among the existing ones.
  for (const PictureBookSpread& spread : latest.spreads) next = std::max(next, spread.sortOrder + 1);
  PictureBookSpread spread{};
  spread.documentId = documentId;
  spread.sortOrder = next;
  spread.layout = QStringLiteral("single");
  spread.createdAt = now;
  PictureBookPage page{};
  // The page is tied to the spread through the id the spread already has here, before the server
  // has seen either.
  page.spreadId = spread.id;
  page.sortOrder = 0;
  page.backgroundColor = latest.document.defaultBackground;
  page.createdAt = now;
  // Set to an empty list rather than left unset, so the new page states that it has no elements.
  page.elements = std::vector<PictureBookPageElement>{};
  // Copied before the page is moved into the spread below.
  const Uuid pageId = page.id;
  spread.pages = std::vector<PictureBookPage>{std::move(page)};
  latest.spreads.push_back(std::move(spread));
  // A failed save leaves through this line, so the caller gets a page id only for a layout that
  // was stored.
  co_await saveLayout(ref, std::move(latest.document), std::move(latest.spreads));
  co_return pageId;
}

QCoro::Task<std::optional<std::optional<Uuid>>> PictureBookActions::removePage(state::SharedRef ref, Uuid documentId,
                                                                                Uuid pageId) {
  auto fetch = fetchLatest(ref, documentId);
  PictureBookSnapshot latest = co_await std::move(fetch);
  // Looks for the page in each spread before changing anything; a spread whose page list is unset
  // counts as having no pages.
  const bool held = std::any_of(latest.spreads.begin(), latest.spreads.end(), [&](const PictureBookSpread& spread) {
    const auto& pages = spread.pages.value_or(std::vector<PictureBookPage>{});
    return std::any_of(pages.begin(), pages.end(), [&](const PictureBookPage& page) { return page.id == pageId; });
  });
  // Ends before saveLayout, so a page that is already gone causes no write and no reload.
  if (!held) co_return std::nullopt;
  std::vector<PictureBookSpread> left = PictureBookEditing::removePage(latest.spreads, pageId);
  std::optional<Uuid> first;
  // Read before the spreads are moved into the save. Both the page list and its first entry are
  // tested, since a spread may have an unset or empty list.
  if (!left.empty() && left.front().pages && !left.front().pages->empty()) first = left.front().pages->front().id;
  co_await saveLayout(ref, std::move(latest.document), std::move(left));
  // The outer optional has a value even when the inner one is empty, which keeps "removed, no
  // first page" apart from "not found" above.
  co_return std::optional<std::optional<Uuid>>(first);
}

}  // namespace qv
