/*
 * Runs the prose cover service against a backend held in memory, covering preparation, rendering,
 * saving, the designer and the preview. A test sets the answers on the fixture's FakeBackend,
 * calls the service, then reads the lists in which the backend recorded each download, upload,
 * interior and save. The service shares that backend, so answers changed between two calls take
 * effect in the next one. Time comes from a FakeClock, which makes stored calculation times exact.
 * The dialog tests start a flow as a coroutine, pump events until the wanted dialog is on top, act
 * on it as the author would, and finally await the flow.
 */
#include "studio/prose_cover/prose_cover_service.h"

#include "export/cover/cover_render_document.h"
#include "export/cover/cover_templates.h"
#include "export/format/folder_font_loader.h"
#include "platform/async/fake_clock.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/pdf_pages_view.h"
#include "studio/cover_designer/cover_composer_canvas.h"
#include "studio/cover_designer/cover_composer_controller.h"
#include "studio/cover_designer/cover_composer_dialog.h"
#include "studio/cover_designer/cover_operation_dialog.h"
#include "studio/fixed_layout/fixed_layout_print_cover_preview_dialog.h"
#include "studio/theme/theme.h"
#include "tests/support/await_task.h"
#include "tests/support/held_gate.h"
#include "tests/support/required_asset.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>

namespace qv {
namespace {

const Uuid kProjectId = Uuid::parse(QStringLiteral("3c4d5e6f-7081-4293-a4b5-c6d7e8f90a1b"));
const Uuid kFirstDraft = Uuid::parse(QStringLiteral("5d7e9f10-2a3b-4c4d-8e5f-60718293a4b5"));
const Uuid kActiveDraft = Uuid::parse(QStringLiteral("6e8fa021-3b4c-4d5e-9f60-718293a4b5c6"));
// No draft in saltRoad() has this id, so a stored cover naming it points at a draft that is gone.
const Uuid kGoneDraft = Uuid::parse(QStringLiteral("7f90b132-4c5d-4e6f-8071-8293a4b5c6d7"));

// A picture of one flat colour as PNG bytes. Different colours give different bytes, which the
// artwork tests use to tell pictures of the same name apart.
QByteArray pngOf(QColor color, QSize size = {60, 90}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

Draft draft(Uuid id, bool active) {
  Draft d{};
  d.id = id;
  d.name = active ? QStringLiteral("Active draft") : QStringLiteral("Old draft");
  d.isActive = active;
  return d;
}

// "The Salt Road" with an old draft first and the active draft second.
Book saltRoad() {
  Book b{};
  b.id = Uuid::parse(QStringLiteral("0b6f1c2e-7d1a-4c55-9a3e-1f2d3c4b5a69"));
  b.projectId = kProjectId;
  b.title = QStringLiteral("The Salt Road");
  b.isbn = QStringLiteral("978-0-306-40615-7");
  b.updatedAt = Timestamp::fromMillis(1'750'000'000'000);
  // The active draft is deliberately not the first, so that choosing the active one and falling
  // back to the first give different results.
  b.drafts = std::vector<Draft>{draft(kFirstDraft, false), draft(kActiveDraft, true)};
  return b;
}

// Sets no id, although the tests compare assets by id and need each one to have its own.
IllustrationAsset asset(const QString& fileName, const QString& storagePath) {
  IllustrationAsset a{};
  a.projectId = kProjectId;
  a.originalFileName = fileName;
  a.storagePath = storagePath;
  return a;
}

using Gate = qvtest::HeldGate;

// A server and interior writer held in memory, recording what they are asked.
class FakeBackend : public ProseCoverBackend {
 public:
  std::optional<QString> penName = QStringLiteral("Ines Calder");
  std::vector<Chapter> chapters;
  std::vector<FrontMatterPage> matter;
  std::vector<IllustrationAsset> projectAssets;
  SceneContents contents;
  FormatSpec format{.trimSize = TrimSize::s6x9};
  std::map<QString, QByteArray> files;  // by path
  // The page count reported for whatever interior is asked for. Changing it between two
  // preparations shows whether a count was calculated anew or taken from the stored cover.
  int pages = 212;
  // Not owned. While null, loadChapters answers without waiting; when set, the gate must outlive
  // the tasks held at it.
  Gate* chaptersGate = nullptr;

  // Paths are recorded even when no file is found for them.
  std::vector<QString> downloads;
  std::vector<std::pair<QString, QByteArray>> uploads;
  // Gets one entry for each call of generateInterior, so its size tells how often the service had
  // the interior rendered.
  std::vector<ProseInteriorInput> interiors;
  struct Save {
    std::optional<QString> text;
    std::optional<QByteArray> front, back;
    double width = 0, height = 0;
    // The update mark of the book handed to saveCover, which is the version the caller believes it
    // is replacing.
    std::optional<Timestamp> expectedUpdatedAt;
  };
  std::vector<Save> saves;
  int failingSaves = 0;  // the next saves the server refuses
  int savedCallbacks = 0;

  std::optional<QString> authorName() const override { return penName; }
  QCoro::Task<std::optional<QByteArray>> download(QString path) override {
    downloads.push_back(path);
    const auto it = files.find(path);
    co_return it == files.end() ? std::nullopt : std::optional<QByteArray>(it->second);
  }
  // Lays nothing out: the bytes are a mere PDF header and the count is `pages`, so the tests
  // control the page count directly.
  QCoro::Task<ProsePdfResult> generateInterior(ProseInteriorInput input) override {
    interiors.push_back(input);
    co_return ProsePdfResult{QByteArrayLiteral("%PDF-1.7"), pages};
  }
  // Each answer is a copy: a coroutine's co_return of a member would move from it.
  template <class T>
  static T copy(const T& value) {
    return value;
  }
  QCoro::Task<FormatSpec> resolveFormat(Book) override { co_return copy(format); }
  // The path holds the running number of the upload, counted after it was recorded: the first
  // front.jpg gets /1/front.jpg, and a later one of the same name gets another number. The two
  // therefore do not overwrite each other in `files`.
  QCoro::Task<IllustrationAsset> uploadLegacyCover(Book book, QByteArray bytes, QString fileName) override {
    uploads.emplace_back(fileName, bytes);
    IllustrationAsset a = asset(fileName, QStringLiteral("https://pictures.example/uploaded/%1/%2")
                                              .arg(uploads.size())
                                              .arg(fileName));
    a.projectId = book.projectId;
    // Lets a later preparation read the uploaded copy back by its storage path. The asset is not
    // added to `projectAssets`; a test that wants it found again puts it there itself.
    files[a.storagePath] = bytes;
    co_return a;
  }
  QCoro::Task<SceneContents> loadSceneContent(std::vector<Chapter>) override { co_return copy(contents); }
  QCoro::Task<std::vector<IllustrationAsset>> loadAssets(Book) override { co_return copy(projectAssets); }
  QCoro::Task<std::vector<FrontMatterPage>> loadFrontMatter(Book) override { co_return copy(matter); }
  QCoro::Task<std::vector<Chapter>> loadChapters(Draft) override {
    if (chaptersGate) co_await chaptersGate->passage();
    co_return copy(chapters);
  }
  QCoro::Task<Book> saveCover(Book book, std::optional<QString> text, std::optional<QByteArray> front,
                              std::optional<QByteArray> back, double width, double height) override {
    // Recorded before the refusal is decided, so `saves` counts refused attempts as well as
    // accepted ones.
    saves.push_back({text, front, back, width, height, book.updatedAt});
    if (failingSaves > 0) {
      --failingSaves;
      throw Error(QStringLiteral("The book was changed elsewhere."));
    }
    // Only the composition changes in the returned book: the update mark and the picture paths
    // stay as they came in.
    book.printCoverJson = text;
    co_return book;
  }
  QCoro::Task<void> coverSaved(Book) override {
    ++savedCallbacks;
    co_return;
  }
  std::function<void()> formatsChanged;  // set while a designer follows the formats
  // The returned token is merely non-null and does nothing when released, so `formatsChanged`
  // stays set afterwards. A test may call it only while the designer that registered it is still
  // open.
  std::shared_ptr<void> watchFormats(std::function<void()> changed) override {
    formatsChanged = std::move(changed);
    return std::make_shared<int>(0);
  }
};

struct ServiceFixture {
  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Timestamp::fromMillis(1'760'000'000'123));
  // Declared last because its initializer uses `backend` and `clock`, and members are built in
  // declaration order. The fonts are found through QV_SOURCE_DIR.
  ProseCoverService service{backend,
                            std::make_shared<FolderFontLoader>(qEnvironmentVariable("QV_SOURCE_DIR") +
                                                               QStringLiteral("/assets/fonts")),
                            clock};

  ProseCoverSession prepare(const Book& book) { return qvtest::await(service.prepare(book), std::chrono::seconds(30)); }
};

// Gives the message of the exception, or an empty string when the call returns normally, so
// comparing with an expected message also fails when nothing was thrown.
QString failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  }
  return {};
}

TEST(ProseCoverPreparation, ChoosesTheStoredDraftThenTheActiveOneThenTheFirst) {
  struct Case {
    const char* name;
    std::optional<Uuid> stored;
    bool anyActive;
    Uuid expected;
  };
  // Each row takes away the choice that would win before it. A stored id counts only if the book
  // still has that draft, so kGoneDraft falls through to the active draft, and to the first when
  // none is active.
  const Case cases[] = {
      {"the stored draft", kFirstDraft, true, kFirstDraft},
      {"a stored draft that is gone", kGoneDraft, true, kActiveDraft},
      {"no stored cover", std::nullopt, true, kActiveDraft},
      {"nothing active", kGoneDraft, false, kFirstDraft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceFixture f;
    Book book = saltRoad();
    // Index 1 is the active draft in saltRoad(); clearing its flag leaves no active draft.
    if (!c.anyActive) (*book.drafts)[1].isActive = false;
    if (c.stored) {
      CoverComposition stored;
      stored.prosePagination = ProseCoverPagination{.draftId = c.stored->toString()};
      book.printCoverJson = ProseCoverService::encodeComposition(stored);
    }
    const ProseCoverSession session = f.prepare(book);
    EXPECT_EQ(session.draft.id, c.expected);
    // The composition must name the draft actually used. Otherwise a gone id would be saved again
    // with the cover.
    EXPECT_EQ(session.composition.prosePagination->draftId, c.expected.toString());
    ASSERT_EQ(f.backend->interiors.size(), 1u);
    EXPECT_EQ(f.backend->interiors[0].draft.id, c.expected);
  }

  ServiceFixture f;
  Book draftless = saltRoad();
  // A book with no draft list and a book with an empty one are separate states, and both must end
  // in the same message.
  draftless.drafts.reset();
  EXPECT_EQ(failureOf([&] { f.prepare(draftless); }),
            QStringLiteral("Create a manuscript draft before designing its cover."));
  draftless.drafts = std::vector<Draft>{};
  EXPECT_EQ(failureOf([&] { f.prepare(draftless); }),
            QStringLiteral("Create a manuscript draft before designing its cover."));
  // Both failures come before any interior is asked for.
  EXPECT_TRUE(f.backend->interiors.empty());
}

TEST(ProseCoverPreparation, ABookWithoutACoverStartsWhiteInAutomaticPagination) {
  ServiceFixture f;
  FrontMatterPage shown{};
  shown.content = QStringLiteral("For Ada");
  FrontMatterPage hidden{};
  hidden.content = QStringLiteral("Draft notes");
  // The other page never sets this flag, so the test also relies on a new page being enabled by
  // default.
  hidden.isEnabled = false;
  hidden.sortOrder = 1;
  f.backend->matter = {shown, hidden};
  f.backend->projectAssets = {asset(QStringLiteral("map.png"), QStringLiteral("https://pictures.example/map.png"))};

  const ProseCoverSession session = f.prepare(saltRoad());
  const CoverComposition& c = session.composition;
  EXPECT_EQ(c.front, (CoverSurfaceSpec{QStringLiteral("#FFFFFF"), std::nullopt, PrintCoverCrop{0, 0, 1, 1}}));
  EXPECT_EQ(c.back, c.front);
  EXPECT_TRUE(c.elements.empty());
  EXPECT_EQ(c.prosePagination->mode, CoverPageCountMode::automatic);
  // The fresh calculation is already in the composition, stamped with the clock's time, so saving
  // the cover stores the count along with it.
  EXPECT_EQ(c.prosePagination->lastCalculated,
            (CoverPaginationCache{session.inputFingerprint, 212, Timestamp::fromMillis(1'760'000'000'123)}));
  EXPECT_EQ(session.automaticPageCount, 212);
  EXPECT_EQ(session.paginationStatus, (CoverPaginationStatus{CoverPaginationStatusKind::automatic, 212}));
  EXPECT_EQ(session.assets.size(), 1u);  // nothing to bring in, nothing uploaded
  EXPECT_TRUE(f.backend->uploads.empty());

  // Only the enabled page is part of the interior, with the draft's parts and the pen name.
  ASSERT_EQ(f.backend->interiors.size(), 1u);
  const ProseInteriorInput& in = f.backend->interiors[0];
  ASSERT_EQ(in.frontMatter.size(), 1u);
  EXPECT_EQ(in.frontMatter[0].content, QStringLiteral("For Ada"));
  EXPECT_EQ(in.authorName, QStringLiteral("Ines Calder"));
  EXPECT_EQ(in.format.trimSize, TrimSize::s6x9);
  // Computed here from the very input the backend received, so the session's fingerprint has to
  // describe what was really rendered.
  EXPECT_EQ(session.inputFingerprint, proseInteriorFingerprint(in));
}

TEST(ProseCoverPreparation, AStoredCountIsUsedWhileTheInteriorInputsHold) {
  ServiceFixture f;
  // An entry to change later. The scene belongs to no chapter in the fake, yet its text still has
  // to count in the fingerprint.
  f.backend->contents[Uuid::parse(QStringLiteral("8a9b0c1d-2e3f-4a5b-8c6d-7e8f9a0b1c2d"))] = QStringLiteral("[]");
  const ProseCoverSession first = f.prepare(saltRoad());
  ASSERT_EQ(f.backend->interiors.size(), 1u);

  // Saved with the cover, the calculation is found again: nothing is rendered.
  Book saved = saltRoad();
  saved.printCoverJson = ProseCoverService::encodeComposition(first.composition);
  // From here on any rendering would report 999, so a result of 212 can only come from the stored
  // entry.
  f.backend->pages = 999;
  f.clock->advance(std::chrono::hours(1));
  const ProseCoverSession again = f.prepare(saved);
  EXPECT_EQ(f.backend->interiors.size(), 1u);
  EXPECT_EQ(again.paginationStatus, (CoverPaginationStatus{CoverPaginationStatusKind::cached, 212}));
  EXPECT_EQ(again.inputFingerprint, first.inputFingerprint);
  EXPECT_EQ(again.composition.prosePagination->lastCalculated->calculatedAt,
            Timestamp::fromMillis(1'760'000'000'123 + 3'600'000));  // a new entry each time

  // The book's own title is no input of the interior.
  saved.title = QStringLiteral("The Salt Road: Revised");
  // Uses the same stored entry under the new title; a third preparation without a second rendering
  // shows that the title does not enter the fingerprint.
  f.prepare(saved);
  EXPECT_EQ(f.backend->interiors.size(), 1u);

  // A changed scene makes the entry stale: one rendering, its count used.
  f.backend->contents.begin()->second = QStringLiteral(R"([{"insert":"Dust.\n"}])");
  const ProseCoverSession stale = f.prepare(saved);
  EXPECT_EQ(f.backend->interiors.size(), 2u);
  EXPECT_EQ(stale.automaticPageCount, 999);
  EXPECT_EQ(stale.paginationStatus, (CoverPaginationStatus{CoverPaginationStatusKind::automatic, 999}));

  // Manual mode reports against the count even when it came from the cache.
  CoverComposition manual = stale.composition.copyWith(
      {.prosePagination = Clearable<ProseCoverPagination>(stale.composition.prosePagination->copyWith(
           {.mode = CoverPageCountMode::manual, .manualPageCount = Clearable<std::int64_t>(std::int64_t{240})}))});
  // The composition saved here already holds the count of 999 for the changed scene, so the next
  // preparation finds a matching entry and renders nothing.
  saved.printCoverJson = ProseCoverService::encodeComposition(manual);
  const ProseCoverSession counted = f.prepare(saved);
  EXPECT_EQ(f.backend->interiors.size(), 2u);
  // The manual 240 comes first and the calculated 999 second. Since they differ, the status is a
  // mismatch, not cached.
  EXPECT_EQ(counted.paginationStatus, (CoverPaginationStatus{CoverPaginationStatusKind::mismatch, 240, 999}));
}

TEST(ProseCoverPreparation, ANewerPreparationStopsTheOlderOne) {
  ServiceFixture f;
  Gate gate;
  f.backend->chaptersGate = &gate;
  // A QCoro task starts running at once, so both preparations are already under way and held in
  // loadChapters before either is awaited.
  QCoro::Task<ProseCoverSession> older = f.service.prepare(saltRoad());
  QCoro::Task<ProseCoverSession> newer = f.service.prepare(saltRoad());
  // Each call to prepare raises the number by one. The second call makes the first one out of date
  // while it is still waiting.
  EXPECT_EQ(f.service.generation(), 2);
  ASSERT_EQ(gate.waiting.size(), 2u);
  // Both tasks may go on now, and the older one has to give up with the cancellation exception
  // instead of returning a session.
  gate.open();
  EXPECT_THROW(qvtest::await(std::move(older), std::chrono::seconds(30)), ProseCoverPreparationCancelled);
  const ProseCoverSession session = qvtest::await(std::move(newer), std::chrono::seconds(30));
  EXPECT_EQ(session.automaticPageCount, 212);
  EXPECT_EQ(f.backend->interiors.size(), 1u);  // the older one rendered nothing
}

TEST(ProseCoverPreparation, OlderCoverPicturesBecomeArtworkUploadedOnce) {
  struct Case {
    const char* name;
    const char* frontPath;
    const char* backPath;
    std::vector<QString> uploadNames;
  };
  // The upload takes the last part of the path as its name. A trailing slash is ignored, so
  // covers/back/ gives "back"; an address with no path leaves no name and falls back to
  // front-cover.png. A back path of spaces alone counts as no picture.
  const Case cases[] = {
      {"named files", "https://pictures.example/covers/front.jpg", "covers/b/back-art.png",
       {QStringLiteral("front.jpg"), QStringLiteral("back-art.png")}},
      {"a bare host and a trailing slash", "https://pictures.example", "https://pictures.example/covers/back/",
       {QStringLiteral("front-cover.png"), QStringLiteral("back")}},
      {"a blank back", "https://pictures.example/f.png", "  ", {QStringLiteral("f.png")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceFixture f;
    Book book = saltRoad();
    book.frontCoverPath = QString::fromLatin1(c.frontPath);
    book.backCoverPath = QString::fromLatin1(c.backPath);
    f.backend->files[*book.frontCoverPath] = pngOf(Qt::red);
    // Bytes are stored even under the blank path, so in the last case the missing upload comes
    // from the blank check and not from a failed download.
    f.backend->files[*book.backCoverPath] = pngOf(Qt::blue);
    const ProseCoverSession session = f.prepare(book);
    std::vector<QString> names;
    for (const auto& upload : f.backend->uploads) names.push_back(upload.first);
    EXPECT_EQ(names, c.uploadNames);
    ASSERT_EQ(session.assets.size(), c.uploadNames.size());
    EXPECT_EQ(session.composition.front.assetId, session.assets[0].id.toString());
    EXPECT_EQ(session.composition.back.assetId.has_value(), c.uploadNames.size() == 2);
  }

  // The next preparation finds the pictures among the project's artwork and uploads nothing; a
  // picture of the same name with other bytes is uploaded.
  ServiceFixture f;
  Book book = saltRoad();
  book.frontCoverPath = QStringLiteral("https://pictures.example/covers/front.jpg");
  book.backCoverPath = QStringLiteral("https://pictures.example/covers/back.jpg");
  f.backend->files[*book.frontCoverPath] = pngOf(Qt::red);
  f.backend->files[*book.backCoverPath] = pngOf(Qt::blue);
  const ProseCoverSession first = f.prepare(book);
  ASSERT_EQ(f.backend->uploads.size(), 2u);
  // The fake does not list uploads among the project's artwork, so they are handed over here, as a
  // server would return them the next time.
  f.backend->projectAssets = first.assets;
  const ProseCoverSession second = f.prepare(book);
  EXPECT_EQ(f.backend->uploads.size(), 2u);
  EXPECT_EQ(second.assets.size(), 2u);
  EXPECT_EQ(second.composition.front.assetId, first.composition.front.assetId);
  EXPECT_EQ(second.composition.back.assetId, first.composition.back.assetId);
  // Same path and same file name, other bytes: only the back no longer matches its stored copy,
  // which makes three uploads in all and leaves the front's asset as it was.
  f.backend->files[*book.backCoverPath] = pngOf(Qt::green);
  const ProseCoverSession third = f.prepare(book);
  EXPECT_EQ(f.backend->uploads.size(), 3u);
  EXPECT_EQ(third.composition.front.assetId, first.composition.front.assetId);
  EXPECT_NE(third.composition.back.assetId, first.composition.back.assetId);

  // A missing picture is no artwork and no upload.
  ServiceFixture none;
  // The fake has no file for this path, so the download gives nullopt and preparation carries on
  // with a plain front.
  Book missing = saltRoad();
  missing.frontCoverPath = QStringLiteral("https://pictures.example/gone.png");
  EXPECT_EQ(none.prepare(missing).composition.front.assetId, std::nullopt);
  EXPECT_TRUE(none.backend->uploads.empty());
}

TEST(ProseCoverRendering, DownloadsOnlyTheArtworkInUseAndCountsByHandInManualMode) {
  ServiceFixture f;
  // Three assets for three situations: map is in the project but not on the cover, sea is used and
  // has bytes, and lost is used but cannot be downloaded.
  const IllustrationAsset map = asset(QStringLiteral("map.png"), QStringLiteral("https://pictures.example/map.png"));
  const IllustrationAsset sea = asset(QStringLiteral("sea.png"), QStringLiteral("https://pictures.example/sea.png"));
  IllustrationAsset lost = asset(QStringLiteral("lost.png"), QStringLiteral("https://pictures.example/lost.png"));
  lost.altText = QStringLiteral("A lost ship");
  f.backend->projectAssets = {map, sea, lost};
  f.backend->files[sea.storagePath] = pngOf(Qt::blue);
  const ProseCoverSession session = f.prepare(saltRoad());
  // Drops what preparation may have fetched, so that the list shows the downloads of
  // renderDocument alone.
  f.backend->downloads.clear();

  // The front uses lost and the back uses sea, the reverse of their order in the project, so the
  // download list shows which order is followed. The pagination names neither a draft nor a
  // calculation; the document is expected to take both from the session.
  const CoverComposition c = session.composition.copyWith(
      {.front = CoverSurfaceSpec{QStringLiteral("#FFFFFF"), lost.id.toString(), {}},
       .back = CoverSurfaceSpec{QStringLiteral("#FFFFFF"), sea.id.toString(), {}},
       .prosePagination = Clearable<ProseCoverPagination>(ProseCoverPagination{
           .mode = CoverPageCountMode::manual, .manualPageCount = 300})});
  const CoverRenderDocument d = qvtest::await(f.service.renderDocument(session, c), std::chrono::seconds(30));
  EXPECT_EQ(f.backend->downloads, (std::vector<QString>{sea.storagePath, lost.storagePath}));  // the session's order
  ASSERT_EQ(d.assets.size(), 2u);
  EXPECT_EQ(d.assets[0], (PrintCoverAsset{sea.id.toString(), std::nullopt, f.backend->files[sea.storagePath]}));
  // Artwork that could not be fetched keeps its place in the document, with its alt text and no
  // bytes, instead of being dropped or failing the rendering.
  EXPECT_EQ(d.assets[1], (PrintCoverAsset{lost.id.toString(), QStringLiteral("A lost ship"), std::nullopt}));
  // The manual 300 wins over the 212 pages calculated for the session.
  EXPECT_EQ(d.pageCount, 300);
  EXPECT_EQ(d.title, QStringLiteral("The Salt Road"));
  EXPECT_EQ(d.creator, QStringLiteral("Ines Calder"));
  EXPECT_EQ(d.isbn, QStringLiteral("978-0-306-40615-7"));
  EXPECT_EQ(d.trimWidthPt, 432);
  EXPECT_EQ(d.trimHeightPt, 648);
  // The pagination is the session's: its draft, fingerprint and count, mode and manual count kept.
  EXPECT_EQ(d.composition.prosePagination,
            (ProseCoverPagination{.mode = CoverPageCountMode::manual, .draftId = kActiveDraft.toString(),
                                  .manualPageCount = 300,
                                  .lastCalculated = CoverPaginationCache{session.inputFingerprint, 212,
                                                                         f.clock->now()}}));
}

bool haveFonts() {
  return QFile::exists(qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/assets/fonts/LiberationSerif-Regular.ttf"));
}

TEST(ProseCoverSaving, ApplySendsBothSurfacesAs300DpiPicturesAndRemoveSendsNothing) {
  QV_REQUIRE_INSTALLED(haveFonts(), "assets/fonts (scripts/setup copies them)");
  ServiceFixture f;
  const ProseCoverSession session = f.prepare(saltRoad());
  // Two different plain colours, so that swapped surfaces would show up in the pixel checks below.
  CoverComposition edited = session.composition;
  edited.front.background = QStringLiteral("#0000CC");
  edited.back.background = QStringLiteral("#CC0000");
  const Book saved = qvtest::await(f.service.apply(session, edited), std::chrono::seconds(60));
  ASSERT_EQ(f.backend->saves.size(), 1u);
  const FakeBackend::Save& save = f.backend->saves[0];
  EXPECT_EQ(save.width, 432);
  EXPECT_EQ(save.height, 648);
  // The service must pass on the book's update mark from the session, since the backend uses it to
  // notice a change made elsewhere.
  EXPECT_EQ(save.expectedUpdatedAt, saltRoad().updatedAt);
  ASSERT_TRUE(save.text && save.front && save.back);
  const auto decoded = ProseCoverService::decodeComposition(save.text);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->front.background, QStringLiteral("#0000CC"));
  EXPECT_EQ(decoded->prosePagination->lastCalculated->inputFingerprint, session.inputFingerprint);
  const QImage front = QImage::fromData(*save.front, "PNG");
  const QImage back = QImage::fromData(*save.back, "PNG");
  // Points become pixels at 300 to the inch: 432 / 72 × 300 = 1800 and 648 / 72 × 300 = 2700.
  EXPECT_EQ(front.size(), QSize(1800, 2700));
  EXPECT_EQ(back.size(), QSize(1800, 2700));
  // The pixel in the middle of the 1800 by 2700 picture.
  EXPECT_EQ(QColor(front.pixel(900, 1350)), QColor(0, 0, 0xCC));
  EXPECT_EQ(QColor(back.pixel(900, 1350)), QColor(0xCC, 0, 0));
  EXPECT_EQ(saved.printCoverJson, save.text);
  EXPECT_EQ(f.backend->savedCallbacks, 1);

  // Removal goes through the same saveCover call with the text and both pictures absent. The trim
  // size is still sent, and the saved callback runs a second time.
  qvtest::await(f.service.remove(session), std::chrono::seconds(30));
  ASSERT_EQ(f.backend->saves.size(), 2u);
  EXPECT_FALSE(f.backend->saves[1].text || f.backend->saves[1].front || f.backend->saves[1].back);
  EXPECT_EQ(f.backend->saves[1].width, 432);
  EXPECT_EQ(f.backend->savedCallbacks, 2);
}

template <class T>
T* topDialogOf(QWidget& window) {
  T* found = nullptr;
  qvtest::pumpUntil([&] { return (found = qobject_cast<T*>(DialogHost::of(&window)->topDialog())) != nullptr; });
  return found;
}

TEST(ProseCoverDesign, AFailedPreparationIsShownAndGoingBackEndsTheFlow) {
  // The designer and the preview start alike.
  for (const bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "preview" : "design");
    ServiceFixture f;
    QWidget window;
    window.resize(1400, 900);
    window.show();
    Book draftless = saltRoad();
    draftless.drafts.reset();
    // The flow runs up to its first wait at once and goes on only while events are pumped, so the
    // window has to live until the flow has been awaited.
    QCoro::Task<void> flow = preview ? f.service.preview(&window, Theme::classic(), draftless)
                                     : f.service.design(&window, Theme::classic(), draftless);
    CoverOperationDialog* wait = topDialogOf<CoverOperationDialog>(window);
    ASSERT_TRUE(wait);
    // The way back becomes visible once the operation has failed. isVisibleTo asks about the
    // button within its own dialog, whether or not the window itself is on screen.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return wait->backButton()->isVisibleTo(wait); }));
    EXPECT_EQ(wait->status()->text(), QStringLiteral("The cover operation failed. Your design has not been lost.\n\n"
                                                     "Create a manuscript draft before designing its cover."));
    wait->backButton()->click();
    // Going back from a failed preparation must let the coroutine finish; if it opened another
    // dialog instead, this wait would not end in time.
    qvtest::await(std::move(flow), std::chrono::seconds(10));
    EXPECT_FALSE(DialogHost::of(&window)->topDialog());
    EXPECT_TRUE(f.backend->saves.empty());
  }
}

TEST(ProseCoverDesign, AFailedSaveReopensTheDesignerOnTheEditedCover) {
  QV_REQUIRE_INSTALLED(haveFonts(), "assets/fonts (scripts/setup copies them)");
  ServiceFixture f;
  // One refusal only: the first save throws and the second goes through.
  f.backend->failingSaves = 1;
  AvatarImageLoader pictures;
  f.service.setImageLoader(&pictures);
  QWidget window;
  window.resize(1400, 900);
  window.show();
  QCoro::Task<void> flow = f.service.design(&window, Theme::classic(), saltRoad());

  // A book without a stored cover opens once on the starter design.
  CoverComposerDialog* designer = topDialogOf<CoverComposerDialog>(window);
  ASSERT_TRUE(designer);
  EXPECT_TRUE(designer->controller()->isUntouchedStarter());
  EXPECT_EQ(designer->canvas()->imageLoader(), &pictures) << "the artwork's pictures download";
  // The composition is edited as a copy and handed back through updateComposition, so the
  // controller learns of the change.
  CoverComposition edited = designer->controller()->composition();
  edited.front.background = QStringLiteral("#224466");
  designer->controller()->updateComposition(edited);
  designer->apply();

  CoverOperationDialog* saving = topDialogOf<CoverOperationDialog>(window);
  ASSERT_TRUE(saving);
  // A longer limit, because both surfaces are rendered at print size before the backend gets to
  // refuse the save.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return saving->backButton()->isVisibleTo(saving); }, std::chrono::seconds(60)));
  EXPECT_TRUE(saving->status()->text().endsWith(QStringLiteral("The book was changed elsewhere.")));
  saving->backButton()->click();

  // Back in the designer: the edit is there, and the starter design is not put in again.
  CoverComposerDialog* again = nullptr;
  // The first designer is only compared by address here and not used again, since it may already
  // be gone. The comparison keeps the wait from being met by the dialog that was just applied.
  ASSERT_TRUE(qvtest::pumpUntil([&] {
    again = qobject_cast<CoverComposerDialog*>(DialogHost::of(&window)->topDialog());
    return again && again != designer;
  }));
  // If the starter design were put in again, it would replace the author's edit.
  EXPECT_FALSE(again->controller()->isUntouchedStarter());
  EXPECT_EQ(again->canvas()->imageLoader(), &pictures);
  EXPECT_EQ(again->controller()->composition().front.background, QStringLiteral("#224466"));
  again->apply();
  qvtest::await(std::move(flow), std::chrono::seconds(60));
  // The refused attempt and the accepted one; the second carries the edit and freshly rendered
  // pictures.
  ASSERT_EQ(f.backend->saves.size(), 2u);
  const auto stored = ProseCoverService::decodeComposition(f.backend->saves[1].text);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->front.background, QStringLiteral("#224466"));
  EXPECT_EQ(QImage::fromData(*f.backend->saves[1].front, "PNG").size(), QSize(1800, 2700));
  // The refused save must not be announced, so two saves give a single callback.
  EXPECT_EQ(f.backend->savedCallbacks, 1);
}


TEST(ProseCoverDesign, TheOpenDesignerFollowsANewTrimAndSavesAtIt) {
  QV_REQUIRE_INSTALLED(haveFonts(), "assets/fonts (scripts/setup copies them)");
  ServiceFixture f;
  QWidget window;
  window.resize(1400, 900);
  window.show();
  QCoro::Task<void> flow = f.service.design(&window, Theme::classic(), saltRoad());
  CoverComposerDialog* designer = topDialogOf<CoverComposerDialog>(window);
  ASSERT_TRUE(designer);
  EXPECT_DOUBLE_EQ(designer->trimWidthPt(), 432);
  ASSERT_TRUE(f.backend->formatsChanged) << "the designer follows the formats while open";

  // The author's theme now prints at Letter size, which sets the interior's pages anew.
  f.backend->format.trimSize = TrimSize::letter;
  f.backend->pages = 300;
  // Taken before the change is announced, so that any later growth is the recount for the new
  // trim.
  const std::size_t counted = f.backend->interiors.size();
  f.backend->formatsChanged();
  // The designer follows the change asynchronously, so the new width has to be waited for: 8.5 in
  // × 72 = 612 points, and 11 in × 72 = 792 points for the height.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return designer->trimWidthPt() == 612; }, std::chrono::seconds(30)));
  EXPECT_DOUBLE_EQ(designer->trimHeightPt(), 792);
  EXPECT_GT(f.backend->interiors.size(), counted);
  EXPECT_EQ(designer->findChild<QLabel*>(QStringLiteral("cover-trim-size"))->text(),
            QStringLiteral("Trim 8.5 × 11 in (612 × 792 pt)"));
  designer->apply();
  qvtest::await(std::move(flow), std::chrono::seconds(60));
  ASSERT_EQ(f.backend->saves.size(), 1u);
  EXPECT_DOUBLE_EQ(f.backend->saves[0].width, 612);
  EXPECT_DOUBLE_EQ(f.backend->saves[0].height, 792);
  // The saved pictures follow the new trim too: 612 / 72 × 300 = 2550 and 792 / 72 × 300 = 3300.
  EXPECT_EQ(QImage::fromData(*f.backend->saves[0].front, "PNG").size(), QSize(2550, 3300));
}

// The titles of the waits shown in a window, in the order they open.
struct WaitTitles : QObject {
  std::vector<QString> seen;
  // The host becomes the parent and deletes this object, so it is made with new and not freed by
  // the test.
  explicit WaitTitles(QWidget* host) : QObject(host) { host->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) {
      // The cast finds the dialog's type only if the dialog is fully built before it is added to
      // the host. Qt sends ChildAdded straight away, and a parent passed to a constructor would
      // announce a child that is still a plain base object.
      if (auto* wait = qobject_cast<CoverOperationDialog*>(static_cast<QChildEvent*>(event)->child())) {
        seen.push_back(wait->findChild<QLabel*>(QStringLiteral("quorvantaDialogTitle"))->text());
      }
    }
    // Returning false lets the host handle the event as usual; the filter only listens.
    return false;
  }
};

TEST(ProseCoverPreview, PreparesRendersAndShowsTheWrapWithoutExport) {
  QV_REQUIRE_INSTALLED(haveFonts(), "assets/fonts (scripts/setup copies them)");
  ServiceFixture f;
  QWidget window;
  window.resize(1400, 900);
  window.show();
  Book book = saltRoad();
  CoverTemplateInput classic;
  classic.title = book.title;
  classic.creator = QStringLiteral("Ines Calder");
  classic.newId = [] { return Uuid::mint().toString(); };
  // Gives the book a stored cover built from a template, so that the preview has a finished design
  // to show.
  book.printCoverJson =
      ProseCoverService::encodeComposition(CoverTemplates::byKey(CoverTemplateKey::classic).buildComposition(classic));
  // Installed before the flow starts, because the first wait may open during the call to preview
  // itself.
  auto* titles = new WaitTitles(DialogHost::of(&window));
  QCoro::Task<void> flow = f.service.preview(&window, Theme::classic(), book);

  FixedLayoutPrintCoverPreviewDialog* preview = nullptr;
  ASSERT_TRUE(qvtest::pumpUntil(
      [&] { return (preview = qobject_cast<FixedLayoutPrintCoverPreviewDialog*>(DialogHost::of(&window)->topDialog())); },
      std::chrono::seconds(60)));
  // By the time the preview is on top both waits have been shown, the first for preparing and the
  // second for rendering.
  const std::vector<QString> waits = titles->seen;
  EXPECT_EQ(waits, (std::vector<QString>{QStringLiteral("Preparing Cover Preview"), QStringLiteral("Rendering Cover Preview")}));
  EXPECT_EQ(preview->fileName(), "The Salt Road-print-cover.pdf");
  EXPECT_FALSE(preview->exportButton()) << "the prose preview only shows";
  // Back, spine and front are shown as one wrap, so the document has a single page.
  EXPECT_EQ(preview->pages()->pageCount(), 1);
  QTest::mouseClick(preview->backButton(), Qt::LeftButton);
  qvtest::await(std::move(flow), std::chrono::seconds(10));
  EXPECT_TRUE(f.backend->saves.empty());
}

TEST(ProseCoverPreview, TheFileNameKeepsWhatAFileNameCanHold) {
  // Characters such as ? " : and / are dropped, not replaced, and outer spaces are trimmed, so
  // "Part 2/3" becomes "Part 23". When nothing is left of the title, or it was empty to begin
  // with, the name starts with "book".
  const std::pair<const char*, const char*> cases[] = {
      {"The Salt Road", "The Salt Road-print-cover.pdf"},
      {"  What? A \"Tide\": Part 2/3 ", "What A Tide Part 23-print-cover.pdf"},
      {"???", "book-print-cover.pdf"},
      {"", "book-print-cover.pdf"},
  };
  for (const auto& [title, name] : cases) {
    Book b = saltRoad();
    b.title = QString::fromUtf8(title);
    EXPECT_EQ(ProseCoverService::previewFileName(b), QString::fromUtf8(name)) << title;
  }
}

}  // namespace
}  // namespace qv
