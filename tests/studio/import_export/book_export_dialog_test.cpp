// The Word, EPUB and PDF export dialogs over the server double, with a fake save dialog and a fake web:
// the first book chosen on opening, the draft and pages that come with it, a stale page reply, the
// theme key, the written file with its summary, a cancelled save, a failure, the EPUB cover's roads,
// the PDF dialog's outputs and print files, and the written files read by the standard readers.

#include "studio/import_export/book_export_dialog.h"

#include "export/epub/epub_cover.h"

#include "export/cover/prose_cover_pagination.h"
#include "client/protocol/client.h"
#include "client/protocol/definitions/book_format.h"
#include "platform/async/clock.h"
#include "export/format/theme_choices.h"
#include "studio/providers/app_session.h"
#include "studio/providers/book_formats_provider.h"
#include "platform/archive/zip_archive.h"
#include "platform/core/errors.h"
#include "studio/components/cover_image_url.h"
#include "studio/components/file_pick.h"
#include "studio/import_export/import_export_looks.h"
#include "studio/import_export/pdf_preview_pages.h"
#include "studio/import_export/prose_print_files.h"
#include "studio/services/http_get_service.h"
#include "studio/theme/assets_directory.h"
#include "tests/export/pdf/pdf_test_support.h"
#include "tests/export/prose_book_support.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"
#include "tests/support/required_asset.h"

#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include "server/local/store.h"
#include "tests/support/server_double/local_backing.h"

using namespace qv;
using qvtest::pumpUntil;

namespace {

// Stands in for the native save dialog. The fixture hands the same shared object to the provider,
// so a test can change `answer` between two exports and read back what the dialog proposed. It
// writes nothing itself: it only answers with a path, and the export does the writing.
class FakeSave final : public FilePicker {
 public:
  QString answer;  // the chosen path; empty cancels
  QStringList asked;
  // Captured while the save dialog opens because a finished export then puts up its own success
  // message, and a test that looked afterwards could no longer see the earlier warning.
  QString snackAtSave;  // the message showing when the save dialog opened
  QCoro::Task<QString> saveFile(QWidget* parent, QString title, QString defaultName, QString extension) override {
    // Joined into one string so that a test compares the whole request at once, for example "Save
    // DOCX|AB Part.docx|docx".
    asked << title + u'|' + defaultName + u'|' + extension;
    // A parent without a snack bar host, or a host with no message up, is recorded as an empty
    // string, which is what tests compare with when they expect silence.
    SnackBarHost* snacks = SnackBarHost::of(parent);
    snackAtSave = snacks && snacks->isShowingMessage() ? snacks->currentText() : QString();
    QString chosen = answer;  // a copy: the answer stays for the next save
    co_return chosen;
  }
};

// Tells the two kinds of failed download apart. An address with a stored reply is answered even
// when its status is 404, while an address without one throws, and the error reaches the caller
// when it awaits the task, as a broken connection would.
class FakeWeb final : public HttpGetService {
 public:
  std::map<QString, HttpGetReply> replies;  // by address; others fail
  QStringList asked;
  QCoro::Task<HttpGetReply> get(QUrl url) override {
    // Recorded before the lookup, so requests that fail are counted too and a test can prove that
    // nothing was asked for or that nothing was retried.
    asked << url.toString();
    const auto it = replies.find(url.toString());
    if (it == replies.end()) throw Error(QStringLiteral("unreachable"));
    co_return it->second;
  }
};

// Two books: the first with an inactive and an active draft, the second with one draft.
Project twoBooks() {
  // Builds a fresh copy at each call. Tests call it again to get at the books they want to choose,
  // which works because the ids set here are fixed and match those the fixture loaded.
  Project project = test::sampleProject();
  Book& first = project.books->front();
  first.title = QStringLiteral("A/B: Part?");
  // The old draft is a copy of the sample's own draft, put in front of it. The active draft
  // therefore sits at index 1, and a dialog that simply took the first draft would be caught.
  Draft older = first.drafts->front();
  older.id = test::fixedId("cccccccc-0000-4000-8000-0000000000a1");
  older.name = QStringLiteral("Old draft");
  older.isActive = false;
  first.drafts->insert(first.drafts->begin(), older);
  Book second = first;
  second.id = test::fixedId("bbbbbbbb-0000-4000-8000-0000000000b2");
  second.title = QStringLiteral("Second Book");
  // The first book is left without a cover path, so exports of it make no web request; tests of
  // the cover download have to switch to this book.
  second.frontCoverPath = QStringLiteral("front.png");
  // The last draft is the active one here, since the old draft was inserted at the front, so this
  // copy keeps its active flag. It gets its own id and book id, and an empty chapter list in place
  // of the sample's chapters.
  Draft only = first.drafts->back();
  only.id = test::fixedId("cccccccc-0000-4000-8000-0000000000c3");
  only.bookId = second.id;
  only.name = QStringLiteral("Only draft");
  only.chapters = std::vector<Chapter>{};
  second.drafts = std::vector<Draft>{only};
  // `first` refers into this vector, and push_back may move the elements and leave it dangling.
  // Whatever reads `first` has to stay above this line.
  project.books->push_back(second);
  return project;
}

FrontMatterPage page(Uuid bookId, FrontMatterPageType type, std::optional<QString> title, int order, bool enabled) {
  // Value-initialised so that fields not set below start from defined values. The id is minted per
  // page, so several pages of one book can be stored side by side, while the creation time is
  // fixed.
  FrontMatterPage p{};
  p.id = Uuid::mint();
  p.bookId = bookId;
  p.pageType = type;
  // A caller that passes `QString()` gets a title that is present but empty, not an absent one.
  // That is the untitled page for which the dialog falls back to the name of the page type.
  p.title = std::move(title);
  p.content = QStringLiteral(R"([{"insert":"Page text\n"}])");
  p.sortOrder = order;
  p.isEnabled = enabled;
  p.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return p;
}

// Print files made of fixed bytes; remembers what it was asked for, or fails with `error`.
class FakePrintFiles final : public PrintFilesExporter {
 public:
  // `asked` and `targets` grow together: the entries at one index belong to the same call,
  // including calls that then fail with `error`.
  std::vector<ProseInteriorInput> asked;
  std::vector<ProsePrintTarget> targets;
  QString error;
  QCoro::Task<PrintFiles> generate(state::SharedRef, ProseInteriorInput input, ProsePrintTarget target,
                                   std::function<void(QString)> progress) override {
    asked.push_back(std::move(input));
    targets.push_back(target);
    // Reported before the error is thrown, so the failing case also covers a dialog that has
    // already been told of progress when the export breaks off.
    progress(QStringLiteral("Generating interior and cover…"));
    if (!error.isEmpty()) throw Error(error);
    // Three different byte strings, so that the content of the saved file shows which of the three
    // was picked for the chosen output.
    co_return PrintFiles{"%PDF-interior", "%PDF-cover", "PK-package"};
  }
};

// Sets up a project, a window and the fakes, then gives tests the steps they share: store pages,
// open the dialog, find the preview and read the message. The fakes are shared pointers created
// before the constructor body runs, so the same objects go into the provider overrides and stay
// reachable from the test.
struct ExportFixture : test::ManuscriptFixture {
  QWidget window;
  std::shared_ptr<FakeSave> save = std::make_shared<FakeSave>();
  std::shared_ptr<FakeWeb> web = std::make_shared<FakeWeb>();
  // Null unless the fixture was built with `fakePrint`, so a test may use it only in that case.
  std::shared_ptr<FakePrintFiles> print;  // the studio's own print files unless set before the start
  // How long the server's answer with each book's pages is held back, by book id.
  std::shared_ptr<std::map<QString, int>> pageDelays = std::make_shared<std::map<QString, int>>();
  // The directory and the exported files in it are removed together with the fixture, so a test
  // has to read its files while the fixture is alive.
  QTemporaryDir outDir{QDir::tempPath() + QStringLiteral("/qv-export-XXXXXX")};
  QString out(const QString& name) const { return outDir.path() + u'/' + name; }

  // The order matters. The overrides are collected first, restart() follows them and the project
  // is loaded after that; an override pushed later would come after the restart that is meant to
  // pick it up.
  explicit ExportFixture(const Project& project = twoBooks(), bool fakePrint = false) : ManuscriptFixture(project) {
    if (fakePrint) {
      print = std::make_shared<FakePrintFiles>();
      // The cast to the interface type is needed because the provider holds a pointer to the base
      // class, while the fixture keeps the concrete fake to inspect it.
      extraOverrides.push_back(printFilesExporterProvider.overrideWithValue(std::shared_ptr<PrintFilesExporter>(print)));
    }
    extraOverrides.push_back(filePickerProvider.overrideWithValue(std::shared_ptr<FilePicker>(save)));
    extraOverrides.push_back(httpGetServiceProvider.overrideWithValue(std::shared_ptr<HttpGetService>(web)));
    restart();
    loadProject();
    // The front matter pages, the themes and the artwork come from the local server. Faults only: the
    // double holds an answer back.
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
    // The profile the server acts for is the same one the tests use as the author of a saved
    // theme.
    backing.actAs(test::kProfileId.toString());
    // Carries the delay from one callback to the other. The handler looks up the requested book
    // and stores its delay, then returns no reply so that the local backing gives the real answer;
    // the last callback reads the stored number. This relies on the handler running first. The
    // value is shared because both callbacks outlive this constructor.
    auto delayNext = std::make_shared<int>(0);
    backing.route(
        QStringLiteral("frontMatter"), QStringLiteral("getPagesForBook"),
        [delays = pageDelays, delayNext](const qvtest::FakeServer::Call& call) -> std::optional<qvtest::FakeServer::Reply> {
          // The id is compared as text with the keys of `pageDelays`, which are written with
          // Uuid::toString(). A book without an entry is answered without delay.
          const QString id = jsonToQString(parseJson(call.raw).at("bookId").get<std::string>());
          *delayNext = delays->count(id) ? delays->at(id) : 0;
          return std::nullopt;
        },
        {}, {}, [delayNext] { return *delayNext; });
    backing.route(QStringLiteral("bookFormat"), QStringLiteral("listMyFormats"), {});
    backing.route(QStringLiteral("pictureBook"), QStringLiteral("getAssetsForProject"), {});
    window.resize(1000, 760);
    // A Qt widget counts as visible only when its ancestors are shown as well, so the isVisible()
    // checks in the tests depend on this window being shown.
    window.show();
  }

  // The book's front matter pages, stored on the server through its own calls; its answer with them is
  // held back `delayMs`.
  void frontMatter(const Uuid& bookId, int delayMs, const std::vector<FrontMatterPage>& pages) {
    (*pageDelays)[bookId.toString()] = delayMs;
    // Pages are stored in the order given, which may differ from their sort order; a test uses
    // that to see whether the dialog sorts them. Call this before opening the dialog, because
    // opening asks for the pages of the first book.
    for (const FrontMatterPage& p : pages)
      EXPECT_TRUE(qvtest::LocalBacking::of(server).call(QStringLiteral("frontMatter"), QStringLiteral("createPage"),
                                                         Json{{"page", toJson(p)}}));
  }

  // Starts the dialog's task without waiting for its end and hands it back through `shown`, whose
  // done() tells that the dialog has closed. The caller owns it and keeps it for as long as it
  // works with the dialog.
  BookExportDialog* open(BookExportKind kind, qvtest::Pending<void>& shown) {
    shown = qvtest::start(BookExportDialog::show(&window, state::SharedRef(ref()), kind));
    BookExportDialog* found = nullptr;
    // The condition itself stores the dialog it finds, so the result of the wait is not needed:
    // null means that no export dialog came to the top in time.
    pumpUntil([&] { return (found = qobject_cast<BookExportDialog*>(DialogHost::of(&window)->topDialog())) != nullptr; });
    return found;
  }
  // Finds the preview while it lies on top of the export dialog. It gives up after the default
  // waiting time and returns null, so tests that render real print files call it repeatedly inside
  // a longer wait.
  ProsePrintPreviewDialog* preview() {
    ProsePrintPreviewDialog* found = nullptr;
    pumpUntil([&] { return (found = qobject_cast<ProsePrintPreviewDialog*>(DialogHost::of(&window)->topDialog())) != nullptr; });
    return found;
  }
  QString snack() { return SnackBarHost::of(&window)->currentText(); }
  // Waits for the exact text and for the message to be up at the same moment, so a text left over
  // from an earlier message does not pass as a new one.
  bool snackShows(const QString& text) {
    return pumpUntil([&] { return SnackBarHost::of(&window)->isShowingMessage() && snack() == text; });
  }
  // Returns the labels in display order, so a comparison checks the order and the marks such as
  // "(Active)" along with the entries themselves.
  static QStringList items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
  }
};

TEST(BookExportDialog, OpensOnTheFirstBookWithItsActiveDraftAndPagesAndWritesTheWordFile) {
  ExportFixture f;
  // A second copy of the fixture's project, used for its ids and titles only.
  const Project project = twoBooks();
  const Uuid bookId = project.books->front().id;
  // Stored in reverse of their sort order, 2 before 1, so the row order checked below cannot come
  // from the order of storing.
  f.frontMatter(bookId, 0, {page(bookId, FrontMatterPageType::dedication, QString(), 2, false),
                            page(bookId, FrontMatterPageType::titlePage, QStringLiteral("Cover Page"), 1, true)});
  qvtest::Pending<void> shown;
  BookExportDialog* d = f.open(BookExportKind::docx, shown);
  ASSERT_TRUE(pumpUntil([&] { return d->book() && !d->loadingPages(); }));
  EXPECT_EQ(d->book()->title, "A/B: Part?");
  EXPECT_EQ(d->draft()->name, "First draft") << "the active draft, not the first";
  EXPECT_EQ(f.items(d->draftChoice()), (QStringList{"Old draft", "First draft (Active)"}));
  EXPECT_EQ(f.items(d->pageSizeChoice()), (QStringList{"US Letter", "A4"}));
  // Compared with the default computed for this book and an empty list of saved themes, so the
  // test does not depend on which built-in theme that is.
  EXPECT_EQ(d->themeKey(), defaultThemeKey(*d->book(), {}));
  ASSERT_EQ(d->pageRows().size(), 2u);
  EXPECT_EQ(d->pageRows()[0]->label()->text(), "Cover Page") << "pages by their order";
  EXPECT_EQ(d->pageRows()[1]->label()->text(), "Dedication") << "an untitled page by its type";
  EXPECT_TRUE(d->pageRows()[0]->box()->isChecked());
  EXPECT_FALSE(d->pageRows()[1]->box()->isChecked()) << "a page stored as disabled starts unticked";
  // Ticking the disabled page brings the included pages from one to two; what is exported follows
  // the ticks and not the stored flag.
  d->pageRows()[1]->box()->click();
  EXPECT_EQ(d->included().size(), 2u);
  EXPECT_TRUE(d->exportButton()->isEnabled());

  // A cancelled save writes nothing, says nothing and keeps the selection.
  d->exportButton()->click();
  // Both conditions are needed: the recorded request shows that the export got as far as the save
  // dialog, and the cleared flag shows that it has come back from it.
  ASSERT_TRUE(pumpUntil([&] { return f.save->asked.size() == 1 && !d->exporting(); }));
  // The title "A/B: Part?" loses the slash, the colon and the question mark, which leaves "AB
  // Part".
  EXPECT_EQ(f.save->asked.first(), "Save DOCX|AB Part.docx|docx");
  EXPECT_FALSE(shown.done());
  EXPECT_EQ(d->draft()->name, "First draft");

  f.save->answer = f.out(QStringLiteral("chosen name.docx"));
  d->exportButton()->click();
  // Unlike the cancelled save, a completed one closes the dialog. The message then names the
  // chosen file without its directory.
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
  EXPECT_TRUE(f.snackShows(QStringLiteral("Exported \"chosen name.docx\" successfully."))) << f.snack().toStdString();
  QFile written(f.save->answer);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  // A Word file is a zip archive whose text lives in word/document.xml, so finding that entry
  // shows that a real document was written and not an empty file.
  ZipReader docx(written.readAll());
  EXPECT_TRUE(docx.find(QStringLiteral("word/document.xml")));
  EXPECT_TRUE(f.web->asked.isEmpty()) << "no ornament to fetch for a glyph break";
}

TEST(BookExportDialog, AReplyForABookNoLongerChosenIsDropped) {
  ExportFixture f;
  const Project project = twoBooks();
  const Uuid first = project.books->at(0).id;
  const Uuid second = project.books->at(1).id;
  // The delays fix the order of events. The first book is asked for on opening and answers after
  // 150 ms; the second is asked for right after the switch and answers after 400 ms. The stale
  // reply thus arrives while the wanted one is still pending.
  f.frontMatter(first, 150, {page(first, FrontMatterPageType::copyright, QString(), 0, true)});
  f.frontMatter(second, 400, {page(second, FrontMatterPageType::epigraph, QString(), 0, true)});
  qvtest::Pending<void> shown;
  BookExportDialog* d = f.open(BookExportKind::docx, shown);
  // Waits for the book but not for its pages, so that the switch below happens while the first
  // book's reply is still held back.
  ASSERT_TRUE(pumpUntil([&] { return d->book().has_value(); }));
  d->chooseBook(project.books->at(1));
  // The first book's reply comes first; only the second's ends the loading.
  ASSERT_TRUE(pumpUntil([&] { return !d->loadingPages(); }));
  EXPECT_EQ(d->book()->id, second);
  ASSERT_TRUE(d->draft());
  EXPECT_EQ(d->draft()->name, "Only draft");
  ASSERT_EQ(d->pages().size(), 1u);
  EXPECT_EQ(d->pages().front().pageType, FrontMatterPageType::epigraph);
}

TEST(BookExportDialog, AProjectWithoutBooksOffersNothingToExport) {
  Project empty = test::sampleProject();
  // The list is present but empty: the project is loaded and has no books, which is not the same
  // as books that have not been loaded.
  empty.books = std::vector<Book>{};
  ExportFixture f(empty);
  qvtest::Pending<void> shown;
  BookExportDialog* d = f.open(BookExportKind::epub, shown);
  EXPECT_FALSE(d->bookChoice()->isEnabled());
  EXPECT_EQ(d->bookChoice()->placeholderText(), "No books in this project");
  EXPECT_EQ(d->draftChoice()->placeholderText(), "Select a book first");
  EXPECT_FALSE(d->exportButton()->isEnabled());
  // The note belongs to the EPUB dialog but needs something to export; the cover test below sees
  // it once a book and its draft are chosen.
  EXPECT_FALSE(d->pageNumberNote()->isVisible());
}

TEST(BookExportDialog, AFailedLoadKeepsTheSelectionAndSaysWhy) {
  ExportFixture f;
  // The failure hits the loading of chapters and scenes, which the export does after the button is
  // pressed. Opening the dialog and choosing the draft still succeed.
  f.tree.failMethod(QStringLiteral("getChaptersAndScenesForDraft"));
  qvtest::Pending<void> shown;
  BookExportDialog* d = f.open(BookExportKind::docx, shown);
  ASSERT_TRUE(pumpUntil([&] { return d->draft().has_value(); }));
  d->exportButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.snack().startsWith("Export failed: "); }));
  EXPECT_FALSE(d->exporting());
  EXPECT_TRUE(d->exportButton()->isVisible());
  EXPECT_TRUE(d->draft().has_value());
  // The text is loaded before the save dialog opens, so a failed load does not first ask the
  // author for a file name.
  EXPECT_TRUE(f.save->asked.isEmpty());
}

TEST(BookExportDialog, TheEpubCoverComesFromTheWebOrTheDefaultOne) {
  QFile defaultCover(assetsDirectory() + "/images/default_cover_front.png");
  ASSERT_TRUE(defaultCover.open(QIODevice::ReadOnly));
  // Also serves as the author's own cover in the "served" case. Being a real picture with known
  // bytes, it allows an exact comparison with what ends up in the book.
  const QByteArray fallback = defaultCover.readAll();
  // Dereferenced without a check: the test counts on this path giving an address. It is the same
  // address the dialog has to ask the fake web for.
  const QString coverUrl = *coverImageUrl(QStringLiteral("front.png"));

  struct Case {
    const char* name;
    std::optional<HttpGetReply> reply;  // none: the request fails
    std::optional<QString> message;
    bool usesDefault;
  };
  QImage webp(8, 8, QImage::Format_RGB32);
  webp.fill(Qt::red);
  QByteArray webpBytes;
  QBuffer buffer(&webpBytes);
  buffer.open(QIODevice::WriteOnly);
  // Without a WebP writer in this Qt, save() fails and `webpBytes` stays empty, which leaves the
  // WebP case out of the list.
  webp.save(&buffer, "WEBP");
  std::vector<Case> cases{
      {"served", HttpGetReply{200, fallback}, std::nullopt, false},
      {"404", HttpGetReply{404, "no"}, QStringLiteral("Cover image could not be downloaded (HTTP 404) — using the default cover."), true},
      {"not a picture", HttpGetReply{200, "<html>"}, QStringLiteral("Cover image could not be downloaded (the file is not a picture) — using the default cover."), true},
      {"unreachable", std::nullopt, QStringLiteral("Cover image could not be downloaded (unreachable) — using the default cover."), true},
  };
  // A WebP cover is taken as a picture (stored as PNG) where this Qt reads WebP.
  if (!webpBytes.isEmpty()) cases.push_back({"webp", HttpGetReply{200, webpBytes}, std::nullopt, false});
  // A new fixture per case, so the requests, the messages and the written file of one case cannot
  // be mistaken for those of another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportFixture f;
    // With no reply stored, the fake web throws "unreachable", and that word comes back in the
    // expected message in place of an HTTP status.
    if (c.reply) f.web->replies[coverUrl] = *c.reply;
    f.save->answer = f.out(QStringLiteral("book.epub"));
    qvtest::Pending<void> shown;
    BookExportDialog* d = f.open(BookExportKind::epub, shown);
    ASSERT_TRUE(pumpUntil([&] { return d->book().has_value(); }));
    d->chooseBook(twoBooks().books->at(1));
    ASSERT_TRUE(pumpUntil([&] { return d->draft().has_value(); }));
    EXPECT_TRUE(d->pageNumberNote()->isVisible());
    d->exportButton()->click();
    // Ends on success or on failure, so that a failed export is reported by the next line with its
    // own message instead of as a wait that ran out.
    pumpUntil([&] { return shown.done() || f.snack().startsWith("Export failed"); });
    ASSERT_FALSE(f.snack().startsWith("Export failed")) << f.snack().toStdString();
    ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
    // The warning has to be up when the save dialog opens, before the author settles on a file.
    // For a usable cover nothing may be showing.
    EXPECT_EQ(f.save->snackAtSave, c.message.value_or(QString()));
    // One request in each case, so a failed download is not tried again, and the first book,
    // chosen on opening, has caused none.
    EXPECT_EQ(f.web->asked, QStringList{coverUrl});
    QFile written(f.save->answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ZipReader epub(written.readAll());
    QByteArray coverBytes;
    // The cover is found by the start of its name because the extension depends on the picture's
    // format. If no entry matches, the bytes stay empty and the checks below work on a null image.
    for (std::int64_t i = 0; i < std::int64_t(epub.entryNames().size()); ++i)
      if (epub.entryNames()[std::size_t(i)].startsWith(QStringLiteral("OEBPS/images/cover."))) coverBytes = epub.read(i, 64 << 20);
    // Without the author's cover the studio makes one with the title and the author on it.
    const QImage coverImage = QImage::fromData(coverBytes);
    // The made cover is recognised by its pixel size alone. An 8 by 8 WebP picture, for instance,
    // cannot be taken for it.
    EXPECT_EQ(coverImage.size() == QSize(kTitledCoverWidth, kTitledCoverHeight), c.usesDefault) << coverImage.width();
    // Exact bytes are checked only where the served picture is the known one; the WebP picture is
    // converted on its way in, so its bytes differ. `reply` can be dereferenced here because the
    // cases that do not use the default cover have one.
    if (!c.usesDefault && c.reply->body == fallback) {
      EXPECT_EQ(coverBytes, fallback);
    }
  }
}

TEST(BookExportDialog, FileNamesDropWhatFileSystemsRefuse) {
  // Refused characters and control characters are dropped, then the ends are trimmed. In the
  // second case the angle brackets, the bar, the quotes and the star go; the spaces around the bar
  // remain, which gives two spaces between "Tales" and "Night". The last title has nothing left.
  const std::vector<std::pair<QString, QString>> cases{
      {"A/B: Part?", "AB Part"}, {"  <Tales> | \"Night\" * ", "Tales  Night"}, {"Tab\there", "Tabhere"}, {"/:?*", ""}};
  for (const auto& [title, safe] : cases) EXPECT_EQ(fileNameSafeTitle(title), safe) << title.toStdString();

  Project project = test::sampleProject();
  // This title becomes empty once cleaned, and without a substitute the proposed name would be the
  // extension alone.
  project.books->front().title = QStringLiteral("?:*");
  ExportFixture f(project);
  f.save->answer = f.out(QStringLiteral("book.docx"));
  qvtest::Pending<void> shown;
  BookExportDialog* d = f.open(BookExportKind::docx, shown);
  ASSERT_TRUE(pumpUntil([&] { return d->draft().has_value(); }));
  d->exportButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
  EXPECT_EQ(f.save->asked, QStringList{"Save DOCX|book.docx|docx"}) << "never the hidden \".docx\"";
}

TEST(BookExportDialog, WrittenFilesOpenInTheStandardReaders) {
  // The python in /usr/bin is preferred, and the search path is used only when there is none. This
  // matters where several are installed, since the docx module has to belong to the one that runs.
  QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
  if (python.isEmpty()) python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  const bool haveDocx =
      !python.isEmpty() && test::runProcess(python, {QStringLiteral("-c"), QStringLiteral("import docx")}).exitCode == 0;
  QV_REQUIRE_INSTALLED(haveDocx, "python3 with python-docx");
  const QString java = QStandardPaths::findExecutable(QStringLiteral("java"));
  const QString jar = QStringLiteral("/usr/share/java/epubcheck.jar");
  QV_REQUIRE_INSTALLED(!java.isEmpty() && QFileInfo::exists(jar), "The EPUB checker (epubcheck with Java)");

  ExportFixture f;
  // Filled in loop order, so index 0 is the Word file and index 1 the EPUB.
  QStringList written;
  for (BookExportKind kind : {BookExportKind::docx, BookExportKind::epub}) {
    // The EPUB's file name is part of the checker's output line that is matched at the end of the
    // test; change both together.
    f.save->answer = f.out(kind == BookExportKind::docx ? QStringLiteral("Book.docx") : QStringLiteral("Book.epub"));
    qvtest::Pending<void> shown;
    BookExportDialog* d = f.open(kind, shown);
    ASSERT_TRUE(pumpUntil([&] { return d->draft().has_value(); }));
    d->exportButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
    written << f.save->answer;
  }
  // Opening the document and counting its paragraphs makes the library parse it. The count is not
  // compared: a parse error shows as a nonzero exit code.
  const test::ProcessResult docx = test::runProcess(
      python, {QStringLiteral("-c"), QStringLiteral("import sys, docx\nd = docx.Document(sys.argv[1])\nprint(len(d.paragraphs))"),
               written[0]});
  EXPECT_EQ(docx.exitCode, 0) << docx.output.toStdString();
  // Java runs the checker program straight from its source file, with epubcheck on the class path.
  // The path is built from the QV_SOURCE_DIR environment variable, so the test needs it to be set.
  const test::ProcessResult epub = test::runProcess(
      java, {QStringLiteral("-XX:TieredStopAtLevel=1"), QStringLiteral("-cp"), jar,
             qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/tests/export/epub/check_epubs.java"), written[1]});
  EXPECT_EQ(epub.exitCode, 0) << epub.output.toStdString();
  // The summary line is checked along with the exit code so that warnings fail the test as well as
  // errors.
  EXPECT_TRUE(epub.output.contains(QStringLiteral("Book.epub: 0 errors, 0 warnings"))) << epub.output.toStdString();
}

TEST(PdfExportDialog, OutputsFollowTheTargetAndTheDigitalCoverBelongsToTheManuscript) {
  ExportFixture f;
  qvtest::Pending<void> shown;
  BookExportDialog* d = f.open(BookExportKind::pdf, shown);
  ASSERT_TRUE(pumpUntil([&] { return d->draft().has_value(); }));
  EXPECT_EQ(d->objectName(), "pdfExportDialog");
  EXPECT_EQ(d->outputChoice()->objectName(), "prose-pdf-output");
  EXPECT_EQ(d->digitalCoverRow()->objectName(), "include-digital-cover");
  EXPECT_EQ(f.items(d->pageSizeChoice()), (QStringList{"5\" × 8\"", "5.5\" × 8.5\"", "6\" × 9\"", "US Letter", "A4"}));
  EXPECT_EQ(d->pageSizeChoice()->currentText(), "US Letter");
  EXPECT_EQ(d->printLayoutRow()->label()->text(),
            "Print-book layout (gutter margins, running headers, outer page numbers, roman front matter)");
  EXPECT_EQ(f.items(d->outputChoice()), (QStringList{"Manuscript PDF", "Interior PDF", "Cover PDF", "Complete print package"}));
  EXPECT_TRUE(d->digitalCoverRow()->isVisible());
  EXPECT_FALSE(d->digitalCoverRow()->box()->isChecked()) << "off by default";
  // Switched on here so that the change of target below has a choice to clear.
  d->digitalCoverRow()->box()->click();
  EXPECT_TRUE(d->includeDigitalCover());

  // Print while the manuscript is chosen: the interior instead, and the cover switch gone and cleared.
  d->chooseTarget(PublishingTarget::print);
  EXPECT_EQ(d->output(), ProsePdfOutput::interior);
  EXPECT_FALSE(d->includeDigitalCover());
  EXPECT_FALSE(d->digitalCoverRow()->isVisible());
  EXPECT_EQ(f.items(d->outputChoice()), (QStringList{"Interior PDF", "Cover PDF", "Complete print package"}));
  EXPECT_EQ(d->outputChoice()->currentText(), "Interior PDF");
  // Back at submissions the output stays; the switch shows for the manuscript alone.
  d->chooseTarget(PublishingTarget::submission);
  EXPECT_EQ(d->output(), ProsePdfOutput::interior);
  EXPECT_FALSE(d->digitalCoverRow()->isVisible());
  // A combo box sends `activated` when the user picks an entry and not when code sets the index,
  // so the tests send it by hand. The number is a position in the current list: with all four
  // outputs listed, 3 is the package and 0 the manuscript.
  emit d->outputChoice()->activated(3);
  EXPECT_EQ(d->output(), ProsePdfOutput::package);
  EXPECT_EQ(d->exportButton()->text(), "Export package");
  emit d->outputChoice()->activated(0);
  EXPECT_TRUE(d->digitalCoverRow()->isVisible());
  EXPECT_EQ(d->exportButton()->text(), "Export PDF");

  // A tap anywhere on the print-layout line flips it.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(200, 5), QPointF(200, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(d->printLayoutRow(), &release);
  EXPECT_TRUE(d->printLayout());
}

// The manuscript written through the dialog: the PDF tools read it clean, the digital cover (the default
// one when the book has no front cover) is the first page and only when asked for.
// A book laid out in a saved 6 x 9 theme starts the print dialog at 6 x 9, so its cover is made at the
// size it was designed for; a book in a built-in theme starts at US Letter, and the Word file keeps its
// own two page sizes.
TEST(PdfExportDialog, TheTrimStartsAtTheBooksOwnTheme) {
  const Uuid themeId = test::fixedId("dddddddd-0000-4000-8000-0000000000d4");
  Project project = twoBooks();
  // Set after twoBooks() has copied the second book from the first, so the second one keeps its
  // built-in theme and can serve as the contrast at the end.
  project.books->front().formatId = themeId;
  ExportFixture f(project);
  // The author's saved theme, stored on the server through its own call.
  BookFormat theme{};
  theme.id = themeId;
  theme.authorId = test::kProfileId;
  theme.name = QStringLiteral("Pocket novel");
  theme.trimSize = QStringLiteral("6x9");
  // The theme has to be on the server before the provider loads below, since the dialog gets the
  // author's saved themes from that provider.
  ASSERT_TRUE(qvtest::LocalBacking::of(f.server).call(QStringLiteral("bookFormat"), QStringLiteral("saveFormat"),
                                                       Json{{"authorId", test::kProfileId.toString().toStdString()}, {"format", toJson(theme)}}));
  // The author's saved themes, loaded as a signed-in studio loads them.
  QtClock clock;
  auto session = std::make_shared<AppSession>();
  // The session needs both a client that talks to the server double and the signed-in profile set
  // on the next line before saved themes can be loaded.
  session->client = std::make_unique<Client>(f.server.apiUrl().toString(), &clock);
  session->appContext.profile = *f.appContext;
  f.container->notifier(appSessionProvider).set(session);
  // Awaited in full before the dialog opens, so that the book's theme is already known when the
  // dialog picks its starting page size.
  qvtest::await(f.container->notifier(bookFormatsProvider).load());
  ASSERT_FALSE(f.ref().read(bookFormatsProvider).empty());

  qvtest::Pending<void> shown;
  BookExportDialog* d = f.open(BookExportKind::pdf, shown);
  ASSERT_TRUE(pumpUntil([&] { return d->draft().has_value(); }));
  EXPECT_EQ(d->pageSizeChoice()->currentText(), "6\" × 9\"");
  // The page size is read again for the newly chosen book, so the 6 by 9 of the first does not
  // stick.
  d->chooseBook(project.books->back());
  EXPECT_EQ(d->pageSizeChoice()->currentText(), "US Letter");
}

TEST(PdfExportDialog, TheManuscriptPdfIsWrittenWholeWithItsCoverWhenAskedFor) {
  QV_REQUIRE_PDF_TOOLS();
  ExportFixture f;
  // Both rounds share one fixture, so the list of save requests keeps growing; that is why the
  // proposed name is checked on the last entry.
  for (const bool withCover : {false, true}) {
    SCOPED_TRACE(withCover ? "with the digital cover" : "without a cover");
    f.save->answer = f.out(withCover ? QStringLiteral("covered.pdf") : QStringLiteral("plain.pdf"));
    qvtest::Pending<void> shown;
    BookExportDialog* d = f.open(BookExportKind::pdf, shown);
    ASSERT_TRUE(pumpUntil([&] { return d->draft().has_value() && !d->loadingPages(); }));
    emit d->pageSizeChoice()->activated(2);  // 6 × 9
    if (withCover) d->digitalCoverRow()->box()->click();
    d->exportButton()->click();
    // The PDF is really laid out and written here, so the wait gets far more time than the
    // default.
    ASSERT_TRUE(pumpUntil([&] { return shown.done(); }, std::chrono::seconds(120)));
    EXPECT_TRUE(f.snackShows(QStringLiteral("Exported \"%1\" successfully.").arg(QFileInfo(f.save->answer).fileName())));
    EXPECT_EQ(f.save->asked.last(), "Save PDF|AB Part.pdf|pdf");
    EXPECT_TRUE(f.web->asked.isEmpty()) << "no front cover path: the default cover without a download";

    QFile written(f.save->answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const test::PdfFile pdf(written.readAll());
    const test::ProcessResult check = pdf.run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf.path()});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    const std::vector<QRectF> boxes = test::mediaBoxes(pdf);
    ASSERT_FALSE(boxes.empty());
    // PDF sizes are in points, 72 to the inch: 6 inches make 432 and 9 inches make 648. This shows
    // that the page size picked above reached the file.
    EXPECT_NEAR(boxes.front().width(), 432, 1e-4);
    EXPECT_NEAR(boxes.front().height(), 648, 1e-4);
    const QString images = pdf.run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf.path()}).output;
    // The listing has a row per image, starting with the page number and the image's index. The
    // pattern looks for a row of page 1, image 0; the leading line break keeps a page number such
    // as 11 from matching.
    const bool imageOnFirstPage = images.contains(QRegularExpression(QStringLiteral("\n\\s+1\\s+0\\s+image")));
    EXPECT_EQ(imageOnFirstPage, withCover) << images.toStdString();
    EXPECT_TRUE(pdf.text().contains(QStringLiteral("A/B: Part?"))) << "the title page comes after the cover";
  }
}

// The print outputs: the exporter gets the book as chosen with the print-book layout, the preview
// opens on the right tab, "Back to export settings" saves nothing and keeps the selection, a second
// export renders again, and saving writes the chosen file under its proposed name.
TEST(PdfExportDialog, PrintFilesAreSavedOnlyAfterThePreviewSaysSo) {
  struct Case {
    ProsePdfOutput output;
    QString tab, button, save, bytes;
  };
  const std::vector<Case> cases{
      {ProsePdfOutput::interior, "Interior PDF", "Save PDF", "Save PDF|AB Part-interior.pdf|pdf", "%PDF-interior"},
      {ProsePdfOutput::cover, "Cover PDF", "Save PDF", "Save PDF|AB Part-cover.pdf|pdf", "%PDF-cover"},
      {ProsePdfOutput::package, "Interior PDF", "Save package", "Save ZIP|AB Part-print-package.zip|zip", "PK-package"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(prosePdfOutputLabel(c.output).toStdString());
    // Uses the fake print files, so what is tested is the way from settings to preview to saved
    // file, without any rendering.
    ExportFixture f(twoBooks(), true);
    qvtest::Pending<void> shown;
    BookExportDialog* d = f.open(BookExportKind::pdf, shown);
    ASSERT_TRUE(pumpUntil([&] { return d->draft().has_value() && !d->loadingPages(); }));
    d->chooseTarget(PublishingTarget::print);
    // With the print target the list starts at the interior, because the manuscript is not
    // offered. Positions are therefore one lower than the output's value: the package goes from 3
    // to 2.
    emit d->outputChoice()->activated(int(c.output) - 1);
    ASSERT_EQ(d->output(), c.output);
    d->printLayoutRow()->box()->click();

    d->exportButton()->click();
    ProsePrintPreviewDialog* preview = f.preview();
    ASSERT_TRUE(preview);
    // The export task is suspended until the preview is answered, so the dialog counts as
    // exporting all this time.
    EXPECT_TRUE(d->exporting()) << "the export waits while the preview is open";
    EXPECT_EQ(preview->tabs()->tabText(preview->tabs()->currentIndex()), c.tab);
    EXPECT_EQ(preview->saveButton()->text(), c.button);
    EXPECT_EQ(preview->backButton()->toolTip(), "Back to export settings");
    EXPECT_EQ(preview->size(), f.window.size()) << "the preview fills the window";
    preview->backButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return !d->exporting(); }));
    EXPECT_TRUE(f.save->asked.isEmpty());
    EXPECT_FALSE(SnackBarHost::of(&f.window)->isShowingMessage());
    EXPECT_EQ(d->output(), c.output);
    EXPECT_TRUE(d->printLayout());

    // The save path is given only for the second round. The single entry expected in the request
    // list then shows that the first round did not open the save dialog at all.
    f.save->answer = f.out(QStringLiteral("print file"));
    d->exportButton()->click();
    preview = f.preview();
    ASSERT_TRUE(preview);
    preview->saveButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
    // Going back discards the print files made for the preview, because the settings may change
    // before the next export.
    ASSERT_EQ(f.print->asked.size(), 2u) << "the second export renders again";
    EXPECT_EQ(f.save->asked, QStringList{c.save});
    QFile written(f.save->answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), c.bytes.toLatin1());

    const ProseInteriorInput& request = f.print->asked.back();
    EXPECT_EQ(request.book.title, "A/B: Part?");
    EXPECT_EQ(request.draft.name, "First draft");
    EXPECT_EQ(f.print->targets.back(), c.output == ProsePdfOutput::interior ? ProsePrintTarget::interiorPdf
                              : c.output == ProsePdfOutput::cover  ? ProsePrintTarget::coverPdf
                                                                   : ProsePrintTarget::completePackage);
    EXPECT_FALSE(request.chapters.empty());
    // Chapters may come without a scene list, which counts as no scenes. The sum has to equal the
    // number of loaded texts, so a scene whose text is missing from the request is noticed.
    std::size_t scenes = 0;
    for (const Chapter& chapter : request.chapters) scenes += chapter.scenes ? chapter.scenes->size() : 0;
    EXPECT_EQ(request.sceneContent.size(), scenes) << "every scene's text loaded";
    const FormatSpec& format = request.format;
    EXPECT_DOUBLE_EQ(format.lineHeight, 1.25) << "the print target's line height";
    EXPECT_TRUE(format.mirrorMargins);
    // In points, 72 to the inch: 1.25 inches inside, 0.75 outside, and 1 inch at the top and
    // bottom. With mirrored margins the wider one stays at the binding on left and right pages
    // alike.
    EXPECT_EQ(std::tuple(format.marginInsidePt, format.marginOutsidePt, format.marginTopPt, format.marginBottomPt),
              std::tuple(90.0, 54.0, 72.0, 72.0));
    EXPECT_TRUE(format.runningHeaderEnabled);
    EXPECT_EQ(format.runningHeaderContent, RunningHeaderContent::authorTitle);
    EXPECT_EQ(format.pageNumberPosition, PageNumberPosition::footerOuter);
    EXPECT_TRUE(format.frontMatterRomanNumerals);
  }
}

TEST(PdfExportDialog, PrintFilesThatCannotBeMadeSayWhyAndKeepTheSelection) {
  // A book without a stored print cover, with the studio's own exporter and with one that refuses.
  for (const bool fake : {false, true}) {
    ExportFixture f(twoBooks(), fake);
    // The fake is given the same sentence that the studio's own exporter is expected to produce,
    // so both rounds check the same handling of a failure.
    if (fake) f.print->error = QStringLiteral("Design a print cover for this book before exporting print files.");
    qvtest::Pending<void> shown;
    BookExportDialog* d = f.open(BookExportKind::pdf, shown);
    ASSERT_TRUE(pumpUntil([&] { return d->draft().has_value() && !d->loadingPages(); }));
    // The target has not been changed, so all four outputs are listed and position 2 is the cover.
    emit d->outputChoice()->activated(2);
    d->exportButton()->click();
    const QString expected = fake ? "Export failed: Design a print cover for this book before exporting print files."
                                  : "Export failed: Design a print cover for this book before exporting print files.";
    EXPECT_TRUE(f.snackShows(expected)) << f.snack().toStdString();
    EXPECT_FALSE(d->exporting());
    EXPECT_EQ(d->output(), ProsePdfOutput::cover);
    EXPECT_TRUE(f.save->asked.isEmpty());
    EXPECT_FALSE(shown.done());
  }
}

TEST(PdfExportDialog, TheInteriorOfABookWithoutAPrintCoverIsMadeWithoutOne) {
  QV_REQUIRE_PDF_TOOLS();
  ExportFixture f;
  f.save->answer = f.out(QStringLiteral("interior.pdf"));
  qvtest::Pending<void> shown;
  BookExportDialog* d = f.open(BookExportKind::pdf, shown);
  ASSERT_TRUE(pumpUntil([&] { return d->draft().has_value() && !d->loadingPages(); }));
  emit d->outputChoice()->activated(1);
  ASSERT_EQ(d->output(), ProsePdfOutput::interior);
  d->exportButton()->click();
  ProsePrintPreviewDialog* preview = nullptr;
  // preview() has a shorter time limit of its own and returns null when it runs out; the outer
  // wait calls it again until the real rendering is finished.
  ASSERT_TRUE(pumpUntil([&] { return (preview = f.preview()) != nullptr; }, std::chrono::seconds(120))) << f.snack().toStdString();
  EXPECT_TRUE(preview->tabs()->isTabVisible(0));
  // The cover's tab is hidden, not removed, so the position of each tab stays the same whether or
  // not there is a cover.
  EXPECT_FALSE(preview->tabs()->isTabVisible(1)) << "no cover to show";
  preview->saveButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }, std::chrono::seconds(60)));
  EXPECT_EQ(f.save->asked.last(), "Save PDF|AB Part-interior.pdf|pdf");
  QFile written(f.save->answer);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const test::PdfFile pdf(written.readAll());
  EXPECT_EQ(pdf.run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf.path()}).exitCode, 0);
  // The title page comes first: no cover page in front of it.
  EXPECT_TRUE(pdf.pageText(1).contains(QStringLiteral("A/B: Part?"))) << pdf.pageText(1).toStdString();
}

TEST(PdfExportDialog, ATitleOfOnlyRefusedCharactersIsSavedAsBook) {
  Project project = twoBooks();
  project.books->front().title = QStringLiteral("<>:?*");
  ExportFixture f(project, true);
  // The numbers are positions in the full list of outputs, where 0 would be the manuscript.
  for (const auto& [output, name] : std::vector<std::pair<int, QString>>{
           {1, "book-interior.pdf"}, {2, "book-cover.pdf"}, {3, "book-print-package.zip"}}) {
    qvtest::Pending<void> shown;
    BookExportDialog* d = f.open(BookExportKind::pdf, shown);
    ASSERT_TRUE(pumpUntil([&] { return d->draft().has_value() && !d->loadingPages(); }));
    emit d->outputChoice()->activated(output);
    d->exportButton()->click();
    ProsePrintPreviewDialog* preview = f.preview();
    ASSERT_TRUE(preview);
    preview->saveButton()->click();
    // The fixture is shared by the three rounds, so the number of save requests after each round
    // equals its output number: 1, 2, 3. The list of rounds has to keep this order.
    ASSERT_TRUE(pumpUntil([&] { return f.save->asked.size() == output; }));
    // The bars on both sides make this a match of the whole proposed name and not just of its end.
    EXPECT_TRUE(f.save->asked.last().contains(u'|' + name + u'|')) << f.save->asked.last().toStdString();
    // The save path is empty, so each save counts as cancelled and the dialog stays open. It has
    // to be closed by hand before the next round opens another.
    d->closeWithoutResult();
    ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
  }
}


// The studio's own print files, made from a print cover stored on the first book.
struct PrintCoverFixture : ExportFixture {
  explicit PrintCoverFixture(const CoverComposition& cover) : ExportFixture(withCover(cover)) {}
  // Static because it runs before the base fixture is constructed: the cover has to be part of the
  // project that the base loads.
  static Project withCover(const CoverComposition& cover) {
    Project project = twoBooks();
    project.books->front().printCoverJson = encodeComposition(cover);
    return project;
  }
  // The project's artwork as the server holds it, in this order (addresses of an image host of its own).
  void serveAssets(const std::vector<IllustrationAsset>& assets) {
    Json list = Json::array();
    for (IllustrationAsset a : assets) {
      // The assets are listed by project, so each one is given the id of the fixture's project
      // before it is stored.
      a.projectId = twoBooks().id;
      list.push_back(toJson(a));
    }
    qvtest::LocalBacking::of(server).putRecords(QStringLiteral("IllustrationAsset"), twoBooks().id.toString(), list, "projectId");
  }
  // Counts the calls that reached the server, which shows whether the export needed the artwork
  // list at all.
  int assetListings() const {
    return int(server.callsOf(QStringLiteral("pictureBook"), QStringLiteral("getAssetsForProject")).size());
  }
};

// The stated size of 8 by 8 pixels matches the picture the test serves for this asset, and the
// address is where the fake web will be asked for it.
IllustrationAsset artwork(const char* id, const QString& address) {
  IllustrationAsset asset{};
  asset.id = test::fixedId(id);
  asset.storagePath = address;
  asset.originalFileName = QStringLiteral("art.png");
  asset.mimeType = QStringLiteral("image/png");
  asset.byteSize = 1;
  asset.pixelWidth = 8;
  asset.pixelHeight = 8;
  asset.altText = QStringLiteral("A lighthouse at dusk");
  asset.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return asset;
}

TEST(PdfExportDialog, ACoverWithoutArtworkBecomesInteriorAndCoverFilesThatPassTheChecker) {
  QV_REQUIRE_PDF_TOOLS();
  // A default composition is stored as a print cover but names no artwork, so the files can be
  // made without the project's asset list and without the web.
  PrintCoverFixture f{CoverComposition{}};
  for (const auto& [output, name] : std::vector<std::pair<int, QString>>{{1, "interior.pdf"}, {2, "cover.pdf"}}) {
    SCOPED_TRACE(name.toStdString());
    f.save->answer = f.out(name);
    qvtest::Pending<void> shown;
    BookExportDialog* d = f.open(BookExportKind::pdf, shown);
    ASSERT_TRUE(pumpUntil([&] { return d->draft().has_value() && !d->loadingPages(); }));
    emit d->outputChoice()->activated(output);
    d->exportButton()->click();
    ProsePrintPreviewDialog* preview = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] { return (preview = qobject_cast<ProsePrintPreviewDialog*>(DialogHost::of(&f.window)->topDialog())) != nullptr; },
        std::chrono::seconds(120)));
    preview->saveButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
    EXPECT_EQ(f.assetListings(), 0) << "no artwork used: the project's assets are not asked for";
    EXPECT_TRUE(f.web->asked.isEmpty());

    QFile written(f.save->answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const test::PdfFile pdf(written.readAll());
    const test::ProcessResult check = pdf.run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf.path()});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    const std::vector<QRectF> boxes = test::mediaBoxes(pdf);
    ASSERT_FALSE(boxes.empty());
    // Output 1 is the interior with its many pages; output 2 is the cover as a single sheet.
    if (output == 1) {
      EXPECT_GT(boxes.size(), 1u) << "the interior has its pages";
      EXPECT_TRUE(pdf.text().contains(QStringLiteral("A/B: Part?")));
    } else {
      ASSERT_EQ(boxes.size(), 1u) << "one full-wrap page";
      // Even before the spine is added, two US Letter panels make 17 inches of width against 11 of
      // height.
      EXPECT_GT(boxes.front().width(), boxes.front().height()) << "back, spine and front side by side";
    }
  }
}

TEST(PdfExportDialog, UsedArtworkDownloadsOnceEachAndMissingArtworkStopsWithThePreflightMessages) {
  CoverComposition cover;
  // The front uses the asset ending in a1, which can be downloaded, and the back the one ending in
  // b2, which answers 404. The asset ending in c3 is listed but not used on the cover.
  cover.front.assetId = QStringLiteral("aaaaaaaa-0000-4000-8000-0000000000a1");
  cover.back.assetId = QStringLiteral("aaaaaaaa-0000-4000-8000-0000000000b2");
  PrintCoverFixture f{cover};
  const QString good = QStringLiteral("https://art.example.test/front.png");
  const QString gone = QStringLiteral("https://art.example.test/back.png");
  f.serveAssets({artwork("aaaaaaaa-0000-4000-8000-0000000000c3", QStringLiteral("https://art.example.test/unused.png")),
                 artwork("aaaaaaaa-0000-4000-8000-0000000000b2", gone),
                 artwork("aaaaaaaa-0000-4000-8000-0000000000a1", good)});
  // Eight pixels stretched over a cover panel several inches wide give about one pixel per inch,
  // which is what brings up the finding about 300 DPI.
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::darkBlue);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  f.web->replies[good] = HttpGetReply{200, png};
  f.web->replies[gone] = HttpGetReply{404, QByteArrayLiteral("not here")};

  qvtest::Pending<void> shown;
  BookExportDialog* d = f.open(BookExportKind::pdf, shown);
  ASSERT_TRUE(pumpUntil([&] { return d->draft().has_value() && !d->loadingPages(); }));
  emit d->outputChoice()->activated(3);
  d->exportButton()->click();
  // Waits for the end of the export and not for a preview, since the findings stop it before one
  // opens. This relies on the click having set the exporting flag at once.
  ASSERT_TRUE(pumpUntil([&] { return !d->exporting(); }, std::chrono::seconds(120)));
  // One listing serves both pieces of artwork.
  EXPECT_EQ(f.assetListings(), 1);
  EXPECT_EQ(f.web->asked, (QStringList{gone, good})) << "in the listed order, one after another; unused art never";
  // Every finding, errors and warnings, one per line: the back's artwork is the one that is missing.
  const QString expected =
      QStringLiteral("Export failed: Most paperback printers require at least 24 interior pages.\n"
                     "Cover artwork is below 300 effective DPI.\n"
                     "Full-surface artwork crosses the safe-area boundary.\n"
                     "Cover artwork is unavailable.\n"
                     "Full-surface artwork crosses the safe-area boundary.\n"
                     "The barcode guide is enabled, but the publication has no ISBN.");
  EXPECT_TRUE(f.snackShows(expected)) << f.snack().toStdString();
  EXPECT_EQ(d->output(), ProsePdfOutput::package);
  EXPECT_TRUE(f.save->asked.isEmpty());
  EXPECT_FALSE(shown.done());
}

}  // namespace

// Characters a PDF cannot hold are left out of the manuscript and of the interior; the success says
// how many and where the first was.
TEST(PdfExportDialog, ThePdfSaysWhichCharactersWereLeftOutWithItsSuccess) {
  QV_REQUIRE_PDF_TOOLS();
  // The manuscript and the interior take different ways to the file, one straight to saving and
  // one through the preview, and both have to carry the note about left-out characters to the
  // final message.
  for (const ProsePdfOutput output : {ProsePdfOutput::standard, ProsePdfOutput::interior}) {
    SCOPED_TRACE(prosePdfOutputLabel(output).toStdString());
    ExportFixture f;
    // U+FFFE and U+FDD0 are code points that Unicode reserves as noncharacters. The raw string
    // keeps the escapes as typed, and the JSON reader turns them into the two characters. The text
    // has to be changed before the export loads it.
    f.tree.editElsewhere(test::kSceneId.toString(),
                         QStringLiteral(R"([{"insert":"The ferry\uFFFE left at dawn\uFDD0.\n"}])"));
    f.save->answer = f.out(QStringLiteral("left out.pdf"));
    qvtest::Pending<void> shown;
    BookExportDialog* d = f.open(BookExportKind::pdf, shown);
    ASSERT_TRUE(pumpUntil([&] { return d->draft().has_value() && !d->loadingPages(); }));
    // All four outputs are listed here, so the output's value is also its position in the list;
    // the next line makes sure of it.
    emit d->outputChoice()->activated(int(output));
    ASSERT_EQ(d->output(), output);
    d->exportButton()->click();
    // The manuscript is saved without a preview, so waiting for one in that round would end in a
    // failure.
    if (output == ProsePdfOutput::interior) {
      ProsePrintPreviewDialog* preview = nullptr;
      ASSERT_TRUE(pumpUntil([&] { return (preview = f.preview()) != nullptr; }, std::chrono::seconds(120)));
      preview->saveButton()->click();
    }
    ASSERT_TRUE(pumpUntil([&] { return shown.done(); }, std::chrono::seconds(120))) << f.snack().toStdString();
    EXPECT_TRUE(f.snackShows(QStringLiteral("Exported \"left out.pdf\" successfully. 2 characters that cannot be "
                                            "printed were left out, the first in the chapter \u201CBeginnings\u201D.")))
        << f.snack().toStdString();
    QFile written(f.save->answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const test::PdfFile pdf(written.readAll());
    // Runs of white space are folded into single spaces first, so a line break in the layout does
    // not matter. The match also shows that the two characters went without leaving a gap or a
    // substitute sign behind.
    EXPECT_TRUE(pdf.text().simplified().contains(QStringLiteral("The ferry left at dawn."))) << pdf.text().toStdString();
  }
}
