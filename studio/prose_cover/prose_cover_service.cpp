/*
 * Carries a book's cover from preparation to the saved pictures. Preparation collects the draft,
 * texts, artwork, format and page count into a session; the designer and the preview both start
 * from one, and every cover document is built from a session together with a composition. While
 * the designer is open, a shared live session takes in format changes, and a shared picture map
 * spares repeated downloads. Applying renders the front and back to pictures, saves them with the
 * composition, then announces the saved book. A counter lets a newer preparation stop an older
 * one.
 */
#include "studio/prose_cover/prose_cover_service.h"

#include "export/cover/cover_composition_pdf_generator.h"
#include "export/cover/cover_render_document.h"
#include "export/cover/cover_surface_rasterizer.h"
#include "export/worker_task.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/text/file_name_text.h"
#include "studio/cover_designer/cover_composer_dialog.h"
#include "studio/cover_designer/cover_operation_dialog.h"
#include "studio/fixed_layout/fixed_layout_print_cover_preview_dialog.h"
#include "studio/theme/theme.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace qv {

namespace prose_cover_service {
namespace {

const QString kNoDraft = QStringLiteral("Create a manuscript draft before designing its cover.");

// The stored draft when it still exists, else the first active draft, else the first.
std::optional<Draft> chosenDraft(const Book& book, const std::optional<QString>& preferredId) {
  // A book without a draft list is treated like one with an empty list.
  const std::vector<Draft> drafts = book.drafts.value_or(std::vector<Draft>{});
  if (drafts.empty()) return std::nullopt;
  if (preferredId) {
    for (const Draft& d : drafts) {
      // Lowering the stored id lets one saved in capitals match; the comparison counts on toString
      // writing ids in lower case.
      if (d.id.toString() == preferredId->toLower()) return d;
    }
  }
  for (const Draft& d : drafts) {
    if (d.isActive) return d;
  }
  return drafts.front();
}

// The last non-empty segment of the path read as an address, or `fallback`.
QString uploadName(const QString& path, const QString& fallback) {
  const QUrl url(path);
  if (!url.isValid()) return fallback;
  // The query is not part of the path and empty segments are skipped: "covers/7/front.png?v=2"
  // gives "front.png", while "/" has no segment and gives the fallback.
  const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
  return segments.isEmpty() ? fallback : segments.last();
}

QByteArray sha256(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// Without art the surface is a plain white background and its asset id is left as it was
// constructed.
CoverSurfaceSpec whiteSurface(const std::optional<IllustrationAsset>& art) {
  CoverSurfaceSpec surface;
  surface.background = QStringLiteral("#FFFFFF");
  if (art) surface.assetId = art->id.toString();
  surface.crop = PrintCoverCrop{0, 0, 1, 1};
  return surface;
}

// A picture uploaded from the designer, kept in `uploaded` for the rest of the session.
QCoro::Task<IllustrationAsset> uploadFromDesigner(std::shared_ptr<ProseCoverBackend> backend, Book book,
                                                  QByteArray bytes, QString fileName,
                                                  std::shared_ptr<std::vector<IllustrationAsset>> uploaded) {
  QCoro::Task<IllustrationAsset> uploading = backend->uploadLegacyCover(std::move(book), std::move(bytes), std::move(fileName));
  IllustrationAsset asset = co_await std::move(uploading);
  // Reached only once the upload has succeeded, so a failed one leaves the list as it was.
  uploaded->push_back(asset);
  co_return asset;
}

}  // namespace
}  // namespace prose_cover_service

ProseCoverService::ProseCoverService(std::shared_ptr<ProseCoverBackend> backend, std::shared_ptr<FontBytesLoader> fonts,
                                     std::shared_ptr<const Clock> clock)
    : m_backend(std::move(backend)), m_fonts(std::move(fonts)), m_clock(std::move(clock)) {}

QCoro::Task<std::optional<IllustrationAsset>> ProseCoverService::importLegacyCover(
    Book book, std::optional<QString> path, QString fallbackName, std::vector<IllustrationAsset> known) {
  using namespace prose_cover_service;
  // A missing or blank path is not an error: the caller gets no picture and leaves that side
  // white.
  if (!path || path->trimmed().isEmpty()) co_return std::nullopt;
  // Every awaited task is named first: g++ 12 destroys temporaries of a co_await expression twice.
  QCoro::Task<std::optional<QByteArray>> downloading = m_backend->download(*path);
  const std::optional<QByteArray> bytes = co_await std::move(downloading);
  // A picture that cannot be fetched is treated like one that was never set, so preparation goes
  // on without it.
  if (!bytes) co_return std::nullopt;
  const QString name = uploadName(*path, fallbackName);
  // A picture brought in by an earlier preparation is used again rather than uploaded once more.
  const QByteArray digest = sha256(*bytes);
  for (const IllustrationAsset& asset : known) {
    // The cheap name test comes first, so only pictures with the same file name are downloaded and
    // hashed.
    if (asset.originalFileName != name) continue;
    QCoro::Task<std::optional<QByteArray>> reading = m_backend->download(asset.storagePath);
    const std::optional<QByteArray> stored = co_await std::move(reading);
    // A namesake that cannot be read, or whose bytes differ, is passed over; if no other matches,
    // the picture is uploaded.
    if (stored && sha256(*stored) == digest) co_return asset;
  }
  QCoro::Task<IllustrationAsset> uploading = m_backend->uploadLegacyCover(std::move(book), *bytes, name);
  co_return co_await std::move(uploading);
}

QCoro::Task<ProseCoverSession> ProseCoverService::prepare(Book book) {
  using namespace prose_cover_service;
  // Each preparation takes the next number. If one holds 4 and another starts, the counter becomes
  // 5 and the first throws at its next check, which stops it from carrying on with outdated data.
  const std::int64_t mine = ++m_generation;
  const auto check = [this, mine] {
    if (mine != m_generation) throw ProseCoverPreparationCancelled();
  };

  const std::optional<CoverComposition> stored = decodeComposition(book.printCoverJson);
  std::optional<QString> preferred;
  // The draft whose pages the stored cover was counted from is preferred, so reopening the cover
  // does not switch to another draft.
  if (stored && stored->prosePagination) preferred = stored->prosePagination->draftId;
  const std::optional<Draft> draft = chosenDraft(book, preferred);
  // Thrown before anything is requested, since the chapters, and so the page count, depend on a
  // draft.
  if (!draft) throw Error(kNoDraft);

  // The three lists are asked for together; each task runs from its call on.
  auto chaptersLoad = m_backend->loadChapters(*draft);
  auto matterLoad = m_backend->loadFrontMatter(book);
  auto assetsLoad = m_backend->loadAssets(book);
  std::vector<Chapter> chapters = co_await std::move(chaptersLoad);
  const std::vector<FrontMatterPage> matter = co_await std::move(matterLoad);
  std::vector<IllustrationAsset> assets = co_await std::move(assetsLoad);
  check();

  std::vector<FrontMatterPage> enabled;
  // Disabled pages are dropped here, before the input is built, so they reach neither the
  // fingerprint nor the rendered interior.
  std::copy_if(matter.begin(), matter.end(), std::back_inserter(enabled),
               [](const FrontMatterPage& page) { return page.isEnabled; });

  // This cannot join the three loads above, because the scene ids are known only once the chapters
  // have arrived.
  QCoro::Task<SceneContents> contentLoad = m_backend->loadSceneContent(chapters);
  SceneContents contents = co_await std::move(contentLoad);
  check();

  CoverComposition composition;
  // A stored composition already names its artwork, so the book's older front and back pictures
  // are imported only when there is none.
  if (stored) {
    composition = *stored;
  } else {
    QCoro::Task<std::optional<IllustrationAsset>> frontImport =
        importLegacyCover(book, book.frontCoverPath, QStringLiteral("front-cover.png"), assets);
    const std::optional<IllustrationAsset> front = co_await std::move(frontImport);
    // The import may return a picture that is already listed; adding it again would give the
    // session the same asset twice. A new front is added before the back is imported, so a back
    // with the same name and bytes can reuse it.
    if (front && std::none_of(assets.begin(), assets.end(), [&](const auto& a) { return a.id == front->id; })) {
      assets.push_back(*front);
    }
    QCoro::Task<std::optional<IllustrationAsset>> backImport =
        importLegacyCover(book, book.backCoverPath, QStringLiteral("back-cover.png"), assets);
    const std::optional<IllustrationAsset> back = co_await std::move(backImport);
    if (back && std::none_of(assets.begin(), assets.end(), [&](const auto& a) { return a.id == back->id; })) {
      assets.push_back(*back);
    }
    composition.front = whiteSurface(front);
    composition.back = whiteSurface(back);
    // Only the draft is recorded at this point; the fingerprint and the page count follow below,
    // once the interior's input is complete.
    composition.prosePagination = ProseCoverPagination{.draftId = draft->id.toString()};
  }

  QCoro::Task<FormatSpec> resolving = m_backend->resolveFormat(book);
  FormatSpec format = co_await std::move(resolving);
  std::optional<QByteArray> ornament;
  // The ornament is fetched only for the custom scene break style with a path. If the download
  // fails it stays empty and preparation continues.
  if (format.sceneBreakStyle == SceneBreakStyle::custom && format.sceneBreakCustomImagePath &&
      !format.sceneBreakCustomImagePath->isEmpty()) {
    QCoro::Task<std::optional<QByteArray>> downloading = m_backend->download(*format.sceneBreakCustomImagePath);
    ornament = co_await std::move(downloading);
    check();
  }

  ProseInteriorInput input;
  input.book = book;
  input.draft = *draft;
  input.chapters = std::move(chapters);
  input.sceneContent = std::move(contents);
  input.frontMatter = std::move(enabled);
  input.parts = draft->parts.value_or(std::vector<BookPart>{});
  input.format = format;
  input.ornament = std::move(ornament);
  input.authorName = m_backend->authorName();

  // Taken after every field of the input is filled, since it stands for the whole input; a field
  // set later would change the interior without changing the fingerprint.
  const QString fingerprint = proseInteriorFingerprint(input);
  const std::optional<std::int64_t> cached = cachedPageCount(composition, fingerprint);
  std::int64_t pageCount = 0;
  // A count found for this fingerprint spares rendering the whole interior, which is otherwise
  // done just to learn how many pages it has.
  if (cached) {
    pageCount = *cached;
  } else {
    QCoro::Task<ProsePdfResult> rendering = m_backend->generateInterior(input);
    const ProsePdfResult interior = co_await std::move(rendering);
    check();
    pageCount = interior.automaticPageCount;
  }
  composition = withFreshPagination(composition, draft->id.toString(), fingerprint, pageCount, m_clock->now());
  // The pagination is read here without a test, so withFreshPagination must return a composition
  // that has one.
  const bool automatic = composition.prosePagination->mode == CoverPageCountMode::automatic;
  // A reused count is reported as cached only in automatic mode. With 212 cached pages that mode
  // gives the status cached with 212; in another mode paginationStatusFor judges the composition
  // against 212.
  const CoverPaginationStatus status = cached && automatic
                                           ? CoverPaginationStatus{CoverPaginationStatusKind::cached, pageCount}
                                           : paginationStatusFor(composition, pageCount);

  co_return ProseCoverSession{std::move(book), *draft,        std::move(composition), std::move(assets),
                              std::move(format), pageCount, status,                 fingerprint};
}

// Builds the document for the preview and for saving. Unlike designDocument it keeps no pictures
// between calls and downloads each one it uses every time.
QCoro::Task<CoverRenderDocument> ProseCoverService::renderDocument(ProseCoverSession session,
                                                                  CoverComposition composition) {
  const CoverComposition refreshed = withFreshPagination(composition, session.draft.id.toString(),
                                                         session.inputFingerprint, session.automaticPageCount,
                                                         m_clock->now());
  const std::vector<QString> used = refreshed.assetIds();
  std::vector<PrintCoverAsset> assets;
  for (const IllustrationAsset& asset : session.assets) {
    const QString id = asset.id.toString();
    // The session may list the project's whole artwork; pictures the composition does not use are
    // not downloaded.
    if (std::find(used.begin(), used.end(), id) == used.end()) continue;
    QCoro::Task<std::optional<QByteArray>> downloading = m_backend->download(asset.storagePath);
    std::optional<QByteArray> bytes = co_await std::move(downloading);
    // A picture that failed to download is still listed, with no bytes, so its id stays known to
    // whatever reads the document.
    assets.push_back({id, asset.altText, std::move(bytes)});
  }
  CoverRenderDocument document;
  document.id = session.book.id.toString();
  document.title = session.book.title;
  document.creator = m_backend->authorName();
  document.isbn = session.book.isbn;
  document.trimWidthPt = trimSizeWidthPt(session.format.trimSize);
  document.trimHeightPt = trimSizeHeightPt(session.format.trimSize);
  document.pageCount = coverPageCount(refreshed, session.automaticPageCount);
  document.readingDirection = PrintCoverReadingDirection::leftToRight;
  document.composition = refreshed;
  document.assets = std::move(assets);
  co_return document;
}

// Builds the document for the designer's checks and surface pictures, which are asked for
// repeatedly during editing, so downloads are kept in the map that the caller shares between
// calls.
QCoro::Task<CoverRenderDocument> ProseCoverService::designDocument(
    ProseCoverSession session, CoverComposition composition,
    std::shared_ptr<std::unordered_map<QString, std::optional<QByteArray>>> pictures) {
  const CoverComposition refreshed = withFreshPagination(composition, session.draft.id.toString(),
                                                         session.inputFingerprint, session.automaticPageCount,
                                                         m_clock->now());
  const std::vector<QString> used = refreshed.assetIds();
  std::vector<PrintCoverAsset> assets;
  for (const IllustrationAsset& asset : session.assets) {
    const QString id = asset.id.toString();
    if (std::find(used.begin(), used.end(), id) == used.end()) continue;
    auto known = pictures->find(id);
    // A failed download is kept as an empty entry too, so it is not tried again for as long as
    // this map is in use.
    if (known == pictures->end()) {
      QCoro::Task<std::optional<QByteArray>> downloading = m_backend->download(asset.storagePath);
      std::optional<QByteArray> bytes = co_await std::move(downloading);
      // The iterator is taken from the insertion, not from the search above: another call sharing
      // the map may have added entries during the download, and a rehash would have made the old
      // iterator invalid. If both fetched the same picture, the later one replaces the earlier.
      known = pictures->insert_or_assign(id, std::move(bytes)).first;
    }
    assets.push_back({id, asset.altText, known->second});
  }
  CoverRenderDocument document;
  document.id = session.book.id.toString();
  document.title = session.book.title;
  document.creator = m_backend->authorName();
  document.isbn = session.book.isbn;
  document.trimWidthPt = trimSizeWidthPt(session.format.trimSize);
  document.trimHeightPt = trimSizeHeightPt(session.format.trimSize);
  document.pageCount = coverPageCount(refreshed, session.automaticPageCount);
  document.composition = refreshed;
  document.assets = std::move(assets);
  co_return document;
}

QCoro::Task<std::vector<CoverCompositionIssue>> ProseCoverService::check(
    ProseCoverSession session, CoverComposition composition,
    std::shared_ptr<std::unordered_map<QString, std::optional<QByteArray>>> pictures) {
  QCoro::Task<CoverRenderDocument> collecting = designDocument(std::move(session), std::move(composition), std::move(pictures));
  // The document is shared and constant, and the worker's function holds its own reference, so it
  // lives as long as the check needs it.
  auto document = std::make_shared<const CoverRenderDocument>(co_await std::move(collecting));
  // Decoding the pictures takes a while for large ones: off the UI thread.
  QCoro::Task<std::vector<CoverCompositionIssue>> checking =
      onWorkerThread([document] { return CoverCompositionPreflight::run(*document); });
  co_return co_await std::move(checking);
}

// Writes one surface as a PDF and turns that into a PNG, the same two steps apply uses, so the
// designer shows a surface the way it would be saved.
QCoro::Task<QByteArray> ProseCoverService::surfacePng(
    ProseCoverSession session, CoverComposition composition, CoverSurface surface,
    std::shared_ptr<std::unordered_map<QString, std::optional<QByteArray>>> pictures) {
  QCoro::Task<CoverRenderDocument> collecting = designDocument(std::move(session), std::move(composition), std::move(pictures));
  CoverRenderDocument document = co_await std::move(collecting);
  QCoro::Task<QByteArray> writing = CoverCompositionPdfGenerator::generateSurface(std::move(document), surface, m_fonts);
  const QByteArray pdf = co_await std::move(writing);
  const CoverSurfaceRasterizer rasterizer;
  QCoro::Task<QByteArray> rasterizing = rasterizer.rasterize(pdf);
  co_return co_await std::move(rasterizing);
}

QCoro::Task<QByteArray> ProseCoverService::generatePreview(ProseCoverSession session) {
  // Copied out first because the session is moved in the same call that needs its composition.
  const CoverComposition composition = session.composition;
  QCoro::Task<CoverRenderDocument> collecting = renderDocument(std::move(session), composition);
  CoverRenderDocument document = co_await std::move(collecting);
  QCoro::Task<QByteArray> writing = CoverCompositionPdfGenerator::generateWrap(std::move(document), m_fonts);
  co_return co_await std::move(writing);
}

QCoro::Task<Book> ProseCoverService::apply(ProseCoverSession session, CoverComposition composition) {
  // The book and the format are needed for the save at the end, after the session has been moved
  // away.
  const Book book = session.book;
  const FormatSpec format = session.format;
  QCoro::Task<CoverRenderDocument> collecting = renderDocument(std::move(session), std::move(composition));
  CoverRenderDocument document = co_await std::move(collecting);
  QCoro::Task<QByteArray> frontWriting = CoverCompositionPdfGenerator::generateSurface(document, CoverSurface::front, m_fonts);
  const QByteArray frontPdf = co_await std::move(frontWriting);
  QCoro::Task<QByteArray> backWriting = CoverCompositionPdfGenerator::generateSurface(document, CoverSurface::back, m_fonts);
  const QByteArray backPdf = co_await std::move(backWriting);
  // Both pictures are rendered side by side; each task runs from its call on.
  const CoverSurfaceRasterizer rasterizer;
  // The two PDFs stay in named variables until both pictures are awaited, as the tasks overlap.
  auto frontPng = rasterizer.rasterize(frontPdf);
  auto backPng = rasterizer.rasterize(backPdf);
  const QByteArray front = co_await std::move(frontPng);
  const QByteArray back = co_await std::move(backPng);
  // The composition saved is the document's, with its pagination refreshed, not the one passed in.
  // The trim comes from the same format the document was built with.
  QCoro::Task<Book> saving = m_backend->saveCover(book, encodeComposition(document.composition), front, back,
                                                  trimSizeWidthPt(format.trimSize), trimSizeHeightPt(format.trimSize));
  const Book saved = co_await std::move(saving);
  // Announced only after the save has returned, and with the record that came back. If saving
  // throws, nobody is told.
  QCoro::Task<void> telling = m_backend->coverSaved(saved);
  co_await std::move(telling);
  co_return saved;
}

QCoro::Task<Book> ProseCoverService::remove(ProseCoverSession session) {
  // No composition and no pictures means no cover; the trim size is still sent along.
  QCoro::Task<Book> saving = m_backend->saveCover(session.book, std::nullopt, std::nullopt, std::nullopt,
                                                  trimSizeWidthPt(session.format.trimSize),
                                                  trimSizeHeightPt(session.format.trimSize));
  const Book saved = co_await std::move(saving);
  QCoro::Task<void> telling = m_backend->coverSaved(saved);
  co_await std::move(telling);
  co_return saved;
}

QCoro::Task<void> ProseCoverService::design(QWidget* anchor, Theme theme, Book book) {
  // The widget may be deleted during any of the waits below. The guarded pointer then turns null,
  // and the shown test after each wait ends the flow instead of opening a dialog over it.
  const QPointer<QWidget> caller(anchor);
  const auto shown = [caller] { return caller && caller->isVisible(); };
  QCoro::Task<std::optional<ProseCoverSession>> preparing = awaitCoverOperation<ProseCoverSession>(
      caller, theme, QStringLiteral("Preparing Cover Designer"), [this, book] { return prepare(book); });
  std::optional<ProseCoverSession> prepared = co_await std::move(preparing);
  if (!prepared || !shown()) co_return;
  ProseCoverSession session = std::move(*prepared);
  bool newCover = !book.printCoverJson || book.printCoverJson->trimmed().isEmpty();
  // One pass is one opening of the designer. A save that yields no book starts another pass, with
  // the session as the last one left it; every other outcome returns.
  while (shown()) {
    CoverComposerDialogInput input;
    input.initialComposition = session.composition;
    input.trimWidthPt = trimSizeWidthPt(session.format.trimSize);
    input.trimHeightPt = trimSizeHeightPt(session.format.trimSize);
    input.pageCount = coverPageCount(session.composition, session.automaticPageCount);
    input.assets = session.assets;
    input.isNewCover = newCover;
    input.title = book.title;
    input.creator = m_backend->authorName();
    input.paginationStatus = session.paginationStatus;
    input.imageLoader = m_imageLoader;
    input.theme = theme;
    // Pictures the author uploads from the designer join the project's illustrations and this session.
    auto uploaded = std::make_shared<std::vector<IllustrationAsset>>();
    // This lambda only calls a coroutine and is not one itself: a coroutine lambda would read its
    // captures from the closure after suspending, while the function keeps its parameters in its
    // own frame.
    input.uploadArtwork = [backend = m_backend, book, uploaded](QByteArray bytes, QString fileName) {
      return prose_cover_service::uploadFromDesigner(backend, book, std::move(bytes), std::move(fileName), uploaded);
    };
    // The session as it stands while the designer is open: a format edited meanwhile changes its trim.
    auto live = std::make_shared<ProseCoverSession>(session);
    // Each check or surface gets a fresh copy that joins the current format and page count with
    // the pictures uploaded so far, so a picture can be used right after its upload.
    const auto seen = [live, uploaded] {
      ProseCoverSession now = *live;
      now.assets.insert(now.assets.end(), uploaded->begin(), uploaded->end());
      return now;
    };
    // Shared by the checks and surface pictures of this one opening; the next pass starts with an
    // empty map, so failed downloads get another try.
    auto pictures = std::make_shared<std::unordered_map<QString, std::optional<QByteArray>>>();
    // The sizes and page count offered by the designer are ignored, because the document takes
    // them from the live session.
    input.preflight = [this, seen, pictures](CoverComposition composition, double, double, std::int64_t) {
      return check(seen(), std::move(composition), pictures);
    };
    input.renderSurfacePng = [this, seen, pictures](CoverComposition composition, CoverSurface surface) {
      return surfacePng(seen(), std::move(composition), surface, pictures);
    };
    input.followBookSize = [this, book, live](std::function<void(double, double, std::int64_t)> resized) {
      // The watch callback cannot wait for a coroutine, so each change starts followFormat in the
      // background. It uses this service, which must therefore outlive the watch.
      return m_backend->watchFormats([this, book, live, resized] {
        startBackground(QStringLiteral("following the book's format"), followFormat(book, live, resized));
      });
    };
    // Only the first opening can count as a new cover; one reopened after a failed save continues
    // work already begun.
    newCover = false;
    QCoro::Task<std::optional<CoverComposerEditResult>> designing = CoverComposerDialog::run(caller, input);
    const std::optional<CoverComposerEditResult> result = co_await std::move(designing);
    // Format changes followed during editing are taken over before the result is handled, so the
    // save below uses the current trim and page count. The composition is left out, as it comes
    // from the designer's result.
    session.format = live->format;
    session.automaticPageCount = live->automaticPageCount;
    session.inputFingerprint = live->inputFingerprint;
    session.paginationStatus = live->paginationStatus;
    for (const IllustrationAsset& asset : *uploaded) {
      if (std::none_of(session.assets.begin(), session.assets.end(), [&](const auto& a) { return a.id == asset.id; }))
        session.assets.push_back(asset);
    }
    if (!result || !shown()) co_return;
    std::function<QCoro::Task<Book>()> save;
    if (const auto* applied = std::get_if<ApplyCoverComposerEditResult>(&*result)) {
      session.composition = applied->composition;  // kept for the designer should the save fail
      session.paginationStatus = paginationStatusFor(applied->composition, session.automaticPageCount);
      save = [this, session, composition = applied->composition] { return apply(session, composition); };
    } else {
      // The session's composition is untouched here, so if the removal fails the designer reopens
      // with the cover it had before.
      save = [this, session] { return remove(session); };
    }
    QCoro::Task<std::optional<Book>> saving =
        awaitCoverOperation<Book>(caller, theme, QStringLiteral("Saving Cover"), std::move(save));
    if (co_await std::move(saving)) co_return;
  }
}

QCoro::Task<void> ProseCoverService::followFormat(Book book, std::shared_ptr<ProseCoverSession> live,
                                                 std::function<void(double, double, std::int64_t)> resized) {
  QCoro::Task<FormatSpec> resolving = m_backend->resolveFormat(book);
  const FormatSpec format = co_await std::move(resolving);
  // A change that keeps the trim size ends here, without the cost of a new preparation.
  if (format.trimSize == live->format.trimSize) co_return;
  // Another trim sets the interior's pages anew, and with them the spine.
  QCoro::Task<ProseCoverSession> preparing = prepare(book);
  const ProseCoverSession fresh = co_await std::move(preparing);
  // The four fields are replaced together with no wait in between, so a snapshot of the live
  // session never mixes old and new values. The fresh composition is dropped, since the author is
  // still editing theirs.
  live->format = fresh.format;
  live->automaticPageCount = fresh.automaticPageCount;
  live->inputFingerprint = fresh.inputFingerprint;
  live->paginationStatus = fresh.paginationStatus;
  // Called last, so a check that the designer starts in response already finds the new trim and
  // page count.
  resized(trimSizeWidthPt(fresh.format.trimSize), trimSizeHeightPt(fresh.format.trimSize),
          coverPageCount(live->composition, fresh.automaticPageCount));
}

QString ProseCoverService::previewFileName(const Book& book) {
  const QString safe = fileNameSafeTitle(book.title);
  // A title that leaves nothing usable for a file name gives "book-print-cover.pdf".
  return (safe.isEmpty() ? QStringLiteral("book") : safe) + QStringLiteral("-print-cover.pdf");
}

// Prepares, renders and shows the wrap in turn. An empty result or a caller no longer visible ends
// the flow quietly after either step, and no composition is saved.
QCoro::Task<void> ProseCoverService::preview(QWidget* anchor, Theme theme, Book book) {
  const QPointer<QWidget> caller(anchor);
  const auto shown = [caller] { return caller && caller->isVisible(); };
  QCoro::Task<std::optional<ProseCoverSession>> preparing = awaitCoverOperation<ProseCoverSession>(
      caller, theme, QStringLiteral("Preparing Cover Preview"), [this, book] { return prepare(book); });
  const std::optional<ProseCoverSession> session = co_await std::move(preparing);
  if (!session || !shown()) co_return;
  QCoro::Task<std::optional<QByteArray>> rendering = awaitCoverOperation<QByteArray>(
      caller, theme, QStringLiteral("Rendering Cover Preview"), [this, session = *session] { return generatePreview(session); });
  const std::optional<QByteArray> pdf = co_await std::move(rendering);
  if (!pdf || !shown()) co_return;
  QCoro::Task<std::optional<bool>> previewing =
      FixedLayoutPrintCoverPreviewDialog::show(caller, theme, *pdf, previewFileName(book), false);
  co_await std::move(previewing);
}

}  // namespace qv
