// The cover art generator on the server double: the requests it sends, front and back covers and
// their failures, the history, covers set on books and the image saved as a PNG file.

#include "studio/tools/cover_art_generator_screen.h"

#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/file_pick.h"
#include "studio/events/tool_events.h"
#include "tests/studio/tools/tools_fixture.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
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

QByteArray encoded(const char* format, QColor color = Qt::darkCyan) {
  QImage image(12, 18, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}
const QString kPng = QString::fromLatin1(encoded("PNG").toBase64());
const QString kJpeg = QString::fromLatin1(encoded("JPG").toBase64());

QByteArray coverReply(const QString& image, const char* prompt) {
  Json j = Json::object();
  j["imageBase64"] = image.toStdString();
  j["prompt"] = prompt;
  return dumpJson(Json(j.dump()));  // the server answers with the JSON object as a text
}

bool isPng(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return bytes.startsWith("\x89PNG\r\n\x1a\n") && reader.format() == "png" && !reader.read().isNull();
}

class SavePicker final : public FilePicker {
 public:
  QCoro::Task<QString> saveFile(QWidget*, QString title, QString defaultName, QString extension) override {
    asked.push_back({title, defaultName, extension});
    const QString path = answer;
    co_return path;
  }
  QString answer;
  std::vector<std::tuple<QString, QString, QString>> asked;
};

Book bookNamed(const char* id, const char* title, int order) {
  Book b{};
  b.id = Uuid::parse(QString::fromLatin1(id));
  b.projectId = kProjectId;
  b.title = QString::fromUtf8(title);
  b.status = QStringLiteral("drafting");
  b.sortOrder = order;
  b.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return b;
}

CoverArtGeneratorHistory historyEntry(const char* id, bool back, std::optional<QString> bookTitle) {
  CoverArtGeneratorHistory h{};
  h.id = Uuid::parse(QString::fromLatin1(id));
  h.authorId = kProfileId;
  h.genre = QStringLiteral("Mystery");
  h.mood = QStringLiteral("Tense");
  h.artStyle = QStringLiteral("Watercolor");
  h.colorPalette = QStringLiteral("Cool & Blue");
  h.imageSize = QStringLiteral("Landscape");
  h.mainSubject = QStringLiteral("lighthouse");
  h.bookTitle = std::move(bookTitle);
  h.penName = QStringLiteral("Ada Quill");
  h.isBackCover = back;
  h.prompt = QStringLiteral("a lighthouse in fog");
  h.imageBase64 = kPng;
  h.createdAt = Timestamp::fromMillis(1'760'000'000'000);
  return h;
}

struct CoverFixture : qvtest::ToolScreenFixture {
  std::vector<CoverArtGeneratorHistory> stored;
  std::shared_ptr<SavePicker> picker = std::make_shared<SavePicker>();
  std::shared_ptr<std::vector<Book>> books = std::make_shared<std::vector<Book>>();
  std::function<Reply(const Json& args)> answer;
  QPointer<CoverArtGeneratorScreen> screen;

  explicit CoverFixture(bool withBooks = true) {
    extraOverrides.push_back(filePickerProvider.overrideWithValue(std::shared_ptr<FilePicker>(picker)));
    restart();
    // The project's books as the server keeps them.
    auto store = books;
    if (withBooks)
      *store = {bookNamed("bbbbbbbb-0000-4000-8000-000000000002", "The Book", 0),
                bookNamed("bbbbbbbb-0000-4000-8000-000000000003", "Salt Road", 1),
                bookNamed("bbbbbbbb-0000-4000-8000-000000000004", "Salt Road", 2)};
    server.handle("projects", "getBooksForProject", [store](const FakeServer::Call&) {
      Json list = Json::array();
      for (const Book& b : *store) list.push_back(toJson(b));
      return Reply::json(dumpJson(list));
    });
    server.handle("projects", "updateBook", [store](const FakeServer::Call& call) {
      const Book sent = fromJson<Book>(parseJson(call.raw).at("book"));
      for (Book& b : *store)
        if (b.id == sent.id) b = sent;
      return Reply::json(dumpJson(toJson(sent)));
    });
    loadProject();
    answer = [](const Json& args) {
      return Reply::json(coverReply(kPng, args["isBackCover"].is_null() ? "front prompt" : "back prompt"));
    };
    server.handle("coverArtGenerator", "generateCoverArt", [this](const FakeServer::Call& call) { return answer(parseJson(call.raw)); });
    server.handle("coverArtGenerator", "getHistory", [this](const FakeServer::Call&) {
      Json list = Json::array();
      for (const auto& h : stored) list.push_back(toJson(h));
      return Reply::json(dumpJson(list));
    });
    server.handle("coverArtGenerator", "deleteHistory", [](const FakeServer::Call&) { return Reply::json("null"); });
    server.handle("fileUpload", "uploadCover", [](const FakeServer::Call& call) {
      const QString name = jsonToQString(parseJson(call.raw)["fileName"].get<std::string>());
      return Reply::json(dumpJson(Json((QStringLiteral("covers/") + name).toStdString())));
    });
    screen = new CoverArtGeneratorScreen(state::SharedRef(ref()), [] {}, &window);
    screen->resize(window.size());
    screen->show();
    pumpUntil([&] { return screen->books().size() == (withBooks ? 3u : 0u); });
  }
  std::vector<Json> requests() {
    std::vector<Json> out;
    for (const auto& c : server.callsOf(QStringLiteral("coverArtGenerator"), QStringLiteral("generateCoverArt"))) out.push_back(parseJson(c.raw));
    return out;
  }
  std::vector<const CoverArtGeneratedEvent*> coverEvents() const {
    std::vector<const CoverArtGeneratedEvent*> out;
    for (const auto& e : events)
      if (auto* n = dynamic_cast<const CoverArtGeneratedEvent*>(e.get())) out.push_back(n);
    return out;
  }
  bool generated() {
    screen->generate();
    return pumpUntil([&] { return !screen->isGenerating(); });
  }
  bool historyLoaded(int calls) {
    return pumpUntil([&] { return callsOf("coverArtGenerator", "getHistory") == calls && !screen->isHistoryLoading(); });
  }
  QPushButton* button(const QString& text) {
    for (QPushButton* b : screen->findChildren<QPushButton*>())
      if (b->text() == text && shownTo(b, screen)) return b;
    return nullptr;
  }
};

TEST(CoverArtGeneratorScreen, NamesAndReadsItsImages) {
  EXPECT_DOUBLE_EQ(CoverArtGeneratorScreen::aspectRatio("Landscape"), 1.5);
  EXPECT_DOUBLE_EQ(CoverArtGeneratorScreen::aspectRatio("Portrait"), 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(CoverArtGeneratorScreen::aspectRatio("Square"), 1.0);
  EXPECT_DOUBLE_EQ(CoverArtGeneratorScreen::aspectRatio("Panorama"), 1.0);
  EXPECT_EQ(CoverArtGeneratorScreen::downloadName("Science Fiction"), "cover_art_science_fiction.png");
  EXPECT_EQ(CoverArtGeneratorScreen::downloadName("Dark Fantasy"), "cover_art_dark_fantasy.png");
  EXPECT_EQ(CoverArtGeneratorScreen::historyDate(std::nullopt), "");
  EXPECT_EQ(CoverArtGeneratorScreen::historyDate(Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 4), QTime(15, 7)))),
            "Mar 4, 2026 \u00B7 3:07 PM");

  EXPECT_EQ(CoverArtGeneratorScreen::pngBytes(kPng), QByteArray::fromBase64(kPng.toLatin1()));  // PNG as it came
  const QByteArray fromJpeg = CoverArtGeneratorScreen::pngBytes(kJpeg);
  EXPECT_TRUE(isPng(fromJpeg));  // re-encoded, so a ".png" file holds PNG
  for (const QString& bad : {QString(), QStringLiteral("not base64 at all!"), QStringLiteral("aGVsbG8="), kPng.left(kPng.size() / 2) + "*"})
    EXPECT_THROW(CoverArtGeneratorScreen::pngBytes(bad), Error) << bad.left(20).toStdString();
}

TEST(CoverArtGeneratorScreen, SendsTheChoicesInOrderAndMakesTheBackAfterTheFront) {
  CoverFixture f;
  EXPECT_EQ(f.screen->genre(), "Fantasy");
  EXPECT_EQ(f.screen->mood(), "Epic");
  EXPECT_EQ(f.screen->artStyle(), "Illustrated");
  EXPECT_EQ(f.screen->colorPalette(), "Dark & Moody");
  EXPECT_EQ(f.screen->imageSize(), "Portrait");
  EXPECT_EQ(CoverArtGeneratorScreen::genres().size(), 14);
  EXPECT_EQ(CoverArtGeneratorScreen::moods().size(), 10);
  EXPECT_EQ(CoverArtGeneratorScreen::artStyles().size(), 8);
  EXPECT_EQ(CoverArtGeneratorScreen::colorPalettes().size(), 7);
  EXPECT_TRUE(f.shows(f.screen->body(), "Your cover art will appear here"));
  EXPECT_EQ(f.screen->bookBox()->itemText(0), "None");
  EXPECT_EQ(f.callsOf("coverArtGenerator", "getHistory"), 0);

  f.screen->setGenre("Science Fiction");
  f.screen->setMood("Hopeful");
  f.screen->selectBook(Uuid::parse("bbbbbbbb-0000-4000-8000-000000000003"));
  f.screen->findChild<QCheckBox*>(QStringLiteral("coverBackCheck"))->setChecked(true);
  f.screen->generate();
  EXPECT_TRUE(f.shows(f.screen->body(), "Generating front and back covers. This may take 40\u201380 seconds."));
  ASSERT_TRUE(pumpUntil([&] { return !f.screen->isGenerating(); }));
  const std::vector<Json> sent = f.requests();
  ASSERT_EQ(sent.size(), 2u);
  QStringList keys;
  for (auto it = sent[0].begin(); it != sent[0].end(); ++it)
    if (it.key() != "method") keys << QString::fromStdString(it.key());
  EXPECT_EQ(keys, (QStringList{"genre", "mood", "artStyle", "colorPalette", "mainSubject", "imageSize", "bookTitle", "penName",
                               "isBackCover", "platform"}));
  EXPECT_EQ(sent[0]["genre"], "Science Fiction");
  EXPECT_EQ(sent[0]["mainSubject"], "");
  EXPECT_EQ(sent[0]["bookTitle"], "Salt Road");
  EXPECT_TRUE(sent[0]["isBackCover"].is_null());
  EXPECT_TRUE(sent[0]["platform"].is_null());
  EXPECT_EQ(sent[1]["isBackCover"], true);
  EXPECT_EQ(f.screen->frontPrompt(), "front prompt");
  EXPECT_EQ(f.screen->backPrompt(), "back prompt");
  EXPECT_TRUE(f.shows(f.screen->body(), "Generated Covers"));
  EXPECT_TRUE(f.shows(f.screen->body(), "Illustrated \u00B7 Science Fiction \u00B7 Hopeful"));
  const auto toggles = f.screen->findChildren<QPushButton*>(QStringLiteral("coverPromptToggle"));
  QStringList titles;
  for (QPushButton* t : toggles)
    if (f.shownTo(t, f.screen)) titles << t->text();
  EXPECT_EQ(titles, (QStringList{"FRONT COVER PROMPT", "BACK COVER PROMPT"}));
  ASSERT_EQ(f.coverEvents().size(), 1u);
  EXPECT_TRUE(f.coverEvents()[0]->bothCovers);
  EXPECT_EQ(f.coverEvents()[0]->bookTitle, "Salt Road");
  EXPECT_TRUE(f.historyLoaded(1));

  // A failed back cover leaves the front and reports one cover.
  f.answer = [](const Json& args) {
    return args["isBackCover"].is_null() ? Reply::json(coverReply(kPng, "front again")) : Reply::statusOnly(500);
  };
  ASSERT_TRUE(f.generated());
  EXPECT_EQ(f.screen->frontPrompt(), "front again");
  EXPECT_FALSE(f.screen->backImageBase64());
  EXPECT_TRUE(f.shows(f.screen->body(), "Generated Cover"));
  EXPECT_TRUE(f.shows(f.screen->body(), "PROMPT USED") || f.button("PROMPT USED"));
  ASSERT_EQ(f.coverEvents().size(), 2u);
  EXPECT_FALSE(f.coverEvents()[1]->bothCovers);
  EXPECT_EQ(f.requests().size(), 4u);
}

TEST(CoverArtGeneratorScreen, AFailedFrontShowsTheErrorWithoutEventOrReload) {
  CoverFixture f;
  f.screen->findChild<QCheckBox*>(QStringLiteral("coverBackCheck"))->setChecked(true);
  const struct {
    Reply reply;
    const char* shown;
  } cases[] = {
      {Reply::json(dumpJson(Json("[1, 2]"))), "Exception: The server's reply could not be read."},
      {Reply::json(coverReply(QStringLiteral("aGVsbG8="), "p")), "Exception: The generated image could not be read."},
      {Reply::json(coverReply(QStringLiteral("%%%"), "p")), "Exception: The generated image could not be read."},
  };
  for (const auto& c : cases) {
    f.answer = [reply = c.reply](const Json&) { return reply; };
    ASSERT_TRUE(f.generated());
    EXPECT_TRUE(f.shows(f.screen->body(), "Generation failed")) << c.shown;
    EXPECT_EQ(f.screen->error(), c.shown);
    EXPECT_FALSE(f.screen->frontImageBase64());
    EXPECT_TRUE(f.button("Try Again"));
  }
  f.answer = [](const Json&) { return Reply::statusOnly(500); };
  ASSERT_TRUE(f.generated());
  EXPECT_TRUE(f.screen->error());
  EXPECT_EQ(f.requests().size(), 4u);  // never a back request
  EXPECT_TRUE(f.coverEvents().empty());
  ASSERT_TRUE(qvtest::callsAnswered(f.client));
  EXPECT_EQ(f.callsOf("coverArtGenerator", "getHistory"), 0);
  EXPECT_TRUE(f.screen->generateButton()->isEnabled());
}

TEST(CoverArtGeneratorScreen, AScreenClosedMidRequestChangesNothing) {
  CoverFixture f;
  f.answer = [](const Json&) {
    Reply r = Reply::json(coverReply(kPng, "late"));
    r.delayMs = 150;
    return r;
  };
  f.screen->generate();
  ASSERT_TRUE(pumpUntil([&] { return f.requests().size() == 1; }));
  delete f.screen.data();
  ASSERT_TRUE(qvtest::callsAnswered(f.client)) << "the late reply arrived";
  EXPECT_TRUE(f.coverEvents().empty());
  EXPECT_EQ(f.callsOf("coverArtGenerator", "getHistory"), 0);
  EXPECT_EQ(f.requests().size(), 1u);
}

TEST(CoverArtGeneratorScreen, AProjectWithoutBooksHasNoBookBlock) {
  CoverFixture f(false);
  EXPECT_FALSE(f.shownTo(f.screen->bookBox(), f.screen));
  ASSERT_TRUE(f.generated());
  EXPECT_TRUE(f.requests()[0]["bookTitle"].is_null());
  EXPECT_FALSE(f.button("Set as Cover"));
  EXPECT_TRUE(f.button("Download"));
  // A selection whose book is not in the list goes back to none after a frame.
  f.screen->selectBook(kBookId);
  ASSERT_TRUE(pumpUntil([&] { return !f.screen->selectedBookId(); }));
}

TEST(CoverArtGeneratorScreen, ListsRestoresAndDeletesPastGenerations) {
  CoverFixture f;
  f.stored = {historyEntry("c0000000-0000-4000-8000-000000000001", false, QStringLiteral("Salt Road")),
              historyEntry("c0000000-0000-4000-8000-000000000002", true, QStringLiteral("Nowhere")),
              historyEntry("c0000000-0000-4000-8000-000000000003", false, std::nullopt)};
  f.stored[2].createdAt.reset();
  f.stored[2].mainSubject = QString();
  f.screen->openHistory();
  f.screen->openHistory();  // one load at a time
  ASSERT_TRUE(f.historyLoaded(1));
  ASSERT_EQ(f.screen->history().size(), 3u);
  const QStringList shown = f.texts(f.screen->body());
  EXPECT_TRUE(shown.contains("Watercolor \u00B7 Mystery \u00B7 Tense \u00B7 lighthouse"));
  EXPECT_TRUE(shown.contains("Watercolor \u00B7 Mystery \u00B7 Tense"));
  EXPECT_TRUE(shown.contains("Salt Road by Ada Quill"));
  EXPECT_TRUE(shown.contains("Back Cover"));
  EXPECT_TRUE(shown.contains("Cool & Blue \u00B7 Landscape"));
  EXPECT_EQ(shown.count("Nowhere by Ada Quill"), 1);
  const auto thumbs = f.screen->findChildren<QWidget*>(QStringLiteral("coverPicture"));
  ASSERT_FALSE(thumbs.empty());
  EXPECT_EQ(thumbs[0]->size(), QSize(80, 53));

  f.screen->setGenerateBackCover(true);
  f.screen->restore(f.screen->history()[0]);
  EXPECT_FALSE(f.screen->showsHistory());
  EXPECT_EQ(f.screen->genre(), "Mystery");
  EXPECT_EQ(f.screen->imageSize(), "Landscape");
  EXPECT_EQ(f.screen->subjectField()->toPlainText(), "lighthouse");
  EXPECT_EQ(f.screen->selectedBookId(), Uuid::parse("bbbbbbbb-0000-4000-8000-000000000003"));  // the first "Salt Road"
  EXPECT_FALSE(f.screen->generateBackCover());
  EXPECT_EQ(f.screen->frontPrompt(), "a lighthouse in fog");
  EXPECT_TRUE(f.shows(f.screen->body(), "Generated Cover"));
  EXPECT_TRUE(f.button("Set as Front Cover"));
  EXPECT_EQ(f.callsOf("coverArtGenerator", "generateCoverArt"), 0);

  f.screen->openHistory();
  ASSERT_TRUE(f.historyLoaded(2));
  f.screen->restore(f.screen->history()[1]);  // a back cover, for a title no book has
  EXPECT_FALSE(f.screen->selectedBookId());
  EXPECT_TRUE(f.screen->generateBackCover());
  EXPECT_FALSE(f.screen->frontImageBase64());
  EXPECT_EQ(f.screen->backPrompt(), "a lighthouse in fog");
  EXPECT_TRUE(f.shows(f.screen->body(), "Generated Cover"));  // shown alone, applied as the back
  EXPECT_TRUE(f.button("Set as Back Cover"));
  EXPECT_FALSE(f.button("Set as Cover"));

  f.screen->openHistory();
  ASSERT_TRUE(f.historyLoaded(3));
  f.screen->deleteEntry(f.screen->history()[2]);
  auto* confirm = f.dialog<ConfirmDeleteDialog>();
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(f.texts(confirm).contains("This generated-cover history entry will be permanently removed."));
  confirm->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.screen->history().size() == 2; }));
  EXPECT_EQ(f.callsOf("coverArtGenerator", "deleteHistory"), 1);
}

TEST(CoverArtGeneratorScreen, SetsACoverOnTheBookAsTheServerHoldsIt) {
  CoverFixture f;
  f.answer = [](const Json&) { return Reply::json(coverReply(kJpeg, "p")); };
  ASSERT_TRUE(f.generated());
  ASSERT_TRUE(f.button("Set as Cover"));  // no book selected
  // Renamed on the server after the list loaded.
  (*f.books)[2].title = QStringLiteral("Salt Road, Revised");

  f.button("Set as Cover")->click();
  QWidget* sheet = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (sheet = f.top()) && sheet->objectName() == "coverBookChooser"; }));
  EXPECT_TRUE(f.texts(sheet).contains("Set as Front Cover"));
  EXPECT_TRUE(f.texts(sheet).contains("Select a book to apply this cover to."));
  const auto rows = sheet->findChildren<QPushButton*>(QStringLiteral("coverBookRow"));
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0]->text(), "The Book");
  rows[2]->click();
  ASSERT_TRUE(f.snackShows("Front cover set for \"Salt Road\""));
  EXPECT_EQ(SnackBarHost::of(f.screen)->width(), 300);
  EXPECT_FALSE(f.screen->selectedBookId());  // the choice does not select
  const auto uploads = f.server.callsOf(QStringLiteral("fileUpload"), QStringLiteral("uploadCover"));
  ASSERT_EQ(uploads.size(), 1u);
  const Json upload = parseJson(uploads[0].raw);
  const QString name = jsonToQString(upload["fileName"].get<std::string>());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^ai_cover_\\d+\\.png$")).match(name).hasMatch()) << name.toStdString();
  QByteArray bytes;
  for (const Json& b : upload["fileBytes"]) bytes.append(char(b.get<int>()));
  EXPECT_TRUE(isPng(bytes));
  const std::vector<Book> onServer = *f.books;
  EXPECT_EQ(f.callsOf("projects", "updateBook"), 1);
  EXPECT_EQ(onServer[2].title, "Salt Road, Revised");
  EXPECT_EQ(onServer[2].frontCoverPath, "covers/" + name);
  EXPECT_FALSE(f.screen->settingFrontCover());

  // A failed upload says so and keeps the book's cover.
  f.server.handle("fileUpload", "uploadCover", [](const FakeServer::Call&) { return Reply::statusOnly(500); });
  f.screen->setCover(onServer[1], false);
  ASSERT_TRUE(pumpUntil([&] { return f.snack().startsWith("Failed to set cover: "); }));
  EXPECT_FALSE((*f.books)[1].frontCoverPath);
  EXPECT_EQ(f.callsOf("projects", "updateBook"), 1);
}

TEST(CoverArtGeneratorScreen, SavesTheFrontImageAsPng) {
  CoverFixture f;
  QTemporaryDir dir;
  f.picker->answer = dir.filePath(QStringLiteral("chosen.png"));
  f.answer = [](const Json&) { return Reply::json(coverReply(kJpeg, "p")); };
  f.screen->setGenre("Science Fiction");
  ASSERT_TRUE(f.generated());
  f.screen->download();
  ASSERT_TRUE(pumpUntil([&] { return QFile::exists(f.picker->answer); }));
  ASSERT_EQ(f.picker->asked.size(), 1u);
  EXPECT_EQ(f.picker->asked[0], std::make_tuple(QStringLiteral("Save Cover Art"), QStringLiteral("cover_art_science_fiction.png"),
                                                QStringLiteral("png")));
  QFile file(f.picker->answer);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(isPng(file.readAll()));
}

}  // namespace
}  // namespace qv::test
