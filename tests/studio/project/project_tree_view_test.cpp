/*
 * Exercises the project tree column from the outside: loading states, captions, taps and keys,
 * stored layout, and the rows' colours and pictures. Each test sets up a TreeFixture, starts it,
 * waits for a known label and then acts on the tree. Time moves only when a test advances the fake
 * clock, so waits for a second click or a delayed save are checked to the millisecond. Preferences
 * outlive a second start() on the same fixture, which is how reopening is tested. The view
 * generation number tells whether a section kept its tree view or was given a new one.
 */
#include "studio/project/workspace_tree.h"

#include "studio/frame/workspace_tabs/workspace_layout_store.h"
#include "studio/project/project_tree_style.h"
#include "studio/project/tree_expansion_service.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"
#include "tests/studio/project/project_tree_view_fixture.h"
#include "tests/support/studio_look_scope.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace qvtest::project_tree;
using qv::TreeSection;
using qvtest::pumpUntil;

// A divider dragged to new sizes, as the stack reports it.
void dragDivider(QSplitter* splitter, QList<int> sizes) {
  // QSplitter emits splitterMoved when a handle is dragged, not when setSizes() is called, so the
  // signal is sent by hand. The 1 is the index of the handle after the first pane.
  splitter->setSizes(sizes);
  emit splitter->splitterMoved(sizes[0], 1);
}

// Accepts null because findChild() returns null when no widget has the name. A widget inside a
// hidden parent counts as not shown.
bool isShown(QWidget* w) { return w && w->isVisible(); }

TEST(ProjectTreeView, ShowsNoProjectThenTheSpinnerUntilEveryListHasAValue) {
  TreeFixture f;
  f.start();
  auto* noProject = f.tree->findChild<QLabel*>("treeNoProject");
  ASSERT_TRUE(pumpUntil([&] { return isShown(noProject); }));
  EXPECT_EQ(noProject->text(), "No project selected");
  EXPECT_FALSE(isShown(f.tree->findChild<QLabel*>("treeProjectName")));

  // The fixture keeps its preferences and clock, but start() destroys the first column. Pointers
  // found in it, such as noProject, end here, and widgets must be looked up again.
  f.project = sampleTreeProject();
  f.notesLoadSlowly = true;
  f.start();
  auto* spinner = f.tree->findChild<QWidget*>("treeSpinner");
  ASSERT_TRUE(pumpUntil([&] { return isShown(spinner); }));
  EXPECT_EQ(f.tree->findChild<QLabel*>("treeProjectName")->text(), "Harbour Lights");
  // Completes the one list still pending, the notes. Until then the project's name is already
  // shown while the rows wait behind the spinner.
  f.clock.advance(std::chrono::hours(1));
  EXPECT_TRUE(f.shows("Tideline"));
  EXPECT_FALSE(isShown(spinner));
}

TEST(ProjectTreeView, AScreenplayProjectCaptionsItsFirstSectionScripts) {
  // The project has no books, so the first section holds only its starter row. The widget names
  // still end in "books": the project type changes the wording, not the section.
  TreeFixture f;
  f.project = project({}, qv::ProjectType::screenplay);
  f.start();
  ASSERT_TRUE(f.shows("Start screenplay"));
  // Collapsing the section brings up the bar that carries the caption. The caption is in capitals
  // while the tooltip keeps normal case.
  f.tree->toggleSection(TreeSection::books);
  auto* caption = f.tree->findChild<QLabel*>("treeBarCaption_books");
  EXPECT_EQ(caption->text(), "SCRIPTS");
  auto* add = f.tree->findChild<QWidget*>("treeSectionAdd_books");
  ASSERT_TRUE(add);
  EXPECT_EQ(add->toolTip(), "Add to Scripts");
  EXPECT_FALSE(f.tree->findChild<QWidget*>("treeSectionAdd_planning")) << "planning has no + button";
}

TEST(ProjectTreeView, TheNarrowStripCaptionIsSmallerThanTheCollapsedBarsCaption) {
  TreeFixture f;
  f.project = sampleTreeProject();
  f.start();
  f.tree->toggleSection(TreeSection::books);
  // Converts a point size to pixels so the check holds at any screen density. At 96 dpi a font of
  // 7.875 points gives 7.875 * 96 / 72 = 10.5 pixels.
  const auto pixels = [](const QWidget* w) { return w->font().pointSizeF() * w->logicalDpiY() / 72.0; };
  // World stays open and so supplies the strip caption, while books was collapsed above and
  // supplies the bar caption.
  auto* strip = f.tree->findChild<QWidget*>("treeStripCaption_world");
  auto* bar = f.tree->findChild<QLabel*>("treeBarCaption_books");
  ASSERT_TRUE(strip && bar);
  ASSERT_TRUE(pumpUntil([&] { return bar->isVisible(); }));
  EXPECT_NEAR(pixels(strip), 10.5, 0.01);
  EXPECT_NEAR(pixels(bar), 11.5, 0.01);
  EXPECT_TRUE(strip->font().bold() && bar->font().bold());
  EXPECT_EQ(bar->font().letterSpacing(), 1.0);
}

TEST(ProjectTreeView, TapsSelectAndToggleByKindAndDoubleTapsOpen) {
  TreeFixture f;
  f.project = sampleTreeProject();
  qv::WorldNode folder{}, hero{};
  folder.id = uid(60);
  folder.name = "Harbour";
  folder.type = qv::WorldNodeType::folder;
  hero.id = uid(61);
  hero.name = "Ada";
  hero.type = qv::WorldNodeType::character;
  // The parent id puts Ada inside the folder, giving the world section one row that toggles and
  // one that opens a tab.
  hero.parentId = folder.id;
  f.worldNodes = {folder, hero};
  f.start();
  ASSERT_TRUE(f.shows("Tideline"));
  auto& t = *f.tree;

  // Each tap opens the row that holds the next one, so the order from book to scene matters.
  // Indexes are looked up afresh at every step instead of being kept, as a QModelIndex is not
  // meant to be stored.
  t.tap(TreeSection::books, f.books(10));  // a book with children: selected and opened
  EXPECT_EQ(t.selectedId(), uid(10));
  EXPECT_TRUE(f.expanded(TreeSection::books, uid(10).toString()));
  t.tap(TreeSection::books, f.books(20));  // a draft: selected and opened
  EXPECT_EQ(t.selectedId(), uid(20));
  EXPECT_TRUE(f.expanded(TreeSection::books, uid(20).toString()));
  t.tap(TreeSection::books, f.books(30));  // a chapter with scenes: opened
  EXPECT_TRUE(f.expanded(TreeSection::books, uid(30).toString()));
  t.tap(TreeSection::books, f.books(40));  // a scene: only selected
  EXPECT_EQ(t.selectedId(), uid(40));
  EXPECT_TRUE(f.opener->log.isEmpty());

  // Scene 40 was selected just before, so the selection still being 40 shows that opening 41 left
  // it alone.
  t.doubleTap(TreeSection::books, f.books(41));  // opens without selecting
  EXPECT_EQ(f.opener->log, QStringList{"open scene:" + uid(41).toString() + " Quay"});
  EXPECT_EQ(t.selectedId(), uid(40));

  // The front matter row's key is built from the book's id, but the row has no id of its own to
  // select.
  t.tap(TreeSection::books, f.indexOf(TreeSection::books, "fm:" + uid(10).toString()));
  EXPECT_FALSE(t.selectedId()) << "a row without an id clears the selection";

  t.doubleTap(TreeSection::world, f.indexOf(TreeSection::world, uid(60).toString()));
  EXPECT_TRUE(f.expanded(TreeSection::world, uid(60).toString())) << "a world folder toggles";
  t.doubleTap(TreeSection::world, f.indexOf(TreeSection::world, uid(61).toString()));
  EXPECT_EQ(f.opener->log.last(), "open worldNode:" + uid(61).toString() + " Ada");
}

TEST(ProjectTreeView, AMouseTapWaitsOutTheDoubleClickAndTheExpanderBelongsToTheView) {
  TreeFixture f;
  f.project = sampleTreeProject();
  f.start();
  ASSERT_TRUE(f.shows("Tideline"));
  auto* view = f.tree->view(TreeSection::books);
  const QRect row = view->visualRect(f.books(10));
  // The wait runs on the fixture's clock, not on real time, so nothing is selected until the clock
  // is advanced by the full interval.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_FALSE(f.tree->selectedId()) << "a tap waits for a possible second click";
  f.clock.advance(std::chrono::milliseconds(QApplication::doubleClickInterval()));
  EXPECT_EQ(f.tree->selectedId(), uid(10));
  EXPECT_TRUE(f.expanded(TreeSection::books, uid(10).toString()));

  // The draft has a place on screen only because the tap above opened its book; the chapter below
  // depends on the draft in the same way.
  const QRect draft = view->visualRect(f.books(20));
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, draft.center());
  // A double click begins with an ordinary click. Letting the interval pass shows that this first
  // click does not turn into a tap afterwards.
  f.clock.advance(std::chrono::milliseconds(QApplication::doubleClickInterval()));
  EXPECT_EQ(f.tree->selectedId(), uid(10)) << "a double tap does not select";
  EXPECT_TRUE(f.expanded(TreeSection::books, uid(20).toString())) << "a draft with children toggles";
  EXPECT_TRUE(f.tree->expandedKeys().contains(uid(20).toString()));

  const QRect chapter = view->visualRect(f.books(30));
  // visualRect() leaves out the indentation, where the expander is drawn, so 7 pixels left of the
  // row's edge hits the expander and not the row.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(chapter.left() - 7, chapter.center().y()));
  EXPECT_TRUE(f.expanded(TreeSection::books, uid(30).toString())) << "the expander toggles at once";
  EXPECT_TRUE(f.tree->expandedKeys().contains(uid(30).toString()));
  f.clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(f.tree->selectedId(), uid(10)) << "and selects nothing";
}

// A click on a scene selects it and gives the column the keys: Enter then opens it, as a double click does.
TEST(ProjectTreeView, AClickedSceneOpensOnEnter) {
  TreeFixture f;
  f.project = sampleTreeProject();
  f.start();
  ASSERT_TRUE(f.shows("Tideline"));
  auto& t = *f.tree;
  // Opens the parents from the outside in, so that scene 41 has a visible row to click.
  for (int id : {10, 20, 30}) t.toggle(TreeSection::books, f.books(id));
  t.window()->activateWindow();
  // Keyboard focus exists only in an active window; without this wait the focus checks below could
  // fail for reasons outside the tree.
  ASSERT_TRUE(QTest::qWaitForWindowActive(t.window()));
  auto* view = t.view(TreeSection::books);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(f.books(41)).center());
  f.clock.advance(std::chrono::milliseconds(QApplication::doubleClickInterval()));
  ASSERT_EQ(t.selectedId(), uid(41));
  EXPECT_TRUE(f.opener->log.isEmpty()) << "a single click only selects";
  ASSERT_TRUE(t.hasFocus()) << "the click gives the column the keys";
  // Sent to whichever widget holds the focus, not straight to the tree, so the key takes the route
  // a real key press would.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(f.opener->log, QStringList{"open scene:" + uid(41).toString() + " Quay"});
}

TEST(ProjectTreeView, KeysNavigateVisibleRowsAcrossSectionsAndOpenTheSelection) {
  TreeFixture f;
  f.project = sampleTreeProject();
  qv::MindMap map{};
  map.id = uid(70);
  map.name = "Cast";
  f.mindMaps = {map};
  f.start();
  ASSERT_TRUE(f.shows("Tideline"));
  auto& t = *f.tree;
  t.setFocus();

  QTest::keyClick(&t, Qt::Key_Up);
  EXPECT_EQ(t.selectedId(), uid(10)) << "with nothing selected Up selects the first row";
  QTest::keyClick(&t, Qt::Key_Return);
  // Down has not been pressed yet, so Enter acts on the book that Up selected.
  EXPECT_EQ(f.opener->log, QStringList{"open book:" + uid(10).toString() + " Tideline"});

  // Past the closed book lie the planning categories (rows without an id, never shown selected); the
  // keyboard keeps its place on them and goes on into the category opened below.
  QTest::keyClick(&t, Qt::Key_Down);
  EXPECT_FALSE(t.selectedId());
  QTest::keyClick(&t, Qt::Key_Space);  // opens Mind Maps
  EXPECT_TRUE(f.expanded(TreeSection::planning, "cat:mindMaps"));
  QTest::keyClick(&t, Qt::Key_Down);
  EXPECT_EQ(t.selectedId(), uid(70));

  // Four rows lie below Cast, so ten presses run past the end. The four Ups that follow reach Cast
  // again only if the surplus presses stayed on Notes without wrapping round.
  for (int i = 0; i < 10; ++i) QTest::keyClick(&t, Qt::Key_Down);
  EXPECT_FALSE(t.selectedId()) << "the last row (Notes) stays the keyboard's place";
  QTest::keyClick(&t, Qt::Key_Up);
  QTest::keyClick(&t, Qt::Key_Up);
  QTest::keyClick(&t, Qt::Key_Up);
  QTest::keyClick(&t, Qt::Key_Up);
  EXPECT_EQ(t.selectedId(), uid(70));

  // The keyboard's place, Cast, vanishes with its section. World has no rows and the book is
  // closed, which leaves book 10 as the single row Down can reach.
  t.toggleSection(TreeSection::planning);
  QTest::keyClick(&t, Qt::Key_Down);
  EXPECT_EQ(t.selectedId(), uid(10)) << "rows of a collapsed section are skipped";
  EXPECT_EQ(t.visibleNodes().size(), 1u);
}

TEST(ProjectTreeView, EnterOnAPictureBookPageOpensItsBookThenSelectsThePage) {
  TreeFixture f;
  f.project = project();
  qv::PictureBookDocument pb{};
  pb.id = uid(80);
  // Must be set before start(), which registers the spreads loader for each picture book it finds
  // in the project.
  f.project->pictureBookDocuments = std::vector{pb};
  qv::PictureBookSpread spread{};
  qv::PictureBookPage page{};
  page.id = uid(81);
  spread.pages = std::vector{page};
  f.spreads = {spread};
  f.start();
  // The row's label is empty, while the tab opened below falls back to the title "Storybook".
  ASSERT_TRUE(f.shows(""));  // an untitled picture book
  auto& t = *f.tree;
  t.toggle(TreeSection::books, f.books(80));
  const auto pageIndex = f.indexOf(TreeSection::books, "picture-book-page:" + uid(81).toString());
  // A single tap on a page already asks the opener to select it, without opening the book's tab.
  // The log is then cleared so that Enter's calls start at position 0.
  t.tap(TreeSection::books, pageIndex);
  EXPECT_EQ(f.opener->log, QStringList{"page " + uid(80).toString() + " " + uid(81).toString()});
  f.opener->log.clear();
  t.setFocus();
  QTest::keyClick(&t, Qt::Key_Enter);
  EXPECT_EQ(f.opener->log.value(0), "open pictureBook:" + uid(80).toString() + " Storybook") << "the book has no title";
  // The page is selected in a later step than the opening of the tab, so the second entry has to
  // be waited for.
  ASSERT_TRUE(pumpUntil([&] { return f.opener->log.size() == 2; }));
  EXPECT_EQ(f.opener->log[1], "page " + uid(80).toString() + " " + uid(81).toString());

  // A node built by hand with a book title, passed straight to openTab(). The log already holds
  // two entries, so the new one is at position 2.
  qv::WSNode titled;
  titled.kind = qv::WSKind::pictureBookPage;
  titled.id = uid(81);
  titled.pictureBookId = uid(80);
  titled.pictureBookTitle = "Moon Kite";
  t.openTab(titled);
  EXPECT_EQ(f.opener->log.value(2), "open pictureBook:" + uid(80).toString() + " Moon Kite");
}

TEST(ProjectTreeView, CollapsedSectionsAndSizesAreKeptPerProject) {
  TreeFixture f;
  f.project = sampleTreeProject();
  const qv::Uuid pid = f.project->id;
  // Sizes are stored as fractions and become whole-number weights times 1000: 0.5, 0.3 and 0.2
  // give 500, 300 and 200.
  qv::WorkspaceSectionSizes::save(f.prefs, pid, {0.5, 0.3, 0.2});
  f.start();
  ASSERT_TRUE(f.shows("Tideline"));
  EXPECT_EQ(f.tree->sectionWeight(TreeSection::books), 500);
  EXPECT_EQ(f.tree->sectionWeight(TreeSection::world), 300);
  EXPECT_EQ(f.tree->sectionWeight(TreeSection::planning), 200);

  // A divider drag is saved 400 ms after the last move.
  dragDivider(f.tree->splitter(), {200, 300, 400});
  f.clock.advance(std::chrono::milliseconds(399));
  EXPECT_EQ(qv::WorkspaceSectionSizes::load(f.prefs, pid)->at(0), 0.5);
  f.clock.advance(std::chrono::milliseconds(1));
  const auto saved = qv::WorkspaceSectionSizes::load(f.prefs, pid);
  ASSERT_TRUE(saved && saved->size() == 3);
  // The splitter fits the requested 200, 300 and 400 into the height it has, so the test checks
  // that the stored fraction changed and is in range, not its exact value.
  EXPECT_NE(saved->at(0), 0.5);
  for (double r : *saved) EXPECT_TRUE(r > 0 && r <= 1);

  f.tree->toggleSection(TreeSection::world);
  // Collapsed sections are kept by the same service as open nodes, under a name of their own, so
  // the two sets do not mix.
  EXPECT_EQ(qv::TreeExpansionService::load(f.prefs, "workspace_sections", pid), QSet<QString>{"world"});
  EXPECT_EQ(f.tree->findChild<QWidget*>("treePane_world")->height(), 34);
  const auto before = qv::WorkspaceSectionSizes::load(f.prefs, pid);
  // The collapsed pane keeps its 34 pixels in this drag. Saving such sizes would store the bar's
  // height as the section's share.
  dragDivider(f.tree->splitter(), {300, 34, 500});
  f.clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(qv::WorkspaceSectionSizes::load(f.prefs, pid), before) << "nothing is saved while a section is collapsed";

  f.start();  // reopening the project
  ASSERT_TRUE(f.shows("Tideline"));
  EXPECT_TRUE(f.tree->isSectionCollapsed(TreeSection::world));
  EXPECT_FALSE(f.tree->isSectionCollapsed(TreeSection::books));
}

TEST(ProjectTreeView, StoredSizesThatAreNotThreeNumbersChangeNoWeight) {
  // Covers a list that is too short, a value that is no list, and a list of three with one entry
  // that is not a number. The fixture is new for each, so nothing carries over.
  for (const char* stored : {"[0.6, 0.4]", "\"wide\"", "[0.5, \"x\", 0.2]"}) {
    SCOPED_TRACE(stored);
    TreeFixture f;
    f.project = sampleTreeProject();
    f.prefs.setString(qv::WorkspaceSectionSizes::key(f.project->id), QString::fromLatin1(stored));
    // Unreadable text for the collapsed sections counts as none collapsed, so books stays open.
    f.prefs.setString(qv::TreeExpansionService::key("workspace_sections", f.project->id), "{broken");
    f.start();
    ASSERT_TRUE(f.shows("Tideline"));
    for (auto s : qv::kTreeSections) EXPECT_EQ(f.tree->sectionWeight(s), 100);
    EXPECT_FALSE(f.tree->isSectionCollapsed(TreeSection::books));
  }
}

TEST(ProjectTreeView, OpenNodesSurviveRestartsAndKeptViewsFollowSmallEdits) {
  TreeFixture f;
  f.project = sampleTreeProject();
  f.start();
  ASSERT_TRUE(f.shows("Tideline"));
  auto& t = *f.tree;
  for (int id : {10, 20, 30}) t.toggle(TreeSection::books, f.books(id));
  EXPECT_EQ(qv::TreeExpansionService::load(f.prefs, "workspace", f.project->id),
            (QSet<QString>{uid(10).toString(), uid(20).toString(), uid(30).toString()}));

  f.start();  // a restart re-opens book, draft and chapter
  // Dock is a visible row only when its book, draft and chapter are all open again.
  ASSERT_TRUE(f.shows("Dock"));
  for (int id : {10, 20, 30}) EXPECT_TRUE(f.expanded(TreeSection::books, uid(id).toString()));

  // The number goes up when the section gets a new view, so an equal number means that the same
  // view took the edit.
  const int generation = f.tree->viewGeneration(TreeSection::books);
  // Each star unwraps an optional list: books, drafts, chapters, then scenes. This relies on the
  // sample project having all four on this path.
  f.reload([](qv::Project& p) { (*(*(*(*p.books)[0].drafts)[0].chapters)[0].scenes)[0].title = "Pier"; });
  ASSERT_TRUE(f.shows("Pier"));
  EXPECT_EQ(f.tree->viewGeneration(TreeSection::books), generation) << "a rename keeps the view";

  f.reload([](qv::Project& p) { (*(*(*p.books)[0].drafts)[0].chapters)[0].scenes->push_back(scene(42, "Gate")); });
  ASSERT_TRUE(f.shows("Gate"));
  EXPECT_EQ(f.tree->viewGeneration(TreeSection::books), generation) << "an append under an open chapter";

  // Chapter 31 had no scenes, so this edit turns a row without children into one with them, unlike
  // the append above. The new view reopens the remembered nodes and leaves 31 closed.
  f.reload([](qv::Project& p) { (*(*(*p.books)[0].drafts)[0].chapters)[1].scenes = std::vector{scene(43, "Squall")}; });
  ASSERT_TRUE(pumpUntil([&] { return f.tree->viewGeneration(TreeSection::books) == generation + 1; }))
      << "a first scene replaces the view";
  for (int id : {10, 20, 30}) EXPECT_TRUE(f.expanded(TreeSection::books, uid(id).toString()));
  EXPECT_FALSE(f.expanded(TreeSection::books, uid(31).toString()));

  // Closing a node forgets only its own key; its open children come back with it.
  f.tree->toggle(TreeSection::books, f.books(20));
  EXPECT_FALSE(f.tree->expandedKeys().contains(uid(20).toString()));
  EXPECT_TRUE(f.tree->expandedKeys().contains(uid(30).toString()));
}

TEST(ProjectTreeView, ReopeningACollapsedSectionGivesItAFreshViewWithItsOpenNodes) {
  TreeFixture f;
  f.project = sampleTreeProject();
  f.start();
  ASSERT_TRUE(f.shows("Tideline"));
  f.tree->toggle(TreeSection::books, f.books(10));
  const int generation = f.tree->viewGeneration(TreeSection::books);
  // The first call collapses the section and the second reopens it; the pair adds one to the
  // generation, not two.
  f.tree->toggleSection(TreeSection::books);
  f.tree->toggleSection(TreeSection::books);
  EXPECT_EQ(f.tree->viewGeneration(TreeSection::books), generation + 1);
  EXPECT_TRUE(f.expanded(TreeSection::books, uid(10).toString()));
}

}  // namespace

namespace {

TEST(ProjectTreeView, SwitchingProjectsGivesNewViewsWithThatProjectsOpenNodes) {
  TreeFixture f;
  f.project = sampleTreeProject();
  // A copy, because the first reload() below overwrites the fixture's project and the test returns
  // to this one later.
  const qv::Project first = *f.project;
  qv::Project second = project({book(11, "Undertow", {draft(22, "Only Draft")})});
  // Open nodes are stored by project id, so the second project needs its own id to have its own
  // set. That set is saved before the start, as if left by earlier use.
  second.id = uid(2);
  qv::TreeExpansionService::save(f.prefs, "workspace", second.id, {uid(11).toString()});
  f.start();
  ASSERT_TRUE(f.shows("Tideline"));
  f.tree->toggle(TreeSection::books, f.books(10));
  std::array<int, 3> generations{};
  for (auto s : qv::kTreeSections) generations[std::size_t(s)] = f.tree->viewGeneration(s);

  f.reload([&](qv::Project& p) { p = second; });
  ASSERT_TRUE(f.shows("Only Draft")) << "the second project's book opens as it was left";
  // All three sections get a new view, including those whose rows play no part in this test.
  for (auto s : qv::kTreeSections) EXPECT_EQ(f.tree->viewGeneration(s), generations[std::size_t(s)] + 1);

  f.reload([&](qv::Project& p) { p = first; });
  // This draft's row is visible only if book 10 is open, so waiting for it already shows that the
  // first project's nodes came back. The active draft's label carries the suffix.
  ASSERT_TRUE(f.shows("First Pass (Active)"));
  EXPECT_TRUE(f.expanded(TreeSection::books, uid(10).toString()));
}

}  // namespace

namespace {

TEST(ProjectTreeView, TheSelectedRowStaysReadableUnderTheStudiosOwnPalette) {
  // The studio's palette makes its highlight a faint shade of black behind selected text.
  const qvtest::StudioLookScope look;
  TreeFixture f;
  f.project = sampleTreeProject();
  f.start();
  ASSERT_TRUE(f.shows("Tideline"));
  f.tree->tap(TreeSection::books, f.books(10));
  ASSERT_EQ(f.tree->selectedId(), uid(10));
  auto* model = f.tree->model(TreeSection::books);
  const QColor ink = model->data(model->indexForKey(uid(10).toString()), Qt::ForegroundRole).value<QColor>();
  // The ink must be opaque: a translucent colour would blend with the background and the ratio
  // below would not describe what is seen.
  EXPECT_EQ(ink.alpha(), 255);
  // 4.5 is the minimum contrast that WCAG level AA asks of normal text.
  EXPECT_GE(qv::contrastRatio(ink, qv::treeSectionBackground(TreeSection::books, qv::themeOf(f.tree->ref()).interfaceBlue)), 4.5);
}

TEST(ProjectTreeView, RowsWhosePictureCannotBeLoadedShowTheirKindsBadge) {
  TreeFixture f;
  f.project = sampleTreeProject();
  qv::MindMap pictured{}, plain{};
  pictured.id = uid(70);
  pictured.name = "Cast";
  // The path is handed on unchanged as the image address, so the row does ask for a picture, and
  // one that cannot be fetched.
  pictured.thumbnailPath = "not a web address";
  plain.id = uid(71);
  plain.name = "Places";
  f.mindMaps = {pictured, plain};
  f.start();
  ASSERT_TRUE(f.shows("Tideline"));
  auto* model = f.tree->model(TreeSection::planning);
  const auto imageOf = [&](int id) {
    return model->data(model->indexForKey(uid(id).toString()), Qt::DecorationRole).value<QIcon>().pixmap(24).toImage();
  };
  EXPECT_EQ(qv::ProjectTreeItemModel::imageUrlFor(*model->payload(model->indexForKey(uid(70).toString()))),
            std::optional<QString>("not a web address"));
  EXPECT_FALSE(qv::ProjectTreeItemModel::imageUrlFor(*model->payload(model->indexForKey(uid(71).toString()))));
  // Checked first because two null images compare equal, which would let the next line pass with
  // no badge drawn at all.
  EXPECT_FALSE(imageOf(70).isNull());
  EXPECT_EQ(imageOf(70), imageOf(71)) << "the mind-map badge stands in for the picture";
}

}  // namespace
