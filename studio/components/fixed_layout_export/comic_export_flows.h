#pragma once

// The comic studio's publishing flows: export or preview the print PDF, the fixed-layout EPUB and the
// print-cover PDF, edit the print cover in the Cover Designer and edit the publication settings. Each
// flow saves unsaved edits first (and stops when they stay unsaved), marks the studio as exporting,
// fetches the pictures it needs one after the other, checks the book, shows the findings and a
// preview, and writes the file the author picks. Failures show in the studio's status; nothing is
// written on a cancel or in a preview. The studio hands itself in through ComicExportStudio.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/all_records.h"
#endif
#include "export/cover/cover_preflight.h"
#include "platform/core/timestamp.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace qv {

class FilePicker;
class FontBytesLoader;
class HttpGetService;

// What the flows need of the open comic studio. A flow keeps it while it runs and asks isOpen() after
// every wait; once the studio is gone the flow ends without touching it.
class ComicExportStudio {
 public:
  virtual ~ComicExportStudio() = default;
  virtual bool isOpen() const = 0;
  // The widget whose window the dialogs open over.
  virtual QWidget* anchor() const = 0;
  virtual bool isDirty() const = 0;
  // The studio's save; isDirty() tells afterwards whether it went through.
  virtual QCoro::Task<void> save() = 0;
  virtual void setExporting(bool exporting) = 0;
  virtual void setStatus(std::optional<QString> status) = 0;
  virtual ComicBookDocument document() const = 0;
  virtual std::vector<ComicBookSpread> spreads() const = 0;
  // Replaces the working document and marks it changed (the autosave stores it).
  virtual void changeDocument(ComicBookDocument document) = 0;
};

// The services and the dialogs of other parts the flows use; tests put their own in.
struct ComicExportServices {
  std::shared_ptr<HttpGetService> http;
  std::shared_ptr<FilePicker> files;
  std::shared_ptr<FontBytesLoader> fonts;
  std::function<Timestamp()> now;
  // The print cover's full-window preview: true when the author chose to export.
  std::function<QCoro::Task<bool>(QWidget* anchor, QByteArray pdf, QString fileName, bool allowExport)>
      previewPrintCover;
  // The publication settings dialog over the document's creator, language, publisher, ISBN,
  // publication date and digital cover: the document with the edited six, none when cancelled.
  std::function<QCoro::Task<std::optional<ComicBookDocument>>(QWidget* anchor, ComicBookDocument document,
                                                              std::vector<IllustrationAsset> assets)>
      editPublicationSettings;
};

// The network, the system's file dialogs, the studio's bundled fonts and the system clock; the two
// dialogs that are not available yet say so.
ComicExportServices defaultComicExportServices();

// The title without the characters file names cannot hold (< > : " / \ | ? * and U+0000 to U+001F),
// trimmed; `fallback` when nothing is left.
QString suggestedComicFileName(const QString& title, const QString& fallback = QStringLiteral("comic-book"));

// The pictures' bytes by asset id, fetched one after the other (only the ids in `only`, when given);
// a picture that cannot be fetched is left out without a word.
QCoro::Task<QHash<QString, QByteArray>> downloadComicAssets(std::shared_ptr<HttpGetService> http,
                                                            std::vector<IllustrationAsset> assets,
                                                            std::optional<QSet<QString>> only = std::nullopt);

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
