// A screenwriter's files through the studio's own screens against the real local server: a Final Draft
// file imported from the project's start page through the review, the script opened in its workspace and
// exported from there as Final Draft and as PDF; a Fountain file imported, written in, saved, reopened
// and exported as Fountain, Markdown and Word; each file read back.

#include "client/protocol/definitions/screenplay_document.h"
#include "export/screenplay/docx_screenplay_codec.h"
#include "export/screenplay/fdx_codec.h"
#include "export/screenplay/fountain_codec.h"
#include "export/screenplay/markdown_screenplay_codec.h"
#include "export/screenplay/stored_screenplay.h"
#include "studio/components/file_pick.h"
#include "studio/import_export/fdx_import_dialog.h"
#include "studio/import_export/screenplay_export_dialog.h"
#include "studio/screenplay/screenplay_actions.h"
#include "studio/screenplay/screenplay_imports.h"
#include "studio/screenplay/screenplay_panel_seams.h"
#include "studio/screenplay/screenplay_project_start.h"
#include "studio/screenplay/screenplay_workspace.h"
#include "studio/screenplay/script_block_widget.h"
#include "studio/screenplay/script_editor.h"
#include "tests/studio/project/studio_over_local_server.h"
#include "tests/support/recording_editor_registry.h"
#include "tests/support/required_asset.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace qv {
namespace {

using qvtest::await;
using qvtest::pumpUntil;

// The Insert paragraph has a style the studio lacks and has to be resolved by hand. On the title
// page the centred lines become credit and authors and the left one contact, as the JSON checked
// below shows. Scene number 4 is checked too.
const char* kHarbourFdx = R"(<?xml version="1.0" encoding="UTF-8"?>
<FinalDraft DocumentType="Script" Template="No" Version="5">
  <Content>
    <Paragraph Type="Scene Heading" Number="4"><Text>INT. HARBOUR OFFICE - NIGHT</Text></Paragraph>
    <Paragraph Type="Action"><Text>Charts curl on the desk.</Text></Paragraph>
    <Paragraph Type="Character"><Text>MARGIT</Text></Paragraph>
    <Paragraph Type="Dialogue"><Text>The tide waits for nobody.</Text></Paragraph>
    <Paragraph Type="Insert"><Text>THE TIDE TABLE</Text></Paragraph>
    <Paragraph Type="Scene Heading" Number="5"><Text>EXT. BREAKWATER - DAWN</Text></Paragraph>
    <Paragraph Type="Character"><Text>JORIS</Text></Paragraph>
    <Paragraph Type="Dialogue"><Text>Then we go without it.</Text></Paragraph>
  </Content>
  <TitlePage><Content>
    <Paragraph Type="Title"><Text>Harbour Lights</Text></Paragraph>
    <Paragraph Type="Text" Alignment="Center"><Text>Written by</Text></Paragraph>
    <Paragraph Type="Text" Alignment="Center"><Text>Margit Oyelaran</Text></Paragraph>
    <Paragraph Type="Text"><Text></Text></Paragraph>
    <Paragraph Type="Text" Alignment="Left"><Text>margit@harbour.test</Text></Paragraph>
  </Content></TitlePage>
</FinalDraft>
)";

// The system's file dialogs: the file to open, and where each save goes.
class ScriptedPicker : public FilePicker {
 public:
  // Kept after it is handed out: a second open gives the same file until the test sets another.
  std::optional<PickedFileContent> next;
  QString savePath;
  // The field is copied and the coroutine ends without waiting, so no dialog opens and the caller
  // has its answer at once.
  QCoro::Task<std::optional<PickedFileContent>> openFile(QWidget*, QString, QStringList) override {
    std::optional<PickedFileContent> answer = next;
    co_return answer;
  }
  QCoro::Task<QString> saveFile(QWidget*, QString, QString, QString) override {
    QString answer = savePath;
    co_return answer;
  }
};

// Turns each block into "type|text", for example "shot|THE TIDE TABLE". Ids and metadata are left
// out, so a script read back from an exported file can equal the stored one although its ids may
// differ.
std::vector<std::string> typesAndTexts(const ScriptDocument& script) {
  std::vector<std::string> out;
  for (const ScriptBlock& block : script.blocks())
    out.push_back((scriptElementTypeName(block.type()) + u'|' + block.text()).toStdString());
  return out;
}

class ScreenplayFilesOverLocalServer : public qvtest::StudioOverLocalServer {
 protected:
  std::shared_ptr<ScriptedPicker> picker = std::make_shared<ScriptedPicker>();
  qvtest::RecordingEditorRegistry registry;
  QTemporaryDir out;

  void SetUp() override {
    StudioOverLocalServer::SetUp();
    // The base is set up first, then started again with the overrides these screens need: the
    // scripted picker for the system dialogs, and the real export and import dialogs.
    restart({screenplayWritesOverride(), filePickerProvider.overrideWithValue(std::shared_ptr<FilePicker>(picker)),
             screenplayPanelSeamsOverride(&openScreenplayExport),
             screenplayFdxReviewProvider.overrideWithValue(
                 [](Theme theme, QWidget* anchor, ScreenplayFdxImport onImport, QString xml) {
                   return FdxImportDialog::show(theme, anchor, std::move(onImport), std::move(xml));
                 })});
  }

  // Exports from the workspace's export entry in `format`; the bytes written where the author saved.
  QByteArray exportAs(ScreenplayWorkspace& workspace, const QString& format) {
    // ASSERT cannot be used in a function that returns a value, so failures are recorded with
    // EXPECT or ADD_FAILURE and an empty array tells the caller that no file was read.
    picker->savePath = out.filePath(QStringLiteral("Exported script.") + format);
    // A file left by an earlier export to the same path would otherwise be read as this one's
    // result.
    QFile::remove(picker->savePath);
    workspace.documentPanel()->findChild<QPushButton*>(QStringLiteral("screenplayExport"))->click();
    ScreenplayExportDialog* dialog = nullptr;
    EXPECT_TRUE(pumpUntil([&] { return (dialog = window->findChild<ScreenplayExportDialog*>()) != nullptr; }));
    if (!dialog) return {};
    // The dialog closes itself after a save and may be deleted, so from here on it is watched
    // through a QPointer, which turns null by then. Its going also matters to the next call, whose
    // findChild would otherwise meet the old dialog.
    QPointer<ScreenplayExportDialog> alive(dialog);
    const int index = dialog->formatChoice()->findData(format);
    dialog->formatChoice()->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which QComboBox keeps for a user's choice, so
    // the signal is sent by hand.
    emit dialog->formatChoice()->activated(index);
    EXPECT_EQ(dialog->format(), format);
    EXPECT_TRUE(dialog->primaryButton()->isEnabled()) << dialog->warningsText()->text().toStdString();
    dialog->primaryButton()->click();
    // Ends either way: the dialog is gone, or it stays open with an error, which the next line
    // reports.
    EXPECT_TRUE(pumpUntil([&] { return !alive || alive->error(); }));
    if (alive && alive->error()) ADD_FAILURE() << "the export failed: " << alive->error()->toStdString();
    // Closed once the file is saved.
    QFile file(picker->savePath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
  }
};

TEST_F(ScreenplayFilesOverLocalServer, ImportsAFinalDraftFileAndExportsItAsFinalDraftAndPdf) {
  const Project project = currentProject(ProjectType::screenplay);
  // The project's start page, its "Import FDX" entry, the review with the one style the studio lacks.
  ScreenplayProjectStart start(ref(), project.id, window.get());
  start.show();
  // Set before the click, since the picker answers at once.
  picker->next = PickedFileContent{QStringLiteral("Harbour Lights.fdx"), QByteArray(kHarbourFdx)};
  start.findChild<QPushButton*>(QStringLiteral("import-fdx-screenplay"))->click();
  FdxImportDialog* review = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (review = window->findChild<FdxImportDialog*>()) != nullptr; }));
  // The choices are numbered by unresolved style. Only Insert is unknown, so there is a 0 and no
  // 1.
  QComboBox* insert = review->findChild<QComboBox*>(QStringLiteral("fdx-resolve-0"));
  ASSERT_TRUE(insert);
  // The title page is the screenplay's own, never a paragraph to resolve.
  EXPECT_EQ(review->findChild<QComboBox*>(QStringLiteral("fdx-resolve-1")), nullptr);
  // Import stays off until the style has an element type.
  EXPECT_FALSE(review->importButton()->isEnabled());
  insert->setCurrentIndex(6);  // Shot
  emit insert->activated(6);
  ASSERT_TRUE(review->importButton()->isEnabled());
  review->importButton()->click();
  // The opener's log gets its entry when the studio opens the new script, so by then the import
  // has been stored.
  ASSERT_TRUE(pumpUntil([&] { return !opener->log.isEmpty(); }));

  // The server stored the script, named by its title page, and the studio opened it.
  const Project tree = *await(client().projects.getAuthorCurrentProject(author->profile.id));
  ASSERT_EQ(tree.screenplayDocuments.value_or(std::vector<ScreenplayDocument>{}).size(), 1u);
  const ScreenplayDocument listed = tree.screenplayDocuments->front();
  EXPECT_EQ(listed.title, QStringLiteral("Harbour Lights"));
  EXPECT_EQ(opener->log.front(), "open screenplayDocument:" + listed.id.toString() + " Harbour Lights");
  const std::optional<ScreenplayDocument> storedDocument = await(client().screenplay.getDocument(listed.id));
  ASSERT_TRUE(storedDocument.has_value());
  // Compared as text, so the order of the keys counts as well as their values.
  EXPECT_EQ(storedDocument->titlePageJson,
            QStringLiteral(R"({"title":"Harbour Lights","credit":"Written by","authors":"Margit Oyelaran",)"
                           R"("contact":"margit@harbour.test"})"));
  const ScriptDocument stored = scriptFromScreenplayDocument(*storedDocument);
  // The Insert paragraph is stored as the shot chosen in the dialog, in its old place between the
  // lines.
  EXPECT_EQ(typesAndTexts(stored), (std::vector<std::string>{
                                       "sceneHeading|INT. HARBOUR OFFICE - NIGHT",
                                       "action|Charts curl on the desk.",
                                       "character|MARGIT",
                                       "dialogue|The tide waits for nobody.",
                                       "shot|THE TIDE TABLE",
                                       "sceneHeading|EXT. BREAKWATER - DAWN",
                                       "character|JORIS",
                                       "dialogue|Then we go without it.",
                                   }));
  // typesAndTexts leaves metadata out, so the scene number is checked on its own.
  EXPECT_EQ(stored.blocks().front().metadata().value("sceneNumber", ""), "4");

  // The script in its workspace, exported from there: the Final Draft file holds the stored script.
  ScreenplayWorkspace workspace(ref(), listed.id, QStringLiteral("screenplayDocument:") + listed.id.toString(), &registry,
                                window.get());
  workspace.resize(1000, 700);
  workspace.show();
  // Nothing is exported before the workspace has its controller.
  ASSERT_TRUE(pumpUntil([&] { return workspace.controller() != nullptr; }));
  const QByteArray fdx = exportAs(workspace, QStringLiteral("fdx"));
  ASSERT_FALSE(fdx.isEmpty());
  const FdxImportReview back = FdxCodec::decodeWithReview(QString::fromUtf8(fdx));
  EXPECT_EQ(typesAndTexts(back.document), typesAndTexts(stored));
  // The exported file uses only styles the studio knows, so a second import would have nothing to
  // ask.
  EXPECT_TRUE(back.unresolved.empty());
  EXPECT_EQ(back.titlePage.toJsonText(), storedDocument->titlePageJson);

  // Asked for only now, so the Final Draft checks above have run even where the tool is missing.
  QV_REQUIRE_INSTALLED(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "pdftotext");
  const QByteArray pdf = exportAs(workspace, QStringLiteral("pdf"));
  ASSERT_TRUE(pdf.startsWith("%PDF-"));
  QProcess text;
  // The picker's path is still the one of the last export, the PDF. The "-" sends the text to
  // standard output, which is read once the process has ended.
  text.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {picker->savePath, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(60000));
  const QString printed = QString::fromUtf8(text.readAllStandardOutput());
  for (const char* line : {"Harbour Lights", "INT. HARBOUR OFFICE - NIGHT", "MARGIT", "The tide waits for nobody.",
                           "EXT. BREAKWATER - DAWN", "JORIS", "Then we go without it."})
    EXPECT_TRUE(printed.contains(QLatin1String(line))) << line << " is not in the PDF:\n" << printed.toStdString();
}

// Covers many kinds of element in few lines: a section, a synopsis, action, dual dialogue marked
// with ^, a note, a transition and a parenthetical. It ends in plain dialogue, the line the test
// writes in.
const char* kLedgerFountain = R"(Title: Low Tide Ledger
Author: Ines Carrow

# ACT ONE

= The ferry leaves without them.

EXT. FENNEL QUAY - DAY

Gulls wheel over the nets.

TOVE
Is that the last boat?

BRAM ^
It was.

[[Check the tide tables.]]

CUT TO:

INT. CHANDLERY - NIGHT

TOVE
(quietly)
We wait.
)";

TEST_F(ScreenplayFilesOverLocalServer, ImportsAFountainFileWritesInItAndExportsEveryTextFormat) {
  const Project project = currentProject(ProjectType::screenplay);
  ScreenplayProjectStart start(ref(), project.id, window.get());
  start.show();
  picker->next = PickedFileContent{QStringLiteral("ledger.fountain"), QByteArray(kLedgerFountain)};
  start.findChild<QPushButton*>(QStringLiteral("import-fountain-screenplay"))->click();
  // A Fountain file opens without a review dialog, so the log entry follows straight from the
  // pick.
  ASSERT_TRUE(pumpUntil([&] { return !opener->log.isEmpty(); }));

  // The server holds every element the file has, named by its title page.
  const Project tree = *await(client().projects.getAuthorCurrentProject(author->profile.id));
  ASSERT_EQ(tree.screenplayDocuments.value_or(std::vector<ScreenplayDocument>{}).size(), 1u);
  const Uuid id = tree.screenplayDocuments->front().id;
  EXPECT_EQ(tree.screenplayDocuments->front().title, QStringLiteral("Low Tide Ledger"));
  // Fetches the script anew at each call, so it can be polled to see when a save has arrived.
  auto storedScript = [&] { return scriptFromScreenplayDocument(*await(client().screenplay.getDocument(id))); };
  const ScriptDocument imported = storedScript();
  // The expected side is what the codec makes of the same text, so this checks that import and
  // storage keep it whole, not that the decoding is right.
  EXPECT_EQ(typesAndTexts(imported), typesAndTexts(FountainCodec::decode(QString::fromUtf8(kLedgerFountain))));
  ASSERT_FALSE(imported.blocks().empty());
  const ScriptBlock& last = imported.blocks().back();
  ASSERT_EQ(last.text(), QStringLiteral("We wait."));

  // The author types at the end of the last line and saves.
  {
    // The block ends this workspace before the next one opens, so what is shown later has come
    // from the server.
    ScreenplayWorkspace workspace(ref(), id, QStringLiteral("screenplayDocument:") + id.toString(), &registry,
                                  window.get());
    workspace.resize(1000, 700);
    workspace.show();
    ASSERT_TRUE(pumpUntil([&] { return workspace.editor() && workspace.editor()->fieldFor(last.id()); }));
    workspace.editor()->focusElement(last.id());
    QTextEdit* field = workspace.editor()->fieldFor(last.id())->textField();
    // Keys are sent once the field has focus, and the cursor goes to the end so that they are
    // added after "We wait."
    ASSERT_TRUE(pumpUntil([&] { return field->hasFocus(); }));
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, QStringLiteral(" For now."));
    workspace.findChild<QPushButton*>(QStringLiteral("screenplaySaveNow"))->click();
    // First the server must hold the new text, then the workspace must know it is saved before it
    // is destroyed.
    ASSERT_TRUE(pumpUntil([&] { return storedScript().blocks().back().text() == QStringLiteral("We wait. For now."); }));
    ASSERT_TRUE(pumpUntil([&] { return !workspace.hasUnsavedChanges(); }));
  }

  // Opened again from the server, and exported: the Fountain file reads back as the stored script, and
  // the Markdown and Word files hold every line of it.
  const ScriptDocument saved = storedScript();
  ScreenplayWorkspace reopened(ref(), id, QStringLiteral("screenplayDocument:") + id.toString(), &registry, window.get());
  reopened.resize(1000, 700);
  reopened.show();
  ASSERT_TRUE(pumpUntil([&] { return reopened.editor() && reopened.editor()->fieldFor(saved.blocks().back().id()); }));
  EXPECT_EQ(reopened.editor()->fieldFor(saved.blocks().back().id())->textField()->toPlainText(),
            QStringLiteral("We wait. For now."));

  const QByteArray fountain = exportAs(reopened, QStringLiteral("fountain"));
  ASSERT_FALSE(fountain.isEmpty());
  EXPECT_EQ(typesAndTexts(FountainCodec::decode(QString::fromUtf8(fountain))), typesAndTexts(saved));
  // The title page is no block, so the comparison above does not cover it.
  EXPECT_EQ(FountainCodec::decodeTitlePage(QString::fromUtf8(fountain)).title, QStringLiteral("Low Tide Ledger"));

  const QByteArray markdown = exportAs(reopened, QStringLiteral("markdown"));
  const QByteArray word = exportAs(reopened, QStringLiteral("docx"));
  // A docx file is a zip archive, whose bytes begin with PK. Its text is compressed, so it is read
  // through the codec before lines are looked for.
  ASSERT_TRUE(word.startsWith("PK"));
  const QString markdownText = QString::fromUtf8(markdown);
  QStringList wordTexts;
  const ScriptDocument wordScript = DocxScreenplayCodec::decode(word);
  for (const ScriptBlock& block : wordScript.blocks()) wordTexts << block.text();
  const QString wordText = wordTexts.join(u'\n');
  for (const ScriptBlock& block : saved.blocks()) {
    // An empty text is found in any string and would prove nothing.
    if (block.text().isEmpty()) continue;
    EXPECT_TRUE(markdownText.contains(block.text())) << block.text().toStdString() << " is not in the Markdown file";
    EXPECT_TRUE(wordText.contains(block.text())) << block.text().toStdString() << " is not in the Word file";
  }

  // The Markdown and Word files come back in through the start page's imports as scripts of their own,
  // every line in order.
  QStringList savedTexts;
  for (const ScriptBlock& block : saved.blocks()) savedTexts << block.text();
  struct Import {
    const char* button;
    const char* name;
    QByteArray bytes;
  };
  for (const Import& file : {Import{"import-markdown-screenplay", "ledger.md", markdown},
                             Import{"import-docx-screenplay", "ledger.docx", word}}) {
    SCOPED_TRACE(file.button);
    // The log still holds the entry of the import before, which would end the wait at once.
    opener->log.clear();
    picker->next = PickedFileContent{QString::fromLatin1(file.name), file.bytes};
    start.findChild<QPushButton*>(QString::fromLatin1(file.button))->click();
    ASSERT_TRUE(pumpUntil([&] { return !opener->log.isEmpty(); }));
    const QString opened = opener->log.front();
    const QString prefix = QStringLiteral("open screenplayDocument:");
    ASSERT_TRUE(opened.startsWith(prefix)) << opened.toStdString();
    // The entry reads "open screenplayDocument:", the id, a space and the title. A UUID's text is
    // 36 characters long, so that many are taken after the prefix.
    const Uuid importedId = Uuid::parse(opened.mid(prefix.size(), 36));
    QStringList texts;
    const ScriptDocument back = scriptFromScreenplayDocument(*await(client().screenplay.getDocument(importedId)));
    // Blocks whose text is not in the saved script are passed over. The rest must match it in
    // order and number: TOVE speaks twice, so it must come back twice.
    for (const ScriptBlock& block : back.blocks())
      if (savedTexts.contains(block.text())) texts << block.text();
    EXPECT_EQ(texts, savedTexts);
  }
}

}  // namespace
}  // namespace qv
