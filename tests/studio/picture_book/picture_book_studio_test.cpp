// The picture book tab: loading and its failures, the frame's state and commands, saving and a
// conflict settled through its dialog, against the book store behind the server double.

#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/workspace_tabs/workspace_tab_opener.h"
#include "studio/picture_book/picture_book_studio.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/recording_editor_registry.h"
#include "tests/support/server_double/visual_book_server.h"

#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>

namespace qv::test::picture_book_tab {
namespace {

using namespace std::chrono_literals;

const Uuid kBookId = fixedId("b00cb00c-0000-4000-8000-0000000000b0");
const Uuid kSpreadId = fixedId("51515151-0000-4000-8000-000000000001");
const Uuid kPageA = fixedId("9a9a9a9a-0000-4000-8000-00000000000a");
const Uuid kPageB = fixedId("9b9b9b9b-0000-4000-8000-00000000000b");

class SelectionOpener : public WorkspaceTabOpener {
 public:
  void openTab(const WorkspaceTab&) override {}
  void closeTab(const QString&) override {}
  void selectPictureBookPage(const Uuid&, const Uuid& pageId) override { selection.set(pageId); }
  void setPictureBookPage(const Uuid&, std::optional<Uuid> pageId) override { selection.set(pageId); }
  PictureBookPageSelection* pictureBookPageSelection(const Uuid&) override { return &selection; }
  PictureBookPageSelection selection;
};

using RecordingRegistry = qvtest::RecordingEditorRegistry;

struct TabFixture : ManuscriptFixture {
  qvtest::VisualBookServer books{server};
  std::shared_ptr<SelectionOpener> opener = std::make_shared<SelectionOpener>();
  QWidget window;
  PictureBookStudio* tab = nullptr;

  TabFixture() {
    extraOverrides.push_back(workspaceTabOpenerProvider.overrideWithValue(std::shared_ptr<WorkspaceTabOpener>(opener)));
    restart();
    PictureBookDocument d{};
    d.id = kBookId;
    d.projectId = kProjectId;
    d.title = QStringLiteral("Puddle Parade");
    d.trimWidthPt = 720;
    d.trimHeightPt = 576;
    d.safeMarginPt = 36;
    d.createdAt = Timestamp::fromMillis(1);
    books.setPictureBooks(Json::array({toJson(d)}));
    window.resize(1200, 800);
    window.show();
  }
  void withOneFacingSpread() {
    PictureBookSpread spread{};
    spread.id = kSpreadId;
    spread.documentId = kBookId;
    spread.sortOrder = 0;
    spread.layout = QStringLiteral("facing");
    spread.createdAt = Timestamp::fromMillis(1);
    std::vector<PictureBookPage> pages;
    for (const Uuid& id : {kPageA, kPageB}) {
      PictureBookPage p{};
      p.id = id;
      p.spreadId = kSpreadId;
      p.sortOrder = std::int64_t(pages.size());
      p.createdAt = Timestamp::fromMillis(1);
      p.elements = std::vector<PictureBookPageElement>{};
      pages.push_back(p);
    }
    spread.pages = pages;
    books.setPictureBookSpreads(kBookId.toString(), Json::array({toJson(spread)}));
  }
  LoadedPictureBookStudio* open() {
    tab = new PictureBookStudio(ref(), kBookId, QStringLiteral("pictureBook-1"), nullptr, &window);
    tab->resize(1200, 800);
    tab->show();
    EXPECT_TRUE(pumpUntil([&] { return tab->loaded() != nullptr; })) << tab->message().toStdString();
    return tab->loaded();
  }
  QString status() { return tab->loaded()->statusLabel()->text(); }
  QPushButton* dialogButton(const QString& text) {
    auto* dialog = DialogHost::of(&window)->topDialog();
    if (!dialog) return nullptr;
    for (auto* b : dialog->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
};

TEST(PictureBookStudio, SaysWhyTheBookCannotBeShown) {
  {
    TabFixture f;
    f.books.removePictureBook(kBookId.toString());
    PictureBookStudio tab(f.ref(), kBookId, QStringLiteral("t"), nullptr, &f.window);
    EXPECT_TRUE(pumpUntil([&] { return tab.message() == QStringLiteral("This picture book no longer exists."); }));
    EXPECT_EQ(tab.loaded(), nullptr);
  }
  {
    TabFixture f;
    f.books.failMethod(QStringLiteral("getSpreads"));
    PictureBookStudio tab(f.ref(), kBookId, QStringLiteral("t"), nullptr, &f.window);
    EXPECT_TRUE(pumpUntil([&] { return tab.message().startsWith(QStringLiteral("Could not load the pages: ")); }));
  }
}

TEST(PictureBookStudio, AnEmptyBookOffersItsFirstSpreadAndTheToolbarFollowsTheSelection) {
  TabFixture f;
  LoadedPictureBookStudio* studio = f.open();
  ASSERT_NE(studio, nullptr);
  auto* empty = studio->findChild<QWidget*>(QStringLiteral("pictureBookEmpty"));
  ASSERT_TRUE(empty && empty->isVisible());
  EXPECT_FALSE(studio->toolButton(QStringLiteral("Add page to this spread"))->isEnabled());
  EXPECT_FALSE(studio->toolButton(QStringLiteral("Add text"))->isEnabled());
  EXPECT_EQ(f.status(), QStringLiteral("Saved"));
  EXPECT_FALSE(studio->saveButton()->isEnabled());

  studio->findChild<QPushButton*>(QStringLiteral("pictureBookAddFirstSpread"))->click();
  EXPECT_FALSE(empty->isVisible());
  EXPECT_EQ(studio->state().spreads().size(), 1u);
  EXPECT_TRUE(studio->toolButton(QStringLiteral("Add text"))->isEnabled());
  EXPECT_TRUE(studio->toolButton(QStringLiteral("Undo"))->isEnabled());
  EXPECT_EQ(f.status(), QStringLiteral("Unsaved changes"));
  EXPECT_EQ(studio->findChild<QListWidget*>(QStringLiteral("pictureBookSpreadRail"))->count(), 1);

  // A burst of commands makes one save; its reload keeps the undo history.
  studio->toolButton(QStringLiteral("Add page to this spread"))->click();
  studio->toolButton(QStringLiteral("Add text"))->click();
  f.clock.advance(900ms);
  ASSERT_TRUE(pumpUntil([&] { return f.status() == QStringLiteral("Saved"); }));
  EXPECT_EQ(f.server.callsOf(QStringLiteral("pictureBook"), QStringLiteral("saveDocumentLayout")).size(), 1);
  EXPECT_FALSE(studio->saveButton()->isEnabled());
  pump();
  EXPECT_TRUE(studio->state().history().canUndo());
  const auto stored = f.books.pictureBookSpreads(kBookId.toString());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["layout"], "facing");
}

TEST(PictureBookStudio, TheTreesPageChoiceSelectsThePageAndARefusedSaveIsResolvedInItsDialog) {
  TabFixture f;
  f.withOneFacingSpread();
  LoadedPictureBookStudio* studio = f.open();
  ASSERT_NE(studio, nullptr);
  EXPECT_EQ(f.opener->selection.value(), kPageA) << "the first spread's page is published on opening";
  f.opener->selection.set(kPageB);
  EXPECT_EQ(studio->state().selectedPageId(), kPageB);

  Json documents = f.books.pictureBooks();
  documents[0]["updatedAt"] = "2031-01-01T00:00:00.000Z";
  f.books.setPictureBooks(documents);
  studio->toolButton(QStringLiteral("Add text"))->click();
  f.clock.advance(900ms);
  ASSERT_TRUE(pumpUntil([&] { return studio->saveButton()->text() == QStringLiteral("Resolve"); }));
  EXPECT_EQ(f.status(), QStringLiteral("This book changed elsewhere. Resolve before saving."));
  studio->saveButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.dialogButton(QStringLiteral("Keep my changes")) != nullptr; }));
  f.dialogButton(QStringLiteral("Keep my changes"))->click();
  ASSERT_TRUE(pumpUntil([&] { return f.status() == QStringLiteral("Saved"); }));
  EXPECT_EQ(studio->saveButton()->text(), QStringLiteral("Save"));
  const auto stored = f.books.pictureBookSpreads(kBookId.toString());
  EXPECT_EQ(stored[0]["pages"][1]["elements"].size(), 1u) << "the local layout overwrote the other one";
}

TEST(PictureBookStudio, TheWorkspaceCanFlushItsEditsBeforeTheTabCloses) {
  TabFixture f;
  f.withOneFacingSpread();
  RecordingRegistry registry;
  auto* tab = new PictureBookStudio(f.ref(), kBookId, QStringLiteral("pictureBook-7"), &registry, &f.window);
  ASSERT_TRUE(pumpUntil([&] { return tab->loaded() != nullptr; }));
  WorkspaceDirtyAware* editor = registry.dirtyAware.value(QStringLiteral("pictureBook-7"));
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->hasUnsavedChanges());
  tab->loaded()->toolButton(QStringLiteral("Add text"))->click();
  EXPECT_TRUE(editor->hasUnsavedChanges());
  editor->flushPendingSaves();  // no wait for the timer
  ASSERT_TRUE(pumpUntil([&] { return !editor->hasUnsavedChanges(); }));
  EXPECT_EQ(f.server.callsOf(QStringLiteral("pictureBook"), QStringLiteral("saveDocumentLayout")).size(), 1);
  delete tab;
  EXPECT_TRUE(registry.dirtyAware.isEmpty());
}

}  // namespace
}  // namespace qv::test::picture_book_tab
