// The review of an import in the studio over the local server in this process: what a Word document
// and a Scrivener project held that cannot come in is listed before anything is created; "Cancel"
// leaves the server as it was, "Import" stores the text with what the readers kept (numbered
// headings, embedded pages, linked footnotes, document notes).

#include "tests/studio/project/studio_over_local_server.h"

#include "platform/archive/zip_archive.h"
#include "platform/json/json.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/file_pick.h"
#include "studio/components/snack_bar_host.h"
#include "studio/import_export/docx_import_dialog.h"
#include "studio/import_export/import_findings_view.h"
#include "studio/import_export/markdown_import_dialog.h"
#include "studio/import_export/scrivener_import_dialog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qvtest {
namespace {

using namespace qv;

// Answers each pick with the path the test chose.
class ReviewPicker final : public FilePicker {
 public:
  // Serves both kinds of pick, files and folder. It is read when the pick happens, so a test sets
  // it before clicking the button.
  QString path;
  QCoro::Task<QStringList> openPaths(QWidget*, QString, QStringList, bool) override {
    QStringList chosen{path};
    co_return chosen;
  }
  QCoro::Task<QString> openFolder(QWidget*, QString) override {
    QString chosen = path;
    co_return chosen;
  }
};

// The namespaces are compared as plain strings by XML readers, so they have to be spelled exactly.
// The second ends in a slash because a relationship's type name is appended to it: "%1aFChunk"
// becomes ".../relationships/aFChunk".
const QString kWordNs = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kRel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");

// All three values go into one arg call, which fills the places in a single pass. Chained calls
// would also replace a "%1" inside the inner text, and the numbering part carries one in its level
// text "%1.".
QByteArray wordPart(const QString& root, const QString& inner) {
  return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?><w:%1 xmlns:w="%2" xmlns:r="r">%3</w:%1>)")
      .arg(root, kWordNs, inner)
      .toUtf8();
}

// Two numbered chapters; the first holds a picture and a comment, the second a page embedded whole,
// a spreadsheet embedded whole and a line with raised, lowered and small-capital text.
QByteArray harbourDocx() {
  // The paragraph names only the style Heading1 and holds no number. arg returns a new string, so
  // the pattern can be filled twice.
  const QString heading = QStringLiteral(R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>%1</w:t></w:r></w:p>)");
  // The preserved space after "dusk." keeps the two sentences apart once the picture between them
  // is gone. Each oddity sits in a run of its own, so each finding can be traced to one element
  // here.
  const QString body =
      heading.arg("Arrival") +
      R"(<w:p><w:r><w:t xml:space="preserve">The ferry came in at dusk. </w:t></w:r><w:r><w:drawing><a:blip xmlns:a="a" r:embed="i"/></w:drawing></w:r>)"
      R"(<w:r><w:t>Gulls followed it.</w:t></w:r><w:r><w:commentReference w:id="0"/></w:r></w:p>)" +
      heading.arg("Departure") + R"(<w:altChunk r:id="page"/><w:altChunk r:id="sheet"/>)"
      R"(<w:p><w:r><w:t xml:space="preserve">The 4</w:t></w:r><w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:t>th</w:t></w:r>)"
      R"(<w:r><w:t xml:space="preserve"> tide, salt in H</w:t></w:r><w:r><w:rPr><w:vertAlign w:val="subscript"/></w:rPr><w:t>2</w:t></w:r>)"
      R"(<w:r><w:t xml:space="preserve">O, signed by the </w:t></w:r><w:r><w:rPr><w:smallCaps/></w:rPr><w:t>Harbour Master</w:t></w:r></w:p>)";
  ZipWriter zip;
  // Only the htm ending is given a content type. The embedded page can thereby be recognised as
  // HTML, while sheet.xlsx has no type listed.
  zip.add(QStringLiteral("[Content_Types].xml"),
          R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="htm" ContentType="text/html"/></Types>)");
  // The Ids "page" and "sheet" are the ones the two altChunk elements in the body refer to; a
  // different Id here would leave the chunk without a target.
  zip.add(QStringLiteral("word/_rels/document.xml.rels"),
          (QStringLiteral(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)") +
           QStringLiteral(R"(<Relationship Id="page" Type="%1aFChunk" Target="page.htm"/>)").arg(kRel) +
           QStringLiteral(R"(<Relationship Id="sheet" Type="%1aFChunk" Target="sheet.xlsx"/>)").arg(kRel) +
           QStringLiteral("</Relationships>"))
              .toUtf8());
  zip.add(QStringLiteral("word/document.xml"), wordPart("document", "<w:body>" + body + "</w:body>"));
  zip.add(QStringLiteral("word/page.htm"), "<html><body><p>The quay emptied slowly.</p></body></html>");
  zip.add(QStringLiteral("word/sheet.xlsx"), "not read");
  // The number of a heading is reached through its style: Heading1 points to numId 1, which the
  // numbering part ties to abstract list 0.
  zip.add(QStringLiteral("word/styles.xml"),
          wordPart("styles", R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:pPr><w:numPr><w:numId w:val="1"/></w:numPr></w:pPr></w:style>)"));
  // Level 0 starts at 1, counts in upper-case Roman numerals, writes "%1." and follows it with a
  // space. The first heading thus reads "I. Arrival" and the second "II. Departure".
  zip.add(QStringLiteral("word/numbering.xml"),
          wordPart("numbering", R"X(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="upperRoman"/><w:lvlText w:val="%1."/><w:suff w:val="space"/></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)X"));
  return zip.finish();
}

// Gives the tests a studio whose file picks are answered by the picker, plus a temporary directory
// for the input. A test writes its files, sets the picker's path, opens a dialog and clicks
// through it. What was stored is then read back through the client rather than from the dialog.
class ImportReviewOnServer : public StudioOverLocalServer {
 protected:
  std::shared_ptr<ReviewPicker> picker = std::make_shared<ReviewPicker>();
  QTemporaryDir files;

  // The base has to be set up first, since the current project is taken from it. The restart puts
  // the picker in place, and the project is loaded again afterwards so that the dialogs open on
  // it.
  void SetUp() override {
    StudioOverLocalServer::SetUp();
    project = currentProject();
    // The provider is given the pointer as its base type, while the fixture keeps the derived one,
    // so a test can still change the path after the restart.
    restart({filePickerProvider.overrideWithValue(std::shared_ptr<FilePicker>(picker))});
    loadedProject();
  }

  // Accepts names with folders in them, which the Scrivener test uses to build a whole project
  // below the temporary directory. The full path is returned, ready for the picker.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = files.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  // Waits until the topmost dialog is a D. Another dialog on top, or none, makes the cast null and
  // the wait goes on; if it runs out, null is returned, so callers assert on the pointer before
  // using it.
  template <class D>
  D* shownDialog() {
    D* found = nullptr;
    pumpUntil([&] { return (found = qobject_cast<D*>(DialogHost::of(window.get())->topDialog())); });
    return found;
  }

  // Collects the labels by object name whether or not they can be seen, so visibility of the view
  // is a separate check.
  static QStringList shownFindings(QWidget* view) {
    QStringList out;
    for (const QLabel* label : view->findChildren<QLabel*>(QStringLiteral("importFinding"))) out << label->text();
    return out;
  }

  // Asks the server on each call, so counts taken before and after a cancelled import compare what
  // is stored and not what the studio remembers.
  std::vector<Book> books() { return await(client().projects.getBooksForProject(project.id)); }

  // The book's first draft as "chapter: scene, scene" lines, and its scenes.
  std::vector<Chapter> chaptersOf(const QString& bookTitle) {
    // Takes the first book with the title. A missing book is recorded as a failure, while a book
    // without drafts just gives an empty list, which the callers' check on the number of chapters
    // then catches.
    for (const Book& book : books()) {
      if (book.title != bookTitle) continue;
      const std::vector<Draft> drafts = await(client().projects.getDraftsForBook(book.id));
      if (drafts.empty()) return {};
      return await(client().projects.getChaptersAndScenesForDraft(drafts.front().id));
    }
    ADD_FAILURE() << "no book " << bookTitle.toStdString();
    return {};
  }

  Project project;
};

TEST_F(ImportReviewOnServer, AWordDocumentIsReviewedWithWhatCannotComeInThenCancelledOrImported) {
  picker->path = write(QStringLiteral("Harbour Log.docx"), harbourDocx());
  // Counted before the dialog opens, as the project may already hold books.
  const std::size_t booksBefore = books().size();

  // The review lists what was found and what was left out; Cancel creates nothing.
  auto shown = start(DocxImportDialog::show(window.get(), ref().shared_from_this()));
  DocxImportDialog* d = shownDialog<DocxImportDialog>();
  ASSERT_NE(d, nullptr);
  // The click runs the pick and the load; the phase turns to configure only when the document has
  // been read, so the checks below wait for it.
  d->chooseButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return d->phase() == BookImportDialog::Phase::configure; }));
  // Each heading opens a chapter and none of the text is split into scenes at this point, hence 0
  // scenes. On import the text of each chapter goes into one scene, which is why the closing
  // message speaks of 2 scenes.
  EXPECT_EQ(d->sectionsHeader(), "SECTIONS  ·  2 chapters  0 scenes");
  ASSERT_EQ(d->sections().size(), 2u);
  EXPECT_EQ(d->sections()[0].title, "I. Arrival");
  EXPECT_EQ(d->sections()[1].title, "II. Departure");
  // "The ferry came in at dusk." has six words and "Gulls followed it." three. The number "I." and
  // the title are not counted.
  EXPECT_EQ(d->sections()[0].wordCount, 9);
  // In order: the picture, the spreadsheet chunk, the comment mark and the small-capital run. The
  // HTML page is absent because its text was read, and so are the raised and lowered runs, whose
  // placing is kept.
  const QStringList leftOut{"1 image was left out", "An embedded document could not be read",
                            "Comments are not imported (1 was left out)",
                            "1 passage in small capitals was kept in ordinary letters"};
  EXPECT_TRUE(d->findingsView()->isVisible());
  EXPECT_EQ(shownFindings(d->findingsView()), leftOut);
  EXPECT_TRUE(d->importButton()->isVisible() && d->importButton()->isEnabled());
  d->cancelButton()->click();
  // The task returned by show ends when the dialog has closed, so the books are counted only after
  // the cancel has run its course.
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
  EXPECT_EQ(books().size(), booksBefore);

  // Imported: the server holds the numbered chapters and the embedded page's text.
  shown = start(DocxImportDialog::show(window.get(), ref().shared_from_this()));
  d = shownDialog<DocxImportDialog>();
  ASSERT_NE(d, nullptr);
  // The second round starts from the pick again; the picker still holds the same path.
  d->chooseButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return d->phase() == BookImportDialog::Phase::configure; }));
  d->importButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); })) << SnackBarHost::of(window.get())->currentText().toStdString();
  // The book's title was never typed in: it is the file name without its ending.
  EXPECT_EQ(SnackBarHost::of(window.get())->currentText(), "Imported \"Harbour Log\" — 2 scenes.");
  const std::vector<Chapter> chapters = chaptersOf(QStringLiteral("Harbour Log"));
  ASSERT_EQ(chapters.size(), 2u);
  EXPECT_EQ(chapters[0].title, "I. Arrival");
  EXPECT_EQ(chapters[1].title, "II. Departure");
  // The scene list is optional, so its presence is tested before its size, and the size before
  // front() is used below.
  ASSERT_TRUE(chapters[1].scenes && chapters[1].scenes->size() == 1u);
  const std::optional<QString> content = await(client().projects.getSceneContent(chapters[1].scenes->front().id));
  ASSERT_TRUE(content);
  EXPECT_TRUE(content->contains(QStringLiteral("The quay emptied slowly."))) << content->toStdString();
  // Raised and lowered text keeps its place; small capitals their letters.
  QStringList placed;
  // The content is a JSON array of insert operations. Attributes default to an empty object and
  // script to null, so plain text is passed over and only operations with a script string are
  // collected. "th" marked super becomes "th=super".
  for (const Json& op : parseJson(content->toUtf8())) {
    const Json& script = op.value("attributes", Json::object()).value("script", Json());
    if (script.is_string())
      placed << jsonToQString(op.value("insert", std::string())) + u'=' + jsonToQString(script.get<std::string>());
  }
  // Comparing the whole list also proves that no other text was raised or lowered, and that the
  // order is kept.
  EXPECT_EQ(placed, (QStringList{"th=super", "2=sub"})) << content->toStdString();
  EXPECT_TRUE(content->contains(QStringLiteral("Harbour Master"))) << content->toStdString();
}

TEST_F(ImportReviewOnServer, AMarkdownFileNamesItsPicturesAndTablesAndImportsItsText) {
  // One heading makes one chapter. The picture sits inside a sentence, so the text on both sides
  // of it has to survive its removal.
  picker->path = write(QStringLiteral("shore.md"),
                       "# Shore\n\nSand ![dune](dune.png) and grass.\n\n| tide | hour |\n|---|---|\n| low | six |\n");
  auto shown = start(MarkdownImportDialog::show(window.get(), ref().shared_from_this()));
  MarkdownImportDialog* d = shownDialog<MarkdownImportDialog>();
  ASSERT_NE(d, nullptr);
  d->singleFileButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return d->phase() == BookImportDialog::Phase::configure; }));
  EXPECT_EQ(d->sectionsHeader(), "SECTIONS  ·  1 chapter  0 scenes");
  EXPECT_EQ(shownFindings(d->findingsView()),
            (QStringList{"1 image was left out", "1 table was kept as text, a line per row"}));
  // The title is replaced before the import, and the book is later looked up under the new one,
  // which proves that the edited field is what gets stored.
  d->bookTitleField()->setText(QStringLiteral("Shore Notes"));
  d->importButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); })) << SnackBarHost::of(window.get())->currentText().toStdString();
  const std::vector<Chapter> chapters = chaptersOf(QStringLiteral("Shore Notes"));
  ASSERT_EQ(chapters.size(), 1u);
  ASSERT_TRUE(chapters[0].scenes && chapters[0].scenes->size() == 1u);
  const std::optional<QString> content = await(client().projects.getSceneContent(chapters[0].scenes->front().id));
  ASSERT_TRUE(content);
  // "low" occurs only in the table, so finding it shows that the row came in as text.
  EXPECT_TRUE(content->contains(QStringLiteral("Sand ")) && content->contains(QStringLiteral("low"))) << content->toStdString();
}

TEST_F(ImportReviewOnServer, AScrivenerProjectKeepsLinkedFootnotesAndNotesAndNamesWhatItLeavesOut) {
  // This id links the binder entry to its files: the Text item carries it as UUID, and the folder
  // under Files/Data has the same name. Both have to match for the scene to have any text.
  const QString scene = QStringLiteral("0E000000-0000-4000-8000-000000000001");
  const QString folder = files.filePath(QStringLiteral("Tide Tables.scriv"));
  // The folder Ebb inside the draft becomes the chapter and the Text item its scene. The PDF item
  // exists only as a binder entry, and that is enough for it to be named among the things left
  // out.
  write(QStringLiteral("Tide Tables.scriv/Tide Tables.scrivx"),
        QStringLiteral(R"(<?xml version="1.0"?><ScrivenerProject><Binder>)"
                       R"(<BinderItem Type="DraftFolder"><Title>Draft</Title><Children><BinderItem Type="Folder"><Title>Ebb</Title><Children>)"
                       R"(<BinderItem Type="Text" UUID="%1"><Title>Low Water</Title></BinderItem>)"
                       R"(<BinderItem Type="PDF" UUID="0E000000-0000-4000-8000-00000000000f"><Title>Chart</Title></BinderItem>)"
                       R"(</Children></BinderItem></Children></BinderItem></Binder></ScrivenerProject>)")
            .arg(scene)
            .toUtf8());
  // Two links point into the comments file by ID: F covers the word "sandbar", C only the full
  // stop.
  write("Tide Tables.scriv/Files/Data/" + scene + "/content.rtf",
        R"({\rtf1 The {\field{\*\fldinst{HYPERLINK "scrivcmt://F"}}{\fldrslt sandbar}} showed{\field{\*\fldinst{HYPERLINK "scrivcmt://C"}}{\fldrslt .}}})");
  // Footnote="Yes" is what sets the two apart. F comes in as a footnote, whereas C, without it, is
  // a comment and is counted as left out.
  write("Tide Tables.scriv/Files/Data/" + scene + "/content.comments",
        R"(<?xml version="1.0" encoding="UTF-8"?><Comments><Comment ID="F" Footnote="Yes">{\rtf1 Only at spring tides.}</Comment>)"
        R"(<Comment ID="C">{\rtf1 Is this right?}</Comment></Comments>)");
  // The synopsis and the document notes live in separate files but end up in one notes field,
  // synopsis first, with a blank line between them.
  write("Tide Tables.scriv/Files/Data/" + scene + "/synopsis.txt", "The sandbar shows.");
  write("Tide Tables.scriv/Files/Data/" + scene + "/notes.rtf", R"({\rtf1 Check the almanac.})");
  picker->path = folder;

  auto shown = start(ScrivenerImportDialog::show(window.get(), ref().shared_from_this()));
  ScrivenerImportDialog* d = shownDialog<ScrivenerImportDialog>();
  ASSERT_NE(d, nullptr);
  d->folderButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return d->phase() == ScrivenerImportDialog::Phase::preview; }));
  // The words are "The sandbar showed"; neither the footnote nor the comment adds to the count.
  EXPECT_EQ(d->statistics(), "1 chapter · 1 scene · ~3 words");
  EXPECT_TRUE(d->findingsView()->isVisible());
  EXPECT_EQ(shownFindings(d->findingsView()),
            (QStringList{"Comments are not imported (1 was left out)",
                         "1 picture, PDF or web page in the binder was left out"}));
  d->importButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); })) << SnackBarHost::of(window.get())->currentText().toStdString();

  const std::vector<Chapter> chapters = chaptersOf(QStringLiteral("Tide Tables"));
  ASSERT_EQ(chapters.size(), 1u);
  ASSERT_TRUE(chapters[0].scenes && chapters[0].scenes->size() == 1u);
  const Scene& stored = chapters[0].scenes->front();
  EXPECT_EQ(stored.notes, std::optional<QString>(QStringLiteral("The sandbar shows.\n\nCheck the almanac.")));
  const std::optional<QString> content = await(client().projects.getSceneContent(stored.id));
  ASSERT_TRUE(content);
  // The footnote becomes a "*" directly after the word it was linked to, with its text as an
  // attribute. The full stop loses its link but stays in the sentence, joined to " showed". Both
  // sides are parsed first, so spacing in the stored JSON does not matter.
  EXPECT_EQ(parseJson(content->toUtf8()), parseJson(QByteArrayLiteral(
                                     R"([{"insert":"The sandbar"},{"insert":"*","attributes":{"footnote":"Only at spring tides."}},)"
                                     R"({"insert":" showed."},{"insert":"\n"}])")));
}

}  // namespace
}  // namespace qvtest
