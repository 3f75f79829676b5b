#pragma once

// The print cover of a prose book around its data: a cover session is prepared from the server (the
// draft, its chapters and scene texts, the matter pages, the artwork, the format and the interior's
// page count, the stored count reused while the interior's inputs are unchanged), and a composition is
// turned into the wrap preview, or saved with its front and back pictures, or removed. A book without
// a stored cover brings in its older front and back cover pictures as artwork. A newer preparation
// makes an older one stop at its next check.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/front_matter_page.h"
#include "client/protocol/definitions/illustration_asset.h"
#endif

#include "export/cover/cover_composition.h"
#include "export/cover/cover_preflight.h"
#include "export/cover/prose_cover_pagination.h"
#include "export/cover/prose_interior_input.h"
#include "export/pdf/pdf_generator.h"
#include "platform/core/errors.h"
#include "studio/components/dialogs/entity/entity_seams.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qv {

class AvatarImageLoader;
class Clock;
class FontBytesLoader;
struct CoverRenderDocument;

using SceneContents = std::unordered_map<Uuid, std::optional<QString>>;

// What the cover flows read from and write to the server, and how they render the interior.
class ProseCoverBackend {
 public:
  virtual ~ProseCoverBackend() = default;
  // The author's pen name; none without a profile.
  virtual std::optional<QString> authorName() const = 0;
  // The file at a stored path or address; none on any failure (downloads never throw).
  virtual QCoro::Task<std::optional<QByteArray>> download(QString path) = 0;
  virtual QCoro::Task<ProsePdfResult> generateInterior(ProseInteriorInput input) = 0;
  virtual QCoro::Task<FormatSpec> resolveFormat(Book book) = 0;
  // Stores a picture as a new illustration of the book's project: an older cover brought in, or a
  // picture the author uploads from the designer.
  virtual QCoro::Task<IllustrationAsset> uploadLegacyCover(Book book, QByteArray bytes, QString fileName) = 0;
  virtual QCoro::Task<SceneContents> loadSceneContent(std::vector<Chapter> chapters) = 0;
  virtual QCoro::Task<std::vector<IllustrationAsset>> loadAssets(Book book) = 0;
  // Sorted by their sort order.
  virtual QCoro::Task<std::vector<FrontMatterPage>> loadFrontMatter(Book book) = 0;
  virtual QCoro::Task<std::vector<Chapter>> loadChapters(Draft draft) = 0;
  virtual QCoro::Task<Book> saveCover(Book book, std::optional<QString> compositionText,
                                      std::optional<QByteArray> frontPng, std::optional<QByteArray> backPng,
                                      double trimWidthPt, double trimHeightPt) = 0;
  // Run with the book a save returned, before the save counts as done.
  virtual QCoro::Task<void> coverSaved(Book book) = 0;
  // Calls `changed` whenever the author's formatting themes change, for as long as the returned
  // handle lives; none: changes are not followed.
  virtual std::shared_ptr<void> watchFormats(std::function<void()> changed) {
    (void)changed;
    return nullptr;
  }
};

// One cover flow's view of the book.
struct ProseCoverSession {
  Book book{};
  Draft draft{};
  CoverComposition composition;  // validated; its pagination holds this session's calculation
  std::vector<IllustrationAsset> assets;  // the project's, then the older covers brought in now
  FormatSpec format;
  std::int64_t automaticPageCount = 0;
  CoverPaginationStatus paginationStatus;
  QString inputFingerprint;
};

// A preparation that a newer one superseded.
class ProseCoverPreparationCancelled : public Error {
 public:
  ProseCoverPreparationCancelled() : Error(QStringLiteral("A newer cover preparation replaced this one.")) {}
};

// The cover flows of a prose book for the book views: the designer opened on a prepared session,
// the result saved behind a wait that lets the author retry or go back to the design.
class ProseCoverService : public ProseCoverWorkflow {
 public:
  // `fonts` set the cover's text; `clock` stamps the page-count calculations.
  ProseCoverService(std::shared_ptr<ProseCoverBackend> backend, std::shared_ptr<FontBytesLoader> fonts,
                    std::shared_ptr<const Clock> clock);

  // Throws Error "Create a manuscript draft before designing its cover." for a book without drafts,
  // ProseCoverPreparationCancelled once a newer preparation started, and what the backend throws.
  QCoro::Task<ProseCoverSession> prepare(Book book);
  // What preflight and the cover PDF draw for `composition`: its pagination refreshed from the session
  // and the artwork it uses downloaded (none where the download failed).
  QCoro::Task<CoverRenderDocument> renderDocument(ProseCoverSession session, CoverComposition composition);
  // What preflight says of `composition` as the designer shows it; the pictures come from `pictures`
  // (asset id to bytes, none for one that failed), which keeps each download for the next check.
  QCoro::Task<std::vector<CoverCompositionIssue>> check(
      ProseCoverSession session, CoverComposition composition,
      std::shared_ptr<std::unordered_map<QString, std::optional<QByteArray>>> pictures);
  // One surface of `composition` as the designer shows it, as a 300 dpi PNG; pictures as for check.
  QCoro::Task<QByteArray> surfacePng(ProseCoverSession session, CoverComposition composition, CoverSurface surface,
                                     std::shared_ptr<std::unordered_map<QString, std::optional<QByteArray>>> pictures);
  // The full-wrap PDF of the session's own composition.
  QCoro::Task<QByteArray> generatePreview(ProseCoverSession session);
  // Saves the composition with its front and back surfaces as 300 dpi PNGs; answers the saved book.
  QCoro::Task<Book> apply(ProseCoverSession session, CoverComposition composition);
  // Removes the book's composed cover; answers the saved book.
  QCoro::Task<Book> remove(ProseCoverSession session);

  // Prepares the session, then opens the Cover Designer until the author cancels or a save succeeds;
  // after a failed save the designer opens again on the edited cover. Ends early once `anchor` is
  // gone or hidden.
  QCoro::Task<void> design(QWidget* anchor, Theme theme, Book book) override;
  // Prepares the session and renders its wrap, each behind a wait, then shows the wrap in the print
  // cover preview, from which nothing is exported; ends early once `anchor` is gone or hidden.
  QCoro::Task<void> preview(QWidget* anchor, Theme theme, Book book) override;
  // "<title>-print-cover.pdf": the title without what a file name cannot hold, "book" when nothing is
  // left.
  static QString previewFileName(const Book& book);

  std::int64_t generation() const { return m_generation; }
  // Where the designer's canvas downloads the artwork's pictures from; none: it draws placeholders.
  void setImageLoader(AvatarImageLoader* loader) { m_imageLoader = loader; }

  static std::optional<CoverComposition> decodeComposition(const std::optional<QString>& text) {
    return qv::decodeComposition(text);
  }
  static QString encodeComposition(const CoverComposition& composition) { return qv::encodeComposition(composition); }
  static CoverPaginationStatus paginationStatusFor(const CoverComposition& composition,
                                                   std::int64_t automaticPageCount) {
    return qv::paginationStatusFor(composition, automaticPageCount);
  }

 private:
  // The artwork for an older cover picture: an asset of `known` with the same file name and bytes, or
  // else the picture uploaded; none without a path or a picture.
  QCoro::Task<std::optional<IllustrationAsset>> importLegacyCover(Book book, std::optional<QString> path,
                                                                  QString fallbackName,
                                                                  std::vector<IllustrationAsset> known);


  // When the book's format now has another trim: the session prepared again, its trim, page count and
  // fingerprint taken into `live` (the design stays), and `resized` told the new trim and page count.
  QCoro::Task<void> followFormat(Book book, std::shared_ptr<ProseCoverSession> live,
                                 std::function<void(double, double, std::int64_t)> resized);
  // The render document of a design in progress, each picture downloaded once into `pictures`.
  QCoro::Task<CoverRenderDocument> designDocument(
      ProseCoverSession session, CoverComposition composition,
      std::shared_ptr<std::unordered_map<QString, std::optional<QByteArray>>> pictures);

  std::shared_ptr<ProseCoverBackend> m_backend;
  std::shared_ptr<FontBytesLoader> m_fonts;
  std::shared_ptr<const Clock> m_clock;
  std::int64_t m_generation = 0;
  AvatarImageLoader* m_imageLoader = nullptr;
};

}  // namespace qv
