// The comic studio with its real pieces over the local server in this process: the page canvas drawing
// the spread and the artwork downloaded from the address the server serves its upload at, the
// inspectors' edits reaching the layout the server stores, and the top bar's publishing controls running
// their flows up to the file the author picks. Nothing is injected.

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
#include "studio/services/http_get_service.h"
#include "tests/studio/comic_book/comic_book_fixture.h"
#include "tests/studio/project/studio_over_local_server.h"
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

// The network, with each download counted.
class CountedWeb final : public HttpGetService {
 public:
  QCoro::Task<HttpGetReply> get(QUrl url) override {
    // The count goes up before the request is awaited, so a download still running or one that
    // fails is counted too. The key is the address as QUrl writes it, which has to match the text
    // a test looks up.
    ++downloads[url.toString()];
    HttpGetReply reply = co_await HttpGetService::get(url);
    co_return reply;
  }
  std::map<QString, int> downloads;
};

// Answers every save dialog with one path in a temporary folder and notes what it was asked.
class PickedPath : public FilePicker {
 public:
  QCoro::Task<QString> saveFile(QWidget*, QString title, QString defaultName, QString extension) override {
    // Each question becomes one line, such as "Save comic book PDF | The Lantern Keepers.pdf |
    // pdf", so one comparison checks the title, the proposed name, the extension and how often the
    // author was asked.
    asked << title + QStringLiteral(" | ") + defaultName + QStringLiteral(" | ") + extension;
    const QString path = answer;
    co_return path;
  }
  QString answer;
  QStringList asked;
};

// Every call the server answered, "endpoint.method", in order; made before the server that logs to it.
struct ServedCalls {
  std::shared_ptr<QStringList> served = std::make_shared<QStringList>();
  server::LocalServerOptions logged() const {
    auto options = qvtest::memoryServerOptions();
    // The callback takes its own copy of the shared pointer, so the list lives as long as either
    // the fixture or the server's options hold it. The number passed with each call is ignored.
    options.callLog = [log = served](const QString& call, int) { log->append(call); };
    return options;
  }
};

// The sample comic of the author's current project, with the harbour and the lighthouse uploaded through
// the server's own calls, opened in its tab on the fake clock.
class ComicStudioJoined : public ServedCalls, public qvtest::StudioOverLocalServer {
 protected:
  // Bases are constructed in the order the class lists them, so the list in ServedCalls exists by
  // the time logged() runs for the server's constructor. Swapping the two bases would read it
  // before it is made.
  ComicStudioJoined() : StudioOverLocalServer(logged()) {}

  FakeClock clock;
  std::shared_ptr<CountedWeb> web = std::make_shared<CountedWeb>();
  std::shared_ptr<PickedPath> files = std::make_shared<PickedPath>();
  QTemporaryDir out;
  IllustrationAsset harbour;
  ComicBookStudio* tab = nullptr;

  void SetUp() override {
    StudioOverLocalServer::SetUp();
    const Project project = currentProject();
    // The harbour's record is kept because its id goes into the sample spreads and its storage
    // address is the key for counting downloads. The lighthouse's answer is dropped, as no test
    // needs its id or address.
    harbour = await(client().fileUpload.uploadPictureBookIllustration(qvtest::pngBytes(kHarbourColor),
                                                                      QStringLiteral("harbour.png"), project.id));
    await(client().fileUpload.uploadPictureBookIllustration(qvtest::pngBytes(Qt::darkBlue), QStringLiteral("lighthouse.png"),
                                                            project.id));
    ComicBookDocument comic = sampleComic();
    comic.projectId = project.id;
    // The layout is saved with the document the server answered, not the one sent, so anything the
    // server filled in goes along. The tests then open the comic by kComicId, which relies on the
    // server keeping the sample's id.
    comic = await(client().comicBook.createDocument(comic));
    std::vector<ComicBookSpread> spreads;
    for (const Json& spread : sampleSpreads(harbour.id)) spreads.push_back(fromJson<ComicBookSpread>(spread));
    await(client().comicBook.saveDocumentLayout(comic, spreads));
    // The restart follows the seeding, so the studio starts with the comic already stored and with
    // all three replacements in place. The shared pointers are turned into their base types
    // because the overrides are given the interface, not the test's class.
    restart({filePickerProvider.overrideWithValue(std::shared_ptr<FilePicker>(files)),
             httpGetServiceProvider.overrideWithValue(std::shared_ptr<HttpGetService>(web)),
             clockProvider.overrideWithValue(&clock)});
    window->resize(1280, 800);
    // The name deliberately does not end in .pdf here: the export test opens exactly this path, so
    // it also shows that the flow writes to the picked path without adding an extension.
    files->answer = out.filePath(QStringLiteral("picked.file"));
  }

  LoadedComicBookStudio* openTab() {
    tab = new ComicBookStudio(ref(), kComicId, QStringLiteral("comicBook:") + kComicId.toString(), nullptr, window.get());
    tab->resize(1280, 800);
    tab->show();
    // An ASSERT cannot be used in a function that returns a value, so a failed load is recorded
    // here and null is returned. Each test must therefore check the result before using it.
    EXPECT_TRUE(pumpUntil([&] { return tab->loaded() != nullptr; })) << tab->message().toStdString();
    return tab->loaded();
  }
  // The pointer leads into the studio's working layout. Look the page up again after an edit
  // instead of keeping it, since a changed layout may have replaced what it pointed to.
  const ComicBookPage* pageOf(const Uuid& id) const {
    for (const auto& spread : tab->loaded()->state().spreads())
      for (const auto& p : *spread.pages)
        if (p.id == id) return &p;
    return nullptr;
  }
  // The page must exist in the open comic and have its elements loaded, because neither is checked
  // here. Only an unknown element gives null, and the callers that dereference the result rely on
  // ids from the sample.
  const ComicElement* elementOf(const Uuid& pageId, const Uuid& id) const {
    for (const auto& e : *pageOf(pageId)->elements)
      if (e.id == id) return &e;
    return nullptr;
  }
  qsizetype saves() const { return served->count(QStringLiteral("comicBook.saveDocumentLayout")); }
  // The comic's spreads as the server holds them, in their order.
  std::vector<ComicBookSpread> stored() {
    // Every call asks the server afresh, so the result shows what is stored, not what the studio
    // holds. Inside this function the name means the list and hides the fixture's temporary
    // folder.
    std::vector<ComicBookSpread> out = await(client().comicBook.getSpreads(kComicId));
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.sortOrder < b.sortOrder; });
    return out;
  }
  // This is null while no dialog is open, so waits test the pointer before they ask for its name.
  OverlayDialog* top() { return DialogHost::of(window.get())->topDialog(); }
  // The widget is painted into an image and every second pixel of every second row is compared.
  // Any solid patch of 2 by 2 pixels is still found: one covering x 5 to 6 and y 7 to 8 is hit at
  // (6, 8). The match is exact, so blended edge pixels do not count.
  bool showsArtColor(QWidget* canvas) {
    const QImage shot = canvas->grab().toImage();
    for (int y = 0; y < shot.height(); y += 2)
      for (int x = 0; x < shot.width(); x += 2)
        if (shot.pixelColor(x, y) == kHarbourColor) return true;
    return false;
  }
  // The panel is returned as a copy because the spreads it is found in are a temporary answer from
  // the server that is gone when the function returns. Pages without panels count as empty.
  std::optional<ComicPanel> storedPanel(const Uuid& id) {
    for (const auto& spread : stored())
      for (const auto& p : *spread.pages)
        for (const auto& panel : p.panels.value_or(std::vector<ComicPanel>{}))
          if (panel.id == id) return panel;
    return std::nullopt;
  }
};

TEST_F(ComicStudioJoined, TheCanvasHostsTheSpreadAndDrawsTheFetchedArtwork) {
  LoadedComicBookStudio* studio = openTab();
  ASSERT_NE(studio, nullptr);
  auto* canvas = qobject_cast<ComicCanvas*>(studio->canvas());
  ASSERT_NE(canvas, nullptr) << "the studio hosts the page canvas";
  ASSERT_EQ(canvas->scene().pages().size(), 2u);
  EXPECT_EQ(canvas->scene().pages()[0].panels.size(), 2u);
  EXPECT_EQ(canvas->state().selectedPageId, kPageA.toString());

  // The artwork arrives through the one picture loader, which the Art panel shares.
  auto* images = studio->state().findChild<IllustrationImages*>();
  ASSERT_NE(images, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return showsArtColor(canvas); })) << "the fetched picture is drawn in panel 2";
  auto* browser = studio->panel(QStringLiteral("art"))->findChild<IllustrationAssetBrowser*>();
  // findChild looks only at descendants, never at the widget it is called on, so this covers the
  // case where the panel is the browser itself. The lettering panel below is handled the same way.
  if (!browser) browser = qobject_cast<IllustrationAssetBrowser*>(studio->panel(QStringLiteral("art")));
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->shown().size(), 2u);
  // An address never requested would be added here with a count of 0, so a missing download fails
  // the comparison as surely as a second one does.
  EXPECT_EQ(web->downloads[harbour.storagePath], 1) << "canvas and library share one download";

  // Choosing on the state moves the canvas's selection; the lettering tools place on the page.
  studio->state().chooseElement(*elementOf(kPageA, kCaption));
  EXPECT_EQ(canvas->state().selectedElementId, kCaption.toString());
  auto* lettering = studio->panel(QStringLiteral("lettering"))->findChild<LetteringTools*>();
  if (!lettering) lettering = qobject_cast<LetteringTools*>(studio->panel(QStringLiteral("lettering")));
  ASSERT_NE(lettering, nullptr);
  lettering->scriptField()->setPlainText(QStringLiteral("  Mind the tide!  "));
  lettering->placeButton()->click();
  bool placed = false;
  // The words are searched for inside the payload, so this holds whether or not the blanks around
  // the script were trimmed.
  for (const ComicElement& e : *pageOf(kPageA)->elements) placed |= e.payloadJson.contains(QStringLiteral("Mind the tide!"));
  EXPECT_TRUE(placed);
  EXPECT_TRUE(studio->state().dirty());
}

TEST_F(ComicStudioJoined, InspectorEditsReachTheSavedLayout) {
  LoadedComicBookStudio* studio = openTab();
  ASSERT_NE(studio, nullptr);
  ComicBookStudioState& s = studio->state();

  s.choosePanel(kPanel1);
  auto* panelInspector = studio->panel(QStringLiteral("panels"))->findChild<ComicPanelInspector*>();
  ASSERT_NE(panelInspector, nullptr);
  // Visibility is asked relative to the panel, so the answer does not depend on whether the panel
  // itself is showing at the moment.
  EXPECT_TRUE(panelInspector->isVisibleTo(studio->panel(QStringLiteral("panels"))));
  EXPECT_EQ(panelInspector->panel().id, kPanel1.toString());
  QLineEdit* border = panelInspector->colorField(QStringLiteral("Border color"))->edit();
  border->setText(QStringLiteral(" #336699 "));
  // Setting the text from code only changes the field; Return is what finishes the edit, as an
  // author's typing would. The stored colour checked later has lost the blanks entered here.
  QTest::keyClick(border, Qt::Key_Return);
  EXPECT_TRUE(s.history().canUndo()) << "a colour is one undoable change";

  s.chooseElement(*elementOf(kPageA, kBalloon));
  auto* elementInspector = studio->panel(QStringLiteral("selection"))->findChild<ComicInspector*>();
  ASSERT_NE(elementInspector, nullptr);
  EXPECT_EQ(elementInspector->element().id, kBalloon.toString());
  auto* text = qobject_cast<QPlainTextEdit*>(elementInspector->control(QStringLiteral("Text")));
  ASSERT_NE(text, nullptr);
  text->setPlainText(QStringLiteral("Lower the sails!"));

  // The studio runs on the fake clock, so its delayed save comes due only when the test moves time
  // on. Both edits must be made before this, so that the one wait below covers them.
  clock.advance(900ms);
  ASSERT_TRUE(pumpUntil([&] { return saves() > 0 && !s.dirty() && !s.saving(); }));
  const std::optional<ComicPanel> panel = storedPanel(kPanel1);
  ASSERT_TRUE(panel);
  // The quotes and the colon are part of the search, so the style must be stored as compact JSON
  // with the trimmed value under this key.
  EXPECT_TRUE(panel->styleJson.contains(QStringLiteral("\"borderColor\":\"#336699\""))) << panel->styleJson.toStdString();
  bool lettered = false;
  for (const auto& spread : stored())
    for (const auto& p : *spread.pages)
      for (const auto& e : p.elements.value_or(std::vector<ComicElement>{}))
        if (e.id == kBalloon) lettered = e.payloadJson.contains(QStringLiteral("Lower the sails!"));
  EXPECT_TRUE(lettered) << "the element inspector's text is stored";
}

TEST_F(ComicStudioJoined, TheExportMenuRunsThePdfFlowToThePickedFile) {
  QV_REQUIRE_INSTALLED(QFile::exists(qEnvironmentVariable("QV_SOURCE_DIR") +
                                     QStringLiteral("/assets/fonts/LiberationSans-Regular.ttf")),
                       "The Liberation Sans fonts in assets/fonts");
  LoadedComicBookStudio* studio = openTab();
  ASSERT_NE(studio, nullptr);
  ComicBookStudioState& s = studio->state();
  auto* exporter = studio->findChild<ComicBookExportMenu*>();
  auto* preview = studio->findChild<ComicBookPreviewMenu*>();
  ASSERT_NE(exporter, nullptr);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(studio->toolButton(QStringLiteral("Export comic book")), exporter);

  ASSERT_TRUE(pumpUntil([&] { return s.assets().size() == 2; })) << "the library the flow fetches from";
  exporter->choose(ComicBookExportFormat::pdf);
  // The flow is awaited at its start as well as its end: without this, the later wait for
  // exporting() to turn false could pass before anything had begun.
  ASSERT_TRUE(pumpUntil([&] { return s.exporting(); }));
  EXPECT_TRUE(exporter->isBusy());
  EXPECT_TRUE(preview->isBusy()) << "both menus rest while one flow runs";
  // The findings (a picture too small for print, the lighthouse that does not download) come first.
  ASSERT_TRUE(pumpUntil([&] { return qobject_cast<FixedLayoutPreviewDialog*>(top()) ||
                                     (top() && top()->objectName() == QStringLiteral("exportIssuesDialog")); },
                        std::chrono::seconds(60)));
  // Either dialog may be on top by now. Findings are passed by way of the onward button, whose
  // absence fails the test with the messages listed; with no findings this step is skipped.
  if (top()->objectName() == QStringLiteral("exportIssuesDialog")) {
    QStringList said;
    for (QLabel* label : top()->findChildren<QLabel*>(QStringLiteral("exportIssueMessage"))) said << label->text();
    auto* onward = top()->findChild<QPushButton*>(QStringLiteral("exportIssuesOnward"));
    ASSERT_NE(onward, nullptr) << "only warnings: " << said.join(u'|').toStdString();
    onward->click();
  }
  FixedLayoutPreviewDialog* shown = nullptr;
  // The condition stores the dialog as it tests for it, so the pointer is set exactly when the
  // wait succeeds.
  ASSERT_TRUE(pumpUntil([&] { return (shown = qobject_cast<FixedLayoutPreviewDialog*>(top())) != nullptr; },
                        std::chrono::seconds(60)));
  ASSERT_NE(shown->exportButton(), nullptr);
  shown->exportButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !s.exporting(); }, std::chrono::seconds(30)));
  EXPECT_EQ(files->asked, QStringList{QStringLiteral("Save comic book PDF | The Lantern Keepers.pdf | pdf")});
  QFile written(files->answer);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  // A PDF begins with this marker, so the check shows that real output was written, not merely
  // that a file was created.
  EXPECT_TRUE(written.readAll().startsWith("%PDF-"));
  EXPECT_FALSE(s.status().has_value()) << s.status().value_or(QString()).toStdString();
  EXPECT_FALSE(exporter->isBusy());
}

TEST_F(ComicStudioJoined, PublicationSettingsOpenTheDialogAndStoreWhatIsApplied) {
  LoadedComicBookStudio* studio = openTab();
  ASSERT_NE(studio, nullptr);
  ComicBookStudioState& s = studio->state();
  QToolButton* settings = studio->toolButton(QStringLiteral("Publication settings"));
  ASSERT_NE(settings, nullptr);
  settings->click();
  ASSERT_TRUE(pumpUntil([&] { return top() && top()->objectName() == QStringLiteral("publicationSettingsDialog"); }));
  auto* creator = top()->findChild<QLineEdit*>(QStringLiteral("publication-creator"));
  ASSERT_NE(creator, nullptr);
  creator->setText(QStringLiteral("  Wren Hollis  "));
  // The button is found by its label. If none matches, nothing is clicked and the wait for the new
  // creator fails.
  for (auto* b : top()->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Apply")) b->click();
  // The comparison is exact, so it also shows that the blanks typed around the name were dropped
  // before it reached the document.
  ASSERT_TRUE(pumpUntil([&] { return s.document().creator == QStringLiteral("Wren Hollis"); }));
  EXPECT_TRUE(s.dirty());
  clock.advance(900ms);
  ASSERT_TRUE(pumpUntil([&] { return saves() > 0 && !s.dirty() && !s.saving(); }));
  EXPECT_EQ(await(client().comicBook.getDocument(kComicId))->creator, QStringLiteral("Wren Hollis"));
  EXPECT_FALSE(s.history().canUndo()) << "the settings are not a layout step";

  // "Print cover" on a comic without one opens the Cover Designer over the studio.
  studio->toolButton(QStringLiteral("Print cover"))->click();
  ASSERT_TRUE(pumpUntil([&] { return qobject_cast<CoverComposerDialog*>(top()) != nullptr; }));
}

}  // namespace
}  // namespace qv::test::comic
