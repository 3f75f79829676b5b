/*
 * Runs the comic studio's output commands: PDF, EPUB, print cover and publication settings. The
 * PDF and EPUB flows share one path: save first, fetch the pictures the book shows, build the
 * export model, check it on a worker thread, let the user decide about findings, generate the
 * bytes, then preview and save. Every step may suspend, so the studio can close in between; the
 * code asks isOpen() again before it goes back to the studio's document or opens the findings
 * dialog. Failures inside a flow are caught there and reported through the studio. The print cover
 * commands hand over to flows shared with other book kinds.
 */
#include "studio/fixed_layout_export/comic_export_flows.h"

#include "export/fixed_layout/comic_book_epub_generator.h"
#include "export/fixed_layout/comic_book_export_document.h"
#include "export/fixed_layout/comic_book_pdf_generator.h"
#include "export/fixed_layout/comic_book_preflight.h"
#include "export/fixed_layout/fixed_layout_page_painter.h"
#include "export/worker_task.h"
#include "platform/core/errors.h"
#include "platform/core/not_available.h"
#include "studio/fixed_layout_export/fixed_layout_export_dialogs.h"
#include "studio/fixed_layout_export/print_cover_flows.h"
#include "studio/services/http_get_service.h"

#include <exception>

namespace qv {

namespace comic_export_flows {
namespace {

QCoro::Task<std::optional<ComicBookDocument>> notAvailableSettings(QWidget*, ComicBookDocument,
                                                                   std::vector<IllustrationAsset>) {
  // The co_return below is never reached, but it makes this a coroutine: the exception is kept in
  // the task and comes out at the co_await, where editComicPublicationSettings() catches it.
  throw NotAvailableError::of(QStringLiteral("Publication settings"));
  co_return std::nullopt;
}

// The pictures the book shows: its cover and its placed artwork.
QSet<QString> shownAssetIds(const ComicBookExportDocument& outline) {
  // Ids are lower-cased so that one asset written in different case counts once; the set also
  // folds artwork placed on several pages into one download.
  QSet<QString> ids;
  if (outline.coverAssetId) ids.insert(outline.coverAssetId->toLower());
  for (const ComicBookExportPage& page : outline.pages) {
    for (const ComicBookExportElement& element : page.elements) {
      if (element.assetId) ids.insert(element.assetId->toLower());
    }
  }
  return ids;
}

// The book's page ids in reading order, by which the findings dialog numbers its pages.
std::vector<QString> pageIdsOf(const ComicBookExportDocument& document) {
  std::vector<QString> ids;
  ids.reserve(document.pages.size());
  for (const ComicBookExportPage& page : document.pages) ids.push_back(page.id);
  return ids;
}

// The shown pictures fetched and the book read into the export model; none when the studio closed
// meanwhile. The writers pack every picture that has bytes, so fetching the whole library would put
// drafts and rejected candidates into the book; the others travel without bytes.
QCoro::Task<std::optional<ComicBookExportDocument>> exportDocument(std::shared_ptr<ComicExportStudio> studio,
                                                                   std::shared_ptr<HttpGetService> http,
                                                                   std::vector<IllustrationAsset> assets) {
  // The model is built twice. This first pass has no bytes and serves only to learn which ids are
  // shown; the second, after the download, carries the pictures and reads the studio's document
  // and spreads again.
  const QSet<QString> shown =
      shownAssetIds(buildComicBookExportDocument({}, assets, studio->document(), studio->spreads()));
  QCoro::Task<QHash<QString, QByteArray>> fetching = downloadIllustrationBytes(std::move(http), assets, shown);
  const QHash<QString, QByteArray> bytes = co_await std::move(fetching);
  // The download may outlast the studio, so this must come before the document is read again.
  if (!studio->isOpen()) co_return std::nullopt;
  ComicBookExportDocument document = buildComicBookExportDocument(bytes, assets, studio->document(), studio->spreads());
  document.creator = fixed_layout_flow::creditedCreator(document.creator, *studio);
  co_return document;
}

}  // namespace
}  // namespace comic_export_flows

ComicExportServices defaultComicExportServices() {
  // The output services are the real defaults, while the settings editor is one that throws
  // NotAvailableError; a caller with a working editor must supply its own.
  return ComicExportServices{defaultFixedLayoutOutputServices(), comic_export_flows::notAvailableSettings};
}

QCoro::Task<void> exportComicPdf(std::shared_ptr<ComicExportStudio> studio, std::vector<IllustrationAsset> assets,
                                 ComicExportServices services, bool allowExport) {
  using namespace comic_export_flows;
  using namespace fixed_layout_flow;
  QCoro::Task<bool> saving = savedFirst(studio);
  if (!co_await std::move(saving)) co_return;
  // Lives in the coroutine's frame until the flow ends, by early return or failure as well, and is
  // not created when saving first did not succeed.
  ExportingMark mark(studio);
  try {
    QCoro::Task<std::optional<ComicBookExportDocument>> building = exportDocument(studio, services.http, assets);
    std::optional<ComicBookExportDocument> built = co_await std::move(building);
    if (!built) co_return;
    ComicBookExportDocument document = std::move(*built);
    // The check decodes every picture: off the UI thread; the writer draws from what it decoded.
    auto checked = std::make_shared<std::pair<ComicBookExportDocument, ComicBookDecodedImages>>(std::move(document),
                                                                                              ComicBookDecodedImages{});
    // The lambda holds its own share of the pair, so the model and the image store outlive any
    // suspension here. Both are moved out only after the await, when the worker has finished with
    // them.
    QCoro::Task<std::vector<ComicBookIssue>> checking =
        onWorkerThread([checked] { return ComicBookPreflight::run(checked->first, &checked->second); });
    std::vector<ComicBookIssue> issues = co_await std::move(checking);
    document = std::move(checked->first);
    ComicBookDecodedImages decoded = std::move(checked->second);
    // With no findings the flow goes straight on. Otherwise the dialog needs the studio's anchor,
    // hence the check that it is still open.
    if (!issues.empty()) {
      if (!studio->isOpen()) co_return;
      QCoro::Task<bool> asking =
          confirmComicExportIssues(studio->anchor(), studio->theme(), std::move(issues), pageIdsOf(document), allowExport);
      if (!co_await std::move(asking)) co_return;
    }
    // The bleed and the title are read now because the document is moved into sources just below.
    const bool includeBleed = document.bleedPt > 0;
    const QString fileName = suggestedOutputFileName(document.title, QStringLiteral("comic-book")) + QStringLiteral(".pdf");
    // Printers turn away interiors with crop marks: the PDF has none unless the author switches them
    // on in the preview, which renders it again.
    auto sources = std::make_shared<const std::pair<ComicBookExportDocument, ComicBookDecodedImages>>(
        std::move(document), std::move(decoded));
    // Captures by value, sources through a shared pointer, so the preview can call it again later;
    // the decoded pictures are reused and not decoded a second time.
    PrintPdfRender render = [sources, fonts = services.fonts, includeBleed](bool cropMarks) {
      return ComicBookPdfGenerator::generate(sources->first, fonts, includeBleed, sources->second,
                                             ComicBookPdfProfile{.cropMarks = cropMarks});
    };
    QCoro::Task<QByteArray> generating = render(false);
    // One buffer is shared by the preview, the crop mark switch and the saving step, so a new
    // render stored into it from the preview is also what gets saved.
    auto pdf = std::make_shared<QByteArray>(co_await std::move(generating));
    auto preview = [pdf, render, allowExport, theme = studio->theme()](QWidget* anchor) {
      FixedLayoutPreviewDialog* dialog = comicBookPdfPreviewDialog(theme, *pdf, allowExport);
      offerCropMarks(dialog, render, pdf);
      return FixedLayoutPreviewDialog::show(anchor, dialog);
    };
    // The saving step gets a pointer to const: it sees the buffer's current bytes but cannot
    // change them.
    QCoro::Task<void> finishing =
        previewAndSave(studio, services.files, preview, allowExport,
                       OutputSaving{QStringLiteral("Save comic book PDF"), fileName, QStringLiteral("pdf")},
                       std::shared_ptr<const QByteArray>(pdf));
    co_await std::move(finishing);
  } catch (const std::exception& failure) {
    // An exception thrown on the worker thread or in a generator resurfaces at its co_await and
    // ends up here too; the prefix tells an export from a mere preview.
    reportFailure(studio, allowExport ? QStringLiteral("Export failed: ") : QStringLiteral("Preview failed: "), failure);
  }
}

QCoro::Task<void> exportComicEpub(std::shared_ptr<ComicExportStudio> studio, std::vector<IllustrationAsset> assets,
                                  ComicExportServices services, bool allowExport) {
  using namespace comic_export_flows;
  using namespace fixed_layout_flow;
  QCoro::Task<bool> saving = savedFirst(studio);
  if (!co_await std::move(saving)) co_return;
  ExportingMark mark(studio);
  try {
    QCoro::Task<std::optional<ComicBookExportDocument>> building = exportDocument(studio, services.http, assets);
    std::optional<ComicBookExportDocument> built = co_await std::move(building);
    if (!built) co_return;
    ComicBookExportDocument document = std::move(*built);
    // From here on the model is const and shared, so the worker tasks and the page painter can
    // read the same copy without locking.
    auto shared = std::make_shared<const ComicBookExportDocument>(std::move(document));
    QCoro::Task<std::vector<ComicBookIssue>> checking =
        onWorkerThread([shared] { return ComicBookEpubPreflight::run(*shared); });
    std::vector<ComicBookIssue> issues = co_await std::move(checking);
    if (!studio->isOpen()) co_return;
    // Unlike the PDF flow, this is called even with an empty list of findings, so the studio must
    // be open in either case.
    QCoro::Task<bool> asking =
        confirmComicExportIssues(studio->anchor(), studio->theme(), std::move(issues), pageIdsOf(*shared), allowExport);
    if (!co_await std::move(asking)) co_return;
    // Both are made before the preview, in a preview too: the preview shows what would be written.
    QCoro::Task<QByteArray> generating = ComicBookEpubGenerator::generate(*shared, services.fonts, services.now());
    const QByteArray epub = co_await std::move(generating);
    // The HTML itself is not kept; if making it throws, the flow ends in the catch below before a
    // preview opens.
    QCoro::Task<std::shared_ptr<const FixedLayoutPagePainter>> preparing = onWorkerThread([shared] {
      ComicBookEpubGenerator::previewHtml(*shared);
      return epubPagePainter(shared);
    });
    std::shared_ptr<const FixedLayoutPagePainter> painter = co_await std::move(preparing);
    const QString fileName = suggestedOutputFileName(shared->title, QStringLiteral("comic-book")) + QStringLiteral(".epub");
    auto preview = [painter, allowExport, theme = studio->theme()](QWidget* anchor) {
      return FixedLayoutPreviewDialog::show(anchor, comicBookEpubPreviewDialog(theme, painter, allowExport));
    };
    // The EPUB goes in as plain bytes and not as a shared buffer, since nothing in its preview
    // renders it again.
    QCoro::Task<void> finishing =
        previewAndSave(studio, services.files, preview, allowExport,
                       OutputSaving{QStringLiteral("Save fixed-layout comic EPUB"), fileName, QStringLiteral("epub")},
                       epub);
    co_await std::move(finishing);
  } catch (const std::exception& failure) {
    reportFailure(studio, allowExport ? QStringLiteral("EPUB export failed: ") : QStringLiteral("EPUB preview failed: "),
                  failure);
  }
}

// Not a coroutine itself: it returns the shared flow's task, with the template arguments choosing
// the comic's document and spread types. Errors are therefore left to that flow.
QCoro::Task<void> exportComicPrintCover(std::shared_ptr<ComicExportStudio> studio,
                                        std::vector<IllustrationAsset> assets, ComicExportServices services,
                                        bool allowExport) {
  return exportFixedLayoutPrintCover<ComicBookDocument, ComicBookSpread>(std::move(studio), std::move(assets),
                                                                          std::move(services), allowExport);
}

QCoro::Task<void> editComicPrintCover(std::shared_ptr<ComicExportStudio> studio, std::vector<IllustrationAsset> assets,
                                      std::optional<CoverCompositionIssue> initialIssue) {
  // The issue, if there is one, is passed on untouched for the shared editor to use.
  return editFixedLayoutPrintCover<ComicBookDocument, ComicBookSpread>(std::move(studio), std::move(assets),
                                                                        std::move(initialIssue));
}

QCoro::Task<void> editComicPublicationSettings(std::shared_ptr<ComicExportStudio> studio,
                                               std::vector<IllustrationAsset> assets, ComicExportServices services) {
  try {
    QCoro::Task<std::optional<ComicBookDocument>> editing =
        services.editPublicationSettings(studio->anchor(), studio->document(), std::move(assets));
    const std::optional<ComicBookDocument> edited = co_await std::move(editing);
    // None means the editor was left without new settings. A studio closed meanwhile must not be
    // changed either.
    if (!edited || !studio->isOpen()) co_return;
    // The fields are merged into the document as it is now, not into the copy the editor was
    // given, so changes made while it was open are kept.
    studio->changeDocument(withPublicationFields(studio->document(), *edited));
  } catch (const std::exception& failure) {
    // The error goes to the status of a studio that is still open; otherwise it is dropped.
    if (studio->isOpen()) studio->setStatus(fixed_layout_flow::errorText(failure));
  }
}

}  // namespace qv
