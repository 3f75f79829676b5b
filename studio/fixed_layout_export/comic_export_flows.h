#pragma once

// The comic studio's publishing flows: export or preview the print PDF, the fixed-layout EPUB and the
// print-cover PDF, edit the print cover in the Cover Designer and edit the publication settings. Each
// flow saves unsaved edits first (and stops when they stay unsaved), marks the studio as exporting,
// fetches the pictures it needs one after the other, checks the book, shows the findings and a
// preview, and writes the file the author picks. Failures show in the studio's status; nothing is
// written on a cancel or in a preview. The studio hands itself in through ComicExportStudio.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/comic_book_spread.h"
#include "client/protocol/definitions/illustration_asset.h"
#endif
#include "export/cover/cover_preflight.h"
#include "studio/fixed_layout_export/fixed_layout_output_flow.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace qv {

// The open comic studio as the flows see it.
class ComicExportStudio : public FixedLayoutBookStudio<ComicBookDocument, ComicBookSpread> {};

// The services of every fixed-layout flow, and the comic's publication settings dialog.
struct ComicExportServices : FixedLayoutOutputServices {
  // The publication settings dialog over the document's creator, language, publisher, ISBN,
  // publication date and digital cover: the document with the edited six, none when cancelled.
  std::function<QCoro::Task<std::optional<ComicBookDocument>>(QWidget* anchor, ComicBookDocument document,
                                                              std::vector<IllustrationAsset> assets)>
      editPublicationSettings;
};

// The shared services; the publication settings dialog, which is not available yet, says so.
ComicExportServices defaultComicExportServices();

QCoro::Task<void> exportComicPdf(std::shared_ptr<ComicExportStudio> studio, std::vector<IllustrationAsset> assets,
                                 ComicExportServices services, bool allowExport = true);
QCoro::Task<void> exportComicEpub(std::shared_ptr<ComicExportStudio> studio, std::vector<IllustrationAsset> assets,
                                  ComicExportServices services, bool allowExport = true);
// A book without a print cover opens the Cover Designer instead and exports nothing.
QCoro::Task<void> exportComicPrintCover(std::shared_ptr<ComicExportStudio> studio,
                                        std::vector<IllustrationAsset> assets, ComicExportServices services,
                                        bool allowExport = true);
QCoro::Task<void> editComicPrintCover(std::shared_ptr<ComicExportStudio> studio, std::vector<IllustrationAsset> assets,
                                      std::optional<CoverCompositionIssue> initialIssue = std::nullopt);
// `document` with the six publication fields (creator, language, publisher, ISBN, publication date,
// digital cover) taken from `from`: an edited document or the settings dialog's value.
template <class From>
ComicBookDocument withPublicationFields(ComicBookDocument document, const From& from) {
  document.creator = from.creator;
  document.language = from.language;
  document.publisher = from.publisher;
  document.isbn = from.isbn;
  document.publicationDate = from.publicationDate;
  document.coverAssetId = from.coverAssetId;
  return document;
}

QCoro::Task<void> editComicPublicationSettings(std::shared_ptr<ComicExportStudio> studio,
                                               std::vector<IllustrationAsset> assets, ComicExportServices services);

}  // namespace qv
