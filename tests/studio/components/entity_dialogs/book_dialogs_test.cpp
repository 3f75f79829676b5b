// The project details dialog and the Edit Book dialog against the local server.

#include "studio/components/book_cover_image.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/entity/edit_book_dialog.h"
#include "studio/components/dialogs/entity/project_details_dialog.h"
#include "studio/components/dialogs/entity/project_dialogs.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"
#include "tests/support/server_double/local_backing.h"
#include "server/local/store.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryFile>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;
using namespace qvtest;

namespace {

using Reply = FakeServer::Reply;

// Opens the project details and Edit Book dialogs in a shown window and compares what the widgets
// show, what request goes out and what the server then stores. richBook() supplies a book with
// many optional fields filled, so a save that loses one of them is noticed. BookServer has to
// exist before a dialog loads or saves books, because it routes those calls and replaces the
// project the server holds. A typical test then starts show(), waits until the dialog is on top,
// works its widgets and pumps events until the pending answer is done.
Book richBook() {
  Book book = (*sampleProject().books)[0];
  Project parent = sampleProject();
  // The book carries this copy of its project, so the copy drops its own book list; otherwise the
  // book's JSON would contain the project's books again, itself among them.
  parent.books.reset();
  book.project = parent;
  book.subtitle = QStringLiteral("Salt and Iron");
  book.description = QStringLiteral("A harbour town at the edge of the map.");
  book.genre = QStringLiteral("Fantasy");
  book.isbn = QStringLiteral("978-0-00-000000-0");
  book.yearPublished = 2024;
  book.targetWordCount = 80000;
  book.frontCoverPath = QStringLiteral("front.png");
  book.status = QStringLiteral("editing");
  book.formatId = Uuid::mint();
  book.updatedAt = Timestamp::fromMillis(1'710'000'000'000);
  return book;
}

// The project's books on the local server (the manuscript fixture's project), which takes every book
// call the dialogs make. Faults only: the double holds an answer back.
struct BookServer {
  EntityDialogFixture& f;
  LocalBacking& backing;
  BookServer(EntityDialogFixture& fixture, std::vector<Book> books) : f(fixture), backing(LocalBacking::of(fixture.server)) {
    // The author's own projects, as the server lists them for the profile the studio is signed in as.
    backing.actAs(kProfileId.toString());
    backing.route(QStringLiteral("projects"), QStringLiteral("getProjectsForAuthor"), {});
    backing.route(QStringLiteral("projects"), QStringLiteral("updateBook"), {});
    backing.route(QStringLiteral("fileUpload"), QStringLiteral("uploadCover"), {});
    set(std::move(books));
  }
  // By default the server holds the one book from richBook(). Its id is kBookId, which is how
  // tests find it again after a save or a delete.
  explicit BookServer(EntityDialogFixture& fixture) : BookServer(fixture, {richBook()}) {}
  // The project holds these books, in this order.
  void set(std::vector<Book> books) {
    // Starts from the whole sample project and swaps just the book list, so an empty vector stores
    // an empty list, not a missing one.
    Json project = toJson(sampleProject());
    Json list = Json::array();
    for (Book& b : books) {
      // The vector came in by value, so clearing the project here leaves the caller's books as
      // they were. The stored books hold no nested project.
      b.project = std::nullopt;
      list.push_back(toJson(b));
    }
    project["books"] = list;
    f.tree.setProject(project);
  }
  // Parses the row anew at each call, so a test sees the state after the latest request. A missing
  // row gives nullopt, which is how the delete test recognises a removed book; tests that
  // dereference the result directly rely on the row being there.
  std::optional<Book> stored(const Uuid& id) {
    const auto row = backing.store().record(QStringLiteral("Book"), id.toString());
    return row ? std::optional<Book>(fromJson<Book>(row->json())) : std::nullopt;
  }
};

TEST(ProjectDetailsDialog, FormatsItsNumbersAndLabels) {
  struct Percent {
    double progress;
    const char* text;
  };
  // Progress is held between 0 and 1 before it is formatted: 1.5 reads 100.0% and -0.3 reads 0.0%.
  // Within the range one decimal is kept, so 0.1234 is 12.34 percent and reads 12.3%.
  for (const Percent& p : {Percent{1.5, "100.0% complete"}, Percent{-0.3, "0.0% complete"}, Percent{0.5, "50.0% complete"},
                           Percent{0.1234, "12.3% complete"}}) {
    EXPECT_EQ(ProjectDetailsDialog::percentText(p.progress), QString::fromLatin1(p.text)) << p.progress;
  }
  struct Target {
    std::int64_t words;
    const char* text;
  };
  // Targets appear in rounded thousands with halves going up: 1500 is 1.5 and gives 2k, 2500 is
  // 2.5 and gives 3k, where rounding halves to even would give 2k. A small target of 400 reads 0k.
  for (const Target& t : {Target{1500, "2k words target"}, Target{400, "0k words target"},
                          Target{80000, "80k words target"}, Target{2500, "3k words target"}}) {
    EXPECT_EQ(ProjectDetailsDialog::targetText(t.words), QString::fromLatin1(t.text)) << t.words;
  }
  EXPECT_EQ(ProjectDetailsDialog::countLabel(1, "Chapter", "Chapters"), QStringLiteral("Chapter"));
  // Zero takes the plural form.
  EXPECT_EQ(ProjectDetailsDialog::countLabel(0, "Scene", "Scenes"), QStringLiteral("Scenes"));
}

TEST(ProjectDetailsDialog, ShowsTheProjectsOwnStatusAndDate) {
  EntityDialogFixture f;
  BookServer server(f);
  struct Case {
    const char* name;
    std::optional<QString> status;
    std::optional<Timestamp> updated;
    const char* date;
  };
  // The first time is 10:00 UTC on March 1, 2026, so the date reads the same in UTC and in local
  // zones from UTC-10 to UTC+13. Without an update time the label is not left blank but shows
  // November 14, 2023.
  const Case cases[] = {
      {"status and update", QStringLiteral("Revising"), Timestamp::fromMillis(1'772'359'200'000), "March 1, 2026"},
      {"neither", std::nullopt, std::nullopt, "November 14, 2023"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project = sampleProject();
    project.status = c.status;
    project.updatedAt = c.updated;
    auto shown = start(ProjectDetailsDialog::show(&f.window, f.ref(), project, {}));
    auto* d = f.dialog<ProjectDetailsDialog>();
    ASSERT_NE(d, nullptr);
    // A project without a status gets no chip at all, so statusChip() is null and has to be
    // checked before its text is read.
    if (c.status) {
      ASSERT_NE(d->statusChip(), nullptr);
      EXPECT_EQ(d->statusChip()->text(), *c.status);
    } else {
      EXPECT_EQ(d->statusChip(), nullptr);
    }
    EXPECT_EQ(d->lastEditedLabel()->text(), QString::fromLatin1(c.date));
    // Both cases share one window, so this dialog has to be gone before the next pass; otherwise
    // the search for the top dialog could find the old one.
    d->closeFooterButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
  }
}

TEST(ProjectDetailsDialog, ListsTheBooksCountsAndProgress) {
  EntityDialogFixture f;
  BookServer server(f, {});
  // Progress and the chapter and scene counts come in with this argument, while the books are
  // fetched from the server. Here 1,500 of 1,000 words is a progress of 1.5, which fills the bar
  // to its maximum.
  auto shown = start(ProjectDetailsDialog::show(&f.window, f.ref(), sampleProject(),
                                                {QStringLiteral("Fantasy"), QStringLiteral("1,500 / 1,000"), 1.5, 1, 0}));
  auto* d = f.dialog<ProjectDetailsDialog>();
  ASSERT_NE(d, nullptr);
  // The books arrive asynchronously, so the rows are read once the list has settled. "empty" means
  // a finished load that found no books.
  ASSERT_TRUE(pumpUntil([&] { return d->booksState() == QStringLiteral("empty"); }));
  EXPECT_EQ(d->statRows(), (QStringList{"Books 0", "Chapter 1", "Scenes 0"}));
  EXPECT_EQ(d->progressBar()->value(), d->progressBar()->maximum());
  EXPECT_EQ(d->percentLabel()->text(), QStringLiteral("100.0% complete"));
  d->closeFooterButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));

  Book second = (*sampleProject().books)[0];
  // The second book starts as a copy of the first. The store looks rows up by kind and id, so the
  // book and its drafts, chapters and scenes need new ids to stay apart from the originals. The
  // loops rely on the sample book having all three lists set.
  second.id = Uuid::mint();
  second.title = QStringLiteral("Second Tide");
  second.sortOrder = 1;
  for (Draft& draft : *second.drafts) {
    draft.id = Uuid::mint();
    for (Chapter& chapter : *draft.chapters) {
      chapter.id = Uuid::mint();
      for (Scene& scene : *chapter.scenes) scene.id = Uuid::mint();
    }
  }
  server.set({richBook(), second});
  // The provider may still hold the empty list loaded for the first dialog. Dropping it after
  // set() makes the second dialog fetch the two books.
  f.ref().invalidate(projectBooksProvider);
  auto again = start(ProjectDetailsDialog::show(&f.window, f.ref(), sampleProject(), {}));
  d = f.dialog<ProjectDetailsDialog>();
  ASSERT_TRUE(pumpUntil([&] { return d->booksState() == QStringLiteral("books"); }));
  EXPECT_EQ(d->bookTitles(), (QStringList{"The Book", "Second Tide"}));
  EXPECT_EQ(d->statRows().value(0), QStringLiteral("Books 2"));
  d->closeFooterButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return again.done(); }));
}

TEST(ProjectDetailsDialog, SavingABookRefreshesTheOpenListAndEditProjectClosesItFirst) {
  EntityDialogFixture f;
  BookServer server(f);
  auto shown = start(ProjectDetailsDialog::show(&f.window, f.ref(), sampleProject(), {}));
  auto* d = f.dialog<ProjectDetailsDialog>();
  ASSERT_TRUE(pumpUntil([&] { return d->booksState() == QStringLiteral("books"); }));
  // The edit dialog opens on top of the details dialog, which stays alive underneath, so d remains
  // usable while the book is edited.
  d->openBook(0);
  auto* edit = f.dialog<EditBookDialog>();
  ASSERT_NE(edit, nullptr);
  EntityDialogFixture::type(edit->titleField()->edit(), QStringLiteral("The Book, Revised"));
  edit->primaryButton()->click();
  // Waits on the list in the details dialog, not on the edit dialog: the new title has to appear
  // there without the details being reopened.
  ASSERT_TRUE(pumpUntil([&] { return d->bookTitles() == QStringList{"The Book, Revised"}; }));
  EXPECT_EQ(f.top(), d) << "the details dialog is still open";
  EXPECT_EQ(server.stored(kBookId)->title, QStringLiteral("The Book, Revised"));

  d->editProjectButton()->click();
  auto* project = f.dialog<EditProjectDialog>();
  ASSERT_NE(project, nullptr);
  // The details dialog completes although nobody clicked its close button, so d must not be used
  // from here on.
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
  project->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.top() == nullptr; })) << "the details dialog does not come back";
}

TEST(BookCoverImage, UsesTheDefaultCoverWithoutAPathAndLoadsWebAddressesUnchanged) {
  EXPECT_FALSE(BookCoverImage::defaultCover().isNull()) << "the default cover ships among the assets";
  struct Case {
    std::optional<QString> path;
    std::optional<QString> address;
  };
  // A missing path and an empty one are treated alike: no address and the default cover. A full
  // web address is kept as it is, while a bare file name is appended to the folder of uploaded
  // covers.
  const Case cases[] = {{std::nullopt, std::nullopt},
                        {QString(), std::nullopt},
                        {QStringLiteral("https://img.example/c.png"), QStringLiteral("https://img.example/c.png")},
                        {QStringLiteral("c.png"), QStringLiteral("https://quorvanta.com/images/uploads/covers/c.png")}};
  for (const Case& c : cases) {
    BookCoverImage image(nullptr, c.path);
    EXPECT_EQ(image.address(), c.address);
    if (!c.address) {
      EXPECT_EQ(image.showing(), BookCoverImage::Showing::defaultCover);
    }
  }
  // Fitting 200x100 into 52x72 with its proportions kept would give 52x26. The result has to cover
  // the whole 52x72 box instead; the check is on the size alone, not on how the picture is cut.
  const QImage wide(200, 100, QImage::Format_RGB32);
  EXPECT_EQ(BookCoverImage::coverFill(wide, QSize(52, 72)).size(), QSize(52, 72));
}

// Edit Book ---------------------------------------------------------------------------------------

QCoro::Task<std::optional<PickedFile>> noPick(QWidget*) { co_return std::nullopt; }

TEST(EditBookDialog, OpensWithExactGenresAndCaseInsensitiveStatuses) {
  struct Case {
    const char* genre;
    const char* status;
    int genreIndex;
    const char* shownStatus;
  };
  // Genre has to match an entry exactly, so "fantasy" selects nothing (-1) while "Fantasy" is
  // entry 6. Status ignores case, so "ARCHIVED" finds Archived, and an unknown status falls back
  // to Draft.
  const Case cases[] = {{"Fantasy", "published", 6, "Published"},
                        {"fantasy", "ARCHIVED", -1, "Archived"},
                        {"Space Opera", "someday", -1, "Draft"}};
  EntityDialogFixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.genre);
    Book book = richBook();
    book.genre = QString::fromLatin1(c.genre);
    book.status = QString::fromLatin1(c.status);
    // Built directly instead of through show(), as the test reads just the state the constructor
    // sets up; there is no answer to wait for.
    EditBookDialog d(f.ref(), book, false, noPick);
    EXPECT_EQ(d.genreChoice()->currentIndex(), c.genreIndex);
    EXPECT_EQ(d.statusChoice()->currentText(), QString::fromLatin1(c.shownStatus));
    // A genre that matched no entry is not carried along: the book to save then has no genre.
    EXPECT_EQ(d.bookToSave().genre, c.genreIndex < 0 ? std::nullopt : std::optional<QString>(c.genre));
  }
}

TEST(EditBookDialog, SavingReplacesExactlyTheFormsFields) {
  EntityDialogFixture f;
  BookServer server(f);
  const Book book = richBook();
  auto answer = start(EditBookDialog::show(&f.window, f.ref(), book, noPick));
  auto* d = f.dialog<EditBookDialog>();
  ASSERT_NE(d, nullptr);
  // The typed values carry outer spaces, a blank subtitle, a negative year and an emptied target,
  // so one save covers trimming, signs and clearing.
  EntityDialogFixture::type(d->titleField()->edit(), QStringLiteral("  Iron Harbour "));
  EntityDialogFixture::type(d->subtitleField()->edit(), QStringLiteral("   "));
  EntityDialogFixture::type(d->yearField()->edit(), QStringLiteral("-12"));
  EntityDialogFixture::type(d->targetField()->edit(), QString());
  EntityDialogFixture::type(d->isbnField()->edit(), QStringLiteral(" 123 "));
  d->statusChoice()->setCurrentIndex(2);
  d->descriptionField()->setPlainText(QStringLiteral("  New blurb. "));
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  EXPECT_EQ(answer.value(), std::optional<bool>(true));

  // The expectation starts from the complete original book and changes the edited fields alone.
  // Comparing the whole object therefore also fails when an untouched field, such as the format id
  // or the update time, is dropped or altered.
  Json expected = toJson(book);
  expected["title"] = "Iron Harbour";
  expected["subtitle"] = "";
  expected["yearPublished"] = -12;
  // A cleared number leaves its key out of the request, whereas the blank subtitle above is still
  // sent, as an empty string.
  expected.erase("targetWordCount");
  expected["isbn"] = "123";
  expected["status"] = "Published";
  expected["description"] = "New blurb.";
  EXPECT_EQ(f.lastCall("projects", "updateBook").at("book"), expected);
  // What the server stored: the form's fields, the rest as they were.
  const std::optional<Book> held = server.stored(book.id);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->title, QStringLiteral("Iron Harbour"));
  // An empty and a null QString compare equal, but a missing optional does not equal either, so
  // this also shows that the subtitle is still present in the row.
  EXPECT_EQ(held->subtitle, QString());
  EXPECT_EQ(held->yearPublished, -12);
  EXPECT_FALSE(held->targetWordCount);
  EXPECT_EQ(held->isbn, QStringLiteral("123"));
  EXPECT_EQ(held->status, QStringLiteral("Published"));
  EXPECT_EQ(held->description, QStringLiteral("New blurb."));
  EXPECT_EQ(held->genre, QStringLiteral("Fantasy"));
  EXPECT_EQ(held->frontCoverPath, QStringLiteral("front.png"));
}

TEST(EditBookDialog, ANumberThatIsNotWholeIsSaidNotDropped) {
  EntityDialogFixture f;
  BookServer server(f);
  // Signs of a lenient parser would show here: trailing letters, grouping by space or comma, and a
  // fraction. The last value has 20 digits and does not fit a signed 64-bit integer, whose maximum
  // has 19.
  for (const char* typed : {"12a", "1 000", "80,000", "2.5", "99999999999999999999"}) {
    SCOPED_TRACE(typed);
    auto answer = start(EditBookDialog::show(&f.window, f.ref(), richBook(), noPick));
    auto* d = f.dialog<EditBookDialog>();
    EntityDialogFixture::type(d->targetField()->edit(), QString::fromLatin1(typed));
    EntityDialogFixture::type(d->yearField()->edit(), QString::fromLatin1(typed));
    d->primaryButton()->click();
    // Read right after the click without pumping events, so the check runs within the click
    // itself. Both fields report at once; the first error does not hide the second.
    EXPECT_EQ(d->targetField()->error(), QStringLiteral("Please enter a whole number"));
    EXPECT_EQ(d->yearField()->error(), QStringLiteral("Please enter a whole number"));
    EXPECT_FALSE(d->isBusy());
    d->cancelButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  }
  // Counted after the loop, so it covers all five inputs.
  EXPECT_EQ(f.callsOf("projects", "updateBook"), 0);
}

TEST(EditBookDialog, TheLayoutFollowsTheWindowWidth) {
  struct Case {
    int window;
    const char* del;
    const char* save;
    int width;
  };
  // The two widths sit on either side of the switch: 719 still gives the short labels and a 560
  // wide dialog, 720 the long labels and 680.
  for (const Case& c : {Case{719, "Delete", "Save", 560}, Case{720, "Delete Book", "Save Changes", 680}}) {
    SCOPED_TRACE(c.window);
    EntityDialogFixture f;
    // The size is set before show(), so the test covers the layout chosen at opening, not a resize
    // while the dialog is open.
    f.window.resize(c.window, 800);
    auto answer = start(EditBookDialog::show(&f.window, f.ref(), richBook(), noPick));
    auto* d = f.dialog<EditBookDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->deleteButton()->text(), QString::fromLatin1(c.del));
    EXPECT_EQ(d->primaryButton()->text(), QString::fromLatin1(c.save));
    EXPECT_EQ(d->width(), c.width);
    d->closeButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  }
}

TEST(EditBookDialog, DeleteAsksFirstAndANoChangesNothing) {
  EntityDialogFixture f;
  BookServer server(f);
  auto answer = start(EditBookDialog::show(&f.window, f.ref(), richBook(), noPick));
  auto* d = f.dialog<EditBookDialog>();
  d->deleteButton()->click();
  auto* confirm = f.dialog<ConfirmDeleteDialog>();
  ASSERT_NE(confirm, nullptr);
  const auto labels = confirm->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
    return l->text() == QStringLiteral("Are you sure you want to delete \"The Book\"? This cannot be undone.");
  }));
  confirm->cancelButton()->click();
  // Declining has to uncover the same edit dialog, with its own answer still pending, so the user
  // can go on editing.
  ASSERT_TRUE(pumpUntil([&] { return f.top() == d; }));
  EXPECT_FALSE(answer.done());
  EXPECT_EQ(f.callsOf("projects", "deleteBook"), 0);

  d->deleteButton()->click();
  f.dialog<ConfirmDeleteDialog>()->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  // Deleting closes the dialog with true, just as saving does, so the caller cannot tell the two
  // apart by this value.
  EXPECT_EQ(answer.value(), std::optional<bool>(true));
  EXPECT_EQ(f.lastCall("projects", "deleteBook").at("bookId"), kBookId.toString().toStdString());
  EXPECT_FALSE(server.stored(kBookId)) << "the server no longer holds the book";
}

TEST(EditBookDialog, ADesignedCoverReplacesTheTilesAndTheDesignerReportsItsAbsence) {
  EntityDialogFixture f;
  BookServer server(f);
  Book book = richBook();
  book.printCoverJson = QStringLiteral("{\"version\":2}");
  auto answer = start(EditBookDialog::show(&f.window, f.ref(), book, noPick));
  auto* d = f.dialog<EditBookDialog>();
  // With a designed cover the front tile is not created at all, so code that uses frontTile() has
  // to expect null.
  EXPECT_EQ(d->frontTile(), nullptr);
  ASSERT_NE(d->coverDesignerButton(), nullptr);
  d->coverDesignerButton()->click();
  EXPECT_TRUE(f.snackShows(QStringLiteral("The Cover Designer is not available in this version.")));
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  const Json sent = f.lastCall("projects", "updateBook").at("book");
  // The tiles are absent, yet the existing front path still goes out with the save, and the design
  // goes through as unchanged text.
  EXPECT_EQ(sent.at("frontCoverPath"), "front.png");
  EXPECT_EQ(sent.at("printCoverJson"), "{\"version\":2}");
  EXPECT_EQ(server.stored(kBookId)->printCoverJson, QStringLiteral("{\"version\":2}"));
}

TEST(EditBookDialog, SaveWaitsForARunningUploadSoTheNewCoverReachesTheBook) {
  EntityDialogFixture f;
  BookServer server(f);
  QTemporaryFile image;
  ASSERT_TRUE(image.open());
  QImage front(12, 16, QImage::Format_RGB32);
  front.fill(Qt::darkRed);
  ASSERT_TRUE(front.save(&image, "PNG"));
  // The dialog reads the picture by its path while this handle stays open, so buffered bytes have
  // to reach the disk first. The file also has to outlive the upload, as QTemporaryFile removes it
  // on destruction.
  image.flush();
  const QString path = image.fileName();
  // The server's answer to the upload is held back, as a slow network would hold it.
  server.backing.route(QStringLiteral("fileUpload"), QStringLiteral("uploadCover"), {}, {}, {}, [] { return 300; });
  auto picker = [path](QWidget*) -> QCoro::Task<std::optional<PickedFile>> {
    co_return PickedFile{path, QStringLiteral("front.png")};
  };
  auto answer = start(EditBookDialog::show(&f.window, f.ref(), richBook(), picker));
  auto* d = f.dialog<EditBookDialog>();
  ASSERT_NE(d->frontTile(), nullptr);
  // The face depends on whether a path is set: richBook() sets a front cover, so that tile offers
  // a change, while the back tile offers an upload.
  EXPECT_EQ(d->frontTile()->face(), QStringLiteral("change"));
  EXPECT_EQ(d->backTile()->face(), QStringLiteral("upload"));
  d->pickCover(true);
  ASSERT_TRUE(pumpUntil([&] { return d->isUploading(); }));
  EXPECT_EQ(d->frontTile()->face(), QStringLiteral("uploading"));
  EXPECT_TRUE(d->primaryButton()->isEnabled()) << "an upload disables nothing";
  // Clicked while the upload is still running. A save that did not wait would send the old path
  // and lose the new cover.
  d->primaryButton()->click();
  // Save now includes the delayed upload, hence a wait limit given explicitly.
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }, std::chrono::milliseconds(8000)));
  EXPECT_EQ(answer.value(), std::optional<bool>(true));
  const QString sentCover = jsonToQString(f.lastCall("projects", "updateBook").at("book").at("frontCoverPath").get<std::string>());
  // The picked file is also called front.png, like the old cover, so a different value can come
  // neither from the old path nor from the picked name.
  EXPECT_NE(sentCover, QStringLiteral("front.png")) << "the address the server gave the new cover";
  EXPECT_TRUE(sentCover.endsWith(QStringLiteral(".png"))) << sentCover.toStdString();
  EXPECT_EQ(server.stored(kBookId)->frontCoverPath, sentCover);
}

TEST(EditBookDialog, ABookWithoutItsProjectCannotBeSaved) {
  EntityDialogFixture f;
  BookServer server(f);
  Book book = richBook();
  // Neither a copy of its project nor a project of the studio's: the current one is another.
  book.project = std::nullopt;
  // A fresh id rules out finding the project through the id as well, which leaves the dialog with
  // nothing to attach the book to.
  book.projectId = Uuid::mint();
  auto answer = start(EditBookDialog::show(&f.window, f.ref(), book, noPick));
  auto* d = f.dialog<EditBookDialog>();
  d->primaryButton()->click();
  EXPECT_TRUE(f.snackShows(QStringLiteral("Error saving book: The book's project is missing")));
  // The failed save neither closes the dialog nor leaves its fields locked, so what was typed is
  // kept.
  EXPECT_FALSE(answer.done());
  EXPECT_TRUE(d->titleField()->isEnabled());
}

}  // namespace
