// The picture book tab: loading and its failures, the frame's state and commands, saving and a
// conflict settled through its dialog, against the local server behind the double (VisualBookServer),
// whose image relay paints the generation dialogs' candidates. Faults only: a load failed with a 500.

#include "export/fixed_layout/picture_book_element_data.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/editor_right_toolbar/editor_right_toolbar.h"
#include "studio/components/dialogs/entity/entity_dialog.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/cover_designer/cover_composer_dialog.h"
#include "studio/fixed_layout/fixed_layout_publication_metadata_dialog.h"
#include "studio/fixed_layout_export/fixed_layout_export_dialogs.h"
#include "studio/frame/workspace_tabs/workspace_tab_opener.h"
#include "studio/illustrations/batch_illustration_dialog.h"
#include "studio/illustrations/illustration_asset_browser.h"
#include "studio/illustrations/illustration_candidate_views.h"
#include "studio/illustrations/illustration_generation_dialog.h"
#include "studio/illustrations/visual_references_panel.h"
#include "studio/picture_book/picture_book_canvas.h"
#include "studio/picture_book/picture_book_outputs.h"
#include "studio/picture_book/picture_book_selection_inspector.h"
#include "studio/picture_book/picture_book_settings_dialog.h"
#include "studio/picture_book/picture_book_studio.h"
#include "studio/picture_book/spread_thumbnail_rail.h"
#include "tests/studio/providers/illustration_fixture.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/recording_editor_registry.h"
#include "tests/support/studio_look_scope.h"
#include "tests/support/server_double/visual_book_server.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>

namespace qv::test::picture_book_tab {
namespace {

using namespace std::chrono_literals;

// Fixed ids let a test seed the server with a book, a spread and two pages and later find the same
// records in the studio's state or in what was saved.
const Uuid kBookId = fixedId("b00cb00c-0000-4000-8000-0000000000b0");
const Uuid kSpreadId = fixedId("51515151-0000-4000-8000-000000000001");
const Uuid kPageA = fixedId("9a9a9a9a-0000-4000-8000-00000000000a");
const Uuid kPageB = fixedId("9b9b9b9b-0000-4000-8000-00000000000b");

// Replaces the workspace's opener for these tests. Opening and closing tabs does nothing, while
// both page setters write the one selection that the studio is also handed, so a choice made on
// either side reaches the other. The book id is ignored, which is enough because each test shows a
// single book.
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

// Member order matters on teardown: members are destroyed in reverse, so the window, and with it
// the tab it owns, goes before the opener and the server double that the tab uses.
struct TabFixture : ManuscriptFixture {
  qvtest::VisualBookServer books{server};
  std::shared_ptr<SelectionOpener> opener = std::make_shared<SelectionOpener>();
  QWidget window;
  // Owned by the window and null until open() runs. Tests that construct their own studio leave it
  // null, so they must not call status().
  PictureBookStudio* tab = nullptr;

  TabFixture() {
    // The override is added before restart(), and the book is stored only after it, so a tab
    // opened later finds both in place.
    extraOverrides.push_back(workspaceTabOpenerProvider.overrideWithValue(std::shared_ptr<WorkspaceTabOpener>(opener)));
    restart();
    PictureBookDocument d{};
    d.id = kBookId;
    d.projectId = kProjectId;
    d.title = QStringLiteral("Puddle Parade");
    // Sizes are in points, 72 to the inch: 720 by 576 is a 10 by 8 inch page and 36 is a half-inch
    // margin. The settings test reads these back as "10.000" and "0.500".
    d.trimWidthPt = 720;
    d.trimHeightPt = 576;
    d.safeMarginPt = 36;
    d.createdAt = Timestamp::fromMillis(1);
    books.setPictureBooks(Json::array({toJson(d)}));
    window.resize(1200, 800);
    window.show();
  }
  // Stores one spread with two blank pages for the book. Call it before open(), since the tab
  // reads the spreads while loading; without it the book has none and shows its empty state.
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
      // The size is read before the push, so page A gets 0 and page B gets 1.
      p.sortOrder = std::int64_t(pages.size());
      p.createdAt = Timestamp::fromMillis(1);
      // An empty list, not an absent one: the page is known to hold no elements.
      p.elements = std::vector<PictureBookPageElement>{};
      pages.push_back(p);
    }
    spread.pages = pages;
    books.setPictureBookSpreads(kBookId.toString(), Json::array({toJson(spread)}));
  }
  // Builds the tab in the window and pumps events until its book is loaded. The check is an EXPECT
  // because the ASSERT macros cannot be used in a function that returns a value; after a timeout
  // the result is null, so callers assert on it before going on.
  LoadedPictureBookStudio* open() {
    tab = new PictureBookStudio(ref(), kBookId, QStringLiteral("pictureBook-1"), nullptr, &window);
    tab->resize(1200, 800);
    tab->show();
    EXPECT_TRUE(pumpUntil([&] { return tab->loaded() != nullptr; })) << tab->message().toStdString();
    return tab->loaded();
  }
  QString status() { return tab->loaded()->statusLabel()->text(); }
  // Looks only in the topmost dialog and matches the whole label. It gives null when no dialog is
  // open or no button matches, so it can serve as a polling condition while a dialog is still
  // appearing.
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
    // The constructor has already stored the book, so it is taken away before the tab asks for it.
    // The tab then reports a missing book and never gets a loaded studio.
    f.books.removePictureBook(kBookId.toString());
    // The tab lives on the stack although the window is its parent. Declared after the fixture, it
    // is destroyed first and removes itself from the window, so it is not deleted twice.
    PictureBookStudio tab(f.ref(), kBookId, QStringLiteral("t"), nullptr, &f.window);
    EXPECT_TRUE(pumpUntil([&] { return tab.message() == QStringLiteral("This picture book no longer exists."); }));
    EXPECT_EQ(tab.loaded(), nullptr);
  }
  {
    TabFixture f;
    f.books.failMethod(QStringLiteral("getSpreads"));
    PictureBookStudio tab(f.ref(), kBookId, QStringLiteral("t"), nullptr, &f.window);
    // Only the prefix is compared, because the rest of the message carries the error's own text.
    EXPECT_TRUE(pumpUntil([&] { return tab.message().startsWith(QStringLiteral("Could not load the pages: ")); }));
  }
}

TEST(PictureBookStudio, AnEmptyBookOffersItsFirstSpreadAndTheToolbarFollowsTheSelection) {
  TabFixture f;
  LoadedPictureBookStudio* studio = f.open();
  ASSERT_NE(studio, nullptr);
  auto* empty = studio->findChild<QWidget*>(QStringLiteral("pictureBookEmpty"));
  ASSERT_TRUE(empty && empty->isVisible());
  // Adding a page needs a spread and adding text needs a page, and the book has neither yet.
  EXPECT_FALSE(studio->toolButton(QStringLiteral("Add page to this spread"))->isEnabled());
  EXPECT_FALSE(studio->toolButton(QStringLiteral("Add text"))->isEnabled());
  EXPECT_EQ(f.status(), QStringLiteral("Saved"));
  EXPECT_FALSE(studio->saveButton()->isEnabled());

  // The command changes the local state at once, so the checks below run without pumping events.
  // Nothing has been sent to the server yet, hence "Unsaved changes".
  studio->findChild<QPushButton*>(QStringLiteral("pictureBookAddFirstSpread"))->click();
  EXPECT_FALSE(empty->isVisible());
  EXPECT_EQ(studio->state().spreads().size(), 1u);
  EXPECT_TRUE(studio->toolButton(QStringLiteral("Add text"))->isEnabled());
  EXPECT_TRUE(studio->toolButton(QStringLiteral("Undo"))->isEnabled());
  EXPECT_EQ(f.status(), QStringLiteral("Unsaved changes"));
  EXPECT_EQ(studio->rail()->tileCount(), 1);

  // A burst of commands makes one save; its reload keeps the undo history.
  studio->toolButton(QStringLiteral("Add page to this spread"))->click();
  studio->toolButton(QStringLiteral("Add text"))->click();
  // Moving the fixture's clock past the autosave delay fires the pending save without a real wait.
  // The spread, the page and the text were all added before this, so a single call must carry the
  // three of them.
  f.clock.advance(900ms);
  ASSERT_TRUE(pumpUntil([&] { return f.status() == QStringLiteral("Saved"); }));
  EXPECT_EQ(f.server.callsOf(QStringLiteral("pictureBook"), QStringLiteral("saveDocumentLayout")).size(), 1);
  EXPECT_FALSE(studio->saveButton()->isEnabled());
  // The status can read "Saved" while the reload that follows is still under way. Waiting for the
  // outstanding calls makes the undo check below run after the reload, which is the moment the
  // history could be lost.
  ASSERT_TRUE(callsAnswered(f.client)) << "the reload after the save arrived";
  EXPECT_TRUE(studio->state().history().canUndo());
  const auto stored = f.books.pictureBookSpreads(kBookId.toString());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["layout"], "facing");
}

TEST(PictureBookStudio, TheSaveButtonShowsItsWholeLabelInAWideAndANarrowWindow) {
  // Declared before the fixture so that the studio look is in force when the widgets are built and
  // until they are gone; the button's size hint depends on its styling.
  const qvtest::StudioLookScope look;
  TabFixture f;
  f.withOneFacingSpread();
  LoadedPictureBookStudio* studio = f.open();
  ASSERT_NE(studio, nullptr);
  for (const int width : {1280, 820, 560}) {
    f.window.resize(width, 800);
    // The window is given no layout here, so resizing it does not resize the tab; both have to be
    // set.
    f.tab->resize(width, 800);
    QPushButton* save = studio->saveButton();
    // Layout settles over several events, so the width is polled. A width below the size hint
    // would mean the label is cut off.
    EXPECT_TRUE(pumpUntil([&] { return save->isVisible() && save->width() >= save->sizeHint().width(); }))
        << width << ": " << save->width() << " < " << save->sizeHint().width();
    EXPECT_GE(save->height(), save->sizeHint().height()) << width;
  }
}

TEST(PictureBookStudio, TheTreesPageChoiceSelectsThePageAndARefusedSaveIsResolvedInItsDialog) {
  TabFixture f;
  f.withOneFacingSpread();
  LoadedPictureBookStudio* studio = f.open();
  ASSERT_NE(studio, nullptr);
  EXPECT_EQ(f.opener->selection.value(), kPageA) << "the first spread's page is published on opening";
  // Writes to the shared selection directly, as a choice made outside the tab would, and the
  // studio must follow it.
  f.opener->selection.set(kPageB);
  EXPECT_EQ(studio->state().selectedPageId(), kPageB);

  Json documents = f.books.pictureBooks();
  // Gives the stored book a different update time behind the tab's back. The tab still holds the
  // time it loaded, so its next save is based on an outdated copy and is refused.
  documents[0]["updatedAt"] = "2031-01-01T00:00:00.000Z";
  f.books.setPictureBooks(documents);
  studio->toolButton(QStringLiteral("Add text"))->click();
  f.clock.advance(900ms);
  ASSERT_TRUE(pumpUntil([&] { return studio->saveButton()->text() == QStringLiteral("Resolve"); }));
  EXPECT_EQ(f.status(), QStringLiteral("This book changed elsewhere. Resolve before saving."));
  // In a conflict the same button no longer saves: its label turns to "Resolve" and a click opens
  // the dialog that settles it.
  studio->saveButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.dialogButton(QStringLiteral("Keep my changes")) != nullptr; }));
  f.dialogButton(QStringLiteral("Keep my changes"))->click();
  ASSERT_TRUE(pumpUntil([&] { return f.status() == QStringLiteral("Saved"); }));
  EXPECT_EQ(studio->saveButton()->text(), QStringLiteral("Save"));
  const auto stored = f.books.pictureBookSpreads(kBookId.toString());
  // Index 1 is page B, selected above before the text was added, so the one element belongs there.
  EXPECT_EQ(stored[0]["pages"][1]["elements"].size(), 1u) << "the local layout overwrote the other one";
}

TEST(PictureBookStudio, TheWorkspaceCanFlushItsEditsBeforeTheTabCloses) {
  TabFixture f;
  f.withOneFacingSpread();
  RecordingRegistry registry;
  // Built by hand instead of through open(), because the tab must be given a registry, under the
  // tab id it is looked up by below.
  auto* tab = new PictureBookStudio(f.ref(), kBookId, QStringLiteral("pictureBook-7"), &registry, &f.window);
  ASSERT_TRUE(pumpUntil([&] { return tab->loaded() != nullptr; }));
  WorkspaceDirtyAware* editor = registry.dirtyAware.value(QStringLiteral("pictureBook-7"));
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->hasUnsavedChanges());
  tab->loaded()->toolButton(QStringLiteral("Add text"))->click();
  EXPECT_TRUE(editor->hasUnsavedChanges());
  editor->flushPendingSaves();  // no wait for the timer
  // The fixture's clock is never advanced in this test, so only the explicit flush can have sent
  // the save. The editor counts as clean once the server has answered, which is why this is
  // polled.
  ASSERT_TRUE(pumpUntil([&] { return !editor->hasUnsavedChanges(); }));
  EXPECT_EQ(f.server.callsOf(QStringLiteral("pictureBook"), QStringLiteral("saveDocumentLayout")).size(), 1);
  // The registry is destroyed before the fixture's window, so the tab is deleted here while the
  // registry still exists. This also shows that the tab takes its entry out when it closes.
  delete tab;
  EXPECT_TRUE(registry.dirtyAware.isEmpty());
}

TEST(PictureBookStudio, ADragOnTheCanvasIsOneUndoStepAndTheInspectorFollows) {
  TabFixture f;
  f.withOneFacingSpread();
  LoadedPictureBookStudio* studio = f.open();
  ASSERT_NE(studio, nullptr);
  studio->toolButton(QStringLiteral("Add text"))->click();
  PictureBookStudioState& s = studio->state();
  // Adding a text block also selects it, so the selection names the new element.
  const Uuid text = *s.selectedElementId();
  // Undo the text block's step count from here: the drag adds exactly one.
  int steps = 0;
  PictureBookCanvas* canvas = studio->canvas();
  const PictureBookCanvasLayout::Element* element = canvas->layout().findElement(text);
  ASSERT_NE(element, nullptr);
  // Layout boxes are in canvas coordinates while mouse events need widget ones, so the centre goes
  // through the current view. Pressing at the centre grabs the element itself and not an edge.
  const QPoint from = s.canvasView().toViewport(element->box.center()).toPoint();
  QTest::mousePress(canvas, Qt::LeftButton, {}, from);
  // Ten small moves make up one gesture of 30 pixels right and 20 up. If each move were recorded
  // on its own, the undo count at the end would be 11 rather than 2.
  for (int i = 1; i <= 10; ++i) QTest::mouseMove(canvas, from + QPoint(3 * i, -2 * i));
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, from + QPoint(30, -20));
  const PictureBookElementData moved = PictureBookElementData::fromRecord(*s._selectedElement());
  // Frame positions are fractions of the page. A new text block starts at 0.15 of the width, and a
  // drag of 30 adds 30 divided by the page's width on the canvas: on a page 600 wide that is 0.05,
  // giving 0.20.
  EXPECT_NEAR(moved.frame.x, 0.15 + 30 / canvas->layout().pages()[0].rect.width(), 1e-6);
  EXPECT_NEAR(studio->inspector()->slider(QStringLiteral("Horizontal position"))->value(), moved.frame.x, 1e-9);
  // The limit of 10 keeps a history that never empties from hanging the test; a count that reaches
  // it fails the check below.
  while (s.history().canUndo() && steps < 10) {
    s._undo();
    ++steps;
  }
  EXPECT_EQ(steps, 2) << "the text block, then the whole drag";
}

TEST(PictureBookStudio, BookSettingsRefuseAnImpossibleMarginThenSaveWithoutConflict) {
  TabFixture f;
  f.withOneFacingSpread();
  LoadedPictureBookStudio* studio = f.open();
  ASSERT_NE(studio, nullptr);
  studio->toolButton(QStringLiteral("Book settings"))->click();
  PictureBookSettingsDialog* dialog = nullptr;
  // The lambda assigns and tests in one step, so once the wait succeeds the pointer is already
  // set.
  ASSERT_TRUE(pumpUntil([&] { return (dialog = f.window.findChild<PictureBookSettingsDialog*>()) != nullptr; }));
  EXPECT_EQ(dialog->field(QStringLiteral("Trim width (inches)"))->text(), QStringLiteral("10.000"));
  EXPECT_EQ(dialog->field(QStringLiteral("Safe margin (inches)"))->text(), QStringLiteral("0.500"));
  // Four inches on both sides take up the whole 8 inch height of the page and leave no room
  // inside, although the number itself is well formed.
  dialog->field(QStringLiteral("Safe margin (inches)"))->setText(QStringLiteral("4"));
  f.dialogButton(QStringLiteral("Apply"))->click();
  EXPECT_EQ(dialog->errorLabel()->text(), QStringLiteral("Enter valid dimensions, margins, and a six-digit hex color."));
  EXPECT_TRUE(dialog->errorLabel()->isVisible());
  // The refusal left the dialog open, so the same fields are corrected and applied again.
  dialog->field(QStringLiteral("Safe margin (inches)"))->setText(QStringLiteral("0.25"));
  dialog->field(QStringLiteral("Title"))->setText(QStringLiteral("Puddle Parade Returns"));
  f.dialogButton(QStringLiteral("Apply"))->click();
  // A margin of 0.25 inches is 18 points (0.25 times 72).
  ASSERT_TRUE(pumpUntil([&] { return studio->state().document().safeMarginPt == 18; }));
  EXPECT_EQ(f.status(), QStringLiteral("Unsaved changes"));
  f.clock.advance(900ms);
  ASSERT_TRUE(pumpUntil([&] { return f.status() == QStringLiteral("Saved"); }));
  EXPECT_EQ(f.books.pictureBooks()[0]["title"], "Puddle Parade Returns");
  EXPECT_FALSE(studio->state().conflict());
}

TEST(PictureBookStudio, PublicationSettingsStartFromTheBookAndSaveWhatTheDialogApplies) {
  TabFixture f;
  f.withOneFacingSpread();
  const Uuid harbour = fixedId("a55e7000-0000-4000-8000-000000000001");
  IllustrationAsset art{};
  art.id = harbour;
  art.projectId = kProjectId;
  art.storagePath = QStringLiteral("illustrations/harbour-at-noon.png");
  art.originalFileName = QStringLiteral("harbour-at-noon.png");
  art.mimeType = QStringLiteral("image/png");
  art.pixelWidth = 1800;
  art.pixelHeight = 2400;
  art.status = QStringLiteral("approved");
  art.createdAt = Timestamp::fromMillis(1);
  f.books.setAssets(Json::array({toJson(art)}));
  Json book = f.books.pictureBooks()[0];
  book["creator"] = "Wren Okafor";
  book["publisher"] = "Lantern Yard Press";
  book["language"] = "en-GB";
  // The metadata is stored before the tab opens, so the dialog has values to start from.
  f.books.setPictureBooks(Json::array({book}));
  LoadedPictureBookStudio* studio = f.open();
  ASSERT_NE(studio, nullptr);
  // The project's illustrations can arrive after the book has loaded. The dialog's cover list is
  // built from them, so the test waits before opening it.
  ASSERT_TRUE(pumpUntil([&] { return studio->state().assets().size() == 1; }));

  // Clicks the button and waits for a dialog that is still running. A cancelled dialog may remain
  // a child of the window for a while, and without the isFinished() check the second call could
  // return that one.
  auto openDialog = [&] {
    studio->toolButton(QStringLiteral("Publication settings"))->click();
    FixedLayoutPublicationMetadataDialog* dialog = nullptr;
    EXPECT_TRUE(pumpUntil([&] {
      for (auto* open : f.window.findChildren<FixedLayoutPublicationMetadataDialog*>())
        if (!open->isFinished()) dialog = open;
      return dialog != nullptr;
    }));
    return dialog;
  };
  auto type = [](EntityTextField* field, const QString& text) { field->edit()->setText(text); };

  // Cancelling changes nothing.
  FixedLayoutPublicationMetadataDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->creatorField()->text(), "Wren Okafor");
  EXPECT_EQ(dialog->languageField()->text(), "en-GB");
  EXPECT_EQ(dialog->publisherField()->text(), "Lantern Yard Press");
  ASSERT_EQ(dialog->coverChoice()->count(), 2) << "no digital cover, then the project's illustration";
  EXPECT_EQ(dialog->coverChoice()->itemText(1), "harbour-at-noon.png");
  type(dialog->creatorField(), QStringLiteral("Someone Else"));
  // A closed dialog may be deleted while events are pumped. The guarded pointer turns null in that
  // case, so either a null pointer or a finished dialog counts as closed.
  QPointer<FixedLayoutPublicationMetadataDialog> cancelled(dialog);
  dialog->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !cancelled || cancelled->isFinished(); }));
  EXPECT_EQ(studio->state().document().creator, QStringLiteral("Wren Okafor"));
  EXPECT_FALSE(studio->state().dirty());

  // Applying replaces all six values, a cleared one becoming none, and takes no undo step.
  dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  // The outer spaces must be trimmed away, and the publisher below, which is spaces only, must end
  // up as no value instead of an empty string.
  type(dialog->creatorField(), QStringLiteral("  Wren Okafor-Lind "));
  type(dialog->publisherField(), QStringLiteral("   "));
  // The check digit is right: weighting the first twelve digits by 1 and 3 in turn gives 93, and
  // the final 7 brings it to 100. The hyphens are gone from the stored value.
  type(dialog->isbnField(), QStringLiteral("978-0-306-40615-7"));
  type(dialog->dateField(), QStringLiteral("2027-03-14"));
  dialog->coverChoice()->setCurrentIndex(1);
  // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so the signal
  // is sent by hand to make the dialog take the new cover.
  emit dialog->coverChoice()->activated(1);
  // Recorded before applying, so the later comparison shows that the metadata change left the undo
  // history as it was.
  const bool couldUndo = studio->state().history().canUndo();
  dialog->applyButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return studio->state().document().coverAssetId == harbour; }));
  const PictureBookDocument& d = studio->state().document();
  EXPECT_EQ(d.creator, QStringLiteral("Wren Okafor-Lind"));
  EXPECT_EQ(d.language, QStringLiteral("en-GB"));
  EXPECT_EQ(d.publisher, std::nullopt);
  EXPECT_EQ(d.isbn, QStringLiteral("9780306406157"));
  EXPECT_EQ(d.publicationDate, parseFixedLayoutPublicationDate(QStringLiteral("2027-03-14")));
  EXPECT_EQ(studio->state().history().canUndo(), couldUndo);
  EXPECT_EQ(f.status(), QStringLiteral("Unsaved changes"));
  f.clock.advance(900ms);
  ASSERT_TRUE(pumpUntil([&] { return f.status() == QStringLiteral("Saved"); }));
  const Json saved = f.books.pictureBooks()[0];
  EXPECT_EQ(saved["creator"], "Wren Okafor-Lind");
  EXPECT_EQ(saved["isbn"], "9780306406157");
  EXPECT_EQ(saved["coverAssetId"], harbour.toString().toStdString());
  // A cleared value may be saved either as a missing key or as null; both mean no publisher.
  EXPECT_TRUE(!saved.contains("publisher") || saved["publisher"].is_null());
  EXPECT_FALSE(studio->state().conflict());
}

TEST(PictureBookStudio, TheOutputMenusAndButtonsRunTheirFlowsAndTheMenusRestWhileOneRuns) {
  TabFixture f;
  f.withOneFacingSpread();
  LoadedPictureBookStudio* studio = f.open();
  ASSERT_NE(studio, nullptr);
  auto* exporter = studio->findChild<PictureBookExportMenu*>();
  auto* previewer = studio->findChild<PictureBookPreviewMenu*>();
  ASSERT_TRUE(exporter && previewer);
  EXPECT_EQ(studio->toolButton(QStringLiteral("Export picture book")), exporter);
  const auto top = [&] { return DialogHost::of(&f.window)->topDialog(); };

  previewer->outputs()->actions()[1]->trigger();  // "Preview EPUB"
  // The two pages are still empty: the findings say so first, and the author may go on.
  QPushButton* onward = nullptr;
  // The lambda recounts on each poll, as labels and buttons may appear late. It succeeds only when
  // both blank pages are reported and the button to continue exists.
  ASSERT_TRUE(pumpUntil([&] {
    auto* findings = qobject_cast<QuorvantaDialog*>(top());
    if (!findings) return false;
    int blank = 0;
    for (auto* label : findings->findChildren<QLabel*>())
      if (label->text() == QStringLiteral("This page is blank: it prints as an empty sheet.")) ++blank;
    for (auto* button : findings->findChildren<QPushButton*>())
      if (button->text() == QStringLiteral("Preview anyway")) onward = button;
    return blank == 2 && onward;
  }, std::chrono::seconds(60))) << f.status().toStdString();
  onward->click();
  FixedLayoutPreviewDialog* preview = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (preview = qobject_cast<PictureBookEpubPreviewDialog*>(top())) != nullptr; },
                        std::chrono::seconds(60)))
      << f.status().toStdString();
  // A preview opened from the preview menu offers no export.
  EXPECT_EQ(preview->exportButton(), nullptr);
  // Both menus are disabled for as long as the flow runs, so a second one cannot be started over
  // the open preview; going back ends the flow and enables them again.
  EXPECT_FALSE(exporter->isEnabled());
  EXPECT_FALSE(previewer->isEnabled());
  preview->backButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return exporter->isEnabled() && previewer->isEnabled(); }));

  // The print cover entry of a book without one, and the "Print cover" button, open the designer.
  const std::vector<std::function<void()>> openers{[&] { exporter->outputs()->actions()[2]->trigger(); },
                                                   [&] { studio->toolButton(QStringLiteral("Print cover"))->click(); }};
  for (const auto& openDesigner : openers) {
    openDesigner();
    CoverComposerDialog* designer = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (designer = qobject_cast<CoverComposerDialog*>(top())) != nullptr; }));
    designer->closeWithoutResult();
    // The next way in must start with no dialog on top, or its wait could be met by the designer
    // that is just closing.
    ASSERT_TRUE(pumpUntil([&] { return top() == nullptr; }));
  }
  // Closing the designer without a result must leave the book untouched.
  EXPECT_FALSE(studio->state().dirty());
  // An applied cover is stored in the book and saved with it.
  studio->toolButton(QStringLiteral("Print cover"))->click();
  CoverComposerDialog* designer = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (designer = qobject_cast<CoverComposerDialog*>(top())) != nullptr; }));
  designer->apply();
  ASSERT_TRUE(pumpUntil([&] { return studio->state().document().printCoverJson.has_value(); }));
  EXPECT_TRUE(studio->state().dirty());
  // The new cover also schedules the autosave, as other edits do, so it needs no press of the save
  // button.
  EXPECT_TRUE(studio->state().saveArmed());

  studio->toolButton(QStringLiteral("Accessibility audit"))->click();
  QuorvantaDialog* audit = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    audit = qobject_cast<QuorvantaDialog*>(top());
    return audit && audit->objectName() == QStringLiteral("accessibilityAuditDialog");
  }));
  // The pages hold no elements, so there is no artwork that could lack a description.
  EXPECT_EQ(audit->findChild<QLabel*>(QStringLiteral("auditSummary"))->text(),
            QStringLiteral("All meaningful artwork has alternative text."));
  EXPECT_TRUE(exporter->isEnabled()) << "the audit does not hold the menus";
}

TEST(PictureBookStudio, TheLibrarysGenerationCommandsPlaceWhatTheDialogsApprove) {
  TabFixture f;
  f.withOneFacingSpread();
  f.books.setCharacterSheets(Json::array({toJson(characterSheet(1, QStringLiteral("Bramblewick")))}));
  LoadedPictureBookStudio* studio = f.open();
  ASSERT_NE(studio, nullptr);
  // The References panel is the project's visual references: chosen on the toolbar, it lists the
  // book's project's character sheets.
  const QList<VisualReferencesPanel*> panels = studio->findChildren<VisualReferencesPanel*>();
  // Exactly one panel is expected, so the one examined below is the one the toolbar shows.
  ASSERT_EQ(panels.size(), 1);
  VisualReferencesPanel* references = panels.front();
  auto* tools = studio->findChild<EditorRightToolbar*>();
  ASSERT_NE(tools, nullptr);
  // Remembered so that the toolbar can return to its first panel before the library's commands are
  // used.
  const QString shownFirst = tools->shownPanelId();
  tools->selectPanel(QStringLiteral("references"));
  ASSERT_TRUE(pumpUntil([&] { return references->isVisible() && references->currentTab()->cards().size() == 1; }));
  EXPECT_EQ(ReferenceListTab::cardLines(references->currentTab()->cards()[0]).value(0), QStringLiteral("Bramblewick"));
  tools->selectPanel(shownFirst);
  // The heading buttons are told apart by their tooltips; null means that no button has this one.
  auto heading = [&](const QString& tip) -> QToolButton* {
    for (QToolButton* b : studio->browser()->headingButtons())
      if (b->toolTip() == tip) return b;
    return nullptr;
  };
  auto top = [&]() { return DialogHost::of(&f.window)->topDialog(); };
  // Counts the image elements on a page in the studio's local state, before any save. A page whose
  // element list is absent counts as zero.
  auto imagesOn = [&](const Uuid& pageId) {
    int n = 0;
    for (const PictureBookPageElement& e : studio->state()._findPage(pageId)->elements.value_or(std::vector<PictureBookPageElement>{}))
      n += e.type == QStringLiteral("image");
    return n;
  };

  // "Illustrate this page" opens at the book's aspect; "Generate with AI" at square, and its
  // approved candidate lands on the selected page.
  heading(QStringLiteral("Illustrate this page"))->click();
  IllustrationGenerationDialog* single = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (single = qobject_cast<IllustrationGenerationDialog*>(top())) != nullptr; }));
  // The trim is 720 by 576, wider than it is high, so the page's own aspect is landscape.
  EXPECT_EQ(single->aspectRatio(), QStringLiteral("landscape"));
  single->closeWithoutResult();
  ASSERT_TRUE(pumpUntil([&] { return top() == nullptr; }));
  heading(QStringLiteral("Generate with AI"))->click();
  ASSERT_TRUE(pumpUntil([&] { return (single = qobject_cast<IllustrationGenerationDialog*>(top())) != nullptr; }));
  EXPECT_EQ(single->aspectRatio(), QStringLiteral("square"));
  single->promptField()->setPlainText(QStringLiteral("A puddle full of clouds"));
  single->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return single->candidates().size() == 1; }));
  CandidateGrid::tileButton(single->grid()->tiles()[0], QStringLiteral("Approve & place"))->click();
  // Approving both closes the dialog and places the image, so the two are awaited together. The
  // image goes to page A because it is the page selected on opening.
  ASSERT_TRUE(pumpUntil([&] { return top() == nullptr && imagesOn(kPageA) == 1; }));
  ASSERT_TRUE(pumpUntil([&] { return studio->state().assets().size() == 1; })) << "the library reloads";

  // "Generate all pages" offers every page and places each approval on its own page.
  heading(QStringLiteral("Generate all pages"))->click();
  BatchIllustrationDialog* batch = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (batch = qobject_cast<BatchIllustrationDialog*>(top())) != nullptr; }));
  ASSERT_NE(batch->row(kPageA), nullptr);
  ASSERT_NE(batch->row(kPageB), nullptr);
  // Only page B's prompt is written and only its candidate is approved, so page A must keep the
  // single image it already had.
  batch->row(kPageB)->field()->setPlainText(QStringLiteral("Boots by the door"));
  batch->generateAllButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !batch->running() && batch->candidateOf(kPageB); }));
  batch->row(kPageB)->button(QStringLiteral("Approve and place"))->click();
  ASSERT_TRUE(pumpUntil([&] { return batch->row(kPageB)->placedLabel()->isVisible(); }));
  batch->doneButton()->click();
  // The count is polled after the dialog is dismissed, because the placement may reach the
  // studio's state a little later than the click.
  ASSERT_TRUE(pumpUntil([&] { return imagesOn(kPageB) == 1; }));
  EXPECT_EQ(imagesOn(kPageA), 1);
  EXPECT_TRUE(studio->state().dirty());
  // Each page shows a picture the server painted and keeps as approved.
  const Json stored = f.books.assets();
  for (const Uuid& pageId : {kPageA, kPageB}) {
    for (const PictureBookPageElement& e : studio->state()._findPage(pageId)->elements.value_or(std::vector<PictureBookPageElement>{})) {
      if (e.type != QStringLiteral("image")) continue;
      const std::optional<QString> shown = PictureBookElementData::fromRecord(e).assetId;
      ASSERT_TRUE(shown);
      // Looks up the placed image among the server's stored assets by id, which shows that the
      // page refers to a kept asset and not to a passing candidate.
      const auto asset = std::find_if(stored.begin(), stored.end(), [&](const Json& a) { return a["id"] == shown->toStdString(); });
      ASSERT_NE(asset, stored.end()) << shown->toStdString();
      EXPECT_EQ((*asset)["status"], "approved");
    }
  }
}

}  // namespace
}  // namespace qv::test::picture_book_tab
