// The comic studio with its real pieces: the page canvas drawing the spread and the artwork fetched
// from its upload address, the inspectors' edits reaching the layout the server stores, and the top bar's
// publishing controls running their flows up to the file the author picks.

#include "studio/comic_book/canvas/comic_canvas.h"
#include "studio/comic_book/canvas/comic_inspector.h"
#include "studio/comic_book/canvas/comic_inspector_controls.h"
#include "studio/comic_book/canvas/comic_panel_inspector.h"
#include "studio/comic_book/canvas/lettering_tools.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/components/file_pick.h"
#include "studio/cover_designer/cover_composer_dialog.h"
#include "studio/fixed_layout_export/comic_export_menus.h"
#include "studio/fixed_layout_export/fixed_layout_export_dialogs.h"
#include "studio/illustrations/illustration_asset_browser.h"
#include "studio/illustrations/illustration_images.h"
#include "tests/studio/comic_book/comic_book_fixture.h"
#include "studio/services/http_get_service.h"
#include "tests/support/required_asset.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test::comic {
namespace {

// The pictures at the addresses the server answered for its uploads (the server behind the double serves
// no files of its own), each download counted.
class UploadedPictures final : public HttpGetService {
 public:
  QCoro::Task<HttpGetReply> get(QUrl url) override {
    const QString address = url.toString();
    ++downloads[address];
    const auto it = files.find(address);
    co_return it == files.end() ? HttpGetReply{404, QByteArray()} : HttpGetReply{200, it->second};
  }
  std::map<QString, QByteArray> files;
  std::map<QString, int> downloads;
};

// Answers every save dialog with one path in a temporary folder and notes what it was asked.
class PickedPath : public FilePicker {
 public:
  QCoro::Task<QString> saveFile(QWidget*, QString title, QString defaultName, QString extension) override {
    asked << title + QStringLiteral(" | ") + defaultName + QStringLiteral(" | ") + extension;
    const QString path = answer;
    co_return path;
  }
  QString answer;
  QStringList asked;
};

// Only the harbour picture downloads; the lighthouse's address answers 404.
struct JoinedFixture : TabFixture {
  std::shared_ptr<UploadedPictures> web = std::make_shared<UploadedPictures>();
  std::shared_ptr<PickedPath> files = std::make_shared<PickedPath>();
  QTemporaryDir out;

  JoinedFixture() {
    web->files[harbour.storagePath] = qvtest::pngBytes(kHarbourColor);
    extraOverrides.push_back(filePickerProvider.overrideWithValue(std::shared_ptr<FilePicker>(files)));
    extraOverrides.push_back(httpGetServiceProvider.overrideWithValue(std::shared_ptr<HttpGetService>(web)));
    restart();
    files->answer = out.filePath(QStringLiteral("picked.file"));
  }
  OverlayDialog* top() { return DialogHost::of(&window)->topDialog(); }
  bool showsArtColor(QWidget* canvas) {
    const QImage shot = canvas->grab().toImage();
    for (int y = 0; y < shot.height(); y += 2)
      for (int x = 0; x < shot.width(); x += 2)
        if (shot.pixelColor(x, y) == kHarbourColor) return true;
    return false;
  }
  const ComicPanel* storedPanel(const Uuid& id) {
    static std::vector<ComicBookSpread> kept;
    kept = stored();
    for (const auto& spread : kept)
      for (const auto& p : *spread.pages)
        for (const auto& panel : p.panels.value_or(std::vector<ComicPanel>{}))
          if (panel.id == id) return &panel;
    return nullptr;
  }
};

TEST(ComicStudioJoined, TheCanvasHostsTheSpreadAndDrawsTheFetchedArtwork) {
  JoinedFixture f;
  LoadedComicBookStudio* studio = f.openTab();
  ASSERT_NE(studio, nullptr);
  auto* canvas = qobject_cast<ComicCanvas*>(studio->canvas());
  ASSERT_NE(canvas, nullptr) << "the studio hosts the page canvas";
  ASSERT_EQ(canvas->scene().pages().size(), 2u);
  EXPECT_EQ(canvas->scene().pages()[0].panels.size(), 2u);
  EXPECT_EQ(canvas->state().selectedPageId, kPageA.toString());

  // The artwork arrives through the one picture loader, which the Art panel shares.
  auto* images = studio->state().findChild<IllustrationImages*>();
  ASSERT_NE(images, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return f.showsArtColor(canvas); })) << "the fetched picture is drawn in panel 2";
  auto* browser = studio->panel(QStringLiteral("art"))->findChild<IllustrationAssetBrowser*>();
  if (!browser) browser = qobject_cast<IllustrationAssetBrowser*>(studio->panel(QStringLiteral("art")));
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->shown().size(), 2u);
  EXPECT_EQ(f.web->downloads[f.harbour.storagePath], 1) << "canvas and library share one download";

  // Choosing on the state moves the canvas's selection; the lettering tools place on the page.
  studio->state().chooseElement(*f.elementOf(kPageA, kCaption));
  EXPECT_EQ(canvas->state().selectedElementId, kCaption.toString());
  auto* lettering = studio->panel(QStringLiteral("lettering"))->findChild<LetteringTools*>();
  if (!lettering) lettering = qobject_cast<LetteringTools*>(studio->panel(QStringLiteral("lettering")));
  ASSERT_NE(lettering, nullptr);
  lettering->scriptField()->setPlainText(QStringLiteral("  Mind the tide!  "));
  lettering->placeButton()->click();
  bool placed = false;
  for (const ComicElement& e : *f.pageOf(kPageA)->elements) placed |= e.payloadJson.contains(QStringLiteral("Mind the tide!"));
  EXPECT_TRUE(placed);
  EXPECT_TRUE(studio->state().dirty());
}

TEST(ComicStudioJoined, InspectorEditsReachTheSavedLayout) {
  JoinedFixture f;
  LoadedComicBookStudio* studio = f.openTab();
  ASSERT_NE(studio, nullptr);
  ComicBookStudioState& s = studio->state();

  s.choosePanel(kPanel1);
  auto* panelInspector = studio->panel(QStringLiteral("panels"))->findChild<ComicPanelInspector*>();
  ASSERT_NE(panelInspector, nullptr);
  EXPECT_TRUE(panelInspector->isVisibleTo(studio->panel(QStringLiteral("panels"))));
  EXPECT_EQ(panelInspector->panel().id, kPanel1.toString());
  QLineEdit* border = panelInspector->colorField(QStringLiteral("Border color"))->edit();
  border->setText(QStringLiteral(" #336699 "));
  QTest::keyClick(border, Qt::Key_Return);
  EXPECT_TRUE(s.history().canUndo()) << "a colour is one undoable change";

  s.chooseElement(*f.elementOf(kPageA, kBalloon));
  auto* elementInspector = studio->panel(QStringLiteral("selection"))->findChild<ComicInspector*>();
  ASSERT_NE(elementInspector, nullptr);
  EXPECT_EQ(elementInspector->element().id, kBalloon.toString());
  auto* text = qobject_cast<QPlainTextEdit*>(elementInspector->control(QStringLiteral("Text")));
  ASSERT_NE(text, nullptr);
  text->setPlainText(QStringLiteral("Lower the sails!"));

  f.clock.advance(900ms);
  ASSERT_TRUE(pumpUntil([&] { return f.saves() > 0 && !s.dirty() && !s.saving(); }));
  const ComicPanel* panel = f.storedPanel(kPanel1);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->styleJson.contains(QStringLiteral("\"borderColor\":\"#336699\""))) << panel->styleJson.toStdString();
  bool lettered = false;
  for (const auto& spread : f.stored())
    for (const auto& p : *spread.pages)
      for (const auto& e : p.elements.value_or(std::vector<ComicElement>{}))
        if (e.id == kBalloon) lettered = e.payloadJson.contains(QStringLiteral("Lower the sails!"));
  EXPECT_TRUE(lettered) << "the element inspector's text is stored";
}

TEST(ComicStudioJoined, TheExportMenuRunsThePdfFlowToThePickedFile) {
  JoinedFixture f;
  QV_REQUIRE_INSTALLED(QFile::exists(qEnvironmentVariable("QV_SOURCE_DIR") +
                                     QStringLiteral("/assets/fonts/LiberationSans-Regular.ttf")),
                       "The Liberation Sans fonts in assets/fonts");
  LoadedComicBookStudio* studio = f.openTab();
  ASSERT_NE(studio, nullptr);
  ComicBookStudioState& s = studio->state();
  auto* exporter = studio->findChild<ComicBookExportMenu*>();
  auto* preview = studio->findChild<ComicBookPreviewMenu*>();
  ASSERT_NE(exporter, nullptr);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(studio->toolButton(QStringLiteral("Export comic book")), exporter);

  ASSERT_TRUE(pumpUntil([&] { return s.assets().size() == 2; })) << "the library the flow fetches from";
  exporter->choose(ComicBookExportFormat::pdf);
  ASSERT_TRUE(pumpUntil([&] { return s.exporting(); }));
  EXPECT_TRUE(exporter->isBusy());
  EXPECT_TRUE(preview->isBusy()) << "both menus rest while one flow runs";
  // The findings (a picture too small for print, the lighthouse that does not download) come first.
  ASSERT_TRUE(pumpUntil([&] { return qobject_cast<FixedLayoutPreviewDialog*>(f.top()) ||
                                     (f.top() && f.top()->objectName() == QStringLiteral("exportIssuesDialog")); },
                        std::chrono::seconds(60)));
  if (f.top()->objectName() == QStringLiteral("exportIssuesDialog")) {
    QStringList said;
    for (QLabel* label : f.top()->findChildren<QLabel*>(QStringLiteral("exportIssueMessage"))) said << label->text();
    auto* onward = f.top()->findChild<QPushButton*>(QStringLiteral("exportIssuesOnward"));
    ASSERT_NE(onward, nullptr) << "only warnings: " << said.join(u'|').toStdString();
    onward->click();
  }
  FixedLayoutPreviewDialog* shown = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (shown = qobject_cast<FixedLayoutPreviewDialog*>(f.top())) != nullptr; },
                        std::chrono::seconds(60)));
  ASSERT_NE(shown->exportButton(), nullptr);
  shown->exportButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !s.exporting(); }, std::chrono::seconds(30)));
  EXPECT_EQ(f.files->asked, QStringList{QStringLiteral("Save comic book PDF | The Lantern Keepers.pdf | pdf")});
  QFile written(f.files->answer);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(written.readAll().startsWith("%PDF-"));
  EXPECT_FALSE(s.status().has_value()) << s.status().value_or(QString()).toStdString();
  EXPECT_FALSE(exporter->isBusy());
}

TEST(ComicStudioJoined, PublicationSettingsOpenTheDialogAndStoreWhatIsApplied) {
  JoinedFixture f;
  LoadedComicBookStudio* studio = f.openTab();
  ASSERT_NE(studio, nullptr);
  ComicBookStudioState& s = studio->state();
  QToolButton* settings = studio->toolButton(QStringLiteral("Publication settings"));
  ASSERT_NE(settings, nullptr);
  settings->click();
  ASSERT_TRUE(pumpUntil([&] { return f.top() && f.top()->objectName() == QStringLiteral("publicationSettingsDialog"); }));
  auto* creator = f.top()->findChild<QLineEdit*>(QStringLiteral("publication-creator"));
  ASSERT_NE(creator, nullptr);
  creator->setText(QStringLiteral("  Wren Hollis  "));
  for (auto* b : f.top()->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Apply")) b->click();
  ASSERT_TRUE(pumpUntil([&] { return s.document().creator == QStringLiteral("Wren Hollis"); }));
  EXPECT_TRUE(s.dirty());
  f.clock.advance(900ms);
  ASSERT_TRUE(pumpUntil([&] { return f.saves() > 0 && !s.dirty() && !s.saving(); }));
  EXPECT_EQ(f.lastSavedDocument().at("creator"), "Wren Hollis");
  EXPECT_FALSE(s.history().canUndo()) << "the settings are not a layout step";

  // "Print cover" on a comic without one opens the Cover Designer over the studio.
  studio->toolButton(QStringLiteral("Print cover"))->click();
  ASSERT_TRUE(pumpUntil([&] { return qobject_cast<CoverComposerDialog*>(f.top()) != nullptr; }));
}

}  // namespace
}  // namespace qv::test::comic
