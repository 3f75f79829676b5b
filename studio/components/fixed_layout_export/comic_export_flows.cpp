/*
 * Drives the export, preview and editing flows of the comic studio. An export saves unsaved edits,
 * marks the studio as exporting, downloads the pictures, checks the result, lets the user decide
 * about issues, generates the file and previews it; only with `allowExport` does it then ask for a
 * path and write. The studio can close during any wait, so its open state is tested again before
 * the next dialog or change. Exceptions inside a flow end as status text in the studio. The
 * editing flows hand a changed document back to the studio without saving it.
 */
#include "studio/components/fixed_layout_export/comic_export_flows.h"

#include "export/cover/cover_composition.h"
#include "export/cover/cover_composition_pdf_generator.h"
#include "export/cover/cover_render_document.h"
#include "export/fixed_layout/comic_book_epub_generator.h"
#include "export/fixed_layout/comic_book_export_document.h"
#include "export/fixed_layout/comic_book_pdf_generator.h"
#include "export/fixed_layout/comic_book_preflight.h"
#include "export/fixed_layout/fixed_layout_page_painter.h"
#include "export/worker_task.h"
#include "platform/async/clock.h"
#include "platform/core/errors.h"
#include "platform/core/not_available.h"
#include "studio/components/cover_designer/cover_composer_dialog.h"
#include "studio/components/file_pick.h"
#include "studio/components/fixed_layout_export/fixed_layout_export_dialogs.h"
#include "studio/services/http_get_service.h"
#include "studio/services/root_bundle_font_loader.h"

#include <QRegularExpression>
#include <QUrl>

#include <exception>

namespace qv {

namespace comic_export_flows {
namespace {

// Callers must catch by reference: a copy would be cut down to std::exception, and the cast would
// no longer find the Error.
QString errorText(const std::exception& failure) {
  if (const auto* error = dynamic_cast<const Error*>(&failure)) return error->message();
  return QString::fromUtf8(failure.what());
}

// Clears the studio's exporting mark on every way out of a flow, when the studio is still open.
class ExportingMark {
 public:
  // Clearing the status removes the message of an earlier run. The object lives in the coroutine's
  // frame, so the mark holds across every co_await and falls on return or exception alike.
  explicit ExportingMark(std::shared_ptr<ComicExportStudio> studio) : m_studio(std::move(studio)) {
    m_studio->setExporting(true);
    m_studio->setStatus(std::nullopt);
  }
  ~ExportingMark() {
    if (m_studio->isOpen()) m_studio->setExporting(false);
  }
  // A copy would clear the mark when it was destroyed, while the flow was still running.
  ExportingMark(const ExportingMark&) = delete;
  ExportingMark& operator=(const ExportingMark&) = delete;

 private:
  // Shared ownership keeps the object alive after the studio closes, so the destructor can still
  // ask whether it is open.
  std::shared_ptr<ComicExportStudio> m_studio;
};

// Saves unsaved edits; false when they are still unsaved afterwards (the save showed why).
QCoro::Task<bool> savedFirst(std::shared_ptr<ComicExportStudio> studio) {
  // With nothing to save the flow goes straight on.
  if (!studio->isDirty()) co_return true;
  co_await studio->save();
  // The save's outcome is read from the dirty flag. A studio closed during the save also stops the
  // flow.
  co_return studio->isOpen() && !studio->isDirty();
}

// Stays a plain function because its callers use it in catch handlers, where co_await is not
// allowed. A failure after the studio closed is dropped.
void reportFailure(const std::shared_ptr<ComicExportStudio>& studio, const QString& prefix, const std::exception& failure) {
  if (studio->isOpen()) studio->setStatus(prefix + errorText(failure));
}

// Asks where to save and writes the bytes there; nothing on a cancel.
QCoro::Task<void> saveAs(std::shared_ptr<ComicExportStudio> studio, std::shared_ptr<FilePicker> files, QString title,
                         QString fileName, QString extension, QByteArray bytes) {
  QCoro::Task<QString> picking = files->saveFile(studio->anchor(), std::move(title), std::move(fileName), extension);
  const QString path = co_await std::move(picking);
  if (path.isEmpty()) co_return;
  // A failed write throws out of this task into the awaiting flow, whose handler shows it as a
  // status.
  writeWholeFile(path, bytes);
}

// The co_return after the throw is never reached, but it makes this a coroutine: the exception is
// kept in the task and comes out at the co_await, inside the export flow's try block. The print
// cover flow then ends with a status, before any save dialog.
QCoro::Task<bool> notAvailablePreview(QWidget*, QByteArray, QString, bool) {
  throw NotAvailableError::ofSingular(QStringLiteral("The print cover preview"));
  co_return false;
}

// Works like the preview above: the exception comes out where editComicPublicationSettings awaits
// the task.
QCoro::Task<std::optional<ComicBookDocument>> notAvailableSettings(QWidget*, ComicBookDocument,
                                                                   std::vector<IllustrationAsset>) {
  throw NotAvailableError::of(QStringLiteral("Publication settings"));
  co_return std::nullopt;
}

// A spread without a page list counts as zero, so spreads with 2 pages, no list and 1 page give 3.
std::int64_t interiorPageCount(const std::vector<ComicBookSpread>& spreads) {
  std::int64_t count = 0;
  for (const ComicBookSpread& spread : spreads) count += spread.pages ? std::int64_t(spread.pages->size()) : 0;
  return count;
}

}  // namespace
}  // namespace comic_export_flows

namespace comic_export_flows {
namespace {

// Every picture fetched and the book read into the export model; none when the studio closed meanwhile.
QCoro::Task<std::optional<ComicBookExportDocument>> exportDocument(std::shared_ptr<ComicExportStudio> studio,
                                                                   std::shared_ptr<HttpGetService> http,
                                                                   std::vector<IllustrationAsset> assets) {
  QCoro::Task<QHash<QString, QByteArray>> fetching = downloadComicAssets(std::move(http), assets);
  const QHash<QString, QByteArray> bytes = co_await std::move(fetching);
  // The document and spreads are read only now, after the downloads, so the studio must still be
  // open.
  if (!studio->isOpen()) co_return std::nullopt;
  co_return buildComicBookExportDocument(bytes, assets, studio->document(), studio->spreads());
}

}  // namespace
}  // namespace comic_export_flows

// The clock is captured by shared pointer, so it lives as long as the `now` function. The last two
// entries throw NotAvailableError; a caller that has a real cover preview or settings dialog must
// replace them.
ComicExportServices defaultComicExportServices() {
  auto clock = std::make_shared<QtClock>();
  return ComicExportServices{
      std::make_shared<HttpGetService>(),
      std::make_shared<FilePicker>(),
      RootBundleFontLoader::shared(),
      [clock] { return clock->now(); },
      comic_export_flows::notAvailablePreview,
      comic_export_flows::notAvailableSettings,
  };
}

QString suggestedComicFileName(const QString& title, const QString& fallback) {
  static const QRegularExpression unsafe(QStringLiteral("[<>:\"/\\\\|?*\\x{0000}-\\x{001F}]"));
  QString name = title;
  name.remove(unsafe);
  name = name.trimmed();
  return name.isEmpty() ? fallback : name;
}

// Fetches one picture after another and returns the bytes by asset id. Nothing marks a picture
// that could not be fetched except its missing id, so callers must expect gaps.
QCoro::Task<QHash<QString, QByteArray>> downloadComicAssets(std::shared_ptr<HttpGetService> http,
                                                            std::vector<IllustrationAsset> assets,
                                                            std::optional<QSet<QString>> only) {
  QHash<QString, QByteArray> bytes;
  for (const IllustrationAsset& asset : assets) {
    const QString id = asset.id.toString();
    // No set means every asset; a set that is present but empty means none.
    if (only && !only->contains(id)) continue;
    // The service fetches only web addresses, capped in size and time; anything else is no picture.
    QCoro::Task<std::optional<QByteArray>> fetching = downloadedBody(http, QUrl(asset.storagePath));
    std::optional<QByteArray> body = co_await std::move(fetching);
    if (body) bytes.insert(id, std::move(*body));
  }
  co_return bytes;
}

// With `allowExport` false this runs the same steps but stops after the preview, and failures are
// worded as preview failures.
QCoro::Task<void> exportComicPdf(std::shared_ptr<ComicExportStudio> studio, std::vector<IllustrationAsset> assets,
                                 ComicExportServices services, bool allowExport) {
  using namespace comic_export_flows;
  QCoro::Task<bool> saving = savedFirst(studio);
  if (!co_await std::move(saving)) co_return;
  // Made only after the save, so an abandoned save never raises the exporting mark.
  ExportingMark mark(studio);
  try {
    QCoro::Task<std::optional<ComicBookExportDocument>> building = exportDocument(studio, services.http, assets);
    std::optional<ComicBookExportDocument> built = co_await std::move(building);
    // Nothing built means the studio closed during the downloads, so the flow ends without a
    // message.
    if (!built) co_return;
    ComicBookExportDocument document = std::move(*built);
    // The check decodes every picture: off the UI thread; the writer draws from what it decoded.
    auto checked = std::make_shared<std::pair<ComicBookExportDocument, ComicBookDecodedImages>>(std::move(document),
                                                                                              ComicBookDecodedImages{});
    // The worker fills the second half of the pair through the shared pointer. The pair must not
    // be touched here until the await returns; afterwards both halves are moved back out.
    QCoro::Task<std::vector<ComicBookIssue>> checking =
        onWorkerThread([checked] { return ComicBookPreflight::run(checked->first, &checked->second); });
    std::vector<ComicBookIssue> issues = co_await std::move(checking);
    document = std::move(checked->first);
    ComicBookDecodedImages decoded = std::move(checked->second);
    // Without issues no question is asked, and the flow goes straight to generating.
    if (!issues.empty()) {
      if (!studio->isOpen()) co_return;
      QCoro::Task<bool> asking = confirmComicExportIssues(studio->anchor(), std::move(issues), allowExport);
      if (!co_await std::move(asking)) co_return;
    }
    // This flag and the file name must be taken before the document is moved into the generator
    // below.
    const bool includeBleed = document.bleedPt > 0;
    const QString fileName = suggestedComicFileName(document.title) + QStringLiteral(".pdf");
    QCoro::Task<QByteArray> generating =
        ComicBookPdfGenerator::generate(std::move(document), services.fonts, includeBleed, std::move(decoded));
    const QByteArray pdf = co_await std::move(generating);
    if (!studio->isOpen()) co_return;
    QCoro::Task<bool> previewing =
        FixedLayoutPreviewDialog::show(studio->anchor(), comicBookPdfPreviewDialog(pdf, allowExport));
    // The flow ends here on a refused preview, in preview-only mode or when the studio has closed.
    // Otherwise the very bytes just previewed are saved.
    if (!co_await std::move(previewing) || !allowExport || !studio->isOpen()) co_return;
    QCoro::Task<void> writing =
        saveAs(studio, services.files, QStringLiteral("Save comic book PDF"), fileName, QStringLiteral("pdf"), pdf);
    co_await std::move(writing);
  } catch (const std::exception& failure) {
    reportFailure(studio, allowExport ? QStringLiteral("Export failed: ") : QStringLiteral("Preview failed: "), failure);
  }
}

// Follows the same order as the PDF flow, but the document is never moved on: one constant copy is
// shared by the check, the generator and the page painter.
QCoro::Task<void> exportComicEpub(std::shared_ptr<ComicExportStudio> studio, std::vector<IllustrationAsset> assets,
                                  ComicExportServices services, bool allowExport) {
  using namespace comic_export_flows;
  QCoro::Task<bool> saving = savedFirst(studio);
  if (!co_await std::move(saving)) co_return;
  ExportingMark mark(studio);
  try {
    QCoro::Task<std::optional<ComicBookExportDocument>> building = exportDocument(studio, services.http, assets);
    std::optional<ComicBookExportDocument> built = co_await std::move(building);
    if (!built) co_return;
    ComicBookExportDocument document = std::move(*built);
    auto shared = std::make_shared<const ComicBookExportDocument>(std::move(document));
    QCoro::Task<std::vector<ComicBookIssue>> checking =
        onWorkerThread([shared] { return ComicBookEpubPreflight::run(*shared); });
    std::vector<ComicBookIssue> issues = co_await std::move(checking);
    if (!studio->isOpen()) co_return;
    // Called for an empty list too, unlike in the PDF flow, so a clean book also depends on this
    // call returning true.
    QCoro::Task<bool> asking = confirmComicExportIssues(studio->anchor(), std::move(issues), allowExport);
    if (!co_await std::move(asking)) co_return;
    // Both are made before the preview, in a preview too: the preview shows what would be written.
    QCoro::Task<QByteArray> generating = ComicBookEpubGenerator::generate(*shared, services.fonts, services.now());
    const QByteArray epub = co_await std::move(generating);
    // Preparing the pictures and building the painter happen on the worker thread; the captured
    // pointer keeps the document alive there even if this flow ends.
    QCoro::Task<std::shared_ptr<const FixedLayoutPagePainter>> preparing = onWorkerThread([shared] {
      ComicBookEpubGenerator::previewHtml(*shared);
      return std::make_shared<const FixedLayoutPagePainter>(shared, ComicBookEpubGenerator::_prepareAssets(shared->assets));
    });
    std::shared_ptr<const FixedLayoutPagePainter> painter = co_await std::move(preparing);
    if (!studio->isOpen()) co_return;
    const QString fileName = suggestedComicFileName(shared->title) + QStringLiteral(".epub");
    QCoro::Task<bool> previewing =
        FixedLayoutPreviewDialog::show(studio->anchor(), comicBookEpubPreviewDialog(std::move(painter), allowExport));
    if (!co_await std::move(previewing) || !allowExport || !studio->isOpen()) co_return;
    QCoro::Task<void> writing = saveAs(studio, services.files, QStringLiteral("Save fixed-layout comic EPUB"),
                                       fileName, QStringLiteral("epub"), epub);
    co_await std::move(writing);
  } catch (const std::exception& failure) {
    reportFailure(studio, allowExport ? QStringLiteral("EPUB export failed: ") : QStringLiteral("EPUB preview failed: "),
                  failure);
  }
}

// A comic without a stored cover opens the designer instead and ends there, even with
// `allowExport`: no save, no exporting mark and no export afterwards. The user has to start the
// export again.
QCoro::Task<void> exportComicPrintCover(std::shared_ptr<ComicExportStudio> studio,
                                        std::vector<IllustrationAsset> assets, ComicExportServices services,
                                        bool allowExport) {
  using namespace comic_export_flows;
  if (!studio->document().printCoverJson) {
    QCoro::Task<void> designing = editComicPrintCover(studio, std::move(assets));
    co_await std::move(designing);
    co_return;
  }
  QCoro::Task<bool> saving = savedFirst(studio);
  if (!co_await std::move(saving)) co_return;
  ExportingMark mark(studio);
  // Built outside the try block so that the handler can still use it.
  const QString prefix =
      allowExport ? QStringLiteral("Print cover export failed: ") : QStringLiteral("Print cover preview failed: ");
  try {
    // This copy supplies the stored cover and the title for the file name; the cover itself is
    // rendered from the studio's document as it stands after the downloads.
    const ComicBookDocument record = studio->document();
    const std::optional<FixedLayoutPrintCoverValue> stored = FixedLayoutPrintCoverValue::fromJsonString(record.printCoverJson);
    // A stored text that is there but blank reads as no cover: never export a blank cover over it.
    if (!stored) throw Error(QStringLiteral("The stored print cover is empty."));
    // Limits the download to pictures the cover uses: with 40 assets and a cover that shows 2,
    // only those 2 are fetched.
    QSet<QString> used;
    for (const QString& id : stored->composition.assetIds()) used.insert(id);
    QCoro::Task<QHash<QString, QByteArray>> fetching = downloadComicAssets(services.http, assets, used);
    const QHash<QString, QByteArray> bytes = co_await std::move(fetching);
    if (!studio->isOpen()) co_return;
    const std::optional<CoverRenderDocument> cover =
        comicBookCoverRenderDocument(studio->document(), studio->spreads(), assets, bytes);
    if (!cover) throw Error(QStringLiteral("The stored print cover is empty."));
    QCoro::Task<PrintCoverIssuesAnswer> asking =
        askAboutPrintCoverIssues(studio->anchor(), CoverCompositionPreflight::run(*cover), allowExport);
    const PrintCoverIssuesAnswer answer = co_await std::move(asking);
    // Choosing an issue to open takes precedence over going on. The designer starts at that issue,
    // and this export ends when it closes. The exporting mark stays set meanwhile, since this
    // coroutine is still waiting.
    if (answer.opened && studio->isOpen()) {
      QCoro::Task<void> designing = editComicPrintCover(studio, assets, answer.opened);
      co_await std::move(designing);
      co_return;
    }
    if (!answer.onward) co_return;
    QCoro::Task<QByteArray> generating = CoverCompositionPdfGenerator::generateWrap(*cover, services.fonts);
    const QByteArray pdf = co_await std::move(generating);
    if (!studio->isOpen()) co_return;
    // The title "Moon" gives "Moon-print-cover.pdf".
    const QString fileName = suggestedComicFileName(record.title) + QStringLiteral("-print-cover.pdf");
    QCoro::Task<bool> previewing = services.previewPrintCover(studio->anchor(), pdf, fileName, allowExport);
    if (!co_await std::move(previewing) || !allowExport || !studio->isOpen()) co_return;
    QCoro::Task<void> writing =
        saveAs(studio, services.files, QStringLiteral("Save print cover PDF"), fileName, QStringLiteral("pdf"), pdf);
    co_await std::move(writing);
  } catch (const std::exception& failure) {
    reportFailure(studio, prefix, failure);
  }
}

// Changes only the studio's document in memory. The next export finds it dirty and saves it first,
// provided the studio marks such a change as dirty.
QCoro::Task<void> editComicPrintCover(std::shared_ptr<ComicExportStudio> studio, std::vector<IllustrationAsset> assets,
                                      std::optional<CoverCompositionIssue> initialIssue) {
  using namespace comic_export_flows;
  const ComicBookDocument record = studio->document();
  std::optional<FixedLayoutPrintCoverValue> stored;
  try {
    // Three outcomes: no stored cover opens an empty designer, a readable one becomes the starting
    // composition, and an exception ends the flow before the designer opens.
    stored = FixedLayoutPrintCoverValue::fromJsonString(record.printCoverJson);
  } catch (const std::exception& failure) {
    // Never a blank designer over a stored cover that does not read: saving it would replace the cover.
    if (studio->isOpen()) studio->setStatus(QStringLiteral("Print cover failed: ") + errorText(failure));
    co_return;
  }
  const std::vector<ComicBookSpread> spreads = studio->spreads();
  CoverComposerDialogInput input;
  if (stored) input.initialComposition = stored->composition;
  input.trimWidthPt = record.trimWidthPt;
  input.trimHeightPt = record.trimHeightPt;
  input.pageCount = interiorPageCount(spreads);
  // Only the exact text "rightToLeft" selects that direction; any other value, an empty one
  // included, reads left to right.
  input.readingDirection = record.readingDirection == u"rightToLeft" ? PrintCoverReadingDirection::rightToLeft
                                                                      : PrintCoverReadingDirection::leftToRight;
  input.assets = std::move(assets);
  input.title = record.title;
  input.creator = record.creator;
  input.initialIssue = std::move(initialIssue);
  QCoro::Task<std::optional<CoverComposerEditResult>> designing = CoverComposerDialog::run(studio->anchor(), input);
  const std::optional<CoverComposerEditResult> result = co_await std::move(designing);
  // No result leaves the document as it was. Removing the cover is a result of its own, handled
  // below.
  if (!result || !studio->isOpen()) co_return;
  // The document is read again after the dialog, so changes made while it was open are kept and
  // only the cover field is replaced.
  ComicBookDocument changed = studio->document();
  if (const auto* applied = std::get_if<ApplyCoverComposerEditResult>(&*result)) {
    changed.printCoverJson = FixedLayoutPrintCoverValue{applied->composition}.toJsonString();
  } else {
    // Every result other than an applied composition clears the stored cover, so the next print
    // cover export opens the designer.
    changed.printCoverJson.reset();
  }
  studio->changeDocument(std::move(changed));
}

// Needs neither a save nor the exporting mark, since nothing is generated. With the default
// services the call throws, and the message appears as the status without a prefix.
QCoro::Task<void> editComicPublicationSettings(std::shared_ptr<ComicExportStudio> studio,
                                               std::vector<IllustrationAsset> assets, ComicExportServices services) {
  try {
    QCoro::Task<std::optional<ComicBookDocument>> editing =
        services.editPublicationSettings(studio->anchor(), studio->document(), std::move(assets));
    const std::optional<ComicBookDocument> edited = co_await std::move(editing);
    if (!edited || !studio->isOpen()) co_return;
    // The dialog worked on a copy taken before the wait, so its result is merged into the current
    // document instead of replacing it.
    studio->changeDocument(withPublicationFields(studio->document(), *edited));
  } catch (const std::exception& failure) {
    if (studio->isOpen()) studio->setStatus(comic_export_flows::errorText(failure));
  }
}

}  // namespace qv
