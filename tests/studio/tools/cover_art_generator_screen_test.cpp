// The cover art generator over the local server, which paints with its own image model: front and back
// covers, the history, covers set on books and the image saved as a PNG file. The double in front of the
// server (CoversWithFaults) records the request's fields and injects faults only: a back cover or an
// upload that fails, replies the server never sends, a reply held back.

#include "studio/tools/cover_art_generator_screen.h"

#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/file_pick.h"
#include "studio/events/tool_events.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/snack_bar_host.h"
#include "tests/studio/tools/tools_fixture.h"
#include "tests/studio/tools/tools_over_local_server.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using qvtest::pumpUntil;
using Reply = FakeServer::Reply;

// Paints a 12 by 18 picture in one colour and encodes it in memory under the given format name, so
// the tests need no image files. Format_RGB32 has no alpha channel, so a JPEG made here loses no
// transparency.
QByteArray encoded(const char* format, QColor color = Qt::darkCyan) {
  QImage image(12, 18, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}
// Base64 text is the form pngBytes() takes and the form a reply's imageBase64 field carries. Both
// constants hold the same picture, so a difference in how they are treated comes from the encoding
// alone.
const QString kPng = QString::fromLatin1(encoded("PNG").toBase64());
const QString kJpeg = QString::fromLatin1(encoded("JPG").toBase64());

// Builds a reply in two layers: j.dump() turns the object into text, and wrapping that text in
// Json makes it one JSON string, which dumpJson then quotes and escapes. A reader therefore has to
// parse twice, once for the string and once for the object inside it.
QByteArray coverReply(const QString& image, const char* prompt) {
  Json j = Json::object();
  j["imageBase64"] = image.toStdString();
  j["prompt"] = prompt;
  return dumpJson(Json(j.dump()));  // the server answers with the JSON object as a text
}

// Asks three things, because each alone lets something through: the eight signature bytes, the
// format the reader detects, and a full decode. A file cut off after its header would pass the
// first check but fail the read. The signature holds no zero byte, so startsWith() compares all of
// it.
bool isPng(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return bytes.startsWith("\x89PNG\r\n\x1a\n") && reader.format() == "png" && !reader.read().isNull();
}

// Takes the place of the save dialog: it answers at once with the path a test chose and records
// what it was asked, so a download runs without a window waiting for a person.
class SavePicker final : public FilePicker {
 public:
  QCoro::Task<QString> saveFile(QWidget*, QString title, QString defaultName, QString extension) override {
    asked.push_back({title, defaultName, extension});
    const QString path = answer;
    co_return path;
  }
  // Read at the moment the picker is asked, so a test sets it before the click that starts the
  // download.
  QString answer;
  // One entry per request, in the order title, default name, extension. The parent widget is not
  // kept.
  std::vector<std::tuple<QString, QString, QString>> asked;
};

// Covers the screen's static helpers, which need neither a server nor a window. The ratios are
// width over height, so Landscape is 3 to 2, and a name the function does not know falls back to
// the square 1.0.
TEST(CoverArtGeneratorScreen, NamesAndReadsItsImages) {
  EXPECT_DOUBLE_EQ(CoverArtGeneratorScreen::aspectRatio("Landscape"), 1.5);
  EXPECT_DOUBLE_EQ(CoverArtGeneratorScreen::aspectRatio("Portrait"), 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(CoverArtGeneratorScreen::aspectRatio("Square"), 1.0);
  EXPECT_DOUBLE_EQ(CoverArtGeneratorScreen::aspectRatio("Panorama"), 1.0);
  EXPECT_EQ(CoverArtGeneratorScreen::downloadName("Science Fiction"), "cover_art_science_fiction.png");
  EXPECT_EQ(CoverArtGeneratorScreen::downloadName("Dark Fantasy"), "cover_art_dark_fantasy.png");
  EXPECT_EQ(CoverArtGeneratorScreen::historyDate(std::nullopt), "");
  // The QDateTime is built in local time and expected back at the same wall-clock hour, 15:07 as
  // 3:07 PM, so the result does not depend on the time zone of the machine.
  EXPECT_EQ(CoverArtGeneratorScreen::historyDate(Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 4), QTime(15, 7)))),
            "Mar 4, 2026 \u00B7 3:07 PM");

  EXPECT_EQ(CoverArtGeneratorScreen::pngBytes(kPng), QByteArray::fromBase64(kPng.toLatin1()));  // PNG as it came
  const QByteArray fromJpeg = CoverArtGeneratorScreen::pngBytes(kJpeg);
  EXPECT_TRUE(isPng(fromJpeg));  // re-encoded, so a ".png" file holds PNG
  // Four ways to be unreadable: no text, characters outside the base64 alphabet, well-formed
  // base64 too short to hold a picture (eight characters carry at most six bytes, fewer than a PNG
  // signature), and half a PNG followed by a stray character. Each has to throw; returning empty
  // bytes would let an empty file be saved.
  for (const QString& bad : {QString(), QStringLiteral("not base64 at all!"), QStringLiteral("aGVsbG8="), kPng.left(kPng.size() / 2) + "*"})
    EXPECT_THROW(CoverArtGeneratorScreen::pngBytes(bad), Error) << bad.left(20).toStdString();
}

// The screen over the local server, which paints with its own image model, keeps the history and the
// books and their covers.
class CoversOverLocalServer : public qvtest::ImageStub, public qvtest::StudioOverLocalServer {
 protected:
  // The address of the image model goes into the server's settings, so the painter has to exist
  // before the server base is constructed. That is why ImageStub stands first in the list of
  // bases; swapping the two would read painter before its constructor ran.
  CoversOverLocalServer() : StudioOverLocalServer(qvtest::paintingWith(painter.baseUrl())) {}
  // Shared with the provider override made in SetUp(), so a test can still change the answer and
  // read the requests after the studio has started.
  std::shared_ptr<SavePicker> picker = std::make_shared<SavePicker>();
  std::vector<AppEventPtr> events;
  AppEventSubscription subscription;
  // The window is the parent and owns the screen. The QPointer turns null when the screen is
  // deleted, which lets a test delete it early without leaving a dangling pointer here.
  QPointer<CoverArtGeneratorScreen> screen;
  Project project;
  // A snapshot taken by withBooks(). Later renames and covers do not reach it, so tests ask
  // booksOnServer() again when they check a change.
  std::vector<Book> books;  // as the server made them, in its order

  // The restart passes in the override that puts the recording picker in place of the real one.
  // The subscription comes last, so events published before it are not collected.
  void SetUp() override {
    StudioOverLocalServer::SetUp();
    restart({filePickerProvider.overrideWithValue(std::shared_ptr<FilePicker>(picker))});
    subscription = appEventBus().subscribe([this](const AppEventPtr& e) { events.push_back(e); });
  }
  // The handler captures this and appends to events, so it is cancelled before the base takes the
  // studio down.
  void TearDown() override {
    subscription.cancel();
    StudioOverLocalServer::TearDown();
  }
  // The current project with books of these titles (the first made with the project).
  void withBooks(const QStringList& titles) {
    // The project is set first because booksOnServer() reads its id. The project already has one
    // book, so three titles mean two creations and one rename of the front book. That relies on
    // the server listing the oldest book first. An empty list leaves the existing book as it is.
    // loadedProject() comes last, when the titles on the server are final.
    project = currentProject();
    for (const QString& title : titles.mid(1)) {
      NewBookRequest book;
      book.project = project;
      book.title = title;
      await(client().projects.createBook(book));
    }
    if (!titles.isEmpty()) await(client().projects.renameBook(booksOnServer().front().id, titles.front()));
    books = booksOnServer();
    loadedProject();
  }
  std::vector<Book> booksOnServer() { return await(client().projects.getBooksForProject(project.id)); }
  // Waits until the screen lists as many books as the snapshot, so withBooks() has to run before
  // it. In a project without books the target is zero, and the wait can end at its first check.
  void open() {
    screen = new CoverArtGeneratorScreen(state::SharedRef(ref()), [] {}, window.get());
    screen->resize(window->size());
    screen->show();
    pumpUntil([&] { return screen->books().size() == books.size(); });
  }
  // Relies on click() having begun the run before it returns; otherwise the wait would see an idle
  // screen and end at once. True means that the run ended in time and left no error.
  bool generated() {
    screen->generateButton()->click();
    return pumpUntil([&] { return !screen->isGenerating(); }) && !screen->error();
  }
  // Polls, because the body changes after queued calls and replies. The list is searched for a
  // whole text, not a part, so "Generated Cover" does not match the heading "Generated Covers" and
  // tells one picture from two.
  bool shows(const QString& text) { return pumpUntil([&] { return qvtest::shownTexts(screen->body()).contains(text); }); }
  // Looks once, without waiting, and gives null when no button with exactly this label is shown.
  // The visibility check matters because hidden buttons stay in the widget tree and findChildren()
  // returns them too.
  QPushButton* button(const QString& text) {
    for (QPushButton* b : screen->findChildren<QPushButton*>())
      if (b->text() == text && qvtest::ToolScreenFixture::shownTo(b, screen)) return b;
    return nullptr;
  }
  // Waits for a dialog to open and stores it from inside the condition. If none opens in time the
  // result is null, so callers assert on it before use.
  OverlayDialog* top() {
    OverlayDialog* d = nullptr;
    pumpUntil([&] { return (d = DialogHost::of(window.get())->topDialog()) != nullptr; });
    return d;
  }
  // The pointers refer to objects that events owns. More events may move the smart pointers inside
  // the vector, but not the objects, so the result stays valid while events keeps its entries.
  std::vector<const CoverArtGeneratedEvent*> coverEvents() const {
    std::vector<const CoverArtGeneratedEvent*> out;
    for (const auto& e : events)
      if (auto* n = dynamic_cast<const CoverArtGeneratedEvent*>(e.get())) out.push_back(n);
    return out;
  }
  // Counts from zero over the whole test and skips requests to other paths of the model. After a
  // run with front and back, index 2 is therefore the first picture of the next run. An index past
  // the end gives a null string, not a failure.
  QString paintedPrompt(std::size_t index) const {
    std::vector<QString> prompts;
    for (const auto& r : painter.requests)
      if (r.path == QStringLiteral("/v1/images/generations"))
        prompts.push_back(QString::fromStdString(parseJson(r.body)["prompt"].get<std::string>()));
    return index < prompts.size() ? prompts[index] : QString();
  }
};

TEST_F(CoversOverLocalServer, MakesTheFrontThenTheBackAndTheServerKeepsBoth) {
  withBooks({QStringLiteral("The Book"), QStringLiteral("Salt Road")});
  open();
  EXPECT_EQ(screen->genre(), "Fantasy");
  EXPECT_EQ(screen->mood(), "Epic");
  EXPECT_EQ(screen->artStyle(), "Illustrated");
  EXPECT_EQ(screen->colorPalette(), "Dark & Moody");
  EXPECT_EQ(screen->imageSize(), "Portrait");
  EXPECT_TRUE(shows("Your cover art will appear here"));
  EXPECT_EQ(screen->bookBox()->itemText(0), "None");

  screen->setGenre("Science Fiction");
  screen->setMood("Hopeful");
  screen->selectBook(books[1].id);
  // Ticks the box itself instead of calling the screen's setter, so the link from the box to the
  // screen's state is tested as well.
  screen->findChild<QCheckBox*>(QStringLiteral("coverBackCheck"))->setChecked(true);
  screen->generateButton()->click();
  // Has to come before the wait for the end of the run, since this text belongs to a run in
  // progress.
  EXPECT_TRUE(shows("Generating front and back covers. This may take 40\u201380 seconds."));
  ASSERT_TRUE(pumpUntil([&] { return !screen->isGenerating(); }));
  ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
  ASSERT_EQ(imageCalls(), 2u);
  EXPECT_TRUE(paintedPrompt(0).contains(QStringLiteral("Salt Road"))) << paintedPrompt(0).toStdString();
  // Different prompts show that the back cover is asked for in its own right and is not the
  // front's request repeated.
  EXPECT_NE(paintedPrompt(0), paintedPrompt(1));
  EXPECT_EQ(screen->frontPrompt(), std::optional<QString>(paintedPrompt(0)));
  EXPECT_EQ(screen->backPrompt(), std::optional<QString>(paintedPrompt(1)));
  EXPECT_TRUE(shows("Generated Covers"));
  EXPECT_TRUE(shows("Illustrated \u00B7 Science Fiction \u00B7 Hopeful"));
  QStringList titles;
  for (QPushButton* t : screen->findChildren<QPushButton*>(QStringLiteral("coverPromptToggle")))
    if (qvtest::ToolScreenFixture::shownTo(t, screen)) titles << t->text();
  EXPECT_EQ(titles, (QStringList{"FRONT COVER PROMPT", "BACK COVER PROMPT"}));
  // One event for the whole run, not one per picture; bothCovers tells that the back was made too.
  ASSERT_EQ(coverEvents().size(), 1u);
  EXPECT_TRUE(coverEvents()[0]->bothCovers);
  EXPECT_EQ(coverEvents()[0]->bookTitle, "Salt Road");

  // The server kept both runs, the back one newest, with the choices made.
  const std::vector<CoverArtGeneratorHistory> kept = await(client().coverArtGenerator.getHistory());
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_TRUE(kept[0].isBackCover);
  EXPECT_FALSE(kept[1].isBackCover);
  for (const auto& h : kept) {
    EXPECT_EQ(h.genre, "Science Fiction");
    EXPECT_EQ(h.mood, "Hopeful");
    EXPECT_EQ(h.bookTitle, std::optional<QString>("Salt Road"));
  }
  // The indexes cross over because the history lists the newest first and the back is painted
  // after the front.
  EXPECT_EQ(kept[1].imageBase64, *screen->frontImageBase64());
  EXPECT_EQ(kept[0].imageBase64, *screen->backImageBase64());
}

TEST_F(CoversOverLocalServer, AProjectWithoutBooksHasNoBookBlock) {
  NewProjectRequest request;
  request.authorProfile = author->profile;
  request.name = QStringLiteral("Bare Quay");
  request.type = ProjectType::fiction;
  project = await(client().projects.createProject(request));
  // Made current before the screen opens, so that the screen loads this project and not the one
  // the fixture began with.
  await(client().projects.setAuthorCurrentProject(author->profile, project.id));
  open();
  // The box exists even without books, so the test asks whether it is shown, not whether it is
  // there.
  EXPECT_FALSE(qvtest::ToolScreenFixture::shownTo(screen->bookBox(), screen));
  ASSERT_TRUE(generated()) << screen->error()->toStdString();
  const std::vector<CoverArtGeneratorHistory> kept = await(client().coverArtGenerator.getHistory());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_FALSE(kept[0].bookTitle);
  EXPECT_FALSE(button("Set as Cover"));
  EXPECT_TRUE(button("Download"));
  // A selection whose book is not in the list goes back to none after a frame.
  screen->selectBook(Uuid::mint());
  ASSERT_TRUE(pumpUntil([&] { return !screen->selectedBookId(); }));
}

TEST_F(CoversOverLocalServer, ListsRestoresAndDeletesPastGenerations) {
  withBooks({QStringLiteral("The Book"), QStringLiteral("Salt Road"), QStringLiteral("Salt Road")});
  // Three runs through the server's own call, oldest first; the history lists the newest first.
  const auto make = [&](QString subject, std::optional<QString> title, std::optional<bool> back) {
    // Goes straight to the service, past the screen, and waits for each call to finish, so the
    // order of the entries is fixed before the screen opens.
    await(client().coverArtGenerator.generateCoverArt(QStringLiteral("Mystery"), QStringLiteral("Tense"),
                                                      QStringLiteral("Watercolor"), QStringLiteral("Cool & Blue"),
                                                      subject, QStringLiteral("Landscape"), title,
                                                      QStringLiteral("Ada Quill"), back, std::nullopt));
  };
  // Newest first, the history then reads: index 0 for the front with "Salt Road", index 1 for the
  // back with "Nowhere", index 2 for this entry, which has neither subject nor title.
  make(QString(), std::nullopt, std::nullopt);
  make(QStringLiteral("lighthouse"), QStringLiteral("Nowhere"), true);
  make(QStringLiteral("lighthouse"), QStringLiteral("Salt Road"), std::nullopt);
  open();
  screen->openHistory();
  screen->openHistory();  // one load at a time
  ASSERT_TRUE(pumpUntil([&] { return !screen->isHistoryLoading() && screen->history().size() == 3u; }));
  ASSERT_TRUE(shows("Watercolor \u00B7 Mystery \u00B7 Tense \u00B7 lighthouse"));
  // Taken after shows() has waited for a row, so the checks below read one settled picture of the
  // list and need no waits of their own.
  const QStringList shown = qvtest::shownTexts(screen->body());
  EXPECT_TRUE(shown.contains("Watercolor \u00B7 Mystery \u00B7 Tense"));
  EXPECT_TRUE(shown.contains("Salt Road by Ada Quill"));
  EXPECT_TRUE(shown.contains("Back Cover"));
  EXPECT_TRUE(shown.contains("Cool & Blue \u00B7 Landscape"));
  EXPECT_EQ(shown.count("Nowhere by Ada Quill"), 1);
  const auto thumbs = screen->findChildren<QWidget*>(QStringLiteral("coverPicture"));
  ASSERT_FALSE(thumbs.empty());
  // The thumbnail is 80 wide and its height follows the ratio of the entry: Landscape gives 80 /
  // 1.5 = 53.3, kept as 53.
  EXPECT_EQ(thumbs[0]->size(), QSize(80, 53));

  // A copy, because opening the history again loads the list anew while the values of this entry
  // are still being compared.
  const CoverArtGeneratorHistory newest = screen->history()[0];
  // Switched on first, so that restoring a front entry can be seen to switch it off.
  screen->setGenerateBackCover(true);
  screen->restore(newest);
  EXPECT_FALSE(screen->showsHistory());
  EXPECT_EQ(screen->genre(), "Mystery");
  EXPECT_EQ(screen->imageSize(), "Landscape");
  EXPECT_EQ(screen->subjectField()->toPlainText(), "lighthouse");
  EXPECT_EQ(screen->selectedBookId(), books[1].id);  // the first "Salt Road"
  EXPECT_FALSE(screen->generateBackCover());
  EXPECT_EQ(screen->frontPrompt(), std::optional<QString>(newest.prompt));
  EXPECT_TRUE(shows("Generated Cover"));
  EXPECT_TRUE(button("Set as Front Cover"));
  const std::size_t painted = imageCalls();

  screen->openHistory();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isHistoryLoading() && screen->showsHistory(); }));
  screen->restore(screen->history()[1]);  // a back cover, for a title no book has
  EXPECT_FALSE(screen->selectedBookId());
  EXPECT_TRUE(screen->generateBackCover());
  EXPECT_FALSE(screen->frontImageBase64());
  EXPECT_EQ(screen->backPrompt(), std::optional<QString>(screen->history()[1].prompt));
  EXPECT_TRUE(shows("Generated Cover"));  // shown alone, applied as the back
  EXPECT_TRUE(button("Set as Back Cover"));
  EXPECT_FALSE(button("Set as Cover"));
  EXPECT_EQ(imageCalls(), painted);  // restoring paints nothing

  screen->openHistory();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isHistoryLoading() && screen->showsHistory(); }));
  // The id is kept before the deletion, because afterwards index 2 no longer exists.
  const Uuid oldest = screen->history()[2].id;
  screen->deleteEntry(screen->history()[2]);
  auto* confirm = qobject_cast<ConfirmDeleteDialog*>(top());
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(qvtest::shownTexts(confirm).contains("This generated-cover history entry will be permanently removed."));
  confirm->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return screen->history().size() == 2; }));
  // Asks the server as well, since a row that vanished from the screen alone would not prove that
  // the entry was deleted.
  const std::vector<CoverArtGeneratorHistory> kept = await(client().coverArtGenerator.getHistory());
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_TRUE(std::none_of(kept.begin(), kept.end(), [&](const auto& h) { return h.id == oldest; }));
}

TEST_F(CoversOverLocalServer, SetsACoverOnTheBookAsTheServerHoldsIt) {
  withBooks({QStringLiteral("The Book"), QStringLiteral("Salt Road"), QStringLiteral("Salt Road")});
  open();
  ASSERT_TRUE(generated()) << screen->error()->toStdString();
  ASSERT_TRUE(button("Set as Cover"));  // no book selected
  // Renamed on the server after the list loaded.
  ASSERT_TRUE(await(client().projects.renameBook(books[2].id, QStringLiteral("Salt Road, Revised"))));

  button("Set as Cover")->click();
  QWidget* sheet = top();
  ASSERT_TRUE(sheet && sheet->objectName() == "coverBookChooser");
  EXPECT_TRUE(qvtest::shownTexts(sheet).contains("Set as Front Cover"));
  EXPECT_TRUE(qvtest::shownTexts(sheet).contains("Select a book to apply this cover to."));
  // Rows 1 and 2 carry the same title. Clicking row 2 and finding the cover on the third book
  // alone shows that the choice goes by the book and not by its title.
  const auto rows = sheet->findChildren<QPushButton*>(QStringLiteral("coverBookRow"));
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0]->text(), "The Book");
  rows[2]->click();
  ASSERT_TRUE(pumpUntil([&] {
    return SnackBarHost::of(window.get())->isShowingMessage() &&
           SnackBarHost::of(window.get())->currentText() == "Front cover set for \"Salt Road\"";
  })) << SnackBarHost::of(window.get())->currentText().toStdString();
  EXPECT_EQ(SnackBarHost::of(screen)->width(), 300);
  EXPECT_FALSE(screen->selectedBookId());  // the choice does not select
  // Waited for separately from the message, so the check on the server does not begin while the
  // screen still counts the cover as being set.
  ASSERT_TRUE(pumpUntil([&] { return !screen->settingFrontCover(); }));
  // The server holds the cover on the book, whose new title the studio kept, as a PNG it serves.
  const std::vector<Book> onServer = booksOnServer();
  ASSERT_EQ(onServer.size(), 3u);
  EXPECT_EQ(onServer[2].title, "Salt Road, Revised");
  ASSERT_TRUE(onServer[2].frontCoverPath);
  EXPECT_FALSE(onServer[1].frontCoverPath);
  // Fetches the cover from the address kept in the book's record, which proves that the stored
  // path can really be served and not just that a path was written.
  QNetworkAccessManager network;
  QNetworkReply* reply = network.get(QNetworkRequest(QUrl(*onServer[2].frontCoverPath)));
  ASSERT_TRUE(pumpUntil([&] { return reply->isFinished(); }));
  EXPECT_TRUE(isPng(reply->readAll())) << onServer[2].frontCoverPath->toStdString();
  delete reply;
}

TEST_F(CoversOverLocalServer, SavesTheFrontImageAsPng) {
  withBooks({QStringLiteral("The Book")});
  open();
  QTemporaryDir dir;
  picker->answer = dir.filePath(QStringLiteral("chosen.png"));
  // Chosen before the run because the suggested file name is made from the genre: "Science
  // Fiction" becomes cover_art_science_fiction.png.
  screen->setGenre("Science Fiction");
  ASSERT_TRUE(generated()) << screen->error()->toStdString();
  button("Download")->click();
  ASSERT_TRUE(pumpUntil([&] { return QFile::exists(picker->answer); }));
  ASSERT_EQ(picker->asked.size(), 1u);
  EXPECT_EQ(picker->asked[0], std::make_tuple(QStringLiteral("Save Cover Art"), QStringLiteral("cover_art_science_fiction.png"),
                                              QStringLiteral("png")));
  QFile file(picker->answer);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The model already paints PNG, so the file has to match the decoded bytes exactly. A picture
  // encoded again could look the same and still fail here.
  EXPECT_EQ(file.readAll(), QByteArray::fromBase64(screen->frontImageBase64()->toLatin1()));
}

// The same over the double in front of the server, which fails, holds back or answers in ways the server
// never does what a test scripts; the server and its image model answer the rest.
class CoversWithFaults : public CoversOverLocalServer {
 protected:
  // The flag is raised before the base set-up runs, so the studio it starts already talks through
  // the double. Books are made and the screen opened before a test scripts anything, so a scripted
  // reply cannot be used up by the set-up.
  void SetUp() override {
    withFaults = true;
    CoversOverLocalServer::SetUp();
    withBooks({QStringLiteral("The Book"), QStringLiteral("Salt Road"), QStringLiteral("Salt Road")});
    open();
  }
  // Lists each generateCoverArt call the double received during the test, including those it
  // answered itself. Compared with imageCalls(), it tells requests sent from pictures painted.
  std::vector<Json> requests() {
    std::vector<Json> out;
    for (const auto& c : faults().callsOf(QStringLiteral("coverArtGenerator"), QStringLiteral("generateCoverArt")))
      out.push_back(parseJson(c.raw));
    return out;
  }
  // Waits for the end of a run whatever its outcome, unlike generated(), so that tests of failures
  // can look at the error themselves.
  bool ran() {
    screen->generateButton()->click();
    return pumpUntil([&] { return !screen->isGenerating(); });
  }
  // The count covers the whole test and is compared for equality, so one reload too many makes the
  // wait fail just as a missing one does.
  bool historyLoaded(int calls) {
    return pumpUntil([&] { return sent("coverArtGenerator", "getHistory") == calls && !screen->isHistoryLoading(); });
  }
};

// The request's fields as they go on the wire, and a back cover that fails after its front.
TEST_F(CoversWithFaults, SendsTheChoicesInOrderAndAFailedBackLeavesTheFront) {
  EXPECT_EQ(CoverArtGeneratorScreen::genres().size(), 14);
  EXPECT_EQ(CoverArtGeneratorScreen::moods().size(), 10);
  EXPECT_EQ(CoverArtGeneratorScreen::artStyles().size(), 8);
  EXPECT_EQ(CoverArtGeneratorScreen::colorPalettes().size(), 7);
  // Opening the screen does not load the history; the first load follows the first successful run
  // below.
  EXPECT_EQ(sent("coverArtGenerator", "getHistory"), 0);
  screen->setGenre("Science Fiction");
  screen->selectBook(books[1].id);
  screen->findChild<QCheckBox*>(QStringLiteral("coverBackCheck"))->setChecked(true);
  ASSERT_TRUE(ran());
  ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
  const std::vector<Json> sentFields = requests();
  ASSERT_EQ(sentFields.size(), 2u);
  QStringList keys;
  // The method name belongs to the call and not to the choices, so it is left out. The expected
  // list is not alphabetical, so the comparison also checks the order in which the fields were
  // written.
  for (auto it = sentFields[0].begin(); it != sentFields[0].end(); ++it)
    if (it.key() != "method") keys << QString::fromStdString(it.key());
  EXPECT_EQ(keys, (QStringList{"genre", "mood", "artStyle", "colorPalette", "mainSubject", "imageSize", "bookTitle", "penName",
                               "isBackCover", "platform"}));
  EXPECT_EQ(sentFields[0]["genre"], "Science Fiction");
  EXPECT_EQ(sentFields[0]["mainSubject"], "");
  EXPECT_EQ(sentFields[0]["bookTitle"], "Salt Road");
  // A front request still carries the key, with null instead of false; the back request sends
  // true.
  EXPECT_TRUE(sentFields[0]["isBackCover"].is_null());
  EXPECT_TRUE(sentFields[0]["platform"].is_null());
  EXPECT_EQ(sentFields[1]["isBackCover"], true);
  EXPECT_TRUE(historyLoaded(1));

  // The front goes through; the back fails.
  faults().expect("coverArtGenerator", "generateCoverArt", Reply::handedOn());
  // Scripted replies are used in the order they were added: the front takes the one handed on to
  // the server, the back takes the 500.
  faults().expect("coverArtGenerator", "generateCoverArt", Reply::statusOnly(500));
  ASSERT_TRUE(ran());
  // Indexes 0 and 1 were painted in the first run, so 2 is the new front.
  EXPECT_EQ(screen->frontPrompt(), std::optional<QString>(paintedPrompt(2)));
  // The back picture of the first run must be gone too, or it would stand beside a front it was
  // not made with.
  EXPECT_FALSE(screen->backImageBase64());
  EXPECT_TRUE(shows("Generated Cover"));
  EXPECT_TRUE(qvtest::shownTexts(screen->body()).contains("PROMPT USED") || button("PROMPT USED"));
  ASSERT_EQ(coverEvents().size(), 2u);
  EXPECT_FALSE(coverEvents()[1]->bothCovers);
  EXPECT_EQ(requests().size(), 4u);
  // Four requests but three pictures, and three history entries below: the double answered the
  // failing back itself, so it never reached the server or its model.
  EXPECT_EQ(imageCalls(), 3u);
  EXPECT_EQ(await(client().coverArtGenerator.getHistory()).size(), 3u);
}

// Answers the server never sends, and a failure: the error, no event, no reload and no back request.
TEST_F(CoversWithFaults, AFailedFrontShowsTheErrorWithoutEventOrReload) {
  // Ticked for all the cases, so a screen that went on to the back after a failed front would send
  // extra requests and break the count at the end.
  screen->findChild<QCheckBox*>(QStringLiteral("coverBackCheck"))->setChecked(true);
  const struct {
    Reply reply;
    const char* shown;
  } cases[] = {
      {Reply::json(dumpJson(Json("[1, 2]"))), "Exception: The server's reply could not be read."},
      {Reply::json(coverReply(QStringLiteral("aGVsbG8="), "p")), "Exception: The generated image could not be read."},
      {Reply::json(coverReply(QStringLiteral("%%%"), "p")), "Exception: The generated image could not be read."},
  };
  // The same screen runs each case without a reset in between, which also shows that a failure
  // leaves it ready for another attempt.
  for (const auto& c : cases) {
    faults().expect("coverArtGenerator", "generateCoverArt", c.reply);
    ASSERT_TRUE(ran());
    EXPECT_TRUE(shows("Generation failed")) << c.shown;
    EXPECT_EQ(screen->error(), c.shown);
    EXPECT_FALSE(screen->frontImageBase64());
    EXPECT_TRUE(button("Try Again"));
  }
  faults().expect("coverArtGenerator", "generateCoverArt", Reply::statusOnly(500));
  ASSERT_TRUE(ran());
  EXPECT_TRUE(screen->error());
  // Three cases and the 500 make four front requests.
  EXPECT_EQ(requests().size(), 4u);  // never a back request
  EXPECT_TRUE(coverEvents().empty());
  // Comes before the zero count, so a history reload that was still under way would have been
  // noticed.
  ASSERT_TRUE(qvtest::callsAnswered(client()));
  EXPECT_EQ(sent("coverArtGenerator", "getHistory"), 0);
  EXPECT_TRUE(screen->generateButton()->isEnabled());
  EXPECT_EQ(imageCalls(), 0u);
}

TEST_F(CoversWithFaults, AScreenClosedMidRequestChangesNothing) {
  // The server's answer is held back on its way, as a slow network holds it.
  faults().expect("coverArtGenerator", "generateCoverArt", Reply::handedOn(300));
  screen->generateButton()->click();
  // The screen is deleted once the request is known to have left it; deleting sooner could test a
  // screen that had nothing pending.
  ASSERT_TRUE(pumpUntil([&] { return requests().size() == 1; }));
  delete screen.data();
  // The checks below mean something after the late reply has come in, since that is when a
  // leftover continuation could publish an event or reload the history.
  ASSERT_TRUE(qvtest::callsAnswered(client())) << "the late reply arrived";
  EXPECT_TRUE(coverEvents().empty());
  EXPECT_EQ(sent("coverArtGenerator", "getHistory"), 0);
  EXPECT_EQ(requests().size(), 1u);
}

TEST_F(CoversWithFaults, AFailedUploadSaysSoAndKeepsTheBooksCover) {
  ASSERT_TRUE(generated()) << screen->error()->toStdString();
  faults().expect("fileUpload", "uploadCover", Reply::statusOnly(500));
  screen->setCover(books[1], false);
  // Just the beginning is compared, because the rest of the message depends on the failure.
  ASSERT_TRUE(pumpUntil([&] { return SnackBarHost::of(window.get())->currentText().startsWith("Failed to set cover: "); }));
  // The upload comes before the change to the book, so when it fails the record is not touched and
  // cannot name a picture that was never stored.
  EXPECT_EQ(sent("projects", "updateBook"), 0);
  EXPECT_FALSE(booksOnServer()[1].frontCoverPath);
}

}  // namespace
}  // namespace qv::test
