// The comic book tab: loading and its failures, the frame following the state, the page rail and the
// reading order panel, and a save that does not rebuild the studio, against the comic the local server
// keeps.

#include "platform/state/container.h"
#include "server/local/store.h"
#include "studio/comic_book/comic_book_studio.h"
#include "studio/comic_book/comic_page_rail.h"
#include "studio/comic_book/comic_reading_order_panel.h"
#include "studio/comic_book/reorder_column.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/components/editor_right_toolbar/editor_right_toolbar.h"
#include "tests/studio/comic_book/comic_book_fixture.h"
#include "tests/support/recording_editor_registry.h"
#include "tests/support/studio_look_scope.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test::comic {
namespace {

TEST(ComicBookStudio, SaysWhyTheComicCannotBeShown) {
  {
    // Deleted from another device, its spreads left behind (the server has no call for it: the record goes).
    TabFixture f;
    f.backing.store().run(QStringLiteral("DELETE FROM records WHERE kind = ? AND id = ?"),
                          {QStringLiteral("ComicBookDocument"), kComicId.toString()});
    ComicBookStudio tab(f.ref(), kComicId, QStringLiteral("t"), nullptr, &f.window);
    EXPECT_TRUE(pumpUntil([&] { return tab.message() == QStringLiteral("Comic not found."); }));
    EXPECT_EQ(tab.loaded(), nullptr);
  }
  {
    TabFixture f;
    // Only the spreads fail here while the document can still be fetched. Half a comic must give a
    // message, because a studio opened without its spreads would look like an empty comic.
    f.failMethod("getSpreads");
    ComicBookStudio tab(f.ref(), kComicId, QStringLiteral("t"), nullptr, &f.window);
    EXPECT_TRUE(pumpUntil([&] { return tab.message().startsWith(QStringLiteral("Could not load pages: ")); }));
    EXPECT_EQ(tab.loaded(), nullptr) << "never an empty studio";
  }
  {
    TabFixture f;
    f.failMethod("getDocument");
    ComicBookStudio tab(f.ref(), kComicId, QStringLiteral("t"), nullptr, &f.window);
    EXPECT_TRUE(pumpUntil([&] { return tab.message().startsWith(QStringLiteral("Could not load comic: ")); }));
  }
}

TEST(ComicBookStudio, AnEmptyComicOffersItsFirstSpread) {
  TabFixture f(false);
  LoadedComicBookStudio* studio = f.openTab();
  ASSERT_NE(studio, nullptr);
  EXPECT_TRUE(studio->addFirstSpread()->isVisible());
  EXPECT_FALSE(studio->canvas()->isVisible());
  // These commands need an existing spread or page, or an undo history, and the comic has none of
  // them yet.
  for (const char* off : {"Add page", "Page actions", "Delete selected spread", "Draw panel", "Undo", "Redo"})
    EXPECT_FALSE(f.enabled(off)) << off;
  for (const char* on : {"Add spread", "Story assist", "Guides", "Apply panel template", "Publication settings",
                         "Print cover", "Preview comic book", "Export comic book"})
    EXPECT_TRUE(f.enabled(on)) << on;
  EXPECT_FALSE(studio->saveButton()->isEnabled());
  EXPECT_FALSE(studio->banner()->isVisible());
  auto* order = studio->panel(QStringLiteral("order"));
  ASSERT_NE(order, nullptr);
  EXPECT_FALSE(order->findChildren<QLabel*>().isEmpty());
  // isVisibleTo() asks whether the list would show if its panel did. Plain isVisible() is also
  // false for a child of a hidden panel, so it could not tell the two cases apart.
  EXPECT_FALSE(studio->readingOrder()->isVisibleTo(order));

  // Nothing is pumped between the click and the checks, so the frame has to follow the state at
  // once and not on a later event.
  static_cast<QPushButton*>(studio->addFirstSpread())->click();
  EXPECT_FALSE(studio->addFirstSpread()->isVisible());
  EXPECT_TRUE(studio->canvas()->isVisible());
  EXPECT_TRUE(f.enabled("Draw panel"));
  EXPECT_TRUE(f.enabled("Undo"));
  EXPECT_TRUE(studio->saveButton()->isEnabled());
  EXPECT_EQ(studio->pageRail()->tiles()->rowCount(), 1);
}

TEST(ComicBookStudio, ASpreadWithoutPagesKeepsOnlyTheSpreadCommands) {
  TabFixture f;
  // The pages member is left unset, so this is a spread with no page list at all.
  ComicBookSpread empty{};
  empty.id = kSpread1;
  empty.documentId = kComicId;
  empty.sortOrder = 0;
  empty.createdAt = kMade;
  // Has to come before openTab(), so that the tab loads this layout in place of the fixture's own.
  f.storeLayout(Json::array({toJson(empty)}));
  f.openTab();
  // Stays on because it is the way to give the spread its first page; the commands that need a
  // page are off.
  EXPECT_TRUE(f.enabled("Add page"));
  EXPECT_TRUE(f.enabled("Delete selected spread"));
  EXPECT_FALSE(f.enabled("Draw panel"));
  EXPECT_FALSE(f.enabled("Page actions"));
}

TEST(ComicBookStudio, TheTemplateMenuListsTheMembersByTheirOwnNames) {
  TabFixture f;
  LoadedComicBookStudio* studio = f.openTab();
  QMenu* menu = studio->toolButton(QStringLiteral("Apply panel template"))->menu();
  ASSERT_NE(menu, nullptr);
  QStringList names;
  for (QAction* a : menu->actions()) names << a->text();
  EXPECT_EQ(names, (QStringList{"single", "horizontalHalves", "verticalHalves", "horizontalThirds", "verticalThirds",
                                "fourGrid", "sixGrid", "splashInsets"}));
  // Index 3 is "horizontalThirds" in the list checked above, hence three panels. A change to the
  // menu order changes what this triggers.
  menu->actions()[3]->trigger();
  EXPECT_EQ(studio->state()._page()->panels->size(), 3u);
  QStringList pageActions;
  // A menu's separators are actions too, so they are left out before the names are compared.
  for (QAction* a : studio->toolButton(QStringLiteral("Page actions"))->menu()->actions())
    if (!a->isSeparator()) pageActions << a->text();
  EXPECT_EQ(pageActions, (QStringList{"Duplicate page", "Move page earlier", "Move page later", "Delete page"}));
}

TEST(ComicBookStudio, TheToolRailHoldsSixPanelsAndTheSelectionFollowsTheState) {
  TabFixture f;
  LoadedComicBookStudio* studio = f.openTab();
  EXPECT_EQ(studio->toolRail()->shownPanelId(), QStringLiteral("goals"));
  for (const char* id : {"goals", "panels", "art", "lettering", "order", "selection"})
    EXPECT_NE(studio->panel(QString::fromLatin1(id)), nullptr) << id;
  ComicBookStudioState& s = studio->state();
  QWidget* selection = studio->panel(QStringLiteral("selection"));
  // Finds a label with exactly this text that would be visible if its panel were. The rail opens
  // on "goals", so the other panels can be hidden while they are checked, and isVisible() would be
  // false for their labels whatever the state.
  auto shows = [](QWidget* panel, const QString& text) {
    for (QLabel* l : panel->findChildren<QLabel*>())
      if (l->text() == text && l->isVisibleTo(panel)) return true;
    return false;
  };
  EXPECT_TRUE(shows(selection, QStringLiteral("Select an element.")));
  s.chooseElement(*f.elementOf(kPageA, kBalloon));
  EXPECT_EQ(s.selectedPanelId(), kPanel1) << "an element inside a panel selects that panel";
  EXPECT_FALSE(shows(selection, QStringLiteral("Select an element.")));
  EXPECT_TRUE(studio->findChild<QWidget*>(QStringLiteral("comic-panel-row-") + kPanel1.toString())
                  ->property("highlighted")
                  .toBool());

  // After undoing an added page the stale id leaves the order panel and inspector empty.
  s._addPage();
  s._undo();
  QWidget* order = studio->panel(QStringLiteral("order"));
  EXPECT_TRUE(shows(order, QStringLiteral("Select a page.")));
  // The two panels treat the stale page id differently: the order panel shows its prompt, while
  // this one goes on listing a page's panels.
  EXPECT_TRUE(shows(studio->panel(QStringLiteral("panels")), QStringLiteral("Panel 1")));

  // The panel list reads in reading order: panel 2 reads first.
  s.choosePage(kPageA);
  EXPECT_TRUE(shows(studio->panel(QStringLiteral("panels")), QStringLiteral("Reading order 1")));
  auto* remove = studio->panel(QStringLiteral("panels"))->findChild<QToolButton*>();
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->toolTip(), QStringLiteral("Delete panel 1"));
}

// Ctrl+Z and Ctrl+Shift+Z or Ctrl+Y do what the Undo and Redo buttons do, wherever the focus is in the
// studio; a text field with the focus keeps them for its own text.
TEST(ComicBookStudio, TheUndoAndRedoKeysStepThroughTheLayoutHistory) {
  TabFixture f;
  LoadedComicBookStudio* studio = f.openTab();
  ASSERT_NE(studio, nullptr);
  f.window.activateWindow();
  // Qt delivers shortcuts only in the active window, and activation arrives through the event
  // loop. Without this wait the key presses below could go nowhere.
  ASSERT_TRUE(pumpUntil([&] { return f.window.isActiveWindow(); }));
  ComicBookStudioState& s = studio->state();
  const auto pages = [&] {
    std::size_t n = 0;
    // The page list is optional; a spread without one counts as no pages.
    for (const auto& spread : s.spreads()) n += spread.pages ? spread.pages->size() : 0;
    return n;
  };
  const std::size_t opened = pages();
  s._addPage();
  ASSERT_EQ(pages(), opened + 1);
  struct Case {
    const char* keys;
    Qt::KeyboardModifiers modifiers;
    Qt::Key key;
    std::size_t after;
  };
  // The cases depend on their order, as each starts where the one before ended: the page count
  // goes down, up, down and up again. The third case is there to give Ctrl+Y something to redo.
  const Case cases[] = {
      {"Ctrl+Z", Qt::ControlModifier, Qt::Key_Z, opened},
      {"Ctrl+Shift+Z", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z, opened + 1},
      {"Ctrl+Z again", Qt::ControlModifier, Qt::Key_Z, opened},
      {"Ctrl+Y", Qt::ControlModifier, Qt::Key_Y, opened + 1},
  };
  for (const Case& c : cases) {
    studio->canvas()->setFocus();
    QTest::keyClick(studio->canvas(), c.key, c.modifiers);
    EXPECT_EQ(pages(), c.after) << c.keys;
  }

  // The field is a child of the studio, so the studio's own undo would take Ctrl+Z if the field
  // did not claim it first. The typed word is one undo step for the field, so a single Ctrl+Z
  // empties it while the page count stays the same.
  auto* field = new QLineEdit(studio);
  field->show();
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("Harbour"));
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(pages(), opened + 1) << "the field's own undo";
  EXPECT_EQ(field->text(), QString());
}

TEST(ComicBookStudio, TheBannerOffersRetryOrResolveAndTheArtPanelShowsUploadFailures) {
  TabFixture f;
  LoadedComicBookStudio* studio = f.openTab();
  ComicBookStudioState& s = studio->state();
  s.setStatus(QStringLiteral("Could not save alt text: offline"));
  EXPECT_TRUE(studio->banner()->isVisible());
  EXPECT_EQ(studio->bannerAction()->text(), QStringLiteral("Retry"));
  EXPECT_FALSE(studio->saveButton()->isEnabled()) << "nothing dirty, whatever the banner says";
  auto* artError = studio->panel(QStringLiteral("art"))->findChild<QLabel*>(QStringLiteral("illustrationMessage"));
  ASSERT_NE(artError, nullptr);
  EXPECT_FALSE(artError->isVisibleTo(studio->panel(QStringLiteral("art"))));
  // Both messages go in through setStatus(), so the wording decides: the alt text failure stays
  // out of the art panel, and the upload failure appears there.
  s.setStatus(QStringLiteral("Illustration upload failed: too big"));
  EXPECT_TRUE(artError->isVisibleTo(studio->panel(QStringLiteral("art"))));
  EXPECT_EQ(artError->text(), QStringLiteral("Illustration upload failed: too big"));

  // A conflict: the banner and Save both open the conflict dialog.
  f.savedElsewhere();
  s._addSpread();
  // The studio still holds the version from before savedElsewhere(), so the autosave that falls
  // due here is refused and pauses it.
  f.clock.advance(900ms);
  ASSERT_TRUE(pumpUntil([&] { return s.paused(); }));
  EXPECT_EQ(studio->bannerText()->text(), ComicBookStudioState::kConflictText);
  EXPECT_EQ(studio->bannerAction()->text(), QStringLiteral("Resolve"));
  studio->saveButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return DialogHost::of(&f.window)->topDialog() != nullptr; }));
  OverlayDialog* dialog = DialogHost::of(&f.window)->topDialog();
  EXPECT_EQ(dialog->objectName(), QStringLiteral("comicConflictDialog"));
  for (auto* b : dialog->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Cancel")) b->click();
  // The resolution counts as saving while its dialog is open, so the end of saving shows that
  // Cancel has been taken in. Checking paused() before that would prove nothing.
  ASSERT_TRUE(pumpUntil([&] { return !s.saving(); }));
  EXPECT_TRUE(s.paused());
}

TEST(ComicBookStudio, ASaveReloadsTheProvidersButNeverRebuildsTheStudio) {
  TabFixture f;
  LoadedComicBookStudio* studio = f.openTab();
  // Both addresses are kept to compare after the save. Should a rebuilt studio happen to land on
  // the same address, the selection and undo checks at the end would still give it away, because a
  // fresh state has neither.
  ComicBookStudioState* state = &studio->state();
  state->chooseElement(*f.elementOf(kPageA, kCaption));
  state->_moveSelectedElementLayer(1);
  f.clock.advance(900ms);
  ASSERT_TRUE(pumpUntil([&] { return f.saves() == 1 && !state->dirty(); }));
  // The save reloads the document and its spreads; let the reload arrive.
  ASSERT_TRUE(pumpUntil([&] {
    // The first call comes from opening the tab and the second from the reload. Without waiting
    // for it, the checks below could run before the reload had any chance to rebuild the studio.
    return f.server.callsOf(QStringLiteral("comicBook"), QStringLiteral("getSpreads")).size() >= 2;
  }));
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.tab->loaded(), studio);
  EXPECT_EQ(&studio->state(), state);
  EXPECT_EQ(state->selectedElementId(), kCaption);
  EXPECT_TRUE(f.enabled("Undo"));
}

using RecordingRegistry = qvtest::RecordingEditorRegistry;

TEST(ComicBookStudio, TheWorkspaceSeesUnsavedEditsAndItsFlushSendsThem) {
  TabFixture f;
  RecordingRegistry registry;
  // Made with new so that the test can delete it while the window lives on. The window is its
  // parent and cleans it up if an assertion ends the test early.
  auto* tab = new ComicBookStudio(f.ref(), kComicId, QStringLiteral("comicBook-7"), &registry, &f.window);
  ASSERT_TRUE(pumpUntil([&] { return tab->loaded() != nullptr; }));
  WorkspaceDirtyAware* aware = registry.dirtyAware.value(QStringLiteral("comicBook-7"));
  // What is registered under the tab's id is the studio's state, not the tab widget. That is why
  // the entry has to be gone once the tab is deleted: it would point at a destroyed object.
  ASSERT_EQ(aware, &tab->loaded()->state());
  EXPECT_FALSE(aware->hasUnsavedChanges());
  tab->loaded()->state()._addSpread();
  EXPECT_TRUE(aware->hasUnsavedChanges());
  // The clock is never moved in this test, so the save has to come from the flush and not from the
  // autosave delay.
  aware->flushPendingSaves();
  ASSERT_TRUE(pumpUntil([&] { return f.saves() == 1 && !aware->hasUnsavedChanges(); }));
  delete tab;
  EXPECT_TRUE(registry.dirtyAware.isEmpty());
}

TEST(ComicBookStudio, TheSaveButtonShowsItsWholeLabelInAWideAndANarrowWindow) {
  // Declared first, so the widgets are created after the look is in place and destroyed before it
  // is taken away.
  const qvtest::StudioLookScope look;
  TabFixture f;
  LoadedComicBookStudio* studio = f.openTab();
  ASSERT_NE(studio, nullptr);
  for (const int width : {1280, 820, 560}) {
    f.window.resize(width, 800);
    f.tab->resize(width, 800);
    QPushButton* save = studio->saveButton();
    // A resize may reach the layout only through later events, so the width is waited for. The
    // size hint is read again on each try, as it may change along with the layout.
    EXPECT_TRUE(pumpUntil([&] { return save->isVisible() && save->width() >= save->sizeHint().width(); }))
        << width << ": " << save->width() << " < " << save->sizeHint().width();
    EXPECT_GE(save->height(), save->sizeHint().height()) << width;
  }
}

TEST(ComicPageRail, TilesFollowSortOrderAndEveryDropRenumbers) {
  ComicFixture f;
  std::vector<ComicBookSpread> spreads;
  // The sort orders 3, 1 and 2 differ from the list order on purpose: the tiles must come out as
  // kSpread2, kPageA, kSpread1, with 0, 1 and 2 pages. kPageA only serves as a third spread id
  // here.
  for (const auto& [id, order, pages] : {std::tuple{kSpread1, 3, 2}, {kSpread2, 1, 0}, {kPageA, 2, 1}}) {
    ComicBookSpread s{};
    s.id = id;
    s.sortOrder = order;
    s.createdAt = kMade;
    // The vector is filled with copies of one page, so two pages share an id; this test looks only
    // at how many there are.
    if (pages) s.pages = std::vector<ComicBookPage>(std::size_t(pages), page(Uuid::mint(), id, 0));
    spreads.push_back(s);
  }
  std::vector<ComicBookSpread> reordered;
  std::optional<Uuid> chosen;
  state::Container container;
  ComicPageRail rail(container.ref().shared_from_this(),
                     {[&](const ComicBookSpread& s) { chosen = s.id; }, {},
                      [&](std::vector<ComicBookSpread> list) { reordered = std::move(list); }});
  rail.resize(168, 600);
  rail.show();
  rail.setSpreads(spreads, kSpread1);
  ASSERT_EQ(rail.tiles()->rowCount(), 3);
  EXPECT_EQ(rail.tiles()->row(0)->objectName(), QStringLiteral("comic-spread-0"));
  EXPECT_EQ(rail.tiles()->row(0)->accessibleName(), QStringLiteral("Spread 1, 0 pages"));
  EXPECT_EQ(rail.tiles()->row(2)->accessibleName(), QStringLiteral("Spread 3, 2 pages"));
  // The highlight is a tile position, not an index into the given list: kSpread1 is first in the
  // list but third by sort order.
  EXPECT_EQ(rail.highlightedTile(), 2);
  rail.setSpreads(spreads, Uuid::mint());
  EXPECT_FALSE(rail.highlightedTile()) << "an id naming no spread highlights none";
  rail.setSpreads(spreads, std::nullopt);
  EXPECT_FALSE(rail.highlightedTile());

  // A click chooses; a drag of the last tile to the top puts it first.
  ReorderColumn* tiles = rail.tiles();
  // Row geometry is relative to the column, so the mouse events go to the column and not to the
  // tile.
  QTest::mouseClick(tiles, Qt::LeftButton, {}, tiles->row(1)->geometry().center());
  EXPECT_EQ(chosen, kPageA);
  const QPoint from = tiles->row(2)->geometry().center();
  QTest::mousePress(tiles, Qt::LeftButton, {}, from);
  // Built by hand so that the event says the left button is held during the move, which is what
  // makes it part of a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(from.x(), 5), tiles->mapToGlobal(QPointF(from.x(), 5)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tiles, &move);
  QTest::mouseRelease(tiles, Qt::LeftButton, {}, QPoint(from.x(), 5));
  // Moving tile 2 to the top turns kSpread2, kPageA, kSpread1 into kSpread1, kSpread2, kPageA, and
  // the sort orders 1, 2, 3 become 0, 1, 2.
  ASSERT_EQ(reordered.size(), 3u);
  EXPECT_EQ(reordered[0].id, kSpread1);
  EXPECT_EQ(reordered[1].id, kSpread2);
  EXPECT_EQ(reordered[2].id, kPageA);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reordered[std::size_t(i)].sortOrder, i);

  // Dropped where it was picked up: still reported, renumbered from 0.
  reordered.clear();
  // The callback only records the new list and the rail is not given it, so the tiles still stand
  // in their old order and row 1 is kPageA.
  const QPoint middle = tiles->row(1)->geometry().center();
  QTest::mousePress(tiles, Qt::LeftButton, {}, middle);
  // Moving 20 pixels away and releasing at the start makes this a drag that ends where it began,
  // and not a click.
  QMouseEvent wiggle(QEvent::MouseMove, QPointF(middle + QPoint(0, 20)), tiles->mapToGlobal(QPointF(middle + QPoint(0, 20))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tiles, &wiggle);
  QTest::mouseRelease(tiles, Qt::LeftButton, {}, middle);
  ASSERT_EQ(reordered.size(), 3u);
  EXPECT_EQ(reordered[1].id, kPageA);
  EXPECT_EQ(reordered[0].sortOrder, 0);
}

TEST(ComicPageRail, ReorderingMovesOneSpreadAndNumbersTheRest) {
  std::vector<ComicBookSpread> spreads(3);
  for (int i = 0; i < 3; ++i) {
    spreads[std::size_t(i)].sortOrder = 10 * (3 - i);
    spreads[std::size_t(i)].createdAt = kMade;
  }
  // Sorted: 2, 1, 0 (by sortOrder 10, 20, 30).
  const struct {
    // Both are positions in the sorted list, and "to" is where the spread ends up. From 2, 1, 0,
    // moving position 2 to 0 gives 0, 2, 1, and moving 0 to 2 gives 1, 0, 2.
    int from, to;
    std::vector<int> order;
  } cases[] = {{2, 0, {0, 2, 1}}, {0, 2, {1, 0, 2}}, {1, 1, {2, 1, 0}}};
  for (const auto& c : cases) {
    const auto out = ComicPageRail::reordered(spreads, c.from, c.to);
    std::vector<int> order;
    for (const auto& s : out)
      order.push_back(int(std::find_if(spreads.begin(), spreads.end(), [&](auto& x) { return x.id == s.id; }) -
                          spreads.begin()));
    EXPECT_EQ(order, c.order) << c.from << " to " << c.to;
    // The numbers become 0, 1, 2 even for the move from 1 to 1, where the order stays as it was.
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].sortOrder, std::int64_t(i));
  }
}

// Builds an element with just the fields these tests need. Without a panel id it belongs to the
// page itself.
ComicElementData lettering(const char* id, ComicElementType type, std::int64_t readingOrder, QString text,
                           std::optional<QString> panel = std::nullopt) {
  ComicElementData e;
  e.id = QString::fromLatin1(id);
  e.type = type;
  e.readingOrder = readingOrder;
  e.text = std::move(text);
  e.panelId = std::move(panel);
  return e;
}

TEST(ComicReadingOrderPanel, LabelsAreCutAt45Characters) {
  const QString fifty = QString(50, QLatin1Char('a'));
  // The limit counts the whole label, prefix included. "Balloon: " is 9 characters, so 35 more
  // make 44 and are kept, while 36 make 45 and are cut to the first 41 plus an ellipsis. Elements
  // without text get the bare type name, with no colon.
  const struct {
    ComicElementType type;
    QString text;
    QString label;
  } cases[] = {
      {ComicElementType::artwork, {}, "Artwork"},
      {ComicElementType::text, {}, "Page text"},
      {ComicElementType::caption, "Dawn", "Caption: Dawn"},
      {ComicElementType::soundEffect, "KRAK", "Sound effect: KRAK"},
      {ComicElementType::balloon, fifty, ("Balloon: " + fifty).left(41) + "\u2026"},
      {ComicElementType::balloon, QString(35, 'b'), "Balloon: " + QString(35, 'b')},           // 44: kept
      {ComicElementType::balloon, QString(36, 'b'), "Balloon: " + QString(32, 'b') + "\u2026"}  // 45: cut
  };
  for (const auto& c : cases) {
    const QString label = ComicReadingOrderPanel::label(lettering("x", c.type, 0, c.text));
    EXPECT_EQ(label, c.label);
    // The longest label is therefore an uncut one of 44; a cut label has only 42.
    EXPECT_LE(label.size(), 44);
  }
}

TEST(ComicReadingOrderPanel, ListsByReadingOrderAndRenumbersAcrossThePage) {
  ComicPageData page;
  page.id = kPageA.toString();
  ComicPanelData first;
  first.id = QStringLiteral("p-b");
  first.sortOrder = 0;
  first.readingOrder = 0;
  // Copied before the first panel gets its element, so this one has none. It also keeps reading
  // order 0, which sets up the tie that the ids decide below.
  ComicPanelData second = first;
  second.id = QStringLiteral("p-a");
  second.sortOrder = 1;
  first.elements = {lettering("e-in", ComicElementType::balloon, 1, QStringLiteral("Look!"), first.id)};
  page.panels = {first, second};
  page.elements = {lettering("e-top", ComicElementType::caption, 2, QStringLiteral("Later")),
                   lettering("e-first", ComicElementType::caption, 0, QStringLiteral("Dawn"))};

  const auto panels = ComicReadingOrderPanel::sortedPanels(page);
  EXPECT_EQ(panels[0].id, QStringLiteral("p-a")) << "equal reading orders go by id";
  // Elements of the page and of its panels are merged into one list by reading order: e-first 0,
  // e-in 1, e-top 2. Each row remembers its panel's sort order.
  const auto rows = ComicReadingOrderPanel::sortedElements(page);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].element.id, QStringLiteral("e-first"));
  EXPECT_EQ(rows[1].element.id, QStringLiteral("e-in"));
  EXPECT_EQ(rows[1].panelSortOrder, 0);

  // The third row dragged to the top.
  const ComicPageData moved = ComicReadingOrderPanel::withElementMoved(page, 2, 0);
  EXPECT_EQ(moved.elements[0].readingOrder, 0);  // e-top
  EXPECT_EQ(moved.elements[1].readingOrder, 1);  // e-first
  EXPECT_EQ(moved.panels[0].elements[0].readingOrder, 2);
  EXPECT_EQ(moved.panels[0].elements[0].panelId, first.id) << "membership unchanged";

  // The positions are those of the reading order p-a, p-b, so moving 0 to 1 makes p-b read first.
  // The returned list still starts with p-b because its sort order is lower, not because of the
  // move.
  const ComicPageData panelsMoved = ComicReadingOrderPanel::withPanelMoved(page, 0, 1);
  EXPECT_EQ(panelsMoved.panels[0].id, QStringLiteral("p-b")) << "given in paint order";
  EXPECT_EQ(panelsMoved.panels[0].readingOrder, 0);
  EXPECT_EQ(panelsMoved.panels[1].readingOrder, 1);

  std::optional<ComicPageData> changed;
  state::Container container;
  ComicReadingOrderPanel view(container.ref().shared_from_this(), [&](ComicPageData p) { changed = std::move(p); });
  view.resize(300, 500);
  view.show();
  view.setPage(page);
  ASSERT_EQ(view.elementRows()->rowCount(), 3);
  EXPECT_EQ(view.elementRows()->row(0)->objectName(), QStringLiteral("comic-order-element-e-first"));
  EXPECT_EQ(view.elementRows()->row(1)->findChild<QLabel*>(QStringLiteral("subtitle"))->text(), QStringLiteral("Panel 1"));
  EXPECT_EQ(view.elementRows()->row(0)->findChild<QLabel*>(QStringLiteral("subtitle"))->text(), QStringLiteral("Page"));
  // Panels are named by sort order plus one, not by reading position: p-a reads first but has sort
  // order 1, so the first row says "Panel 2".
  EXPECT_EQ(view.panelRows()->row(0)->findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("Panel 2"));
  EXPECT_FALSE(view.noPanels()->isVisible());

  // The elements stay and only the panels go, which shows that each of the two lists decides on
  // its own empty text.
  ComicPageData bare;
  bare.elements = page.elements;
  view.setPage(bare);
  EXPECT_TRUE(view.noPanels()->isVisible());
  EXPECT_FALSE(view.noElements()->isVisible());
  EXPECT_EQ(view.noPanels()->text(), QStringLiteral("No panels on this page."));
}

}  // namespace
}  // namespace qv::test::comic
