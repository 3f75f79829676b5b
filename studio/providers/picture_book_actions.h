#pragma once

// Every write of a picture book and of the project's illustrations: one server call, then the reload
// of the providers whose data it changed, in a fixed order and only after the call succeeded, keyed
// by what the caller passed, never by the answer. No cache, queue, retry or event: a failure reaches
// the caller unchanged and changes nothing.

#include "client/protocol/definitions/illustration_asset.h"
#include "client/protocol/definitions/picture_book_document.h"
#include "client/protocol/definitions/picture_book_spread.h"
#include "platform/state/shared_ref.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace qv {

struct PictureBookSnapshot {
  PictureBookDocument document;
  std::vector<PictureBookSpread> spreads;
};

class PictureBookActions {
 public:
  PictureBookActions() = delete;

  // Reloads the project's picture book list and the project tree.
  static QCoro::Task<PictureBookDocument> createDocument(state::SharedRef ref, PictureBookDocument document);
  // Sends the whole layout; reloads the document, its spreads, the project's list, the project tree
  // and the book's creative progress. Returns the document as the server stored it.
  static QCoro::Task<PictureBookDocument> saveLayout(state::SharedRef ref, PictureBookDocument document,
                                                     std::vector<PictureBookSpread> spreads);
  // The server's latest document and spreads, asked one after the other; throws
  // Error("Picture book not found.") without asking for spreads when the document is gone.
  static QCoro::Task<PictureBookSnapshot> fetchLatest(state::SharedRef ref, Uuid documentId);
  static QCoro::Task<IllustrationAsset> uploadIllustration(state::SharedRef ref, QByteArray bytes, QString fileName,
                                                           Uuid projectId);
  static QCoro::Task<void> deleteAsset(state::SharedRef ref, IllustrationAsset asset);
  static QCoro::Task<IllustrationAsset> updateAssetAltText(state::SharedRef ref, IllustrationAsset asset,
                                                           QString altText);

  // What the project tree's page commands do to the latest layout, saved at once.
  // Appends a spread holding one new page (the book's background colour); answers the page's id.
  static QCoro::Task<Uuid> appendPage(state::SharedRef ref, Uuid documentId);
  // Removes the page. None when no spread holds it (nothing is saved); else the first page left,
  // none inside when the book has no page left.
  static QCoro::Task<std::optional<std::optional<Uuid>>> removePage(state::SharedRef ref, Uuid documentId, Uuid pageId);
};

}  // namespace qv
