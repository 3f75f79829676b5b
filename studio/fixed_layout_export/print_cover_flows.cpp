/*
 * Takes the print cover of a comic or picture book through design, checking and PDF export, with
 * the differences between the two kinds kept in BookRules. Editing opens the designer with
 * callbacks that share the current book, the offered artwork and a cache of downloaded pictures,
 * then puts the result into the studio's working document. Exporting saves first, downloads the
 * artwork the cover uses, runs the preflight and generates the wrap PDF for the shared preview and
 * save steps. A finding clicked during an export leads back to the designer and ends that export.
 */
#include "studio/fixed_layout_export/print_cover_flows.h"

#include "export/cover/cover_composition.h"
#include "export/cover/cover_composition_pdf_generator.h"
#include "export/cover/cover_render_document.h"
#include "export/cover/cover_surface_rasterizer.h"
#include "export/worker_task.h"
#include "platform/core/errors.h"
#include "studio/components/file_pick.h"
#include "studio/cover_designer/cover_composer_dialog.h"
#include "studio/fixed_layout_export/fixed_layout_export_dialogs.h"
#include "studio/services/http_get_service.h"
#include "studio/services/root_bundle_font_loader.h"
#include "studio/theme/theme.h"

namespace qv {

namespace print_cover_flows {
namespace {

// What sets a comic's cover apart from a picture book's.
template <class Document>
struct BookRules;

template <>
struct BookRules<ComicBookDocument> {
  // The comparison is exact: any stored text other than "rightToLeft" reads as left to right.
  static PrintCoverReadingDirection direction(const ComicBookDocument& document) {
    return document.readingDirection == u"rightToLeft" ? PrintCoverReadingDirection::rightToLeft
                                                       : PrintCoverReadingDirection::leftToRight;
  }
  static std::optional<CoverRenderDocument> render(const ComicBookDocument& document,
                                                   const std::vector<ComicBookSpread>& spreads,
                                                   const std::vector<IllustrationAsset>& assets,
                                                   const QHash<QString, QByteArray>& bytes) {
    return comicBookCoverRenderDocument(document, spreads, assets, bytes);
  }
  static QString fallbackName() { return QStringLiteral("comic-book"); }
  // With no text here previewAndSave shows no confirmation after writing a comic's cover.
  static std::optional<QString> exported() { return std::nullopt; }
};

template <>
struct BookRules<PictureBookDocument> {
  // The document is not consulted: a picture book's cover is laid out left to right whatever it
  // holds.
  static PrintCoverReadingDirection direction(const PictureBookDocument&) {
    return PrintCoverReadingDirection::leftToRight;
  }
  static std::optional<CoverRenderDocument> render(const PictureBookDocument& document,
                                                   const std::vector<PictureBookSpread>& spreads,
                                                   const std::vector<IllustrationAsset>& assets,
                                                   const QHash<QString, QByteArray>& bytes) {
    return pictureBookCoverRenderDocument(document, spreads, assets, bytes);
  }
  static QString fallbackName() { return QStringLiteral("picture-book"); }
  static std::optional<QString> exported() { return QStringLiteral("Print cover PDF exported."); }
};

// Counts the pages actually present rather than assuming two per spread. Spreads with 2, no page
// list and 1 give 2 + 0 + 1 = 3.
template <class Spread>
std::int64_t interiorPageCount(const std::vector<Spread>& spreads) {
  std::int64_t count = 0;
  for (const Spread& spread : spreads) count += spread.pages ? std::int64_t(spread.pages->size()) : 0;
  return count;
}

// The render document of a design in progress: the book with `composition` as its cover, each picture
// fetched once into `pictures` (one that fails is asked for again at the next call).
template <class Document, class Spread>
QCoro::Task<std::optional<CoverRenderDocument>> designedCover(Document record, std::vector<Spread> spreads,
                                                              std::vector<IllustrationAsset> assets,
                                                              CoverComposition composition,
                                                              std::shared_ptr<HttpGetService> http,
                                                              std::shared_ptr<QHash<QString, QByteArray>> pictures) {
  // A set, so a picture placed twice on the cover is requested once. Pictures already in the
  // shared cache are skipped, and when all are there the call does not wait for the network.
  QSet<QString> missing;
  for (const QString& id : composition.assetIds()) {
    if (!pictures->contains(id)) missing.insert(id);
  }
  if (!missing.isEmpty()) {
    QCoro::Task<QHash<QString, QByteArray>> fetching = downloadIllustrationBytes(http, assets, missing);
    const QHash<QString, QByteArray> fetched = co_await std::move(fetching);
    // The cache is filled after the wait, and the print check and the PNG export may both be
    // running on it. If both fetched the same picture, the second insert merely replaces the
    // first. A failed download leaves no entry, which is what makes the next call ask again.
    for (auto it = fetched.begin(); it != fetched.end(); ++it) pictures->insert(it.key(), it.value());
  }
  // The record is this coroutine's own copy, so the unfinished design goes through the same
  // rendering as a stored cover without changing the studio's document.
  record.printCoverJson = FixedLayoutPrintCoverValue{composition}.toJsonString();
  co_return BookRules<Document>::render(record, spreads, assets, *pictures);
}

// Checks the design as it stands in the designer, not the stored cover. Everything is taken by
// value because the work continues after the calling lambda has returned.
template <class Document, class Spread>
QCoro::Task<std::vector<CoverCompositionIssue>> checkDesign(Document record, std::vector<Spread> spreads,
                                                            std::vector<IllustrationAsset> assets,
                                                            CoverComposition composition,
                                                            std::shared_ptr<HttpGetService> http,
                                                            std::shared_ptr<QHash<QString, QByteArray>> pictures) {
  QCoro::Task<std::optional<CoverRenderDocument>> collecting = designedCover<Document, Spread>(
      std::move(record), std::move(spreads), std::move(assets), std::move(composition), std::move(http),
      std::move(pictures));
  std::optional<CoverRenderDocument> cover = co_await std::move(collecting);
  // A design that gives no render document has nothing to check and reports no findings. The PNG
  // export treats the same case as an error.
  if (!cover) co_return std::vector<CoverCompositionIssue>{};
  // The shared pointer gives the worker's function its own hold on the document, and const fits
  // its use from another thread.
  auto shared = std::make_shared<const CoverRenderDocument>(std::move(*cover));
  // Decoding the pictures takes a while for large ones: off the UI thread.
  QCoro::Task<std::vector<CoverCompositionIssue>> checking =
      onWorkerThread([shared] { return CoverCompositionPreflight::run(*shared); });
  co_return co_await std::move(checking);
}

// Gets the PNG by way of a PDF: the surface is generated with the bundled fonts and the resulting
// PDF is then rasterized.
template <class Document, class Spread>
QCoro::Task<QByteArray> designedSurfacePng(Document record, std::vector<Spread> spreads,
                                           std::vector<IllustrationAsset> assets, CoverComposition composition,
                                           CoverSurface surface, std::shared_ptr<HttpGetService> http,
                                           std::shared_ptr<QHash<QString, QByteArray>> pictures) {
  QCoro::Task<std::optional<CoverRenderDocument>> collecting = designedCover<Document, Spread>(
      std::move(record), std::move(spreads), std::move(assets), std::move(composition), std::move(http),
      std::move(pictures));
  std::optional<CoverRenderDocument> cover = co_await std::move(collecting);
  // There is no picture to return here, so the failure goes as an exception to whoever awaits the
  // PNG.
  if (!cover) throw Error(QStringLiteral("The print cover is empty."));
  QCoro::Task<QByteArray> writing =
      CoverCompositionPdfGenerator::generateSurface(std::move(*cover), surface, RootBundleFontLoader::shared());
  const QByteArray pdf = co_await std::move(writing);
  // Kept as a named local so that it outlives the wait on the task it starts.
  const CoverSurfaceRasterizer rasterizer;
  QCoro::Task<QByteArray> rasterizing = rasterizer.rasterize(pdf);
  co_return co_await std::move(rasterizing);
}

// A picture uploaded from the designer, offered from then on to its print check and PNG export.
QCoro::Task<IllustrationAsset> uploadOffered(FixedLayoutOutputStudio::ArtworkUpload upload, QByteArray bytes,
                                             QString fileName, std::shared_ptr<std::vector<IllustrationAsset>> offered) {
  QCoro::Task<IllustrationAsset> uploading = upload(std::move(bytes), std::move(fileName));
  IllustrationAsset asset = co_await std::move(uploading);
  // Reached only when the upload succeeded, so a failed one leaves the list alone. Checks and PNG
  // exports copy the list when they start: one already running does not see the new picture, the
  // next one does.
  offered->push_back(asset);
  co_return asset;
}

// The picture the author chose to upload, read whole; none when cancelled or unreadable.
QCoro::Task<std::optional<std::pair<QByteArray, QString>>> pickedArtwork(std::shared_ptr<FilePicker> files,
                                                                         QPointer<QWidget> parent) {
  QCoro::Task<std::optional<PickedFileContent>> picking =
      files->openFile(parent, QStringLiteral("Upload picture"), CoverComposerDialog::artworkFileTypes());
  const std::optional<PickedFileContent> file = co_await std::move(picking);
  // A file that was chosen but could not be read has no bytes, and is answered like a cancelled
  // dialog.
  if (!file || !file->bytes) co_return std::nullopt;
  co_return std::make_pair(*file->bytes, file->name);
}

// Taking the services by value keeps the preview function in this coroutine's frame while the
// preview is open, even after the lambda that called it is gone.
QCoro::Task<bool> showPrintCoverPreview(FixedLayoutOutputServices services, QWidget* anchor, Theme theme, QByteArray pdf,
                                        QString fileName, bool allowExport) {
  QCoro::Task<bool> showing =
      services.previewPrintCover(anchor, theme, std::move(pdf), std::move(fileName), allowExport);
  co_return co_await std::move(showing);
}

}  // namespace
}  // namespace print_cover_flows

// Runs one session in the designer, from reading the stored cover to handing the changed document
// to the studio. Nothing is written to the studio before the designer has answered.
template <class Document, class Spread>
QCoro::Task<void> editFixedLayoutPrintCover(std::shared_ptr<FixedLayoutBookStudio<Document, Spread>> studio,
                                            std::vector<IllustrationAsset> assets,
                                            std::optional<CoverCompositionIssue> initialIssue) {
  using namespace print_cover_flows;
  const Document record = studio->document();
  std::optional<FixedLayoutPrintCoverValue> stored;
  try {
    stored = FixedLayoutPrintCoverValue::fromJsonString(record.printCoverJson);
  } catch (const std::exception& failure) {
    // Never a blank designer over a stored cover that does not read: saving it would replace the cover.
    if (studio->isOpen()) studio->setStatus(QStringLiteral("Print cover failed: ") + fixed_layout_flow::errorText(failure));
    co_return;
  }
  CoverComposerDialogInput input;
  // Without a stored cover the composition stays unset and the designer is opened without one.
  if (stored) input.initialComposition = stored->composition;
  input.trimWidthPt = record.trimWidthPt;
  input.trimHeightPt = record.trimHeightPt;
  // The page count is worked out from the spreads here and again at each followed change, so both
  // places must keep using the same function.
  input.pageCount = interiorPageCount(studio->spreads());
  input.readingDirection = BookRules<Document>::direction(record);
  input.assets = std::move(assets);
  input.title = record.title;
  input.creator = fixed_layout_flow::creditedCreator(record.creator, *studio);
  input.initialIssue = std::move(initialIssue);
  input.imageLoader = studio->pictureLoader();
  input.theme = studio->theme();
  // The print check and the PNG export draw from the same pictures, fetched once.
  auto http = std::make_shared<HttpGetService>();
  // Shared by both callbacks, so a picture fetched for a print check is at hand for the PNG
  // export. It lasts as long as the callbacks or a running call hold it.
  auto pictures = std::make_shared<QHash<QString, QByteArray>>();
  // The book as it stands while the designer is open: a trim or page count changed meanwhile reaches
  // the designer, its print check and its PNG export.
  auto live = std::make_shared<std::pair<Document, std::vector<Spread>>>(record, studio->spreads());
  // Weak because the studio is handed a callback that refers back to it. A shared pointer in there
  // could keep the studio alive through its own callback.
  const std::weak_ptr<FixedLayoutBookStudio<Document, Spread>> followed = studio;
  input.followBookSize = [followed, live](std::function<void(double, double, std::int64_t)> resized) {
    const auto book = followed.lock();
    // A studio that is already gone yields an empty handle: nothing is followed.
    if (!book) return std::shared_ptr<void>();
    return book->followChanges([followed, live, resized] {
      // Each change locks the studio anew and tests that it is open, because the callback can
      // outlast the moment it was registered in.
      const auto open = followed.lock();
      if (!open || !open->isOpen()) return;
      *live = {open->document(), open->spreads()};
      // Called after the live copy was replaced, so a print check started by the new size already
      // works on the new book. The sizes are passed on in points.
      resized(live->first.trimWidthPt, live->first.trimHeightPt, interiorPageCount(live->second));
    });
  };
  // Copied from the input because the assets parameter was moved from above. This must stay below
  // that move, and uploads are added to this list, not to the input's own.
  auto offered = std::make_shared<std::vector<IllustrationAsset>>(input.assets);
  // An empty function tests false. The designer then gets neither an upload nor a picker, since
  // the picker is set inside this branch.
  if (FixedLayoutOutputStudio::ArtworkUpload upload = studio->artworkUpload()) {
    input.uploadArtwork = [upload, offered](QByteArray bytes, QString fileName) {
      return uploadOffered(upload, std::move(bytes), std::move(fileName), offered);
    };
    // Without a picker of the studio's own, pickArtwork stays unset while uploading remains
    // possible.
    if (std::shared_ptr<FilePicker> files = studio->artworkPicker()) {
      input.pickArtwork = [files](QWidget* parent) { return pickedArtwork(files, parent); };
    }
  }
  // The trim and page count the designer passes are left unnamed and unused: the check takes them
  // from the live book. That keeps the check and the PNG export on the same measurements. The book
  // and the offered list are copied at the call, so a change during a running check shows up in
  // the next one.
  input.preflight = [live, offered, http, pictures](CoverComposition composition, double, double, std::int64_t) {
    return checkDesign<Document, Spread>(live->first, live->second, *offered, std::move(composition), http, pictures);
  };
  input.renderSurfacePng = [live, offered, http, pictures](CoverComposition composition, CoverSurface surface) {
    return designedSurfacePng<Document, Spread>(live->first, live->second, *offered, std::move(composition), surface,
                                                http, pictures);
  };
  QCoro::Task<std::optional<CoverComposerEditResult>> designing = CoverComposerDialog::run(studio->anchor(), input);
  const std::optional<CoverComposerEditResult> result = co_await std::move(designing);
  // Closing the designer without a result leaves the document as it was, and so does a studio that
  // closed meanwhile.
  if (!result || !studio->isOpen()) co_return;
  // Read again instead of reusing the record from the start. If the author changed the trim while
  // the designer was open, writing back the old record would undo that; this way the cover is the
  // one field replaced.
  Document changed = studio->document();
  if (const auto* applied = std::get_if<ApplyCoverComposerEditResult>(&*result)) {
    changed.printCoverJson = FixedLayoutPrintCoverValue{applied->composition}.toJsonString();
  } else {
    // The answer that is not an apply removes the cover. The field becomes unset rather than
    // blank, so the next export opens the designer instead of failing on an empty cover.
    changed.printCoverJson.reset();
  }
  studio->changeDocument(std::move(changed));
}

// Answers whether an export or preview may go on. True comes either from having no findings or
// from the author's choice in the dialog.
template <class Document, class Spread>
QCoro::Task<bool> confirmFixedLayoutPrintCoverIssues(std::shared_ptr<FixedLayoutBookStudio<Document, Spread>> studio,
                                                     std::vector<IllustrationAsset> assets,
                                                     std::vector<CoverCompositionIssue> issues, bool allowExport) {
  if (issues.empty()) co_return true;
  if (!studio->isOpen()) co_return false;
  QCoro::Task<PrintCoverIssuesAnswer> asking = askAboutPrintCoverIssues(studio->anchor(), studio->theme(), std::move(issues), allowExport);
  const PrintCoverIssuesAnswer answer = co_await std::move(asking);
  if (answer.opened && studio->isOpen()) {
    // Opens the designer at the clicked finding and waits for it to close.
    QCoro::Task<void> designing = editFixedLayoutPrintCover(studio, std::move(assets), answer.opened);
    co_await std::move(designing);
    // False even if the finding was put right, because the caller still holds a cover rendered
    // before the edit. The author starts the export again to get the new one.
    co_return false;
  }
  co_return answer.onward;
}

template <class Document, class Spread>
QCoro::Task<void> exportFixedLayoutPrintCover(std::shared_ptr<FixedLayoutBookStudio<Document, Spread>> studio,
                                              std::vector<IllustrationAsset> assets, FixedLayoutOutputServices services,
                                              bool allowExport) {
  using namespace fixed_layout_flow;
  using namespace print_cover_flows;
  // With no cover to export the designer opens instead, and the flow ends with it whatever the
  // author does there. This comes before the save and the exporting mark, so the studio is not
  // shown as exporting during the design.
  if (!studio->document().printCoverJson) {
    QCoro::Task<void> designing = editFixedLayoutPrintCover(studio, std::move(assets));
    co_await std::move(designing);
    co_return;
  }
  QCoro::Task<bool> saving = savedFirst(studio);
  // Edits that are still unsaved stop the flow before the mark is set, which leaves the status
  // text the save may have shown.
  if (!co_await std::move(saving)) co_return;
  // Declared outside the try block, so it covers the downloads, the dialogs and the file write,
  // and is still set while a failure is reported.
  ExportingMark mark(studio);
  const QString prefix =
      allowExport ? QStringLiteral("Print cover export failed: ") : QStringLiteral("Print cover preview failed: ");
  try {
    const Document record = studio->document();
    const std::optional<FixedLayoutPrintCoverValue> stored = FixedLayoutPrintCoverValue::fromJsonString(record.printCoverJson);
    // A stored text that is there but blank reads as no cover: never export a blank cover over it.
    if (!stored) throw Error(QStringLiteral("The stored print cover is empty."));
    // Limits the download to artwork placed on the cover. With 40 assets in the project and 2 on
    // the cover, 2 pictures are fetched.
    QSet<QString> used;
    for (const QString& id : stored->composition.assetIds()) used.insert(id);
    QCoro::Task<QHash<QString, QByteArray>> fetching = downloadIllustrationBytes(services.http, assets, used);
    const QHash<QString, QByteArray> bytes = co_await std::move(fetching);
    if (!studio->isOpen()) co_return;
    const std::optional<CoverRenderDocument> cover =
        BookRules<Document>::render(studio->document(), studio->spreads(), assets, bytes);
    // Thrown so that it is reported with the same prefix as a failed download step or a failed
    // write.
    if (!cover) throw Error(QStringLiteral("The stored print cover is empty."));
    QCoro::Task<bool> asking =
        confirmFixedLayoutPrintCoverIssues(studio, assets, CoverCompositionPreflight::run(*cover), allowExport);
    // A no also covers the detour through the designer. The PDF is generated after this answer, so
    // a refused export costs no rendering.
    if (!co_await std::move(asking)) co_return;
    QCoro::Task<QByteArray> generating = CoverCompositionPdfGenerator::generateWrap(*cover, services.fonts);
    const QByteArray pdf = co_await std::move(generating);
    // The title is cleaned before the ending is added: "Sea: Tales" gives "Sea
    // Tales-print-cover.pdf". A comic whose title has nothing usable gives
    // "comic-book-print-cover.pdf".
    const QString fileName = suggestedOutputFileName(record.title, BookRules<Document>::fallbackName()) +
                             QStringLiteral("-print-cover.pdf");
    // Captures copies, as the preview runs across waits. The PDF is not rendered again there, so
    // the bytes shown are the bytes saved; copying a QByteArray shares its data.
    auto preview = [services, pdf, fileName, allowExport, theme = studio->theme()](QWidget* anchor) {
      return showPrintCoverPreview(services, anchor, theme, pdf, fileName, allowExport);
    };
    QCoro::Task<void> finishing =
        previewAndSave(studio, services.files, preview, allowExport,
                       OutputSaving{QStringLiteral("Save print cover PDF"), fileName, QStringLiteral("pdf"),
                                    BookRules<Document>::exported()},
                       pdf);
    co_await std::move(finishing);
  } catch (const std::exception& failure) {
    // Catches what any step inside the try block throws, up to writing the file. The status is set
    // if the studio is still open, and the exception goes no further.
    reportFailure(studio, prefix, failure);
  }
}

// The template bodies live in this source file, so other files can link only to the combinations
// instantiated here. A further kind of book needs its own BookRules specialization and these three
// instantiations.
template QCoro::Task<void> editFixedLayoutPrintCover<ComicBookDocument, ComicBookSpread>(
    std::shared_ptr<FixedLayoutBookStudio<ComicBookDocument, ComicBookSpread>>, std::vector<IllustrationAsset>,
    std::optional<CoverCompositionIssue>);
template QCoro::Task<bool> confirmFixedLayoutPrintCoverIssues<ComicBookDocument, ComicBookSpread>(
    std::shared_ptr<FixedLayoutBookStudio<ComicBookDocument, ComicBookSpread>>, std::vector<IllustrationAsset>,
    std::vector<CoverCompositionIssue>, bool);
template QCoro::Task<void> exportFixedLayoutPrintCover<ComicBookDocument, ComicBookSpread>(
    std::shared_ptr<FixedLayoutBookStudio<ComicBookDocument, ComicBookSpread>>, std::vector<IllustrationAsset>,
    FixedLayoutOutputServices, bool);
template QCoro::Task<void> editFixedLayoutPrintCover<PictureBookDocument, PictureBookSpread>(
    std::shared_ptr<FixedLayoutBookStudio<PictureBookDocument, PictureBookSpread>>, std::vector<IllustrationAsset>,
    std::optional<CoverCompositionIssue>);
template QCoro::Task<bool> confirmFixedLayoutPrintCoverIssues<PictureBookDocument, PictureBookSpread>(
    std::shared_ptr<FixedLayoutBookStudio<PictureBookDocument, PictureBookSpread>>, std::vector<IllustrationAsset>,
    std::vector<CoverCompositionIssue>, bool);
template QCoro::Task<void> exportFixedLayoutPrintCover<PictureBookDocument, PictureBookSpread>(
    std::shared_ptr<FixedLayoutBookStudio<PictureBookDocument, PictureBookSpread>>, std::vector<IllustrationAsset>,
    FixedLayoutOutputServices, bool);

}  // namespace qv
