// The comic studio's export and preview flows end to end over a studio double: pictures fetched from a
// loopback host, the findings dialog's three faces, the previews, the save dialog and the file written.

#include "studio/fixed_layout_export/comic_export_flows.h"

#include "export/cover/cover_composition.h"
#include "export/format/folder_font_loader.h"
#include "platform/archive/zip_archive.h"
#include "platform/core/errors.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/file_pick.h"
#include "studio/cover_designer/cover_composer_canvas.h"
#include "studio/cover_designer/cover_composer_dialog.h"
#include "studio/fixed_layout_export/comic_export_menus.h"
#include "studio/fixed_layout_export/fixed_layout_export_dialogs.h"
#include "studio/services/http_get_service.h"
#include "studio/theme/theme.h"
#include "tests/studio/fixed_layout_export/export_flow_support.h"
#include "tests/support/await_task.h"
#include "tests/support/picture_host.h"
#include "tests/support/required_asset.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace qv {
namespace {

// A plain one-colour JPEG of the given size, encoded in memory; the fixture's host serves it as
// the artwork.
QByteArray jpegPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(20, 90, 140));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return bytes;
}

// The folder is found through an environment variable that names the source tree, so the tests do
// not depend on the working directory.
QString fontsFolder() { return qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/assets/fonts"); }

// One font file stands for the whole set. Tests that lay out pages ask this first.
bool fontsInstalled() { return QFile::exists(fontsFolder() + QStringLiteral("/LiberationSans-BoldItalic.ttf")); }

using flowtest::FakeFiles;
using flowtest::RecordingHttp;

// Plays the studio that the flows talk to. Tests set its public fields to choose how it behaves,
// and read the counters to see which calls a flow made.
class FakeStudio : public ComicExportStudio {
 public:
  explicit FakeStudio(QWidget* window) : m_window(window) {}
  bool isOpen() const override { return open; }
  Theme theme() const override { return Theme::classic(); }
  // A closed studio has no widget to open dialogs over, so this turns null together with isOpen().
  QWidget* anchor() const override { return open ? m_window : nullptr; }
  bool isDirty() const override { return dirty; }
  QCoro::Task<void> save() override {
    // Each attempt is counted, but the book becomes clean only when saveWorks is set. A failed
    // save therefore shows itself only by isDirty() staying true.
    ++saves;
    if (saveWorks) dirty = false;
    co_return;
  }
  void setExporting(bool on) override {
    exporting = on;
    // Counts starts only. With it a test can tell a flow that never began exporting from one that
    // began and ended, since both leave exporting at false.
    if (on) ++exportingRuns;
  }
  void setStatus(std::optional<QString> text) override { status = std::move(text); }
  ComicBookDocument document() const override { return record; }
  std::vector<ComicBookSpread> spreads() const override { return spreadRecords; }
  void changeDocument(ComicBookDocument changed) override {
    // The new record takes the place of the old one, so document() returns it to the next caller.
    // The counter shows whether a flow wrote anything at all.
    record = std::move(changed);
    ++changes;
  }
  AvatarImageLoader* pictureLoader() const override { return pictures; }
  ArtworkUpload artworkUpload() const override { return upload; }

  AvatarImageLoader* pictures = nullptr;
  // Empty by default, which means this studio cannot take uploads.
  ArtworkUpload upload;
  bool open = true;
  bool dirty = false;
  bool saveWorks = true;
  int saves = 0;
  bool exporting = false;
  int exportingRuns = 0;
  int changes = 0;
  std::optional<QString> status;
  ComicBookDocument record;
  std::vector<ComicBookSpread> spreadRecords;

 private:
  QWidget* m_window;
};

// Gives each test a book with one page, the picture on it, a host that serves that picture, and
// doubles for the network and the save dialog. As it stands the book raises no findings; tests
// break one thing at a time.
struct FlowFixture : ::testing::Test {
  QWidget window;
  qvtest::PictureHost host{jpegPicture(300, 460)};
  // The studio keeps a plain pointer to the window, so the window is declared above it and is
  // destroyed later.
  std::shared_ptr<FakeStudio> studio = std::make_shared<FakeStudio>(&window);
  std::shared_ptr<RecordingHttp> http = std::make_shared<RecordingHttp>();
  std::shared_ptr<FakeFiles> files = std::make_shared<FakeFiles>();
  QTemporaryDir dir;
  IllustrationAsset art;

  FlowFixture() {
    window.resize(1100, 800);
    window.show();
    art.projectId = Uuid::mint();
    art.storagePath = host.url("art.jpg");
    art.originalFileName = QStringLiteral("harbour.jpg");
    art.mimeType = QStringLiteral("image/jpeg");
    art.byteSize = 1000;
    // The panel spans 0.9 of a 477-point page, about 5.96 inches, so 3000 recorded pixels come to
    // roughly 500 per inch.
    art.pixelWidth = 3000;
    art.pixelHeight = 4600;
    art.altText = QStringLiteral("Boats at the quay");
    studio->record = comicRecord();
    // The id on the page must be the id of art, as that is how the flows match a placed picture
    // with its library entry.
    studio->spreadRecords = {spreadWith(art.id)};
    // The path that the save dialog's double gives back. written() reads the same path, and a test
    // that clears it plays a cancelled save.
    files->answer = dir.filePath(QStringLiteral("out.file"));
  }

  static ComicBookDocument comicRecord() {
    ComicBookDocument document;
    document.projectId = Uuid::mint();
    // The colon, slash and question mark cannot stand in a file name, so the suggested name has to
    // differ from the title: "Night Part 12".
    document.title = QStringLiteral("Night: Part 1/2?");
    document.creator = QStringLiteral("Tamsin Orlo");
    // In inches the page is 6.625 × 10.25 with a bleed of 0.125.
    document.trimWidthPt = 477;
    document.trimHeightPt = 738;
    document.bleedPt = 9;
    return document;
  }

  // One spread with one page: a panel holding the picture, and a balloon with a word in it. The
  // text is why the tests that render this page need the fonts.
  static ComicBookSpread spreadWith(const Uuid& assetId) {
    ComicBookPage page;
    page.spreadId = Uuid::mint();
    page.sortOrder = 0;
    ComicPanel panel;
    panel.pageId = page.id;
    panel.sortOrder = 0;
    panel.readingOrder = 0;
    panel.geometryJson = QStringLiteral(R"({"x": 0.05, "y": 0.05, "width": 0.9, "height": 0.6})");
    panel.styleJson = QStringLiteral("{}");
    ComicElement artwork;
    artwork.pageId = page.id;
    // The artwork belongs to the panel, while the balloon below names no panel and lies directly
    // on the page.
    artwork.panelId = panel.id;
    artwork.type = QStringLiteral("artwork");
    artwork.sortOrder = 0;
    artwork.readingOrder = 0;
    artwork.geometryJson = QStringLiteral(R"({"x": 0, "y": 0, "width": 1, "height": 1})");
    // The payload is the only place where the page names its picture.
    artwork.payloadJson = QStringLiteral(R"({"assetId": "%1"})").arg(assetId.toString());
    ComicElement balloon;
    balloon.pageId = page.id;
    balloon.type = QStringLiteral("balloon");
    balloon.sortOrder = 1;
    balloon.readingOrder = 1;
    balloon.geometryJson = QStringLiteral(R"({"x": 0.1, "y": 0.7, "width": 0.4, "height": 0.2})");
    balloon.payloadJson = QStringLiteral(R"({"text": "Ahoy"})");
    page.panels = std::vector<ComicPanel>{panel};
    page.elements = std::vector<ComicElement>{artwork, balloon};
    ComicBookSpread spread;
    spread.documentId = Uuid::mint();
    spread.sortOrder = 0;
    spread.pages = std::vector<ComicBookPage>{page};
    return spread;
  }

  // Starts from the real services and swaps those that would reach outside the test: the network,
  // the save dialog, the font folder and the clock. What is not replaced, such as the publication
  // settings editor, keeps its default.
  ComicExportServices services() {
    ComicExportServices s = defaultComicExportServices();
    s.http = http;
    s.files = files;
    s.fonts = std::make_shared<FolderFontLoader>(fontsFolder());
    // A fixed time keeps the output from depending on the day the test runs.
    s.now = [] { return Timestamp::parseIso(u"2026-12-01T10:00:00Z"); };
    return s;
  }

  // Looks once without waiting, so it suits checks that no dialog is open.
  OverlayDialog* top() { return DialogHost::of(&window)->topDialog(); }

  template <class D>
  D* waitFor() {
    return flowtest::waitForTopDialog<D>(&window);
  }
  // Found by object name, because the findings dialog is a general QuorvantaDialog whose type
  // alone would not identify it.
  QuorvantaDialog* waitForFindings() { return flowtest::waitForNamedDialog(&window, "exportIssuesDialog"); }

  // Lets a flow run on while the test presses buttons. The returned flag turns true when the flow
  // ends, and the tests pump the event loop until it does.
  static std::shared_ptr<bool> start(QCoro::Task<void> flow) { return flowtest::startFlow(std::move(flow)); }

  QByteArray written() const {
    QFile file(files->answer);
    // A file that is absent or cannot be opened gives empty bytes, so a check on the first bytes
    // then fails plainly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};

// Collects the texts of all findings in the dialog, for comparing and for the failure output.
QStringList messagesIn(QWidget* dialog) {
  QStringList messages;
  for (QLabel* label : dialog->findChildren<QLabel*>(QStringLiteral("exportIssueMessage"))) messages << label->text();
  return messages;
}

TEST(ComicExportFileNameTest, DropsWhatFileNamesCannotHold) {
  // Forbidden characters are dropped, not replaced, so "1/2?" becomes "12". A title with nothing
  // left falls back to the given name, control characters such as the tab go too, and outer spaces
  // are trimmed while inner ones stay.
  const std::vector<std::pair<QString, QString>> cases{
      {QStringLiteral("Night: Part 1/2?"), QStringLiteral("Night Part 12")},
      {QStringLiteral("  <>:\"/\\|?*  "), QStringLiteral("comic-book")},
      {QStringLiteral("Tab\there\x01"), QStringLiteral("Tabhere")},
      {QStringLiteral(" Keel & Sail "), QStringLiteral("Keel & Sail")}};
  for (const auto& [title, name] : cases) EXPECT_EQ(suggestedOutputFileName(title, QStringLiteral("comic-book")), name) << title.toStdString();
}

TEST_F(FlowFixture, FetchesOnlyWebAddressesAndLeavesFailedOnesOut) {
  // Four pictures, each a copy of art with its own id: one that loads, one the host does not have,
  // one with a file address, and one that is left out of the wanted set.
  IllustrationAsset missing = art;
  missing.id = Uuid::mint();
  missing.storagePath = host.url("missing");
  IllustrationAsset local = art;
  local.id = Uuid::mint();
  QFile secret(dir.filePath(QStringLiteral("secret.png")));
  // The file exists and holds a real picture, so its absence from the result can only come from
  // the kind of address, not from unreadable content.
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write(qvtest::pngBytes());
  secret.close();
  local.storagePath = QUrl::fromLocalFile(secret.fileName()).toString();
  IllustrationAsset skipped = art;
  skipped.id = Uuid::mint();
  const QHash<QString, QByteArray> bytes =
      qvtest::await(downloadIllustrationBytes(http, {art, missing, local, skipped},
                                        QSet<QString>{art.id.toString(), missing.id.toString(), local.id.toString()}));
  // A failed download has no entry at all, rather than an entry with empty bytes.
  EXPECT_EQ(bytes.keys(), QList<QString>{art.id.toString()});
  EXPECT_EQ(host.requests, 1);  // the skipped asset is not fetched, the file is never read
}

TEST_F(FlowFixture, APdfWithoutFindingsGoesStraightToThePreviewAndIsSavedWhereTheAuthorSays) {
  QV_REQUIRE_INSTALLED(fontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  // An unsaved book makes the flow save first; the count of one below shows that it did so once.
  studio->dirty = true;
  auto done = start(exportComicPdf(studio, {art}, services()));
  // The wait looks for the preview itself. A findings dialog on top would not match, so arriving
  // here also shows that nothing was reported.
  auto* preview = waitFor<FixedLayoutPreviewDialog>();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(studio->saves, 1);
  EXPECT_TRUE(studio->exporting);
  EXPECT_EQ(preview->findChild<QLabel*>(QStringLiteral("previewTitle"))->text(), QStringLiteral("Comic print preview"));
  ASSERT_NE(preview->exportButton(), nullptr);
  EXPECT_EQ(preview->exportButton()->text(), QStringLiteral("Export PDF"));
  preview->exportButton()->click();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return *done; }, std::chrono::seconds(30)));
  ASSERT_EQ(files->asked.size(), 1u);
  // The suggestion is the cleaned title plus the extension, and the last value is the extension on
  // its own.
  EXPECT_EQ(files->asked[0], std::make_tuple(QStringLiteral("Save comic book PDF"), QStringLiteral("Night Part 12.pdf"),
                                             QStringLiteral("pdf")));
  EXPECT_TRUE(written().startsWith("%PDF-"));
  // The flow has to release the studio at the end, whatever path it took through the dialogs.
  EXPECT_FALSE(studio->exporting);
  EXPECT_FALSE(studio->status.has_value());
}

// The darkest grey in the sheet's bottom-right 12-point corner, where a crop mark would run through the
// bleed; -1 when the page cannot be rendered.
int darkestCorner(const QString& pdf) {
  QTemporaryDir dir;
  const QString prefix = dir.filePath(QStringLiteral("page"));
  QProcess render;
  // At 72 dots per inch one pixel is one point, so the 12 pixels read below are 12 points. With
  // -singlefile the page number is left out of the name, which gives exactly prefix.ppm.
  render.start(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")),
               {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, prefix});
  // A tool that does not start or finish and a page that does not load both end in -1, a value no
  // grey can have.
  if (!render.waitForFinished(60000)) return -1;
  const QImage page(prefix + QStringLiteral(".ppm"));
  if (page.isNull()) return -1;
  // Starts at white, and each pixel of the last 12 columns and rows can only lower it. A single
  // dark line through the corner is enough to show.
  int darkest = 255;
  for (int x = page.width() - 12; x < page.width(); ++x) {
    for (int y = page.height() - 12; y < page.height(); ++y) darkest = std::min(darkest, qGray(page.pixel(x, y)));
  }
  return darkest;
}

TEST_F(FlowFixture, ThePrintPdfCarriesCropMarksOnlyWhenTheAuthorSwitchesThemOn) {
  QV_REQUIRE_INSTALLED(fontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  QV_REQUIRE_INSTALLED(!QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty(), "pdftoppm (poppler-utils)");
  for (const bool marks : {false, true}) {
    SCOPED_TRACE(marks ? "marks on" : "marks off");
    // Removes the file of the round before, so the second round cannot pass on the first one's
    // output.
    QFile::remove(files->answer);
    auto done = start(exportComicPdf(studio, {art}, services()));
    auto* preview = waitFor<FixedLayoutPreviewDialog>();
    ASSERT_NE(preview, nullptr);
    auto* option = preview->findChild<QCheckBox*>(QStringLiteral("previewCropMarks"));
    ASSERT_NE(option, nullptr);
    // Nothing has been clicked yet, so this pins the default: marks are off until asked for.
    EXPECT_FALSE(option->isChecked());
    if (marks) {
      option->click();
      // The export rests while the PDF is rendered again.
      ASSERT_TRUE(qvtest::pumpUntil([&] { return option->isEnabled() && preview->exportButton()->isEnabled(); },
                                    std::chrono::seconds(30)));
    }
    preview->exportButton()->click();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return *done; }, std::chrono::seconds(30)));
    ASSERT_TRUE(written().startsWith("%PDF-"));
    const int darkest = darkestCorner(files->answer);
    // The -1 must be ruled out first, because it would also satisfy "darker than 120" below.
    ASSERT_GE(darkest, 0);
    // The two limits lie far apart, which leaves room for smoothed edges: a mark must be clearly
    // dark, and a corner without one nearly white.
    if (marks) EXPECT_LT(darkest, 120);
    else EXPECT_GT(darkest, 220);
  }
}

TEST_F(FlowFixture, APreviewOffersNoExportAndWritesNothing) {
  QV_REQUIRE_INSTALLED(fontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  for (const bool epub : {false, true}) {
    SCOPED_TRACE(epub ? "EPUB" : "PDF");
    // The last argument is the one that withholds export; both flows then end with the preview.
    auto done = start(epub ? exportComicEpub(studio, {art}, services(), false)
                           : exportComicPdf(studio, {art}, services(), false));
    auto* preview = waitFor<FixedLayoutPreviewDialog>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->exportButton(), nullptr);
    if (epub) {
      auto* pages = preview->findChild<FixedLayoutPagesView*>();
      ASSERT_NE(pages, nullptr);
      // One frame for the single page, as this book names no cover picture.
      EXPECT_EQ(pages->frameCount(), 1);
    }
    preview->backButton()->click();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return *done; }, std::chrono::seconds(30)));
  }
  EXPECT_TRUE(files->asked.empty());
  // The double has a path ready, so a flow that saved regardless would leave a file here.
  EXPECT_FALSE(QFile::exists(files->answer));
  EXPECT_FALSE(studio->exporting);
}

TEST_F(FlowFixture, WarningsAskFirstAndErrorsOnlyLeadBack) {
  QV_REQUIRE_INSTALLED(fontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  // One run of the flow: how the picture is changed, whether export is offered, and what the
  // findings dialog must then say.
  struct Case {
    const char* path;
    std::optional<QString> alt;
    bool allowExport;
    QString title;
    QString onward;  // empty: not offered
    QString message;
  };
  // Absent alt text is only a warning, so the author may go on. Missing picture bytes are an
  // error, so only the way back is offered. Each is run for export and for preview, since the
  // title and the onward button change their words between the two.
  const Case cases[] = {
      {"art.jpg", std::nullopt, true, QStringLiteral("Preflight warnings"), QStringLiteral("Export anyway"),
       QStringLiteral("Artwork needs alt text.")},
      {"art.jpg", std::nullopt, false, QStringLiteral("Preflight warnings"), QStringLiteral("Preview anyway"),
       QStringLiteral("Artwork needs alt text.")},
      {"missing", QStringLiteral("Boats"), true, QStringLiteral("Export needs attention"), QString(),
       QStringLiteral("Artwork source bytes are unavailable.")},
      {"missing", QStringLiteral("Boats"), false, QStringLiteral("Preview needs attention"), QString(),
       QStringLiteral("Artwork source bytes are unavailable.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString() + " " + c.path);
    IllustrationAsset asset = art;
    asset.storagePath = host.url(c.path);
    asset.altText = c.alt;
    auto done = start(exportComicPdf(studio, {asset}, services(), c.allowExport));
    QuorvantaDialog* findings = waitForFindings();
    ASSERT_NE(findings, nullptr);
    EXPECT_TRUE(findings->findChildren<QLabel*>().size() > 0);
    // Checks that the message is among the findings, not that it is the only one.
    EXPECT_TRUE(messagesIn(findings).contains(c.message)) << messagesIn(findings).join(u'|').toStdString();
    // Gathers the text of every label in the dialog, so the heading and the page names can both be
    // looked up in one list.
    const QStringList titles = [&] {
      QStringList all;
      for (QLabel* label : findings->findChildren<QLabel*>()) all << label->text();
      return all;
    }();
    EXPECT_TRUE(titles.contains(c.title));
    // The finding names the page by its number, never by the record's id.
    EXPECT_TRUE(titles.contains(QStringLiteral("Page 1"))) << titles.join(u'|').toStdString();
    auto* onward = findings->findChild<QPushButton*>(QStringLiteral("exportIssuesOnward"));
    // The button must be missing altogether for an error, not merely disabled.
    EXPECT_EQ(onward != nullptr, !c.onward.isEmpty());
    if (onward) {
      EXPECT_EQ(onward->text(), c.onward);
      onward->click();
      // Going on past warnings leads to the same preview as a book without findings, and is left
      // here without exporting.
      auto* preview = waitFor<FixedLayoutPreviewDialog>();
      ASSERT_NE(preview, nullptr);
      preview->backButton()->click();
    } else {
      findings->findChild<QPushButton*>(QStringLiteral("exportIssuesBack"))->click();
    }
    ASSERT_TRUE(qvtest::pumpUntil([&] { return *done; }, std::chrono::seconds(30)));
    EXPECT_FALSE(studio->exporting);
  }
  // Checked after all four runs: neither warnings nor errors led to the save dialog.
  EXPECT_TRUE(files->asked.empty());
}

TEST_F(FlowFixture, TheEpubIsSavedAfterItsPaintedPreview) {
  QV_REQUIRE_INSTALLED(fontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  // The cover is the same picture that stands on the page, so the preview gains a frame without
  // another asset.
  studio->record.coverAssetId = art.id;
  auto done = start(exportComicEpub(studio, {art}, services()));
  auto* preview = waitFor<FixedLayoutPreviewDialog>();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->findChild<QLabel*>(QStringLiteral("previewTitle"))->text(),
            QStringLiteral("Fixed-layout EPUB preview"));
  ASSERT_NE(preview->findChild<FixedLayoutPagesView*>(), nullptr);
  EXPECT_EQ(preview->findChild<FixedLayoutPagesView*>()->frameCount(), 2);  // the cover and the page
  preview->exportButton()->click();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return *done; }, std::chrono::seconds(30)));
  ASSERT_EQ(files->asked.size(), 1u);
  EXPECT_EQ(files->asked[0], std::make_tuple(QStringLiteral("Save fixed-layout comic EPUB"),
                                             QStringLiteral("Night Part 12.epub"), QStringLiteral("epub")));
  ZipReader epub(written());
  // An EPUB has to begin with its mimetype entry, so the order inside the archive counts, not just
  // its presence.
  EXPECT_EQ(epub.entryNames().front(), QStringLiteral("mimetype"));
}

TEST_F(FlowFixture, OnlyTheCoverAndThePlacedArtworkAreFetched) {
  QV_REQUIRE_INSTALLED(fontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  IllustrationAsset draft = art;
  draft.id = Uuid::mint();
  // All three addresses can be served, so the draft can be missing from the requests only because
  // the book does not use it.
  draft.storagePath = host.url("draft.jpg");
  IllustrationAsset cover = art;
  cover.id = Uuid::mint();
  cover.storagePath = host.url("cover.jpg");
  studio->record.coverAssetId = cover.id;
  auto done = start(exportComicEpub(studio, {art, draft, cover}, services()));
  auto* preview = waitFor<FixedLayoutPreviewDialog>();
  ASSERT_NE(preview, nullptr);
  // The pictures are fetched before the preview opens, so the flow can be ended here and the
  // requests still be complete.
  preview->closeWithoutResult();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return *done; }, std::chrono::seconds(30)));
  // The lists are compared whole, which also rules out fetching a picture twice.
  EXPECT_EQ(http->asked, (QStringList{art.storagePath, cover.storagePath})) << "a picture the book does not show stays home";
}

TEST_F(FlowFixture, ACancelledSaveWritesNothingAndSaysNothing) {
  QV_REQUIRE_INSTALLED(fontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  // With an empty path the save dialog's double answers as if the author had cancelled.
  files->answer.clear();
  auto done = start(exportComicPdf(studio, {art}, services()));
  auto* preview = waitFor<FixedLayoutPreviewDialog>();
  ASSERT_NE(preview, nullptr);
  preview->exportButton()->click();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return *done; }, std::chrono::seconds(30)));
  // The dialog was really reached, so the empty folder below is due to the cancel and not to a
  // flow that ended early.
  EXPECT_EQ(files->asked.size(), 1u);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  // Cancelling is not a failure, so no message may appear.
  EXPECT_FALSE(studio->status.has_value());
}

TEST_F(FlowFixture, AnUnsavedBookThatCannotBeSavedStopsBeforeAnything) {
  studio->dirty = true;
  // The save runs but the book stays dirty, which is all the flow has to go by.
  studio->saveWorks = false;
  // No dialog is expected, so the flow can be awaited directly instead of being started beside the
  // test.
  qvtest::await(exportComicEpub(studio, {art}, services()));
  EXPECT_EQ(studio->saves, 1);
  // The count is zero, so the studio was never put into the exporting state, not even briefly.
  EXPECT_EQ(studio->exportingRuns, 0);
  EXPECT_EQ(host.requests, 0);
  EXPECT_EQ(top(), nullptr);
}

TEST_F(FlowFixture, AFailureShowsInTheStatusAndEndsTheExport) {
  // The geometry is cut off and cannot be parsed, so the flow fails while reading the page, before
  // any dialog could open.
  studio->spreadRecords.front().pages->front().panels->front().geometryJson = QStringLiteral("{broken");
  // An earlier message is put in place so the test shows that the failure replaces it.
  studio->status = QStringLiteral("an older message");
  // The words follow what the author asked for: the same fault is a failed export in one case and
  // a failed preview in the other.
  const std::vector<std::pair<bool, QString>> cases{{true, QStringLiteral("Export failed: ")},
                                                    {false, QStringLiteral("Preview failed: ")}};
  for (const auto& [allowExport, prefix] : cases) {
    qvtest::await(exportComicPdf(studio, {art}, services(), allowExport), std::chrono::seconds(30));
    ASSERT_TRUE(studio->status.has_value());
    EXPECT_TRUE(studio->status->startsWith(prefix)) << studio->status->toStdString();
    EXPECT_FALSE(studio->exporting);
  }
  qvtest::await(exportComicEpub(studio, {art}, services(), false), std::chrono::seconds(30));
  EXPECT_TRUE(studio->status->startsWith(QStringLiteral("EPUB preview failed: "))) << studio->status->toStdString();
}

TEST_F(FlowFixture, AFlowWhoseStudioClosesEndsQuietly) {
  QV_REQUIRE_INSTALLED(fontsInstalled(), "The Liberation Sans fonts in assets/fonts");
  IllustrationAsset asset = art;
  // Without alt text the findings dialog opens, which gives a point where the flow is waiting and
  // the studio can be closed under it.
  asset.altText.reset();
  auto done = start(exportComicPdf(studio, {asset}, services()));
  QuorvantaDialog* findings = waitForFindings();
  ASSERT_NE(findings, nullptr);
  studio->open = false;
  // The answer arrives after the studio has closed. The flow has to ask again whether the studio
  // is open when it resumes, instead of going on to the preview.
  findings->findChild<QPushButton*>(QStringLiteral("exportIssuesOnward"))->click();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return *done; }, std::chrono::seconds(30)));
  // The flag stays at true because the flow no longer calls setExporting(false) on a studio that
  // has gone.
  EXPECT_TRUE(studio->exporting) << "a closed studio is not touched";
  EXPECT_TRUE(files->asked.empty());
}


// Stands for a finished upload: the bytes are ignored, and the asset comes back with a new id and
// the given name. Parameters are taken by value, because a coroutine may run on after the caller's
// arguments are gone.
QCoro::Task<IllustrationAsset> storedTideChart(IllustrationAsset asset, QByteArray, QString name) {
  asset.id = Uuid::mint();
  asset.originalFileName = name;
  co_return asset;
}

TEST_F(FlowFixture, TheCoverDesignerChecksTheCoverAndUploadsWhereTheStudioCan) {
  // The lambda keeps its own copy of art and is not a coroutine itself; it passes copies on, so
  // the task does not depend on the lambda's lifetime.
  studio->upload = [base = art](QByteArray bytes, QString name) { return storedTideChart(base, std::move(bytes), std::move(name)); };
  auto done = start(editComicPrintCover(studio, {art}));
  auto* designer = waitFor<CoverComposerDialog>();
  ASSERT_NE(designer, nullptr);
  // A one-page comic is thin for a paperback: the check says so before the cover is applied.
  ASSERT_TRUE(qvtest::pumpUntil([&] {
    // The designer checks the cover on its own time, so its findings are polled until the
    // page-count one appears among them.
    for (const CoverCompositionIssue& issue : designer->findings()) {
      if (issue.code == QLatin1String("low_page_count")) return true;
    }
    return false;
  }, std::chrono::seconds(30)));
  auto* artwork = designer->findChild<QPushButton*>(QStringLiteral("cover-add-artwork"));
  ASSERT_NE(artwork, nullptr);
  // Three entries with an upload available, against the one entry expected further down without
  // it.
  ASSERT_EQ(artwork->menu()->actions().size(), 3);
  EXPECT_EQ(artwork->menu()->actions().back()->text(), QStringLiteral("Upload picture…"));
  designer->closeWithoutResult();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return *done; }));

  // Takes the ability away again. The first flow has ended by now, so only the next designer sees
  // the change.
  studio->upload = nullptr;
  auto again = start(editComicPrintCover(studio, {art}));
  auto* plain = waitFor<CoverComposerDialog>();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->findChild<QPushButton*>(QStringLiteral("cover-add-artwork"))->menu()->actions().size(), 1)
      << "no upload where the studio has none";
  plain->closeWithoutResult();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return *again; }));
}

TEST_F(FlowFixture, APrintCoverExportWithoutACoverOpensTheDesignerAndExportsNothing) {
  AvatarImageLoader loader;
  studio->pictures = &loader;
  auto done = start(exportComicPrintCover(studio, {art}, services()));
  auto* designer = waitFor<CoverComposerDialog>();
  ASSERT_NE(designer, nullptr);
  // Compares addresses: the canvas must use the studio's own loader, not one it made for itself.
  EXPECT_EQ(designer->canvas()->imageLoader(), &loader) << "the artwork's pictures download";
  // With no stored cover there is nothing to export, so the flow opens the designer without
  // entering the exporting state.
  EXPECT_EQ(studio->exportingRuns, 0);
  designer->closeWithoutResult();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return *done; }));
  // Closing the designer without a result must leave the book's record untouched.
  EXPECT_EQ(studio->changes, 0);
  EXPECT_TRUE(files->asked.empty());
}

TEST_F(FlowFixture, AStoredCoverThatDoesNotReadIsNeverOpenedBlank) {
  // This is valid JSON but a list, not an object, so the reader must refuse it by its shape.
  // Opening an empty designer instead would let the next apply overwrite the stored cover.
  studio->record.printCoverJson = QStringLiteral("[1, 2]");
  qvtest::await(editComicPrintCover(studio, {art}));
  EXPECT_EQ(top(), nullptr);
  ASSERT_TRUE(studio->status.has_value());
  EXPECT_EQ(*studio->status, QStringLiteral("Print cover failed: Print-cover settings must be an object."));

  // The same fault in the preview flow, where only the opening words of the message change.
  qvtest::await(exportComicPrintCover(studio, {art}, services(), false));
  EXPECT_EQ(*studio->status, QStringLiteral("Print cover preview failed: Print-cover settings must be an object."));
  EXPECT_FALSE(studio->exporting);
}

TEST_F(FlowFixture, ClickingAPrintCoverFindingOpensTheDesignerAtItAndStops) {
  // A cover of bare colours: the front and the back hold nothing but their background.
  studio->record.printCoverJson = FixedLayoutPrintCoverValue{CoverComposition{}}.toJsonString();
  auto done = start(exportComicPrintCover(studio, {art}, services()));
  QuorvantaDialog* findings = waitForFindings();
  ASSERT_NE(findings, nullptr);
  const QStringList places = [&] {
    QStringList all;
    for (QLabel* label : findings->findChildren<QLabel*>(QStringLiteral("exportIssueWhere"))) all << label->text();
    return all;
  }();
  EXPECT_TRUE(places.contains(QStringLiteral("Front cover"))) << places.join(u'|').toStdString();
  // The onward button is there, so bare panels are warnings and the author could still go on.
  EXPECT_NE(findings->findChild<QPushButton*>(QStringLiteral("exportIssuesOnward")), nullptr);
  EXPECT_FALSE(findings->findChildren<QFrame*>(QStringLiteral("exportIssueDivider")).isEmpty() && places.size() > 1);
  // Each finding is a button of its own; clicking one chooses to mend it instead of going on or
  // back.
  auto* row = findings->findChild<QPushButton*>(QStringLiteral("exportIssue"));
  ASSERT_NE(row, nullptr);
  row->click();
  auto* designer = waitFor<CoverComposerDialog>();
  ASSERT_NE(designer, nullptr);
  EXPECT_TRUE(studio->exporting) << "the flow runs on while the designer is open";
  // The exporting state ends only after the designer is closed, as the checks below show.
  designer->closeWithoutResult();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return *done; }));
  EXPECT_FALSE(studio->exporting);
  EXPECT_EQ(studio->changes, 0);
  EXPECT_TRUE(files->asked.empty());
}

TEST_F(FlowFixture, PublicationSettingsChangeOnlyTheirSixFields) {
  ComicExportServices s = services();
  // Replaces the dialog by a coroutine that answers at once. It also alters the title, which the
  // flow must not carry over into the record.
  s.editPublicationSettings = [](QWidget*, ComicBookDocument document,
                                 std::vector<IllustrationAsset>) -> QCoro::Task<std::optional<ComicBookDocument>> {
    document.title = QStringLiteral("Not for the dialog to change");
    // Clears a value the book had, to show that an emptied field is taken over as well and not
    // mistaken for "unchanged".
    document.creator.reset();
    document.language = QStringLiteral("fr");
    document.publisher = QStringLiteral("Maison Brume");
    document.isbn = QStringLiteral("9780000000002");
    co_return document;
  };
  qvtest::await(editComicPublicationSettings(studio, {art}, s));
  EXPECT_EQ(studio->changes, 1);
  EXPECT_EQ(studio->record.title, QStringLiteral("Night: Part 1/2?"));
  EXPECT_FALSE(studio->record.creator.has_value());
  EXPECT_EQ(studio->record.language, QStringLiteral("fr"));
  EXPECT_EQ(studio->record.publisher, QStringLiteral("Maison Brume"));

  qvtest::await(editComicPublicationSettings(studio, {art}, services()));  // the dialog is not built yet
  // Still the one change from before, so the second call wrote nothing and only set the status.
  EXPECT_EQ(studio->changes, 1);
  EXPECT_EQ(studio->status, QStringLiteral("Publication settings are not available yet."));
}

TEST(ComicExportMenusTest, OfferTheThreeOutputsAndRestWhileBusy) {
  ComicBookExportMenu exportMenu(Theme::classic());
  ComicBookPreviewMenu previewMenu(Theme::classic());
  EXPECT_EQ(exportMenu.toolTip(), QStringLiteral("Export comic book"));
  EXPECT_EQ(previewMenu.toolTip(), QStringLiteral("Preview comic book"));
  // Both menus go into one list, so the comparison fixes the wording and the order. The order
  // matters below, where entries are picked by index.
  QStringList labels;
  for (QAction* action : exportMenu.outputs()->actions()) labels << action->text();
  for (QAction* action : previewMenu.outputs()->actions()) labels << action->text();
  EXPECT_EQ(labels, (QStringList{QStringLiteral("Print PDF"), QStringLiteral("Fixed-layout EPUB"),
                                 QStringLiteral("Print cover PDF"), QStringLiteral("Preview PDF"),
                                 QStringLiteral("Preview EPUB"), QStringLiteral("Preview print cover PDF")}));
  std::vector<ComicBookExportFormat> chosen;
  // Connected through the base class, which declares the signal for both menus.
  QObject::connect(&exportMenu, &ComicBookOutputMenu::chosen, [&](ComicBookExportFormat f) { chosen.push_back(f); });
  exportMenu.outputs()->actions()[1]->trigger();
  exportMenu.setBusy(true);
  EXPECT_FALSE(exportMenu.isEnabled());
  // Triggered from code, past the disabled button, so the menu itself has to keep quiet while
  // busy.
  exportMenu.outputs()->actions()[0]->trigger();
  exportMenu.setBusy(false);
  exportMenu.outputs()->actions()[2]->trigger();
  // Index 1 gives the EPUB and index 2 the print cover. The print PDF at index 0 is absent because
  // it was triggered while busy, and it is not sent later either.
  EXPECT_EQ(chosen, (std::vector<ComicBookExportFormat>{ComicBookExportFormat::epub, ComicBookExportFormat::printCoverPdf}));
}

}  // namespace
}  // namespace qv
