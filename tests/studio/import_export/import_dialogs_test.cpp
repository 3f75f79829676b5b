// The Word, Markdown and Scrivener import dialogs in a shown window over the server double, with a
// fake file picker: what each pick asks for, the messages of the pick views, the review's counts and
// enabling rules, the destination menus, and imports to their summaries.

#include "studio/import_export/docx_import_dialog.h"
#include "studio/import_export/markdown_import_dialog.h"
#include "studio/import_export/scrivener_import_dialog.h"

#include "studio/components/file_pick.h"
#include "studio/import_export/import_export_looks.h"
#include "studio/providers/research_notes/research_board_maker.h"
#include "tests/export/import/import_fixtures.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "server/local/store.h"
#include "tests/support/server_double/local_backing.h"
#include "tests/support/screenshot.h"

using namespace qv;
using qvtest::pumpUntil;

namespace {

// Answers every pick with what the test set, and notes what was asked.
class FakePicker final : public FilePicker {
 public:
  // Empty until a test sets it, which is the answer a cancelled pick gives; the same holds for
  // folder.
  QStringList paths;
  QString folder;
  QStringList asked;  // "title|ext,ext|several" or "title|folder"

  // The request is noted before the answer is returned, and nothing here suspends, so the pick is
  // complete as soon as the dialog asks.
  QCoro::Task<QStringList> openPaths(QWidget*, QString title, QStringList extensions, bool several) override {
    asked << title + u'|' + extensions.join(u',') + (several ? QStringLiteral("|several") : QStringLiteral("|one"));
    QStringList chosen = paths;  // a copy: the answer stays for the next pick
    co_return chosen;
  }
  QCoro::Task<QString> openFolder(QWidget*, QString title) override {
    asked << title + QStringLiteral("|folder");
    QString chosen = folder;
    co_return chosen;
  }
};

// Counts the requests for a board and makes none, so a test can tell whether the research was to
// be imported without building a board.
class NoBoards final : public ResearchBoardMaker {
 public:
  QCoro::Task<void> createNotesBoard(state::SharedRef, Uuid, QString, std::vector<BoardTextNote>) override {
    ++made;
    co_return;
  }
  int made = 0;
};

struct ImportDialogFixture : qvtest::EntityDialogFixture {
  // Kept here as the concrete types, so a test can steer and read the very objects that the
  // providers hand to the dialogs.
  std::shared_ptr<FakePicker> picker = std::make_shared<FakePicker>();
  std::shared_ptr<NoBoards> boards = std::make_shared<NoBoards>();
  QTemporaryDir files;

  ImportDialogFixture() {
    // The overrides have to be in the list before restart, which makes them take effect, and the
    // project is loaded last so that it lives in the restarted state. The pointers are converted
    // to the interface type that each provider deals in.
    extraOverrides.push_back(filePickerProvider.overrideWithValue(std::shared_ptr<FilePicker>(picker)));
    extraOverrides.push_back(researchBoardMakerProvider.overrideWithValue(std::shared_ptr<ResearchBoardMaker>(boards)));
    restart();
    loadProject();
  }

  // The name may hold a subfolder, as in "empty/readme.txt", so the parent path is made first. The
  // bytes go out unchanged, which lets a test write text that is not valid UTF-8. The file closes
  // on return, so the content is on disk before a dialog reads it.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = files.path() + u'/' + name;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  // The pending task is stored in the test's own variable, since it has to outlive this call: its
  // done() later tells that the dialog has closed.
  template <class D>
  D* open(qvtest::Pending<void>& shown) {
    shown = qvtest::start(D::show(&window, state::SharedRef(ref())));
    return dialog<D>();
  }

  // The new records' create calls in order, as "method title".
  QStringList creates() {
    QStringList out;
    for (const auto& call : server.calls()) {
      if (call.endpoint != u"projects" || !call.method.startsWith(u"create")) continue;
      const Json request = parseJson(call.raw).at("req");
      // Takes the request's title, or its name where there is no title, or an empty string where
      // there is neither, so records of different kinds can be compared in one list.
      out << call.method + u' ' + jsonToQString(request.value("title", request.value("name", std::string())));
    }
    return out;
  }

  static QStringList items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
  }
};

// Walks one dialog through a cancelled pick, an unusable file, a good file, the review and the
// import. Each step relies on the state left by the one before, so their order matters.
TEST(DocxImportDialog, PicksAFileShowsWhatWentWrongAndReviewsTheSections) {
  ImportDialogFixture f;
  qvtest::Pending<void> shown;
  auto* d = f.open<DocxImportDialog>(shown);
  EXPECT_EQ(d->phase(), BookImportDialog::Phase::pick);
  EXPECT_FALSE(d->importButton()->isVisible()) << "no Import before a file is read";

  // A cancelled pick changes nothing.
  d->chooseButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.picker->asked.size() == 1; }));
  EXPECT_EQ(f.picker->asked.first(), "Select Word Document|docx|one");
  EXPECT_EQ(d->phase(), BookImportDialog::Phase::pick);

  // Plain text under a .docx name is no Word archive. The dialog reports that it found no content
  // and stays at the pick, so another file can be tried.
  f.picker->paths = {f.write("plain.docx", "just text")};
  d->chooseButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !d->errorBox()->message().isEmpty(); }));
  EXPECT_EQ(d->errorBox()->message(), "No content found in the selected file.");
  EXPECT_EQ(d->phase(), BookImportDialog::Phase::pick);

  // The capital extension has to be accepted and also stripped, since the proposed book title is
  // the file name without it: "My Novel.DOCX" gives "My Novel".
  f.picker->paths = {f.write("My Novel.DOCX", import_test::readFixture("word_sample.docx"))};
  d->chooseButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return d->phase() == BookImportDialog::Phase::configure; }));
  EXPECT_TRUE(d->errorBox()->isHidden());
  EXPECT_EQ(d->sectionsHeader(), "SECTIONS  ·  1 chapter  3 scenes");
  EXPECT_EQ(d->bookTitleField()->text(), "My Novel");
  EXPECT_EQ(d->draftNameField()->text(), "Draft 1");
  EXPECT_TRUE(d->importButton()->isEnabled());

  // Ignoring every section turns Import off; one kept turns it back on. The header follows.
  for (std::size_t i = 0; i < d->sections().size(); ++i) d->setKind(i, SectionKind::ignore);
  // The ignored count joins the header only when it is above zero; with all 4 sections ignored,
  // both other counts fall to 0.
  EXPECT_EQ(d->sectionsHeader(), "SECTIONS  ·  0 chapters  0 scenes  4 ignored");
  EXPECT_FALSE(d->importButton()->isEnabled());
  // Emits the box's own signal, so the change takes the path of a user's choice rather than the
  // direct setKind call.
  d->kindChoice(2)->activated(0);  // "Chapter"
  EXPECT_EQ(d->sections()[2].kind, SectionKind::chapter);
  EXPECT_EQ(d->sectionsHeader(), "SECTIONS  ·  1 chapter  0 scenes  3 ignored");
  EXPECT_TRUE(d->importButton()->isEnabled());

  // The sections are now scene, chapter, chapter and ignored. The first scene has no chapter
  // before it, so "Chapter 1" is created to hold it. Each of the two chapters puts its text into a
  // scene named after itself, which makes 3 scenes in all, and the ignored section creates
  // nothing.
  d->setKind(0, SectionKind::scene);
  d->setKind(1, SectionKind::chapter);
  d->importButton()->click();
  ASSERT_TRUE(shown.done() || pumpUntil([&] { return shown.done(); }));
  EXPECT_TRUE(f.snackShows(QStringLiteral("Imported \"My Novel\" — 3 scenes.")));
  EXPECT_EQ(f.creates(), (QStringList{"createBook My Novel", "createDraft Draft 1", "createChapter Chapter 1",
                                      "createScene A short note before the first heading.",
                                      "createChapter The Lantern Keeper", "createScene The Lantern Keeper",
                                      "createChapter Night Shift", "createScene Night Shift"}));
}

TEST(DocxImportDialog, DestinationMenusFollowTheProjectsBooksAndDrafts) {
  ImportDialogFixture f;
  qvtest::Pending<void> shown;
  auto* d = f.open<DocxImportDialog>(shown);
  f.picker->paths = {f.write("Tide.docx", import_test::readFixture("word_sample.docx"))};
  d->chooseButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return d->phase() == BookImportDialog::Phase::configure; }));

  EXPECT_EQ(f.items(d->bookChoice()), (QStringList{"New book…", "The Book"}));
  EXPECT_FALSE(d->draftChoice()->isEnabled()) << "a new book always gets a new draft";
  EXPECT_TRUE(d->bookTitleField()->isVisible());

  // Emitting activated does not move the box itself, so the dialog has to act on the index that
  // the signal carries.
  d->bookChoice()->activated(1);
  EXPECT_FALSE(d->bookTitleField()->isVisible());
  EXPECT_TRUE(d->draftChoice()->isEnabled());
  EXPECT_EQ(f.items(d->draftChoice()), (QStringList{"New draft…", "First draft"}));
  d->draftChoice()->activated(1);
  EXPECT_FALSE(d->draftNameField()->isVisible());
  // Goes to a new book and back after an existing draft was chosen. The old draft choice must not
  // survive this, since a draft belongs to one book.
  d->bookChoice()->activated(0);
  d->bookChoice()->activated(1);
  EXPECT_EQ(d->draftChoice()->currentIndex(), 0) << "choosing a book resets the draft to a new one";
  EXPECT_TRUE(d->draftNameField()->isVisible());
  d->draftChoice()->activated(1);

  d->importButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
  // The review counts 1 chapter and 3 scenes, and the chapter's own text becomes a scene as well,
  // so the summary says 4. It names the chosen book and not the title proposed from the file.
  EXPECT_TRUE(f.snackShows(QStringLiteral("Imported \"The Book\" — 4 scenes.")));
  EXPECT_TRUE(f.server.callsOf("projects", "createBook").isEmpty());
  EXPECT_TRUE(f.server.callsOf("projects", "createDraft").isEmpty());
}

TEST(DocxImportDialog, ImportWithoutAProjectOrAFailedBookKeepsTheReview) {
  ImportDialogFixture f;
  qvtest::Pending<void> shown;
  auto* d = f.open<DocxImportDialog>(shown);
  f.picker->paths = {f.write("Tide.docx", import_test::readFixture("word_sample.docx"))};
  d->chooseButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return d->phase() == BookImportDialog::Phase::configure; }));

  // Makes the first create call of the import fail, so nothing after it should be sent.
  f.tree.failMethod(QStringLiteral("createBook"));
  d->bookTitleField()->setText(QStringLiteral("   "));
  d->importButton()->click();
  // The phase changes within the click itself. Checking it here makes the wait below meaningful:
  // the dialog has left configure and must come back to it.
  EXPECT_EQ(d->phase(), BookImportDialog::Phase::importing);
  EXPECT_FALSE(d->cancelButton()->isVisible());
  ASSERT_TRUE(pumpUntil([&] { return d->phase() == BookImportDialog::Phase::configure; }));
  EXPECT_TRUE(f.snack().startsWith("Import failed: ")) << f.snack().toStdString();
  // The failed call is still recorded. It shows that a title of blanks is sent as "Untitled", and
  // that no draft or chapter is asked for once the book has failed.
  EXPECT_EQ(f.creates(), QStringList{"createBook Untitled"});
  EXPECT_TRUE(d->importButton()->isEnabled());
  EXPECT_FALSE(shown.done());

}

TEST(DocxImportDialog, ImportWithoutACurrentProjectSaysSo) {
  ImportDialogFixture f;
  f.appContext.reset();  // signed out: no current project
  f.restart();
  // Waits for the initial load to settle without a project, so that the dialog opens on a known
  // state and not on one still loading.
  ASSERT_FALSE(qvtest::await(f.c().future(initialLoadProvider)));
  qvtest::Pending<void> shown;
  auto* d = f.open<DocxImportDialog>(shown);
  f.picker->paths = {f.write("Tide.docx", import_test::readFixture("word_sample.docx"))};
  d->chooseButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return d->phase() == BookImportDialog::Phase::configure; }));
  // A file can be read and reviewed without a project; there are just no existing books to offer,
  // and the refusal comes only at Import.
  EXPECT_EQ(f.items(d->bookChoice()), QStringList{"New book…"});
  d->importButton()->click();
  EXPECT_TRUE(f.snackShows(QStringLiteral("No active project. Please select a project first.")));
  EXPECT_EQ(d->phase(), BookImportDialog::Phase::configure);
  EXPECT_TRUE(f.creates().isEmpty());
}

TEST(MarkdownImportDialog, EachPickAsksForItsOwnChoiceAndLoadsLikeItsMode) {
  ImportDialogFixture f;
  qvtest::Pending<void> shown;
  auto* d = f.open<MarkdownImportDialog>(shown);
  const QString notes = f.write("notes.md", "# Dawn\nlight\n\n# Dusk\ndark");

  // Nothing chosen in any mode: nothing happens.
  d->singleFileButton()->click();
  d->multipleFilesButton()->click();
  d->folderButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.picker->asked.size() == 3; }));
  EXPECT_EQ(f.picker->asked, (QStringList{"Select Markdown File|md|one", "Select Markdown Files|md|several",
                                          "Select Folder with Markdown Files|folder"}));
  EXPECT_EQ(d->phase(), BookImportDialog::Phase::pick);
  EXPECT_TRUE(d->errorBox()->isHidden());

  // The folder exists and holds a file, but none ending in .md, so this is the case of nothing to
  // import and not of a folder that cannot be read.
  f.picker->folder = f.files.path() + "/empty";
  QDir().mkpath(f.picker->folder);
  f.write("empty/readme.txt", "x");
  d->folderButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !d->errorBox()->message().isEmpty(); }));
  EXPECT_EQ(d->errorBox()->message(), "No .md files found in the selected folder.");

  // The byte 0xFF never occurs in valid UTF-8, so decoding fails.
  f.picker->paths = {f.write("broken.md", "ok \xff")};
  d->singleFileButton()->click();
  // The message about the folder is still showing, so the wait looks for the new text; waiting for
  // any message at all would end at once.
  ASSERT_TRUE(pumpUntil([&] { return d->errorBox()->message().startsWith("Failed to read file: "); }));

  // "Multiple Files" with one file chosen cuts it at its headings, as a single file.
  f.picker->paths = {notes};
  d->multipleFilesButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return d->phase() == BookImportDialog::Phase::configure; }));
  EXPECT_EQ(d->sections().size(), 2u);
  EXPECT_EQ(d->sections()[0].title, "Dawn");
  EXPECT_EQ(d->bookTitleField()->text(), "My Book") << "a Markdown load proposes no title";
}

TEST(MarkdownImportDialog, SeveralFilesImportOneSectionEach) {
  ImportDialogFixture f;
  qvtest::Pending<void> shown;
  auto* d = f.open<MarkdownImportDialog>(shown);
  // The first file has two break lines, "---" and "***", which cut it into three scenes; the
  // second file is one scene. Together they give the 4 scenes of the summary.
  f.picker->paths = {f.write("part1.md", "one\n\n---\n\ntwo\n\n***\n\nthree"), f.write("scene.md", "just a scene")};
  d->multipleFilesButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return d->phase() == BookImportDialog::Phase::configure; }));
  ASSERT_EQ(d->sections().size(), 2u);
  d->setKind(0, SectionKind::chapter);
  d->setKind(1, SectionKind::scene);
  // An emptied draft name does not block this dialog's import: the draft is created as "Draft 1".
  d->draftNameField()->setText(QString());
  d->importButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
  EXPECT_TRUE(f.snackShows(QStringLiteral("Imported \"My Book\" — 4 scenes.")));
  // Sections are named after their files without the extension. The pieces cut from the chapter
  // have no titles of their own and are numbered from "Scene 1", while the section kept as a scene
  // keeps its file's name.
  EXPECT_EQ(f.creates(), (QStringList{"createBook My Book", "createDraft Draft 1", "createChapter part1",
                                      "createScene Scene 1", "createScene Scene 2", "createScene Scene 3",
                                      "createScene scene"}));
}

TEST(ScrivenerImportDialog, PicksAFolderOrAnArchiveAndPreviewsTheProject) {
  ImportDialogFixture f;
  qvtest::Pending<void> shown;
  auto* d = f.open<ScrivenerImportDialog>(shown);
  EXPECT_FALSE(d->importButton()->isVisible());

  // No such folder is created, so no project file can be found in it. The message is the one for a
  // folder without a project.
  f.picker->folder = f.files.path() + "/Nothing.SCRIV";
  d->folderButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !d->errorBox()->message().isEmpty(); }));
  EXPECT_EQ(d->errorBox()->message(), "No Scrivener project (.scrivx) found in the folder.");
  f.picker->paths = {f.write("other.zip", "plain text")};
  d->zipButton()->click();
  // The earlier folder message is still in the box, so only the new prefix proves that the archive
  // was tried and refused.
  ASSERT_TRUE(pumpUntil([&] { return d->errorBox()->message().startsWith("Failed to parse file: "); }));
  EXPECT_EQ(f.picker->asked, (QStringList{"Select .scriv Folder|folder", "Select Scrivener Project|zip,scriv|one"}));

  // Typed while the dialog is still at the pick, to show that loading a project fills in the book
  // title but does not overwrite this text.
  d->draftNameField()->setText(QStringLiteral("Second pass"));
  f.picker->folder = import_test::fixturePath("Novel.scriv");
  d->folderButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return d->phase() == ScrivenerImportDialog::Phase::preview; }));
  EXPECT_EQ(d->bookTitleField()->text(), "Novel");
  EXPECT_EQ(d->draftNameField()->text(), "Second pass") << "loading leaves the draft name alone";
  // The expected count comes from the loaded project and the same shortening helper, so this
  // checks how the line is put together, not the number of words in the fixture.
  const int words = scrivenerTotalWords(*d->project());
  EXPECT_EQ(d->statistics(), QStringLiteral("2 chapters · 4 scenes · ~") + compactCount(words) + " words");
  ASSERT_TRUE(d->frontMatterToggle());
  ASSERT_TRUE(d->researchToggle());

  // Import follows both texts.
  EXPECT_TRUE(d->importButton()->isEnabled());
  // A title of blanks turns Import off here, unlike in the Word dialog, where it is replaced by
  // "Untitled". An empty draft name does the same.
  d->bookTitleField()->setText(QStringLiteral("  "));
  EXPECT_FALSE(d->importButton()->isEnabled());
  d->bookTitleField()->setText(QStringLiteral("Harbour"));
  d->draftNameField()->setText(QString());
  EXPECT_FALSE(d->importButton()->isEnabled());
  d->draftNameField()->setText(QStringLiteral("Draft 1"));
  EXPECT_TRUE(d->importButton()->isEnabled());

  // A tap on the toggle row flips it; so does the box itself.
  QWidget* researchRow = d->researchToggle()->parentWidget();
  // The click lands 4 pixels inside the row's right edge, halfway down, to reach the row and not
  // the check box in it.
  QTest::mouseClick(researchRow, Qt::LeftButton, {}, QPoint(researchRow->width() - 4, researchRow->height() / 2));
  EXPECT_FALSE(d->researchToggle()->isChecked());
  d->frontMatterToggle()->click();
  EXPECT_FALSE(d->frontMatterToggle()->isChecked());

  d->importButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
  EXPECT_TRUE(f.snackShows(QStringLiteral("Imported \"Harbour\" — 2 chapters, 4 scenes.")));
  // Both toggles are off by now, so neither a research board nor a front matter page may be asked
  // for.
  EXPECT_EQ(f.boards->made, 0);
  EXPECT_TRUE(f.server.callsOf("frontMatter", "createPage").isEmpty());
  // The book is created without an initial draft, because the import creates the draft named in
  // the dialog; otherwise the book could end up with two.
  const Json book = parseJson(f.server.callsOf("projects", "createBook").first().raw).at("req");
  EXPECT_EQ(book.value("skipInitialDraft", Json()), Json(true));
}

TEST(ScrivenerImportDialog, ExtrasAreImportedAndNamedInTheSummary) {
  ImportDialogFixture f;
  // Routed before the import starts, so that the local store answers the page calls and keeps the
  // pages that are counted at the end.
  qvtest::LocalBacking::of(f.server).route(QStringLiteral("frontMatter"), QStringLiteral("createPage"), {});
  qvtest::Pending<void> shown;
  auto* d = f.open<ScrivenerImportDialog>(shown);
  ZipWriter zip;
  // The entries keep the "Novel.scriv/" prefix, so the project sits in a folder inside the archive
  // and has to be found there.
  import_test::addFolder(zip, import_test::fixturePath("Novel.scriv"), QStringLiteral("Novel.scriv/"));
  f.picker->paths = {f.write("Harbour Tales.ZIP", zip.finish())};
  d->zipButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return d->phase() == ScrivenerImportDialog::Phase::preview; }));
  // The title comes from the archive's own name, less its capital extension, and not from the
  // folder inside, which would give "Novel".
  EXPECT_EQ(d->bookTitleField()->text(), "Harbour Tales");
  // No toggle is touched before this click, so the extras in the summary also prove that both
  // toggles start switched on.
  d->importButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
  EXPECT_TRUE(f.snackShows(QStringLiteral(
      "Imported \"Harbour Tales\" — 2 chapters, 4 scenes. Also imported 2 front matter pages and a research board.")));
  EXPECT_EQ(f.boards->made, 1);
  EXPECT_EQ(qvtest::LocalBacking::of(f.server).store().ofKind(QStringLiteral("FrontMatterPage")).size(), 2u)
      << "the server holds the imported pages";
}

}  // namespace

namespace {

// A Word document of chapters with the given titles, each with `words` words.
QByteArray chaptersDocument(const QStringList& titles, int words) {
  QString body;
  QString text;
  // The space goes before every word but the first, so the text holds exactly the asked number of
  // words, and none at all for zero.
  for (int i = 0; i < words; ++i) text += i ? QStringLiteral(" tide") : QStringLiteral("tide");
  for (const QString& title : titles) {
    // The title is put into the XML as it stands, so titles passed in must not contain characters
    // such as "&" or "<". The Heading1 style makes each title start a section of its own.
    body += QStringLiteral(R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>%1</w:t></w:r></w:p>)").arg(title);
    body += QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>").arg(text);
  }
  ZipWriter zip;
  // Only the main document part is written. The importer gets the text and the heading styles from
  // it, without the other parts of a usual Word file.
  zip.add(QStringLiteral("word/document.xml"),
          (QStringLiteral(R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)") +
           body + QStringLiteral("</w:body></w:document>"))
              .toUtf8());
  return zip.finish();
}

}  // namespace

// However long a section's title and however narrow the window, its word count is shown whole at the
// row's end and the title gives way; a list whose rows all fit shows no scroll bar over the counts.
TEST(DocxImportDialog, TheReviewShowsEveryWordCountWholeAndElidesTheTitles) {
  const QString longTitle = QStringLiteral("The Long Night at the Harbour Wall When the Lanterns Went Out One by One and Nobody Came");
  // The third title is the long one doubled. It is too long for either window width, which is what
  // the last check on shownTitles[2] relies on.
  const QStringList few = {longTitle, QStringLiteral("Short"), longTitle + longTitle};
  const QStringList many = few + QStringList{QStringLiteral("Four"), QStringLiteral("Five"), QStringLiteral("Six"),
                                             QStringLiteral("Seven"), QStringLiteral("Eight")};
  for (const QSize size : {QSize(1280, 800), QSize(560, 900)}) {
    for (const QStringList& titles : {few, many}) {
      // True only for the longer list: 3 titles are not more than 3, but 8 are. The short list has
      // to fit without a scroll bar and the long one has to need it.
      const bool scrolls = titles.size() > few.size();
      const QString name = QStringLiteral("import-review-%1x%2-%3").arg(size.width()).arg(size.height()).arg(titles.size());
      SCOPED_TRACE(name.toStdString());
      // A new fixture for each of the four rounds, two sizes by two lists, so no dialog or window
      // size is carried over from the round before.
      ImportDialogFixture f;
      f.window.resize(size);
      f.picker->paths = {f.write("Long titles.docx", chaptersDocument(titles, 12345))};
      qvtest::Pending<void> shown;
      auto* d = f.open<DocxImportDialog>(shown);
      d->chooseButton()->click();
      ASSERT_TRUE(pumpUntil([&] { return d->phase() == BookImportDialog::Phase::configure; }));
      auto* scroll = d->findChild<QScrollArea*>(QStringLiteral("importSectionScroll"));
      ASSERT_TRUE(scroll);
      const QList<QLabel*> counts = scroll->findChildren<QLabel*>(QStringLiteral("importSectionWords"));
      ASSERT_EQ(counts.size(), titles.size());
      // The rows laid out at the window's size; a scroll bar the rows need is shown.
      QScrollBar* bar = scroll->verticalScrollBar();
      // Widths and positions mean nothing before the rows are laid out, and the scroll bar may
      // appear later than the rows. The bar is waited for only where it is expected; the check
      // below covers the case where it must stay away.
      ASSERT_TRUE(pumpUntil([&] {
        return counts.front()->isVisible() && counts.front()->width() > 0 && (!scrolls || bar->isVisible());
      }));
      qvtest::keepScreenshot(d, name);
      EXPECT_EQ(bar->isVisible(), scrolls);
      // Qt leaves the scroll bar's width out of the viewport, so this is the edge the counts must
      // not cross, with or without a bar.
      const int right = scroll->viewport()->width();
      for (QLabel* count : counts) {
        // 12345 words are shortened to "12.3k", and the "w" for words follows directly.
        EXPECT_EQ(count->text(), "12.3kw");
        EXPECT_GE(count->width(), count->fontMetrics().horizontalAdvance(count->text())) << "the count is cut";
        // Mapped into the viewport, so that the label's left edge and the right limit are measured
        // from the same origin.
        const int left = count->mapTo(scroll->viewport(), QPoint(0, 0)).x();
        EXPECT_GE(left, 0);
        EXPECT_LE(left + count->width(), right) << "the count reaches under the scroll bar";
      }
      const QList<QLabel*> shownTitles = scroll->findChildren<QLabel*>(QStringLiteral("importSectionTitle"));
      ASSERT_EQ(shownTitles.size(), titles.size());
      // The label is narrower than its own text would need. This works because text() still
      // returns the whole title, so the shortening happens only in what is drawn.
      EXPECT_LT(shownTitles[2]->width(), shownTitles[2]->fontMetrics().horizontalAdvance(shownTitles[2]->text()))
          << "the longest title gives way";
    }
  }
}
