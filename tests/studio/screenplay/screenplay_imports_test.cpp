/*
 * Checks how a picked script file becomes a screenplay on the server with its own tab, and how an
 * export reaches the disk. The real import and export code runs in a container whose file picker
 * and tab opener are recording fakes, while its calls go to the local server. A test loads the
 * picker's next answer, awaits the import, then compares three things: the calls that were sent,
 * the document the server kept and the tabs that were opened. The last test clicks through the
 * project start page instead, with the same fakes behind it.
 */
#include "studio/screenplay/screenplay_imports.h"

#include "export/screenplay/screenplay_title_page_data.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/entity/screenplay_dialogs.h"
#include "studio/components/file_pick.h"
#include "studio/components/snack_bar_host.h"
#include "studio/frame/workspace_tabs/workspace_tab_opener.h"
#include "studio/screenplay/screenplay_project_start.h"
#include "tests/studio/screenplay/screenplay_fixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::await;
using qvtest::pumpUntil;
using K = ScreenplayImportKind;

// Answers at once from its fields and records what it was asked. The answer in next is not used
// up: a second open returns the same file until a test replaces or resets it.
class FakePicker : public FilePicker {
 public:
  std::optional<PickedFileContent> next;
  // Left empty, it stands for a save dialog the author cancelled.
  QString savePath;
  QStringList asked;  // dialog titles
  QString proposedName;
  QString proposedExtension;
  // The title and the allowed endings are recorded as one string, for example "Select Fountain
  // file [fountain,txt]", so one comparison covers both.
  QCoro::Task<std::optional<PickedFileContent>> openFile(QWidget*, QString title, QStringList extensions) override {
    asked << title + QStringLiteral(" [") + extensions.join(u',') + u']';
    std::optional<PickedFileContent> answer = next;  // a member would be moved from by co_return
    co_return answer;
  }
  // Returns a copy, so savePath stays as set and the tests can open the written file through it
  // afterwards.
  QCoro::Task<QString> saveFile(QWidget*, QString title, QString defaultName, QString extension) override {
    asked << title;
    proposedName = defaultName;
    proposedExtension = extension;
    QString answer = savePath;
    co_return answer;
  }
};

// Records opened tabs and ignores the other calls, so an empty list means that no tab was asked
// for.
class FakeOpener : public WorkspaceTabOpener {
 public:
  std::vector<WorkspaceTab> opened;
  void openTab(const WorkspaceTab& tab) override { opened.push_back(tab); }
  void closeTab(const QString&) override {}
  void selectPictureBookPage(const Uuid&, const Uuid&) override {}
  void setPictureBookPage(const Uuid&, std::optional<Uuid>) override {}
};

// The local server creates the imported screenplays and their seasons (screenplay_fixture.h). Faults
// only: a create answered 500, a create held back while the view closes.
struct ImportFixture : ScreenplayFixture {
  // The fixture keeps the concrete type while the container gets the same object as a FilePicker,
  // so a test can change the answer at any time without a restart.
  std::shared_ptr<FakePicker> picker = std::make_shared<FakePicker>();
  std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
  QWidget window;
  // A child of window, which deletes it at the end. The QPointer turns null if a test deletes the
  // view first.
  QPointer<QWidget> view = new QWidget(&window);

  // The overrides are listed before restart() so that the restarted container takes them. A test
  // that adds another override has to restart once more, as the Final Draft one does.
  ImportFixture() {
    extraOverrides = {screenplayWritesOverride(),
                      filePickerProvider.overrideWithValue(std::shared_ptr<FilePicker>(picker)),
                      workspaceTabOpenerProvider.overrideWithValue(std::shared_ptr<WorkspaceTabOpener>(opener))};
    restart();
    window.resize(900, 600);
    window.show();
    serveScreenplays();
  }
  // The bytes go through unchanged, so a test can hand over content that is not valid UTF-8.
  void pick(const char* name, QByteArray bytes) { picker->next = PickedFileContent{QString::fromUtf8(name), bytes}; }
  // Waits for the whole import. A failed import does not throw here; it is read back through
  // message().
  void run(K kind) { await(importScreenplayFile(ref().shared_from_this(), view, kProjectId, kind)); }
  QString message() { return SnackBarHost::of(&window)->currentText(); }
};

// An ending is removed only at the very end of the name, in either case, and only once:
// "notes.fountain.txt" gives "notes.fountain", while "draft.fountain.bak" stays whole.
TEST(ScreenplayImports, TheTitleIsTheFileNameWithoutOneAllowedEnding) {
  struct Case {
    K kind;
    const char* file;
    const char* title;
  };
  // Spaces are kept in a title, as in "  Cold Open", yet a name with nothing but spaces before its
  // ending counts as empty and gets the default title of its kind.
  const Case cases[] = {
      {K::fountain, "Pilot.FOUNTAIN", "Pilot"},
      {K::fountain, "notes.fountain.txt", "notes.fountain"},
      {K::fountain, ".fountain", "Imported Fountain Script"},
      {K::fountain, "  Cold Open.txt", "  Cold Open"},
      {K::fountain, "draft.fountain.bak", "draft.fountain.bak"},
      {K::markdown, "Episode.Markdown", "Episode"},
      {K::markdown, "   .md", "Imported Markdown Script"},
      {K::docx, "Finale.DOCX", "Finale"},
      {K::docx, ".docx", "Imported Word Script"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(screenplayImportTitle(c.kind, QString::fromUtf8(c.file)), QString::fromUtf8(c.title));
  }
}

TEST(ScreenplayImports, AFountainFileBecomesANewScreenplayInItsOwnTab) {
  ImportFixture f;
  f.pick("Pilot.FOUNTAIN", "INT. LIGHTHOUSE - NIGHT\n\nThe lamp turns.\n");
  f.run(K::fountain);
  EXPECT_EQ(f.picker->asked, QStringList{"Select Fountain file [fountain,txt]"});
  EXPECT_EQ(f.sent("createDocument")["title"], "Pilot");
  EXPECT_EQ(f.sent("saveBlocks")["blocks"][0]["elementType"], "sceneHeading");
  ASSERT_EQ(f.opener->opened.size(), 1u);
  EXPECT_EQ(f.opener->opened[0].kind, WorkspaceTabKind::screenplayDocument);
  EXPECT_EQ(f.opener->opened[0].title, QStringLiteral("Pilot"));
  // The tab's target id is used to ask the server for the document, which proves that the tab
  // points at the screenplay that was really created.
  const auto kept = f.onServer(f.opener->opened[0].targetId);
  ASSERT_TRUE(kept && kept->blocks);
  EXPECT_EQ(kept->title, "Pilot");
  ASSERT_EQ(kept->blocks->size(), 2u);
  EXPECT_EQ(kept->blocks->at(1).text, "The lamp turns.");
}

// The title page's "Low Tide" wins over the file name "draft-7", both in the create call and on
// the tab. The page itself travels in a separate updateTitlePage call.
TEST(ScreenplayImports, AFountainTitlePageNamesTheScreenplayAndIsKept) {
  ImportFixture f;
  f.pick("draft-7.fountain",
         "Title: Low Tide\nCredit: Written by\nAuthor: Wren Halloway\nNotes: second pass\n\n"
         "INT. FERRY - NIGHT #4# [[colder]]\n");
  f.run(K::fountain);
  EXPECT_EQ(f.sent("createDocument")["title"], "Low Tide");
  ASSERT_EQ(f.calls("updateTitlePage"), 1);
  ScreenplayTitlePageData expectedPage{QStringLiteral("Low Tide"), QStringLiteral("Written by")};
  expectedPage.authors = QStringLiteral("Wren Halloway");
  // "Notes" on the title page is expected among the other fields, apart from the note in double
  // brackets, which belongs to the heading block.
  expectedPage.otherFields = {{QStringLiteral("Notes"), QStringLiteral("second pass")}};
  // titlePageJson is a JSON text inside the JSON arguments, so it is parsed a second time and
  // compared as data, not as a string.
  EXPECT_EQ(ScreenplayTitlePageData::fromJson(QString::fromStdString(f.sent("updateTitlePage")["titlePageJson"].get<std::string>())),
            expectedPage);
  ASSERT_EQ(f.sent("saveBlocks")["blocks"].size(), 1u);
  // The heading's scene number and note are stored with it.
  const Json saved = f.sent("saveBlocks");
  // A reference into saved, which is why the arguments are held in a variable first: a reference
  // into the temporary returned by sent() would dangle.
  const Json& heading = saved["blocks"][std::size_t(0)];
  EXPECT_EQ(heading["text"], "INT. FERRY - NIGHT");
  ASSERT_TRUE(heading["metadataJson"].is_string());
  // "#4#" and "[[colder]]" leave the heading's text and become the sceneNumber and notes entries.
  // Comparing parsed values makes key order and spacing irrelevant.
  EXPECT_EQ(parseJson(QByteArray::fromStdString(heading["metadataJson"].get<std::string>())),
            Json::parse(R"({"notes":"colder","sceneNumber":"4"})"));
  ASSERT_EQ(f.opener->opened.size(), 1u);
  EXPECT_EQ(f.opener->opened[0].title, QStringLiteral("Low Tide"));
  const auto kept = f.onServer(f.opener->opened[0].targetId);
  ASSERT_TRUE(kept && kept->titlePageJson && kept->blocks);
  EXPECT_EQ(ScreenplayTitlePageData::fromJson(*kept->titlePageJson), expectedPage);
  EXPECT_EQ(kept->blocks->at(0).text, "INT. FERRY - NIGHT");
}

TEST(ScreenplayImports, FailuresAreShownAndOpenNothing) {
  ImportFixture f;
  // Not UTF-8: nothing reaches the server.
  f.pick("Pilot.fountain", QByteArray("INT. HOUSE\n\xff\xfe broken\n"));
  // The byte 0xFF cannot occur in UTF-8, so decoding fails before a create call is made.
  f.run(K::fountain);
  EXPECT_TRUE(f.message().startsWith("Import failed: ")) << f.message().toStdString();
  EXPECT_EQ(f.calls("createDocument"), 0);

  // The server refuses (for example while offline).
  f.server.expect("screenplay", "createDocument", ScreenplayFixture::Reply::statusOnly(500, "{}"));
  f.pick("Pilot.md", "# Pilot\n");
  f.run(K::markdown);
  EXPECT_EQ(f.message(), "Import failed: Internal server error");
  EXPECT_TRUE(f.opener->opened.empty());

  // Cancelled, or a file without content: nothing happens.
  f.picker->next.reset();
  f.run(K::docx);
  f.picker->next = PickedFileContent{QStringLiteral("Pilot.docx"), std::nullopt};
  f.run(K::docx);
  // Calls are counted over the whole test: the single create is the one answered 500, so the
  // cancelled pick and the one without content added none.
  EXPECT_EQ(f.calls("createDocument"), 1);
}

TEST(ScreenplayImports, AFinalDraftFileGoesThroughTheReviewWithTheAuthorsChoices) {
  ImportFixture f;
  int reviews = 0;
  // Stands in for the dialog in which the author settles unclear paragraphs: it counts its uses
  // and calls the import with a fixed choice.
  f.extraOverrides.push_back(screenplayFdxReviewProvider.overrideWithValue(
      [&reviews](Theme, QWidget*, ScreenplayFdxImport onImport, QString xml) {
        ++reviews;
        // The review itself keeps only its parameters across the import.
        return [](ScreenplayFdxImport import, QString text) -> QCoro::Task<std::optional<ScreenplayDocument>> {
          // This coroutine captures nothing and takes its inputs by value. Parameters live in the
          // coroutine's frame, whereas captures would belong to a temporary closure that is gone
          // once the call returns, possibly while the import is still waiting.
          std::map<QString, QString> chosen;
          chosen[QStringLiteral("p3")] = QStringLiteral("action");
          std::optional<ScreenplayDocument> imported = co_await import(text, chosen);
          co_return imported;
        }(std::move(onImport), std::move(xml));
      }));
  f.restart();
  f.pick("Pilot.fdx", QByteArray("<FinalDraft>\xff</FinalDraft>"));
  f.run(K::fdx);
  EXPECT_EQ(reviews, 0) << "a file that is not UTF-8 fails before the review";
  EXPECT_TRUE(f.message().startsWith("Import failed: "));

  const QByteArray file =
      R"(<?xml version="1.0" encoding="UTF-8"?><FinalDraft DocumentType="Script" Version="1">)"
      R"(<TitlePage><Content><Paragraph Type="Title"><Text>From Draft</Text></Paragraph></Content></TitlePage>)"
      R"(<Content><Paragraph Type="Scene Heading"><Text>INT. DOCK - DAY</Text></Paragraph>)"
      R"(<Paragraph Type="Action"><Text>Rain.</Text></Paragraph>)"
      R"(<Paragraph Type="General"><Text>Nets drying.</Text></Paragraph></Content></FinalDraft>)";
  f.pick("Pilot.fdx", file);
  f.run(K::fdx);
  EXPECT_EQ(reviews, 1);
  const Json sent = f.sent("importFdx");
  // The file is sent to the server as it was picked, byte for byte; the choices travel beside it
  // in resolutions.
  EXPECT_EQ(sent["xml"], file.toStdString());
  EXPECT_EQ(sent["resolutions"]["p3"], "action");
  EXPECT_EQ(f.calls("createDocument"), 0) << "no title is sent: the server names it";
  ASSERT_EQ(f.opener->opened.size(), 1u);
  // The title comes from the file's title page and not from the name "Pilot.fdx".
  EXPECT_EQ(f.opener->opened[0].title, QStringLiteral("From Draft"));
  // The paragraph the author resolved is stored as they chose.
  const auto kept = f.onServer(f.opener->opened[0].targetId);
  ASSERT_TRUE(kept && kept->blocks);
  ASSERT_EQ(kept->blocks->size(), 3u);
  EXPECT_EQ(kept->blocks->at(2).text, "Nets drying.");
  EXPECT_EQ(kept->blocks->at(2).elementType, "action");
}

TEST(ScreenplayImports, AViewClosedDuringTheServerCallStillCreatesButOpensNoTab) {
  ImportFixture f;
  int created = 0;
  // The callback counts creates answered with 200, and the last argument holds the answer back,
  // which leaves time to close the view in between.
  f.backing().route(QStringLiteral("screenplay"), QStringLiteral("createDocument"), {}, {},
                    [&](int status) { created += status == 200; }, [] { return 100; });
  f.pick("Pilot.fountain", "");
  // Started without run(), which would wait for the end. The task is kept and awaited only after
  // the view is gone.
  auto running = importScreenplayFile(f.ref().shared_from_this(), f.view, kProjectId, K::fountain);
  // The view may be deleted only once the create has reached the server; any earlier and the test
  // would cover a different case.
  ASSERT_TRUE(pumpUntil([&] { return f.calls("createDocument") == 1; }));
  delete f.view.data();
  await(std::move(running));
  EXPECT_TRUE(f.opener->opened.empty());
  EXPECT_EQ(f.calls("saveBlocks"), 0) << "an empty script is created without a save";
  EXPECT_EQ(created, 1) << "the server made the screenplay";
}

TEST(ScreenplayImports, AnExportIsWrittenWhereTheAuthorChoseAndNowhereWhenCancelled) {
  ImportFixture f;
  QTemporaryDir out;
  f.picker->savePath = out.filePath("Harbour Lights.markdown");
  // Text formats are written as UTF-8, so the accented letter in the text must come back as two
  // bytes.
  await(saveScreenplayExport(f.ref().shared_from_this(), f.view, "Harbour Lights", "# Harbour Lights\nÉtienne", "markdown"));
  EXPECT_EQ(f.picker->proposedName, "Harbour Lights.markdown");
  EXPECT_EQ(f.picker->asked.last(), "Save screenplay export");
  QFile written(f.picker->savePath);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QString("# Harbour Lights\nÉtienne").toUtf8());

  f.picker->savePath = out.filePath("script.pdf");
  // A PDF arrives as base64 and is decoded before writing: "JVBERi0=" becomes the five bytes
  // "%PDF-". An empty title leaves just the ending as the proposed name.
  await(saveScreenplayExport(f.ref().shared_from_this(), f.view, "", "JVBERi0=", "pdf"));
  EXPECT_EQ(f.picker->proposedName, ".pdf");
  QFile pdf(f.picker->savePath);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_EQ(pdf.readAll(), QByteArray("%PDF-"));

  f.picker->savePath = out.filePath("broken.docx");
  // The space and "!" are not base64 characters, so decoding throws, and it does so before a file
  // is created at the path.
  EXPECT_ANY_THROW(await(saveScreenplayExport(f.ref().shared_from_this(), f.view, "x", "not base64!", "docx")));
  EXPECT_FALSE(QFile::exists(f.picker->savePath));

  f.picker->savePath.clear();
  await(saveScreenplayExport(f.ref().shared_from_this(), f.view, "Harbour Lights", "text", "fountain"));
  // The two files are the markdown and the PDF; neither the broken document nor the cancelled save
  // left one.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 2);
}

TEST(ScreenplayProjectStart, ANewSeasonIsAlwaysFirstAndACancelledScreenplayOpensNoTab) {
  ImportFixture f;
  // Declared after the fixture, so the page is destroyed before the window that is its parent.
  ScreenplayProjectStart page(f.ref(), kProjectId, &f.window);
  page.show();
  for (const char* key : {"start-new-screenplay", "start-new-season", "import-fdx-screenplay",
                          "import-fountain-screenplay", "import-markdown-screenplay", "import-docx-screenplay"}) {
    ASSERT_NE(page.button(QString::fromLatin1(key)), nullptr) << key;
    EXPECT_TRUE(page.button(QString::fromLatin1(key))->isEnabled());
  }
  // No file is set in the picker, so this import ends as cancelled after asking; the test needs
  // only the question.
  page.button("import-markdown-screenplay")->click();
  ASSERT_TRUE(pumpUntil([&] { return f.picker->asked.size() == 1; }));
  EXPECT_EQ(f.picker->asked[0], "Select Markdown screenplay [md,markdown]");

  // Dialogs open from the event loop, so this pumps until one is on top. It returns null if none
  // appears in time.
  auto top = [&]() -> OverlayDialog* {
    OverlayDialog* found = nullptr;
    pumpUntil([&] { return (found = DialogHost::of(&f.window)->topDialog()) != nullptr; });
    return found;
  };
  // The project already has seasons; the page still asks for the first place.
  Json args = Json::object();
  args["projectId"] = kProjectId.toString().toStdString();
  args["name"] = "Season One";
  args["sortOrder"] = 0;
  // Made directly on the local server, so it does not count among the studio's createSeason calls
  // and the count of 1 below belongs to the dialog.
  ASSERT_TRUE(f.backing().call(QStringLiteral("screenplay"), QStringLiteral("createSeason"), args));
  page.button("start-new-season")->click();
  auto* seasonDialog = qobject_cast<NewSeasonDialog*>(top());
  ASSERT_NE(seasonDialog, nullptr);
  seasonDialog->nameField()->edit()->setText(QStringLiteral("Season Three"));
  seasonDialog->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.calls("createSeason") == 1; }));
  EXPECT_EQ(f.sent("createSeason")["sortOrder"], 0);
  Json list = Json::object();
  list["projectId"] = kProjectId.toString().toStdString();
  // The call count shows only that the request arrived, so the server's list is polled until the
  // new season is stored there.
  ASSERT_TRUE(pumpUntil([&] {
    const auto seasons = f.backing().call(QStringLiteral("screenplay"), QStringLiteral("listSeasons"), list);
    if (!seasons || seasons->size() != 2) return false;
    for (const Json& each : *seasons)
      if (each["name"] == "Season Three") return each["sortOrder"] == 0;
    return false;
  }));

  // The season dialog has to be gone first, or top() would return it again and the cast below
  // would give null.
  ASSERT_TRUE(pumpUntil([&] { return DialogHost::of(&f.window)->topDialog() == nullptr; }));
  page.button("start-new-screenplay")->click();
  auto* screenplayDialog = qobject_cast<NewScreenplayDialog*>(top());
  ASSERT_NE(screenplayDialog, nullptr);
  screenplayDialog->cancelButton()->click();
  // Lets the cancelled dialog finish its work, so that the checks for no tab and no create are not
  // made too early.
  qvtest::flushEvents();
  EXPECT_TRUE(f.opener->opened.empty());
  EXPECT_EQ(f.calls("createDocument"), 0);
}

}  // namespace
}  // namespace qv::test
