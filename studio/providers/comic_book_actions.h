#pragma once

// Every write of a comic book and of the project's illustrations: one server call, then the reload
// of the providers whose data it changed, in a fixed order and only after the call succeeded. No
// cache, queue, retry or event: a failure reaches the caller unchanged and changes nothing.

#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/comic_book_spread.h"
#include "client/protocol/definitions/illustration_asset.h"
#include "platform/state/shared_ref.h"


#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <utility>
#include <vector>

namespace qv {

struct ComicBookSnapshot {
  ComicBookDocument document;
  std::vector<ComicBookSpread> spreads;
};

class ComicBookActions {
 public:
  ComicBookActions() = delete;

  // Reloads the project's comic book list and the project tree.
  static QCoro::Task<ComicBookDocument> createDocument(state::SharedRef ref, ComicBookDocument document);
  // Sends the whole layout; reloads the document, its spreads, the project's list and the document's
  // creative progress, not the project tree. Returns the document as the server stored it.
  static QCoro::Task<ComicBookDocument> saveLayout(state::SharedRef ref, ComicBookDocument document,
                                                   std::vector<ComicBookSpread> spreads);
  // The server's latest document and spreads; throws Error("Comic book not found.") without
  // asking for spreads when the document is gone.
  static QCoro::Task<ComicBookSnapshot> fetchLatest(state::SharedRef ref, Uuid documentId);
  static QCoro::Task<IllustrationAsset> uploadIllustration(state::SharedRef ref, QByteArray bytes, QString fileName,
                                                           Uuid projectId);
  static QCoro::Task<IllustrationAsset> updateAssetAltText(state::SharedRef ref, IllustrationAsset asset,
                                                           QString altText);
  static QCoro::Task<void> deleteAsset(state::SharedRef ref, IllustrationAsset asset);
};

}  // namespace qv
