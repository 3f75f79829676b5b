// The comic studio against the local server in this process, driven through its tab: a script laid out
// by Story Assist and accepted becomes panels, balloons, captions and sound effects the server stores,
// and one undo takes the whole insertion back out; a save that meets a version saved elsewhere is
// refused, saving pauses, and the author's answer keeps one of the two layouts on the server; an edit
// made while a save runs is stored after it, also when the studio closes meanwhile. The art frames such
// a layout leaves for pictures still to come are named on their page and let the print PDF be made.
// Illustrations uploaded from the Art panel are placed and stored; deleting one the comic shows replaces
// or removes its placements first, and one another book shows is kept by the server, which says why.

#include "tests/studio/project/studio_over_local_server.h"

#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/comic_panel.h"
#include "client/protocol/definitions/picture_book_page.h"
#include "client/protocol/definitions/picture_book_page_element.h"
#include "platform/json/json.h"
#include "studio/comic_book/comic_book_studio.h"
#include "studio/comic_book/comic_book_studio_state.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/file_pick.h"
#include "studio/fixed_layout_export/comic_export_menus.h"
#include "studio/fixed_layout_export/fixed_layout_export_dialogs.h"
#include "studio/illustrations/illustration_asset_browser.h"
#include "studio/story_assist/story_assist_dialogs.h"
#include "tests/support/picture_host.h"
#include "tests/support/required_asset.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>

namespace qvtest {
namespace {

using namespace qv;

// Hands out the pictures a test queued, one for each time the author picks a file to open.
class QueuedPictures final : public FilePicker {
 public:
  QCoro::Task<std::optional<PickedFileContent>> openFile(QWidget*, QString, QStringList) override {
    std::optional<PickedFileContent> next;
    if (!queued.empty()) {
      next = queued.front();
      queued.pop_front();
    }
    co_return next;
  }
  std::deque<PickedFileContent> queued;
};

class ComicStudioOnServer : public StudioOverLocalServer {
 protected:
  Uuid comicId;
  Uuid projectId;
  ComicBookStudio* tab = nullptr;

  LoadedComicBookStudio* openComic(std::vector<state::Override> extra = {}) {
    const Project project = currentProject();
    projectId = project.id;
    restart(std::move(extra));
    ComicBookDocument draft{};
    draft.projectId = project.id;
    draft.title = QStringLiteral("The Lamplighter's Gulls");
    draft.trimWidthPt = 477;
    draft.trimHeightPt = 738;
    draft.createdAt = author->clock.now();
    comicId = await(client().comicBook.createDocument(draft)).id;
    tab = new ComicBookStudio(ref(), comicId, QStringLiteral("comicBook:") + comicId.toString(), nullptr, window.get());
    tab->resize(1000, 760);
    tab->show();
    if (!pumpUntil([&] { return tab->loaded() != nullptr; })) return nullptr;
    return tab->loaded();
  }

  template <class Dialog>
  Dialog* topDialog() {
    Dialog* found = nullptr;
    pumpUntil([&] { return (found = qobject_cast<Dialog*>(DialogHost::of(window.get())->topDialog())) != nullptr; });
    return found;
  }

  // The elements of every page the server holds for the comic, in page order.
  std::vector<ComicElement> storedElements() {
    std::vector<ComicElement> out;
    for (const ComicBookSpread& spread : await(client().comicBook.getSpreads(comicId)))
      for (const ComicBookPage& page : spread.pages.value_or(std::vector<ComicBookPage>{}))
        for (const ComicElement& element : page.elements.value_or(std::vector<ComicElement>{})) out.push_back(element);
    return out;
  }
  // The number of pages of each stored spread, in spread order.
  std::vector<int> storedPages() {
    std::vector<ComicBookSpread> spreads = await(client().comicBook.getSpreads(comicId));
    std::sort(spreads.begin(), spreads.end(), [](const auto& a, const auto& b) { return a.sortOrder < b.sortOrder; });
    std::vector<int> pages;
    for (const ComicBookSpread& spread : spreads) pages.push_back(int(spread.pages.value_or(std::vector<ComicBookPage>{}).size()));
    return pages;
  }
  // The file names of the project's illustrations the server holds, sorted.
  QStringList storedIllustrations() {
    QStringList out;
    for (const IllustrationAsset& asset : await(client().pictureBook.getAssetsForProject(projectId))) out << asset.originalFileName;
    out.sort();
    return out;
  }
  // The illustration each stored artwork element shows, by its id in the payload.
  QStringList storedArtwork() {
    QStringList out;
    for (const ComicElement& e : storedElements())
      if (e.type == u"artwork") out << QString::fromStdString(parseJson(e.payloadJson.toUtf8()).value("assetId", std::string()));
    return out;
  }
  int storedPanels() {
    int count = 0;
    for (const ComicBookSpread& spread : await(client().comicBook.getSpreads(comicId)))
      for (const ComicBookPage& page : spread.pages.value_or(std::vector<ComicBookPage>{}))
        count += int(page.panels.value_or(std::vector<ComicPanel>{}).size());
    return count;
  }
};

TEST_F(ComicStudioOnServer, AnAcceptedScriptIsStoredAsLetteredPanelsAndOneUndoTakesItBack) {
  LoadedComicBookStudio* studio = openComic();
  ASSERT_NE(studio, nullptr);
  const std::size_t spreadsBefore = studio->state().spreads().size();

  studio->toolButton(QStringLiteral("Story assist"))->click();
  auto* source = topDialog<StoryAssistSourceDialog>();
  ASSERT_NE(source, nullptr);
  source->field()->setPlainText(QStringLiteral("[PAGE 1]\n[PANEL 1]\n// Gulls over the lamp room\n"
                                               "CAPTION: Dusk, the night of the storm.\nMira: Light it, quick!\n"
                                               "[PANEL 2]\nSFX: KRAKOOM\nCaptain: Hold fast!"));
  source->findChild<QPushButton*>(QStringLiteral("storyAssistGenerate"))->click();
  auto* review = topDialog<StoryAssistReviewDialog>();
  ASSERT_NE(review, nullptr);
  review->findChild<QPushButton*>(QStringLiteral("accept-all"))->click();
  ASSERT_TRUE(pumpUntil([&] { return studio->state().spreads().size() == spreadsBefore + 1; }));

  studio->saveButton()->click();
  std::vector<ComicElement> stored;
  ASSERT_TRUE(pumpUntil([&] { return (stored = storedElements()).size() == 6; })) << stored.size();
  EXPECT_EQ(storedPanels(), 2);
  // Art, caption and balloon in the first panel; art, sound and balloon in the second, counted over the page.
  const struct {
    const char* type;
    const char* text;
  } expected[] = {{"artwork", nullptr},  {"caption", "Dusk, the night of the storm."}, {"balloon", "Light it, quick!"},
                  {"artwork", nullptr},  {"sfx", "KRAKOOM"},                          {"balloon", "Hold fast!"}};
  std::sort(stored.begin(), stored.end(), [](const auto& a, const auto& b) { return a.readingOrder < b.readingOrder; });
  for (std::size_t k = 0; k < stored.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(stored[k].type, QString::fromLatin1(expected[k].type));
    EXPECT_EQ(stored[k].readingOrder, std::int64_t(k));
    const Json payload = parseJson(stored[k].payloadJson.toUtf8());
    if (expected[k].text) {
      EXPECT_EQ(payload.value("text", std::string()), expected[k].text);
    }
  }
  const Json caption = parseJson(stored[1].payloadJson.toUtf8());
  EXPECT_FALSE(caption.contains("speaker")) << "nobody speaks a caption";
  EXPECT_EQ(caption.at("style").value("bold", false), true);
  EXPECT_EQ(parseJson(stored[2].payloadJson.toUtf8()).value("speaker", std::string()), "Mira");
  EXPECT_EQ(parseJson(stored[4].payloadJson.toUtf8()).at("style").value("fontSize", 0), 36);
  EXPECT_EQ(parseJson(stored[0].payloadJson.toUtf8()).value("note", std::string()), "Gulls over the lamp room");

  // The insertion is one step: one undo, saved, leaves the server as it was before.
  QToolButton* undo = studio->toolButton(QStringLiteral("Undo"));
  ASSERT_TRUE(undo->isEnabled());
  undo->click();
  EXPECT_EQ(studio->state().spreads().size(), spreadsBefore);
  EXPECT_FALSE(undo->isEnabled()) << "the insertion took more than one undo step";
  studio->saveButton()->click();
  EXPECT_TRUE(pumpUntil([&] { return storedElements().empty() && storedPanels() == 0; }));
}

TEST_F(ComicStudioOnServer, ALaidOutPageWaitingForItsArtWarnsOnItsPageAndStillPrints) {
  QV_REQUIRE_INSTALLED(QFile::exists(qEnvironmentVariable("QV_SOURCE_DIR") +
                                     QStringLiteral("/assets/fonts/LiberationSans-Regular.ttf")),
                       "The Liberation Sans fonts in assets/fonts");
  LoadedComicBookStudio* studio = openComic();
  ASSERT_NE(studio, nullptr);
  std::size_t pagesBefore = 0;
  for (const ComicBookSpread& spread : studio->state().spreads()) pagesBefore += spread.pages.value_or(std::vector<ComicBookPage>{}).size();

  studio->toolButton(QStringLiteral("Story assist"))->click();
  auto* source = topDialog<StoryAssistSourceDialog>();
  ASSERT_NE(source, nullptr);
  source->field()->setPlainText(QStringLiteral("[PAGE 1]\n[PANEL 1]\n// The lamp room at dusk\nCAPTION: The storm came early.\n"));
  source->findChild<QPushButton*>(QStringLiteral("storyAssistGenerate"))->click();
  auto* review = topDialog<StoryAssistReviewDialog>();
  ASSERT_NE(review, nullptr);
  review->findChild<QPushButton*>(QStringLiteral("accept-all"))->click();
  studio->saveButton()->click();
  std::vector<ComicElement> stored;
  ASSERT_TRUE(pumpUntil([&] { return (stored = storedElements()).size() == 2 && !studio->state().dirty(); }));
  const auto art = std::find_if(stored.begin(), stored.end(), [](const ComicElement& e) { return e.type == u"artwork"; });
  ASSERT_NE(art, stored.end());
  EXPECT_EQ(parseJson(art->payloadJson.toUtf8()).value("assetId", std::string("?")), "") << "the frame names no picture";

  auto* exporter = studio->findChild<ComicBookExportMenu*>();
  ASSERT_NE(exporter, nullptr);
  exporter->choose(ComicBookExportFormat::pdf);
  QWidget* findings = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    findings = DialogHost::of(window.get())->topDialog();
    return findings && findings->objectName() == QStringLiteral("exportIssuesDialog");
  }, std::chrono::seconds(60)));
  const QList<QLabel*> messages = findings->findChildren<QLabel*>(QStringLiteral("exportIssueMessage"));
  const QList<QLabel*> places = findings->findChildren<QLabel*>(QStringLiteral("exportIssueWhere"));
  ASSERT_EQ(messages.size(), places.size());
  QStringList said;
  for (int i = 0; i < messages.size(); ++i) said << places[i]->text() + QStringLiteral(": ") + messages[i]->text();
  EXPECT_TRUE(said.contains(QStringLiteral("Page %1: Artwork placeholder has no picture yet: it is left out of the book.")
                                .arg(pagesBefore + 1)))
      << said.join(u'|').toStdString();
  auto* onward = findings->findChild<QPushButton*>(QStringLiteral("exportIssuesOnward"));
  ASSERT_NE(onward, nullptr) << "nothing blocks: " << said.join(u'|').toStdString();
  onward->click();
  FixedLayoutPreviewDialog* preview = nullptr;
  EXPECT_TRUE(pumpUntil([&] {
    return (preview = qobject_cast<FixedLayoutPreviewDialog*>(DialogHost::of(window.get())->topDialog())) != nullptr;
  }, std::chrono::seconds(60))) << studio->state().status().value_or(QString()).toStdString();
}

TEST_F(ComicStudioOnServer, ASaveMeetingAnotherDevicesVersionPausesAndTheAnswerDecidesWhatIsStored) {
  const struct {
    const char* answer;
    std::vector<int> stored;   // pages of each spread the server holds at the end
    std::size_t workingSpreads;
  } cases[] = {
      {"Keep my changes", {2}, 1},     // the studio's one spread, now of two pages
      {"Reload latest", {1, 1}, 2},  // the other device's two spreads, taken into the studio
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    LoadedComicBookStudio* studio = openComic();
    ASSERT_NE(studio, nullptr);
    studio->toolButton(QStringLiteral("Add spread"))->click();
    studio->saveButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return storedPages() == std::vector<int>{1}; }));

    // Another device adds a spread of its own and saves first.
    ComicBookDocument theirs = *await(client().comicBook.getDocument(comicId));
    std::vector<ComicBookSpread> spreads = await(client().comicBook.getSpreads(comicId));
    ComicBookSpread added{};
    added.documentId = comicId;
    added.sortOrder = 1;
    added.layout = QStringLiteral("single");
    added.createdAt = author->clock.now();
    ComicBookPage page{};
    page.spreadId = added.id;
    page.sortOrder = 0;
    page.createdAt = author->clock.now();
    added.pages = std::vector<ComicBookPage>{page};
    spreads.push_back(added);
    await(client().comicBook.saveDocumentLayout(theirs, spreads));
    ASSERT_EQ(storedPages(), (std::vector<int>{1, 1}));

    // The studio's next save is refused and says so; nothing of its layout reaches the server.
    studio->toolButton(QStringLiteral("Add page"))->click();
    studio->saveButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return studio->state().status() == ComicBookStudioState::kConflictText; }))
        << studio->state().status().value_or(QString()).toStdString();
    EXPECT_EQ(storedPages(), (std::vector<int>{1, 1}));

    // Save now asks how to resolve it.
    studio->saveButton()->click();
    QuorvantaDialog* dialog = topDialog<QuorvantaDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->objectName(), QStringLiteral("comicConflictDialog"));
    QPushButton* choice = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->text() == QString::fromLatin1(c.answer)) choice = button;
    ASSERT_NE(choice, nullptr);
    choice->click();
    ASSERT_TRUE(pumpUntil([&] { return !studio->state().saving() && !studio->state().status(); }))
        << studio->state().status().value_or(QString()).toStdString();
    EXPECT_TRUE(pumpUntil([&] { return storedPages() == c.stored; })) << [&] {
      QStringList pages;
      for (int n : storedPages()) pages << QString::number(n);
      return pages.join(u',').toStdString();
    }();
    EXPECT_EQ(studio->state().spreads().size(), c.workingSpreads);
    EXPECT_FALSE(studio->state().dirty());
  }
}

TEST_F(ComicStudioOnServer, AnEditMadeWhileASaveRunsIsSavedAfterItOnTheVersionItStored) {
  LoadedComicBookStudio* studio = openComic();
  ASSERT_NE(studio, nullptr);
  studio->toolButton(QStringLiteral("Add spread"))->click();
  studio->saveButton()->click();
  // A page added before the save's answer is in.
  ASSERT_TRUE(studio->state().saving());
  studio->toolButton(QStringLiteral("Add page"))->click();
  ASSERT_TRUE(pumpUntil([&] { return !studio->state().saving(); }));
  EXPECT_TRUE(studio->state().dirty());
  studio->saveButton()->click();
  EXPECT_TRUE(pumpUntil([&] { return !studio->state().dirty() && storedPages() == std::vector<int>{2}; }))
      << studio->state().status().value_or(QString()).toStdString();
  EXPECT_FALSE(studio->state().status().has_value()) << studio->state().status()->toStdString();
}

TEST_F(ComicStudioOnServer, ClosingDuringASaveStillStoresTheEditMadeAfterIt) {
  LoadedComicBookStudio* studio = openComic();
  ASSERT_NE(studio, nullptr);
  studio->toolButton(QStringLiteral("Add spread"))->click();
  studio->saveButton()->click();
  ASSERT_TRUE(studio->state().saving());
  studio->toolButton(QStringLiteral("Add page"))->click();
  delete tab;  // closed before the running save has answered
  tab = nullptr;
  EXPECT_TRUE(pumpUntil([&] { return storedPages() == std::vector<int>{2}; }));
}

// Clicks the button of this text in the dialog on top, once there is one of this name.
bool answer(QWidget* window, const char* dialogName, const QString& button) {
  QWidget* dialog = nullptr;
  if (!pumpUntil([&] {
        dialog = DialogHost::of(window)->topDialog();
        return dialog && dialog->objectName() == QString::fromLatin1(dialogName);
      }))
    return false;
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == button) {
      b->click();
      return true;
    }
  return false;
}

TEST_F(ComicStudioOnServer, IllustrationsUploadedFromTheArtPanelAreDeletedOnlyOnceNoBookShowsThem) {
  auto pictures = std::make_shared<QueuedPictures>();
  pictures->queued = {{QStringLiteral("harbour.png"), pngBytes(Qt::darkCyan)},
                      {QStringLiteral("lighthouse.png"), pngBytes(Qt::darkYellow)}};
  LoadedComicBookStudio* studio = openComic({filePickerProvider.overrideWithValue(std::shared_ptr<FilePicker>(pictures))});
  ASSERT_NE(studio, nullptr);
  studio->toolButton(QStringLiteral("Add spread"))->click();
  auto* art = studio->panel(QStringLiteral("art"))->findChild<IllustrationAssetBrowser*>();
  if (!art) art = qobject_cast<IllustrationAssetBrowser*>(studio->panel(QStringLiteral("art")));
  ASSERT_NE(art, nullptr);
  QToolButton* upload = nullptr;
  for (QToolButton* b : art->headingButtons())
    if (b->toolTip() == QStringLiteral("Upload illustration")) upload = b;
  ASSERT_NE(upload, nullptr);
  // Each upload joins the library and is placed on the page.
  for (const int count : {1, 2}) {
    upload->click();
    ASSERT_TRUE(pumpUntil([&] { return storedIllustrations().size() == count && art->shown().size() == std::size_t(count); }))
        << studio->state().status().value_or(QString()).toStdString();
  }
  studio->saveButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return storedArtwork().size() == 2 && !studio->state().dirty(); }));
  QHash<QString, QString> idOf;  // file name -> asset id
  for (const IllustrationAsset& asset : await(client().pictureBook.getAssetsForProject(projectId)))
    idOf.insert(asset.originalFileName, asset.id.toString());
  QStringList both{idOf.value(QStringLiteral("harbour.png")), idOf.value(QStringLiteral("lighthouse.png"))};
  QStringList stored = storedArtwork();
  stored.sort();
  both.sort();
  EXPECT_EQ(stored, both);

  // A picture book of the project shows the lighthouse too.
  PictureBookDocument book{};
  book.projectId = projectId;
  book.title = QStringLiteral("Moss and the Lamp");
  book.trimWidthPt = 576;
  book.trimHeightPt = 576;
  book.createdAt = author->clock.now();
  book = await(client().pictureBook.createDocument(book));
  PictureBookSpread spread{};
  spread.documentId = book.id;
  spread.sortOrder = 0;
  spread.createdAt = author->clock.now();
  PictureBookPage page{};
  page.spreadId = spread.id;
  page.sortOrder = 0;
  page.createdAt = author->clock.now();
  PictureBookPageElement image{};
  image.pageId = page.id;
  image.type = QStringLiteral("image");
  image.geometryJson = QStringLiteral(R"({"x":0,"y":0,"width":1,"height":1,"rotationDegrees":0})");
  image.payloadJson = QStringLiteral(R"({"assetId":"%1"})").arg(idOf.value(QStringLiteral("lighthouse.png")));
  image.createdAt = author->clock.now();
  page.elements = std::vector<PictureBookPageElement>{image};
  spread.pages = std::vector<PictureBookPage>{page};
  await(client().pictureBook.saveDocumentLayout(book, {spread}));

  const auto deleteButtonOf = [&](const char* name) -> QToolButton* {
    for (QWidget* tile : art->tiles())
      if (tile->accessibleName() == QString::fromLatin1(name))
        for (QToolButton* b : tile->findChildren<QToolButton*>())
          if (b->toolTip() == QStringLiteral("Delete illustration")) return b;
    return nullptr;
  };
  // The harbour, replaced by the lighthouse: the comic is saved first, then the harbour goes.
  QToolButton* remove = deleteButtonOf("harbour.png");
  ASSERT_NE(remove, nullptr);
  remove->click();
  ASSERT_TRUE(answer(window.get(), "illustrationInUseDialog", QStringLiteral("Replace with another illustration")));
  ASSERT_TRUE(answer(window.get(), "chooseReplacementDialog", QStringLiteral("lighthouse.png")));
  ASSERT_TRUE(pumpUntil([&] { return storedIllustrations() == QStringList{QStringLiteral("lighthouse.png")}; }))
      << studio->state().status().value_or(QString()).toStdString();
  const QString lighthouse = idOf.value(QStringLiteral("lighthouse.png"));
  EXPECT_EQ(storedArtwork(), (QStringList{lighthouse, lighthouse}));
  EXPECT_TRUE(pumpUntil([&] { return art->shown().size() == 1; })) << "the library reloads without it";

  // The lighthouse, removed from the comic: the comic lets it go, the picture book does not.
  remove = deleteButtonOf("lighthouse.png");
  ASSERT_NE(remove, nullptr);
  remove->click();
  ASSERT_TRUE(answer(window.get(), "illustrationInUseDialog", QStringLiteral("Remove from comic and delete")));
  const QString refusal = QStringLiteral("The illustration is still used by another book: Bad request: Used by “Moss and the Lamp”");
  ASSERT_TRUE(pumpUntil([&] { return studio->state().status() == refusal; }))
      << studio->state().status().value_or(QString()).toStdString();
  EXPECT_TRUE(studio->banner()->isVisible());
  EXPECT_EQ(studio->bannerText()->text(), refusal);
  EXPECT_TRUE(storedArtwork().isEmpty()) << "the comic's own placements were saved away";
  EXPECT_EQ(storedIllustrations(), QStringList{QStringLiteral("lighthouse.png")});
  EXPECT_FALSE(studio->state().dirty());
}

}  // namespace
}  // namespace qvtest
