// The picture book's output flows end to end over a studio double: pictures fetched from a loopback
// host, the findings dialog and its jump to a page, the previews, the save dialog and the file
// written, the print cover and the accessibility audit.

#include "studio/picture_book/picture_book_outputs.h"

#include "export/cover/cover_composition.h"
#include "export/cover/cover_render_document.h"
#include "export/cover/print_cover_geometry.h"
#include "export/fixed_layout/picture_book_preflight.h"
#include "export/format/folder_font_loader.h"
#include "platform/archive/zip_archive.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/file_pick.h"
#include "studio/cover_designer/cover_composer_dialog.h"
#include "studio/fixed_layout/fixed_layout_print_cover_preview_dialog.h"
#include "studio/fixed_layout_export/fixed_layout_export_dialogs.h"
#include "studio/fixed_layout_export/print_cover_flows.h"
#include "studio/services/http_get_service.h"
#include "studio/theme/theme.h"
#include "tests/studio/fixed_layout_export/export_flow_support.h"
#include "tests/support/await_task.h"
#include "tests/support/picture_host.h"
#include "tests/support/required_asset.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QCheckBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Depends on QV_SOURCE_DIR being set in the environment the tests run in.
QString fontsFolder() { return qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/assets/fonts"); }

// One face stands for the whole set, so a folder holding only some of the fonts can still pass
// this check.
bool fontsInstalled() { return QFile::exists(fontsFolder() + QStringLiteral("/LiberationSans-BoldItalic.ttf")); }

using flowtest::FakeFiles;
using flowtest::RecordingHttp;

// Stands in for the studio that the output flows talk to. Its records are plain fields a test
// changes before starting a flow, and the calls a flow makes are counted or collected for the
// checks afterwards. It doesn't guard itself: a call made after open became false is still
// recorded, which is how a flow that touches a closed studio shows up.
class FakeStudio : public PictureBookOutputStudio {
 public:
  explicit FakeStudio(QWidget* window) : m_window(window) {}
  bool isOpen() const override { return open; }
  Theme theme() const override { return Theme::classic(); }
  QWidget* anchor() const override { return open ? m_window : nullptr; }
  bool isDirty() const override { return dirty; }
  QCoro::Task<void> save() override {
    ++saves;
    // Clearing the flag as a real save would means a second flow finds nothing to save.
    dirty = false;
    co_return;
  }
  void setExporting(bool on) override {
    exporting = on;
    // Only the switch to busy is counted, so exportingRuns is the number of outputs that began,
    // while exporting shows whether the last one let go.
    if (on) ++exportingRuns;
  }
  void setStatus(std::optional<QString> text) override { status = std::move(text); }
  void showMessage(const QString& text) override { messages << text; }
  PictureBookDocument document() const override { return record; }
  std::vector<PictureBookSpread> spreads() const override { return spreadRecords; }
  void changeDocument(PictureBookDocument changed) override {
    record = std::move(changed);
    ++changes;
  }
  std::vector<IllustrationAsset> assets() const override { return assetRecords; }
  void selectPreflightIssue(const PictureBookPreflightIssue& issue) override { selected.push_back(issue); }

  bool open = true;
  bool dirty = false;
  int saves = 0;
  bool exporting = false;
  int exportingRuns = 0;
  int changes = 0;
  std::optional<QString> status;
  QStringList messages;
  PictureBookDocument record;
  std::vector<PictureBookSpread> spreadRecords;
  std::vector<IllustrationAsset> assetRecords;
  std::vector<PictureBookPreflightIssue> selected;

 private:
  QWidget* m_window;
};

// Without a sort order of its own the picture stays at the default, below the text, which has 1.
PictureBookPageElement imageOf(const Uuid& pageId, const Uuid& assetId) {
  PictureBookPageElement e{};
  e.pageId = pageId;
  e.type = QStringLiteral("image");
  e.geometryJson = QStringLiteral(R"({"x":0.2,"y":0.2,"width":0.3,"height":0.3,"rotationDegrees":0})");
  e.payloadJson = QStringLiteral(R"({"assetId":"%1"})").arg(assetId.toString());
  return e;
}

PictureBookPageElement textOf(const Uuid& pageId) {
  PictureBookPageElement e{};
  e.pageId = pageId;
  e.type = QStringLiteral("text");
  e.sortOrder = 1;
  e.geometryJson = QStringLiteral(R"({"x":0.2,"y":0.6,"width":0.5,"height":0.2,"rotationDegrees":0})");
  e.payloadJson = QStringLiteral(R"({"delta":"[{\"insert\":\"Lanterns over the bay\\n\"}]","color":"#112233"})");
  return e;
}

struct OutputsFixture : ::testing::Test {
  // Declared before the studio double, which keeps a plain pointer to it.
  QWidget window;
  qvtest::PictureHost host{qvtest::pngBytes()};
  std::shared_ptr<FakeStudio> studio = std::make_shared<FakeStudio>(&window);
  std::shared_ptr<RecordingHttp> http = std::make_shared<RecordingHttp>();
  std::shared_ptr<FakeFiles> files = std::make_shared<FakeFiles>();
  QTemporaryDir dir;
  IllustrationAsset art;
  IllustrationAsset draft;

  OutputsFixture() {
    window.resize(1100, 800);
    window.show();
    art = asset("art.png", QStringLiteral("Fox by the lamp"));
    draft = asset("draft.png", std::nullopt);  // in the library, placed nowhere
    studio->assetRecords = {art, draft};
    PictureBookDocument& d = studio->record;
    d.projectId = Uuid::mint();
    d.title = QStringLiteral("Moon / Tide?");
    d.creator = QStringLiteral("Ilse Varrow");
    d.language = QStringLiteral("en-GB");
    d.trimWidthPt = 576;
    d.trimHeightPt = 720;
    d.bleedPt = 9;
    d.safeMarginPt = 18;
    // Three pages: one on the first spread, two facing on the second; the art is on the third.
    studio->spreadRecords = {spread(0, {{}}), spread(1, {{}, {imageOf({}, art.id)}})};
    for (PictureBookSpread& s : studio->spreadRecords) {
      for (PictureBookPage& p : *s.pages) {
        // The text is appended, so on the third page the picture remains the first element; a
        // later test looks it up with front().
        p.elements->push_back(textOf(p.id));
        for (PictureBookPageElement& e : *p.elements) e.pageId = p.id;
      }
    }
    // The path the file double answers with when a flow asks where to save; a test clears it to
    // act as a cancelled dialog.
    files->answer = dir.filePath(QStringLiteral("out.file"));
  }

  IllustrationAsset asset(const char* path, std::optional<QString> alt) const {
    IllustrationAsset a;
    a.projectId = Uuid::mint();
    a.storagePath = host.url(path);
    a.originalFileName = QString::fromLatin1(path);
    a.mimeType = QStringLiteral("image/png");
    a.byteSize = 100;
    // The size is stated, not measured from the bytes served. Placed 0.3 of 576 points wide, which
    // is 2.4 inches, 3000 pixels give 1250 to the inch.
    a.pixelWidth = 3000;
    a.pixelHeight = 3000;
    a.altText = std::move(alt);
    return a;
  }

  // Numbers the pages 0, 1 and so on in the order given and always fills both optional lists,
  // which the fixture dereferences without a check.
  static PictureBookSpread spread(int order, std::vector<std::vector<PictureBookPageElement>> pages) {
    PictureBookSpread s{};
    s.documentId = Uuid::mint();
    s.sortOrder = order;
    std::vector<PictureBookPage> made;
    for (auto& elements : pages) {
      PictureBookPage p{};
      p.spreadId = s.id;
      p.sortOrder = std::int64_t(made.size());
      p.elements = std::move(elements);
      made.push_back(p);
    }
    s.pages = std::move(made);
    return s;
  }

  FixedLayoutOutputServices services() {
    // Starts from the real services and swaps what reaches outside: fetching, the save dialog, the
    // font folder and the clock, which is held at one moment.
    FixedLayoutOutputServices s = defaultFixedLayoutOutputServices();
    s.http = http;
    s.files = files;
    s.fonts = std::make_shared<FolderFontLoader>(fontsFolder());
    s.now = [] { return Timestamp::parseIso(u"2026-12-01T10:00:00Z"); };
    return s;
  }

  OverlayDialog* top() { return DialogHost::of(&window)->topDialog(); }

  template <class D>
  D* waitFor() {
    return flowtest::waitForTopDialog<D>(&window);
  }
  QuorvantaDialog* waitForDialog(const char* name) { return flowtest::waitForNamedDialog(&window, name); }

  // Runs a flow without waiting for it, so the test can work the dialogs the flow is waiting on;
  // the returned flag is what ended() watches.
  static std::shared_ptr<bool> start(QCoro::Task<void> flow) { return flowtest::startFlow(std::move(flow)); }
  static bool ended(const std::shared_ptr<bool>& done) { return flowtest::flowEnded(done); }

  QByteArray written() const {
    QFile file(files->answer);
    // A file that can't be opened gives empty bytes, so the checks on the content fail instead of
    // reading nothing unnoticed.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};

// Without a name every label counts, which is how headings are found; with one, only labels
// carrying that object name.
QStringList textsIn(QWidget* dialog, const char* name = nullptr) {
  QStringList texts;
  for (QLabel* label : dialog->findChildren<QLabel*>())
    if (!name || label->objectName() == QLatin1String(name)) texts << label->text();
  return texts;
}

QString titleOf(FixedLayoutPreviewDialog* preview) {
  return preview->findChild<QLabel*>(QStringLiteral("previewTitle"))->text();
}

TEST(PictureBookFileNameTest, DropsWhatFileNamesCannotHoldAndFallsBackToPictureBook) {
  // Characters are taken out, not replaced. Removing the slash leaves the spaces on either side,
  // so "Moon / Tide?" gets two in a row, and the tab leaves "Foxand" joined. In the second title
  // nothing but spaces is left, so the fallback name is used.
  const std::vector<std::pair<QString, QString>> cases{
      {QStringLiteral("Moon / Tide?"), QStringLiteral("Moon  Tide")},
      {QStringLiteral(" <>:\"/\\|?*\x01 "), QStringLiteral("picture-book")},
      {QStringLiteral("Fox\tand Owl"), QStringLiteral("Foxand Owl")}};
  for (const auto& [title, name] : cases)
    EXPECT_EQ(suggestedOutputFileName(title, QStringLiteral("picture-book")), name) << title.toStdString();
}

TEST_F(OutputsFixture, OnlyPlacedArtAndTheCoverAreFetchedAndNeverFromAFile) {
  QFile secret(dir.filePath(QStringLiteral("cover.png")));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  // The file holds a good picture at a readable path, so what makes the cover unavailable is its
  // kind of address, not its content.
  secret.write(qvtest::pngBytes());
  secret.close();
  IllustrationAsset cover = asset("cover.png", QStringLiteral("A lamp"));
  cover.storagePath = QUrl::fromLocalFile(secret.fileName()).toString();
  studio->assetRecords.push_back(cover);
  studio->record.coverAssetId = cover.id;
  // The cover's id counts as shown although its bytes can't be fetched; that is what lets the
  // check report it as missing instead of passing over it.
  EXPECT_EQ(pictureBookShownAssetIds(studio->record, studio->spreadRecords),
            (QSet<QString>{art.id.toString(), cover.id.toString()}));
  QV_REQUIRE_INSTALLED(fontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  // The cover cannot be read from a file: the e-book check finds it missing and blocks.
  auto done = start(exportPictureBookEpub(studio, services()));
  QuorvantaDialog* findings = waitForDialog("exportIssuesDialog");
  ASSERT_NE(findings, nullptr);
  EXPECT_TRUE(textsIn(findings).contains(QStringLiteral("Export needs attention")));
  EXPECT_TRUE(textsIn(findings, "exportIssueMessage").contains(QStringLiteral("Digital cover source bytes are unavailable.")));
  // A blocking finding leaves only the way back; the button to go on exists for warnings alone.
  EXPECT_EQ(findings->findChild<QPushButton*>(QStringLiteral("exportIssuesOnward")), nullptr);
  findings->findChild<QPushButton*>(QStringLiteral("exportIssuesBack"))->click();
  ASSERT_TRUE(ended(done));
  // One request in total: the draft is in the library but on no page, and the cover's file address
  // never reaches the host.
  EXPECT_EQ(host.requests, 1) << http->asked.join(u' ').toStdString();  // the placed art only
  EXPECT_FALSE(http->asked.contains(draft.storagePath));
  EXPECT_FALSE(studio->exporting);
  EXPECT_TRUE(files->asked.empty());
}

TEST_F(OutputsFixture, AWarningOnlyPdfPreviewOffersPreviewAnywayAndNoExport) {
  QV_REQUIRE_INSTALLED(fontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  // The first record is the placed picture, so the gap is found on its page. The unplaced draft
  // has no alternative text either and isn't what this message is about.
  studio->assetRecords.front().altText.reset();
  // The false asks for a preview only, which changes the wording of the button and leaves out the
  // export button further down.
  auto done = start(exportPictureBookPdf(studio, services(), false));
  QuorvantaDialog* findings = waitForDialog("exportIssuesDialog");
  ASSERT_NE(findings, nullptr);
  EXPECT_TRUE(textsIn(findings).contains(QStringLiteral("Preflight warnings")));
  EXPECT_TRUE(textsIn(findings, "exportIssueMessage").contains(QStringLiteral("art.png has no alt text.")));
  // Both numbers count from 1 and the page is counted through the whole book: one page on the
  // first spread, then the second page of the next makes page 3.
  EXPECT_TRUE(textsIn(findings, "exportIssueWhere").contains(QStringLiteral("Spread 2 · Page 3")));
  EXPECT_EQ(findings->width() >= 520, true);
  auto* onward = findings->findChild<QPushButton*>(QStringLiteral("exportIssuesOnward"));
  ASSERT_NE(onward, nullptr);
  EXPECT_EQ(onward->text(), QStringLiteral("Preview anyway"));
  onward->click();
  auto* preview = waitFor<PictureBookPdfPreviewDialog>();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(titleOf(preview), QStringLiteral("Print preview"));
  EXPECT_EQ(preview->exportButton(), nullptr);
  // Printers turn away interiors with crop marks: they come only when the author switches them on.
  auto* marks = preview->findChild<QCheckBox*>(QStringLiteral("previewCropMarks"));
  ASSERT_NE(marks, nullptr);
  EXPECT_FALSE(marks->isChecked());
  // The busy flag covers the time the preview is open, not only the rendering, and is released
  // once the preview is closed.
  EXPECT_TRUE(studio->exporting);
  preview->backButton()->click();
  ASSERT_TRUE(ended(done));
  EXPECT_FALSE(studio->exporting);
  EXPECT_TRUE(files->asked.empty());
  EXPECT_TRUE(studio->messages.isEmpty());
  EXPECT_FALSE(studio->status.has_value());
}

TEST_F(OutputsFixture, ClickingAFindingOnThePageTakesTheStudioThereAndStops) {
  QV_REQUIRE_INSTALLED(fontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  // The address points to the host but gives no usable picture, so the placed art itself is what
  // is missing and the finding blocks.
  studio->assetRecords.front().storagePath = host.url("missing");
  auto done = start(exportPictureBookPdf(studio, services()));
  QuorvantaDialog* findings = waitForDialog("exportIssuesDialog");
  ASSERT_NE(findings, nullptr);
  EXPECT_TRUE(textsIn(findings).contains(QStringLiteral("Export needs attention")));
  EXPECT_EQ(findings->findChild<QPushButton*>(QStringLiteral("exportIssuesOnward")), nullptr);
  auto* row = findings->findChild<QPushButton*>(QStringLiteral("exportIssue"));
  ASSERT_NE(row, nullptr);
  // A click on the row ends the whole flow: the dialog closes, the finding is handed to the
  // studio, and no preview or save dialog follows.
  row->click();
  ASSERT_TRUE(ended(done));
  ASSERT_EQ(studio->selected.size(), 1u);
  const PictureBookPreflightIssue& chosen = studio->selected.front();
  EXPECT_EQ(chosen.code, QStringLiteral("missing_asset"));
  // The indexes count from 0, and pageIndex runs through the whole book rather than starting again
  // in each spread, so the third page is 2.
  EXPECT_EQ(chosen.spreadIndex, 1);
  EXPECT_EQ(chosen.pageIndex, 2);
  EXPECT_EQ(chosen.elementId, studio->spreadRecords[1].pages->at(1).elements->front().id);
  EXPECT_FALSE(studio->exporting);
  EXPECT_TRUE(files->asked.empty());
}

TEST_F(OutputsFixture, ThePdfAndTheEpubAreWrittenAfterTheirPreviewsAndConfirmed) {
  QV_REQUIRE_INSTALLED(fontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  // Set once, before both outputs. The first flow saves and clears the flag and the second finds
  // the book unchanged, so saves must be 1 at the end, not 2.
  studio->dirty = true;
  studio->record.coverAssetId = art.id;
  struct Case {
    bool epub;
    QString title;
    QString saveTitle;
    QString fileName;
    QString message;
  };
  const Case cases[] = {
      {false, QStringLiteral("Print preview"), QStringLiteral("Save picture book PDF"), QStringLiteral("Moon  Tide.pdf"),
       QStringLiteral("Picture book PDF exported.")},
      {true, QStringLiteral("Picture-book EPUB preview"), QStringLiteral("Save fixed-layout picture-book EPUB"),
       QStringLiteral("Moon  Tide.epub"), QStringLiteral("Picture-book EPUB exported.")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName.toStdString());
    // Both rounds share the doubles, so their records are emptied to let each round check its own
    // single entry.
    files->asked.clear();
    studio->messages.clear();
    auto done = start(c.epub ? exportPictureBookEpub(studio, services()) : exportPictureBookPdf(studio, services()));
    auto* preview = waitFor<FixedLayoutPreviewDialog>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(titleOf(preview), c.title);
    ASSERT_NE(preview->exportButton(), nullptr);
    if (c.epub) {
      auto* pages = preview->findChild<FixedLayoutPagesView*>();
      ASSERT_NE(pages, nullptr);
      EXPECT_EQ(pages->frameCount(), 4);  // the cover and three pages
    }
    // Nothing may be announced while the preview is open; the confirmation belongs after the file
    // has been written.
    EXPECT_TRUE(studio->messages.isEmpty());
    preview->exportButton()->click();
    ASSERT_TRUE(ended(done));
    ASSERT_EQ(files->asked.size(), 1u);
    EXPECT_EQ(files->asked[0], std::make_tuple(c.saveTitle, c.fileName, c.epub ? QStringLiteral("epub") : QStringLiteral("pdf")));
    EXPECT_EQ(studio->messages, QStringList{c.message});
    if (c.epub) {
      ZipReader epub(written());
      // The EPUB container format needs the mimetype entry to come first in the archive, so the
      // position is checked and not only the presence.
      EXPECT_EQ(epub.entryNames().front(), QStringLiteral("mimetype"));
    } else {
      EXPECT_TRUE(written().startsWith("%PDF-"));
    }
    EXPECT_FALSE(studio->exporting);
    EXPECT_FALSE(studio->status.has_value());
  }
  EXPECT_EQ(studio->saves, 1);
}

TEST_F(OutputsFixture, DocumentFindingsOfTheEpubCannotBeClickedAndCancellingTheSaveSaysNothing) {
  QV_REQUIRE_INSTALLED(fontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  // A title of spaces only counts as no title. The finding concerns the book and no page, so it is
  // labelled "Document" and has no row to click.
  studio->record.title = QStringLiteral("   ");
  auto done = start(exportPictureBookEpub(studio, services()));
  QuorvantaDialog* findings = waitForDialog("exportIssuesDialog");
  ASSERT_NE(findings, nullptr);
  EXPECT_TRUE(textsIn(findings, "exportIssueWhere").contains(QStringLiteral("Document")));
  EXPECT_EQ(findings->findChildren<QPushButton*>(QStringLiteral("exportIssue")).size(), 0);
  findings->findChild<QPushButton*>(QStringLiteral("exportIssuesBack"))->click();
  ASSERT_TRUE(ended(done));
  EXPECT_TRUE(studio->selected.empty());

  studio->record.title = QStringLiteral("Lamp");
  // An empty answer is a cancelled save dialog. The flow still ends normally, leaving no file, no
  // message and no failure status.
  files->answer.clear();
  done = start(exportPictureBookEpub(studio, services()));
  auto* preview = waitFor<PictureBookEpubPreviewDialog>();
  ASSERT_NE(preview, nullptr);
  preview->exportButton()->click();
  ASSERT_TRUE(ended(done));
  // One entry although two flows ran: the first stopped at its findings and never got as far as
  // the save dialog.
  ASSERT_EQ(files->asked.size(), 1u);
  EXPECT_EQ(std::get<1>(files->asked[0]), QStringLiteral("Lamp.epub"));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(studio->messages.isEmpty());
  EXPECT_FALSE(studio->status.has_value());
}

TEST_F(OutputsFixture, WriterAndWriteFailuresEndAsTheStatusAndClearTheBusyFlag) {
  QV_REQUIRE_INSTALLED(fontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  // A language the e-book writer refuses: its own refusal, in the preview and the export alike.
  studio->record.language = QStringLiteral("en_GB");
  for (const bool allowExport : {false, true}) {
    qvtest::await(exportPictureBookEpub(studio, services(), allowExport), std::chrono::seconds(60));
    ASSERT_TRUE(studio->status.has_value());
    // The cause is the same in both modes and only the prefix differs, so the author can tell
    // whether the preview or the export failed.
    EXPECT_EQ(*studio->status, (allowExport ? QStringLiteral("EPUB export failed: ") : QStringLiteral("EPUB preview failed: ")) +
                                   QStringLiteral("Comic EPUB export has blocking preflight issues."));
    EXPECT_FALSE(studio->exporting);
  }
  // A place the PDF cannot be written to.
  files->answer = dir.filePath(QStringLiteral("no such folder/book.pdf"));
  auto done = start(exportPictureBookPdf(studio, services()));
  auto* preview = waitFor<PictureBookPdfPreviewDialog>();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(studio->status, std::nullopt) << "a new output clears the last failure";
  preview->exportButton()->click();
  ASSERT_TRUE(ended(done));
  ASSERT_TRUE(studio->status.has_value());
  // Only the prefix is compared, since the reason comes from the failed write itself.
  EXPECT_TRUE(studio->status->startsWith(QStringLiteral("Export failed: "))) << studio->status->toStdString();
  EXPECT_FALSE(studio->exporting);
  EXPECT_TRUE(studio->messages.isEmpty());
  // Folders are listed too: the failed write must neither leave a partial file nor create the
  // missing folder.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(OutputsFixture, ClosingTheStudioDuringTheDownloadsEndsTheEpubQuietly) {
  // Runs when a fetch is made, so the studio closes in the middle of the flow, after the busy flag
  // was set and before any dialog.
  http->onGet = [this] { studio->open = false; };
  qvtest::await(exportPictureBookEpub(studio, services()), std::chrono::seconds(60));
  EXPECT_EQ(top(), nullptr);
  // The double would accept setExporting(false) even when closed, so a flag that is still true
  // shows that the flow made no such call.
  EXPECT_TRUE(studio->exporting) << "a closed studio is not touched";
  EXPECT_TRUE(files->asked.empty());
  EXPECT_TRUE(studio->messages.isEmpty());
}

TEST_F(OutputsFixture, TheAuditCountsTheMissingDescriptions) {
  // The cover is in the library in each case but counts only when the book names it as its cover,
  // so the second case still finds just one description missing.
  IllustrationAsset cover = asset("cover.png", std::nullopt);
  struct Case {
    bool artAlt;
    bool coverWithoutAlt;
    QString summary;
    QStringList places;
  };
  // The order matters: the last case sets the cover on the shared record and nothing resets it, so
  // a case without a cover can't follow.
  const Case cases[] = {
      {true, false, QStringLiteral("All meaningful artwork has alternative text."), {}},
      {false, false, QStringLiteral("1 description missing."), {QStringLiteral("Spread 2 · Page 3")}},
      {false, true, QStringLiteral("2 descriptions missing."), {QStringLiteral("Spread 2 · Page 3"), QStringLiteral("Cover")}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary.toStdString());
    studio->assetRecords = {asset("art.png", c.artAlt ? std::optional<QString>(QStringLiteral("Fox")) : std::nullopt),
                            cover};
    // The record is built anew for each case, so it needs the old id back; otherwise the element
    // on the page would no longer find it.
    studio->assetRecords.front().id = art.id;
    if (c.coverWithoutAlt) studio->record.coverAssetId = cover.id;
    auto done = start(showPictureBookAudit(studio, services()));
    QuorvantaDialog* audit = waitForDialog("accessibilityAuditDialog");
    ASSERT_NE(audit, nullptr);
    EXPECT_TRUE(textsIn(audit).contains(QStringLiteral("Accessibility audit")));
    EXPECT_EQ(audit->findChild<QLabel*>(QStringLiteral("auditSummary"))->text(), c.summary);
    // The whole list is compared, so places must come in book order with the cover last, and the
    // first case must show none.
    EXPECT_EQ(textsIn(audit, "exportIssueWhere"), c.places);
    EXPECT_EQ(audit->findChildren<QPushButton*>(QStringLiteral("exportIssue")).size(), 0);
    audit->findChild<QPushButton*>(QStringLiteral("auditDone"))->click();
    ASSERT_TRUE(ended(done));
  }
  // The audit only reads the book: it neither marks the studio as busy nor saves.
  EXPECT_EQ(studio->exportingRuns, 0);
  EXPECT_EQ(studio->saves, 0);
}

TEST_F(OutputsFixture, APrintCoverExportWithoutACoverOpensTheDesignerOnly) {
  // With no stored cover there is nothing to export or preview, so both modes lead to the
  // designer. Closing it without a result must leave the book unchanged.
  for (const bool allowExport : {true, false}) {
    auto done = start(exportFixedLayoutPrintCover<PictureBookDocument, PictureBookSpread>(
        studio, studio->assetRecords, services(), allowExport));
    auto* designer = waitFor<CoverComposerDialog>();
    ASSERT_NE(designer, nullptr);
    designer->closeWithoutResult();
    ASSERT_TRUE(ended(done));
  }
  EXPECT_EQ(studio->exportingRuns, 0);
  EXPECT_EQ(studio->changes, 0);
  EXPECT_TRUE(files->asked.empty());
}

TEST_F(OutputsFixture, AStoredCoverThatDoesNotReadSaysSoInsteadOfOpeningBlank) {
  // Valid JSON of the wrong kind, a list where an object is needed, so it is the reading of the
  // settings that fails and not the JSON parser.
  studio->record.printCoverJson = QStringLiteral("[1, 2]");
  // The flow ends without a dialog, so it can be awaited directly; opening an empty designer here
  // would invite the author to overwrite the stored cover.
  qvtest::await(editFixedLayoutPrintCover<PictureBookDocument, PictureBookSpread>(studio, studio->assetRecords));
  EXPECT_EQ(top(), nullptr);
  EXPECT_EQ(studio->status, QStringLiteral("Print cover failed: Print-cover settings must be an object."));
  // The same failure reached from the preview, which carries its own prefix in the status.
  qvtest::await(exportFixedLayoutPrintCover<PictureBookDocument, PictureBookSpread>(studio, studio->assetRecords,
                                                                                     services(), false));
  EXPECT_EQ(studio->status, QStringLiteral("Print cover preview failed: Print-cover settings must be an object."));
  EXPECT_FALSE(studio->exporting);
}

TEST_F(OutputsFixture, TheDesignerAppliesOrRemovesTheStoredCover) {
  auto done = start(editFixedLayoutPrintCover<PictureBookDocument, PictureBookSpread>(studio, studio->assetRecords));
  auto* designer = waitFor<CoverComposerDialog>();
  ASSERT_NE(designer, nullptr);
  designer->apply();
  ASSERT_TRUE(ended(done));
  EXPECT_EQ(studio->changes, 1);
  ASSERT_TRUE(studio->record.printCoverJson.has_value());
  // Reading the text back shows that what the designer stores is accepted by the same reader that
  // refuses bad settings.
  EXPECT_TRUE(FixedLayoutPrintCoverValue::fromJsonString(studio->record.printCoverJson).has_value());

  done = start(editFixedLayoutPrintCover<PictureBookDocument, PictureBookSpread>(studio, studio->assetRecords));
  designer = waitFor<CoverComposerDialog>();
  ASSERT_NE(designer, nullptr);
  // removeCover waits for an answer to its own question, so it is started and not awaited;
  // awaiting it here would keep the test from ever clicking the confirm button.
  auto removing = start(designer->removeCover());
  auto* confirm = waitFor<ConfirmDeleteDialog>();
  ASSERT_NE(confirm, nullptr);
  confirm->confirmButton()->click();
  // Confirming ends two flows, the removal and the designer's own, and both are waited for before
  // the record is checked.
  ASSERT_TRUE(ended(done));
  ASSERT_TRUE(ended(removing));
  EXPECT_EQ(studio->changes, 2);
  EXPECT_FALSE(studio->record.printCoverJson.has_value());
}

TEST_F(OutputsFixture, APrintCoverWithWarningsIsWrittenAtTheWrapSizeAndConfirmed) {
  QV_REQUIRE_INSTALLED(fontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  const bool tools = !QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty() &&
                     !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
  QV_REQUIRE_INSTALLED(tools, "qpdf and poppler-utils");
  // Nothing of this title survives as a file name, so the fallback "picture-book" is used with the
  // "-print-cover.pdf" ending.
  studio->record.title = QStringLiteral("???");
  // An otherwise empty composition, which reads without error but gives warnings, so the flow
  // stops at the findings before its preview.
  studio->record.printCoverJson = FixedLayoutPrintCoverValue{CoverComposition{}}.toJsonString();
  auto done = start(exportFixedLayoutPrintCover<PictureBookDocument, PictureBookSpread>(studio, studio->assetRecords,
                                                                                         services()));
  QuorvantaDialog* findings = waitForDialog("exportIssuesDialog");
  ASSERT_NE(findings, nullptr);
  EXPECT_TRUE(textsIn(findings).contains(QStringLiteral("Preflight warnings")));
  findings->findChild<QPushButton*>(QStringLiteral("exportIssuesOnward"))->click();
  auto* preview = waitFor<FixedLayoutPrintCoverPreviewDialog>();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->fileName(), QStringLiteral("picture-book-print-cover.pdf"));
  preview->exportButton()->click();
  ASSERT_TRUE(ended(done));
  ASSERT_EQ(files->asked.size(), 1u);
  EXPECT_EQ(files->asked[0], std::make_tuple(QStringLiteral("Save print cover PDF"),
                                             QStringLiteral("picture-book-print-cover.pdf"), QStringLiteral("pdf")));
  EXPECT_EQ(studio->messages, QStringList{QStringLiteral("Print cover PDF exported.")});
  EXPECT_FALSE(studio->exporting);

  QProcess check;
  check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), files->answer});
  ASSERT_TRUE(check.waitForFinished(60000));
  // qpdf ends with 0 only when it finds neither errors nor warnings in the file.
  EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {files->answer});
  ASSERT_TRUE(info.waitForFinished(60000));
  // pdfinfo lines up its columns with runs of spaces; simplified() reduces each run to one so that
  // the plain text comparison below can match.
  const QString text = QString::fromUtf8(info.readAllStandardOutput()).simplified();
  // The expected size is worked out from the same record and spreads the export used, so the check
  // follows the geometry instead of holding fixed figures.
  const PrintCoverGeometry wrap =
      pictureBookCoverRenderDocument(studio->record, studio->spreadRecords, {}, {})->geometry();
  EXPECT_EQ(wrap.trimWidthPt, 576);
  EXPECT_TRUE(text.contains(QStringLiteral("Page size: %1 x %2 pts").arg(wrap.fullWidthPt).arg(wrap.fullHeightPt)))
      << text.toStdString();
}

TEST(PictureBookOutputMenusTest, OfferTheThreeOutputsAndRestWhileBusy) {
  PictureBookExportMenu exportMenu(Theme::classic());
  PictureBookPreviewMenu previewMenu(Theme::classic());
  EXPECT_EQ(exportMenu.toolTip(), QStringLiteral("Export picture book"));
  EXPECT_EQ(previewMenu.toolTip(), QStringLiteral("Preview picture book"));
  EXPECT_EQ(exportMenu.size(), QSize(34, 34));
  EXPECT_EQ(previewMenu.iconSize(), QSize(18, 18));
  QStringList labels;
  // The labels of both menus go into one list, the export menu's three first, so the comparison
  // covers wording and order together.
  for (QAction* action : exportMenu.outputs()->actions()) labels << action->text();
  for (QAction* action : previewMenu.outputs()->actions()) labels << action->text();
  EXPECT_EQ(labels, (QStringList{QStringLiteral("Print PDF"), QStringLiteral("Fixed-layout EPUB"),
                                 QStringLiteral("Print cover PDF"), QStringLiteral("Preview PDF"),
                                 QStringLiteral("Preview EPUB"), QStringLiteral("Preview print cover PDF")}));
  std::vector<PictureBookOutputFormat> chosen;
  QObject::connect(&exportMenu, &PictureBookOutputMenu::chosen, [&](PictureBookOutputFormat f) { chosen.push_back(f); });
  exportMenu.outputs()->actions()[0]->trigger();
  // Both menus are disabled while busy, but only the export menu shows the busy mark; the preview
  // menu just rests.
  exportMenu.setBusy(true);
  previewMenu.setBusy(true);
  EXPECT_FALSE(exportMenu.isEnabled());
  EXPECT_FALSE(previewMenu.isEnabled());
  EXPECT_NE(exportMenu.findChild<QWidget*>(QStringLiteral("outputMenuBusy")), nullptr);
  EXPECT_EQ(previewMenu.findChild<QWidget*>(QStringLiteral("outputMenuBusy")), nullptr);
  // Triggered while busy, this choice must not arrive, so chosen ends with the first and the third
  // output and the EPUB is absent.
  exportMenu.outputs()->actions()[1]->trigger();
  exportMenu.setBusy(false);
  exportMenu.outputs()->actions()[2]->trigger();
  EXPECT_EQ(chosen, (std::vector<PictureBookOutputFormat>{PictureBookOutputFormat::pdf,
                                                          PictureBookOutputFormat::printCoverPdf}));
}

}  // namespace
}  // namespace qv
