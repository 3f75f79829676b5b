/*
 * Drives the workspace controller through opening, closing, cycling, renaming and restoring tabs,
 * then reads back the tab order, the active id, the registered editors and the layout text in the
 * preferences. Tabs and saved layouts belong to a project, so a project is shown before tabs are
 * opened. Tests with a case table build a fresh fixture for each case, so no case inherits
 * another's tabs or preferences. The fake editors write to one shared log, which lets a test
 * compare the order of flushing, saving and removal as a plain list.
 */
#include "studio/workspace/workspace_controller.h"

#include "platform/core/errors.h"
#include "studio/workspace/workspace_layout_store.h"
#include "tests/studio/workspace/workspace_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace qvtest::workspace;
using qv::WorkspaceTabKind;
using K = qv::WorkspaceTabKind;

// Adds the gtest base to the fixture for TEST_F. `Instance` is the same fixture without that base,
// so a case can create its own as a local variable.
struct Controller : ::testing::Test, ControllerFixture {};
using Instance = ControllerFixture;

TEST_F(Controller, PlacesNewTabsBesideTheActiveOne) {
  struct Case {
    const char* name;
    std::function<void(Instance&)> arrange;
    QStringList order;
    const char* shape;  // the root's kind and child count
  };
  // These are tab ids; here `c` hides the fixture's container of the same name.
  const QString a = idOf(K::note, 1), b = idOf(K::note, 2), c = idOf(K::note, 3);
  const Case cases[] = {
      {"a group with B active gets C at its end", [](Instance& f) { f.openAll({1, 2}); }, {a, b, c}, "group 3"},
      {"a lone item and the new one become one group",
       [](Instance& f) { f.openAll({1}); }, {a, c}, "group 2"},
      {"without a found active tab the first item anchors",
       [](Instance& f) {
         // After the move the root is a row of note 1 and note 2. Note 3 then joins note 1 in a
         // group, so the order reads 1, 3, 2 while the row still has two children.
         f.openAll({1, 2});
         auto& layout = f.controller().layout();
         // B moves beside the group; then the active id names nothing in the layout.
         layout.moveItemToSplit(layout.findItem(idOf(K::note, 2)), layout.findItem(idOf(K::note, 1)), qv::tabs::SplitEdge::right);
         f.controller().setState(qv::WorkspaceUiState{QStringLiteral("note:gone")});
       },
       {a, c, b}, "row 2"},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    Instance f;
    f.showProject(1);
    cs.arrange(f);
    f.controller().openTab(tab(K::note, 3));
    EXPECT_EQ(f.order(), cs.order);
    EXPECT_EQ(f.active(), c);
    auto* root = f.controller().layout().root();
    // Any root that is not a row is reported as a group, so the child count is what tells the
    // first two cases apart.
    const QString shape = QString(root->kind() == qv::tabs::AreaKind::row ? "row " : "group ") +
                          QString::number(root->children().size());
    EXPECT_EQ(shape, QString::fromLatin1(cs.shape));
    auto* added = f.controller().layout().findItem(c);
    // A lone item is itself the root and has no parent. Here another tab is already open, so the
    // new one must have ended up inside a group.
    ASSERT_TRUE(added->parent());
    // The group has to select the new tab as well: the active id alone would not bring it to the
    // front.
    EXPECT_EQ(added->parent()->selectedIndex, added->parent()->indexOf(added));
  }
}

TEST_F(Controller, OpeningAnOpenTabFocusesItAndKeepsItsTitle) {
  showProject(1);
  openAll({1, 2});
  // Kept to prove that opening tabs does write a layout. Without it, the check below that nothing
  // was written would also pass if saving never worked.
  const QString written = savedLayout();
  prefs.remove(qv::WorkspaceLayoutStore::key(project->id));
  // The kind and target make the id, so this is note 1 again despite its new title. The title is
  // ignored here; renaming goes through updateTabTitle.
  controller().openTab(tab(K::note, 1, QStringLiteral("Renamed")));
  EXPECT_EQ(active(), idOf(K::note, 1));
  EXPECT_EQ(titles(), QStringList({"T1", "T2"}));
  EXPECT_EQ(controller().layout().root()->selectedIndex, 0);
  EXPECT_FALSE(prefs.getString(qv::WorkspaceLayoutStore::key(project->id)));  // nothing written
  EXPECT_FALSE(written.isEmpty());
}

TEST_F(Controller, ClosingChoosesTheNextActiveTab) {
  struct Case {
    const char* name;
    QString close;
    std::optional<QString> active;
  };
  const Case cases[] = {
      {"the active tab: the last remaining one", idOf(K::note, 2), idOf(K::note, 3)},
      {"another tab: the active one stays", idOf(K::note, 1), idOf(K::note, 2)},
      {"a tab that is not open: nothing changes", idOf(K::note, 8), idOf(K::note, 2)},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    Instance f;
    f.showProject(1);
    f.openAll({1, 2, 3});
    // Positions count from 0, so note 2 becomes active. Closing it leaves 1 and 3, and the last of
    // them, 3, takes over.
    f.controller().jumpTo(1);
    f.controller().closeTab(cs.close);
    EXPECT_EQ(f.active(), cs.active);
    EXPECT_FALSE(f.controller().tab(cs.close));
  }
}

TEST_F(Controller, ClosingTheLastTabRemovesTheSavedLayout) {
  showProject(1);
  openAll({1});
  ASSERT_FALSE(savedLayout().isEmpty());
  controller().closeTab(idOf(K::note, 1));
  EXPECT_EQ(active(), std::nullopt);
  // The key itself is removed, not overwritten with an empty layout.
  EXPECT_FALSE(prefs.getString(qv::WorkspaceLayoutStore::key(project->id)));
  EXPECT_EQ(controller().layout().root(), nullptr);
}

TEST_F(Controller, CyclesAndJumpsInLayoutOrder) {
  struct Case {
    const char* name;
    std::optional<QString> activeBefore;
    std::function<void(qv::WorkspaceController&)> act;
    std::optional<QString> activeAfter;
  };
  const QString a = idOf(K::note, 1), b = idOf(K::note, 2), c = idOf(K::note, 3);
  // With three tabs, one step back from index 0 gives 2 and one step forward from 2 gives 0. An id
  // that is not found counts as index 0, so a step forward lands on index 1. Jumps do not wrap: 8
  // and -1 are ignored.
  const Case cases[] = {
      {"back from the first wraps to the last", a, [](auto& w) { w.cycle(-1); }, c},
      {"forward from the last wraps to the first", c, [](auto& w) { w.cycle(1); }, a},
      {"forward from an unknown id takes the second", QStringLiteral("note:gone"), [](auto& w) { w.cycle(1); }, b},
      {"jumping in range", a, [](auto& w) { w.jumpTo(2); }, c},
      {"jumping past the end does nothing", a, [](auto& w) { w.jumpTo(8); }, a},
      {"jumping below zero does nothing", a, [](auto& w) { w.jumpTo(-1); }, a},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    Instance f;
    f.showProject(1);
    f.openAll({1, 2, 3});
    // Sets the active id directly, which also allows an id that no open tab has.
    f.controller().setState(qv::WorkspaceUiState{cs.activeBefore});
    cs.act(f.controller());
    EXPECT_EQ(f.active(), cs.activeAfter);
  }
  // With a single tab, the unknown id counts as index 0 and the step wraps round to 0 again, so
  // the only tab becomes active.
  Instance one;
  one.showProject(1);
  one.openAll({1});
  one.controller().setState(qv::WorkspaceUiState{QStringLiteral("note:gone")});
  one.controller().cycle(1);
  EXPECT_EQ(one.active(), a);
  // Without tabs there is no index to wrap to, and cycling has to leave the active id unset.
  Instance none;
  none.showProject(1);
  none.controller().cycle(1);
  EXPECT_EQ(none.active(), std::nullopt);
}

TEST_F(Controller, ClosingFlushesEditorsBeforeTheTabGoes) {
  showProject(1);
  QStringList log;
  const QString scene = idOf(K::scene, 101);
  controller().openTab(tab(K::scene, 101));
  // Both fakes are locals that the controller refers to by plain pointer, so they must stay alive
  // until closeTab has flushed them and dropped the registrations.
  FakeDocumentEditor manuscript;
  manuscript.log = &log;
  manuscript.name = "scene";
  FakeDirtyAware planning;
  planning.log = &log;
  planning.name = "scene";
  controller().registerEditor(scene, &manuscript);
  controller().registerDirtyAware(scene, &planning);
  // The listener notes at each layout change whether the scene is still there. One "removed" after
  // the two editor entries shows that both were written out while the tab was still in place.
  const int listener = controller().layout().addListener([&] {
    log << (controller().layout().findItem(scene) ? "layout" : "removed");
  });
  controller().closeTab(scene);
  // The lambda holds references to locals of this test, while the controller lives on in the
  // fixture, so the listener is taken off before they go out of scope.
  controller().layout().removeListener(listener);
  EXPECT_EQ(log, QStringList({"flush scene", "save scene", "removed"}));
  // Neither fake unregisters itself, so closing the tab must have cleared both registrations.
  EXPECT_EQ(controller().editorStateFor(scene), nullptr);
  EXPECT_EQ(controller().dirtyAwareFor(scene), nullptr);
}

TEST_F(Controller, ClosingByTheCloseButtonFlushesAndForgets) {
  showProject(1);
  QStringList log;
  openAll({1, 2});
  FakeDirtyAware editor;
  editor.log = &log;
  editor.name = "one";
  const QString one = idOf(K::note, 1);
  controller().registerDirtyAware(one, &editor);
  auto& layout = controller().layout();
  // removeItem hands the item to the caller, so it has already left the layout when the controller
  // hears of it. The controller has to work from the item it is given, and `removed` keeps that
  // alive during the call.
  auto removed = layout.removeItem(layout.findItem(one));
  controller().onItemClose(removed.get());
  // The save still happens although the layout no longer knows the item.
  EXPECT_EQ(log, QStringList({"save one"}));
  EXPECT_FALSE(controller().tab(one));
  EXPECT_FALSE(savedLayout().contains(one));
}

TEST_F(Controller, ClosingInvalidatesTheScenesShown) {
  struct Case {
    const char* name;
    qv::WorkspaceTab tab;
    QStringList reloaded;
  };
  // Chapter 100 holds scenes 101 and 102. The mind map shares the number 101 with a scene but
  // reloads nothing: the tab's kind decides, not just its target.
  const Case cases[] = {
      {"a chapter: each of its scenes in order", tab(K::chapter, 100), {"101", "102"}},
      {"a scene: that scene alone", tab(K::scene, 102), {"102"}},
      {"a chapter without scenes", tab(K::chapter, 110), {}},
      {"another kind", tab(K::mindMap, 101), {}},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    Instance f;
    f.showProject(1);
    f.controller().openTab(cs.tab);
    QStringList reloaded;
    std::vector<qv::state::Subscription> subs;
    for (int n : {101, 102}) {
      // Only a step from an earlier state into loading counts as a reload, so a first notification
      // without a previous value is left out. `n` is captured by value because the loop variable
      // changes.
      subs.push_back(f.c.listen(qv::sceneContentProvider(uuid(n)), [&reloaded, n](const auto* previous, const auto& next) {
        if (previous && next.isLoading()) reloaded << QString::number(n);
      }));
      // Waits for the first load to finish, so that a loading state seen later can only come from
      // closing the tab.
      qvtest::pumpUntil([&] { return f.c.read(qv::sceneContentProvider(uuid(n))).hasData(); });
    }
    f.controller().closeTab(cs.tab.id());
    EXPECT_EQ(reloaded, cs.reloaded);
  }
}

TEST_F(Controller, ARecreatedEditorKeepsItsRegistration) {
  showProject(1);
  const QString scene = idOf(K::scene, 101);
  controller().openTab(tab(K::scene, 101));
  // The handle is taken before an editor exists. It gives null until one registers and needs no
  // renewal afterwards.
  const qv::WorkspaceEditorRef ref = controller().editorRefFor(scene);
  EXPECT_EQ(ref.currentState(), nullptr);
  FakeDocumentEditor old, fresh;
  controller().registerEditor(scene, &old);
  EXPECT_EQ(ref.currentState(), &old);
  controller().registerEditor(scene, &fresh);  // the reload's new editor comes first
  // The old editor is no longer the registered one, so its late farewell must change nothing.
  // Clearing by tab id alone would leave the reloaded tab without an editor.
  controller().unregisterEditor(scene, &old);
  EXPECT_EQ(ref.currentState(), &fresh);
  // Handles compare by the tab they stand for, so one taken before any registration equals one
  // taken now.
  EXPECT_EQ(ref, controller().editorRefFor(scene));
  EXPECT_NE(ref, controller().editorRefFor(idOf(K::scene, 102)));
  FakeDirtyAware first, second;
  controller().registerDirtyAware(scene, &first);
  // Dirty-aware editors are registered separately but follow the same rule: the newest stays when
  // an older one leaves.
  controller().registerDirtyAware(scene, &second);
  controller().unregisterDirtyAware(scene, &first);
  EXPECT_EQ(controller().dirtyAwareFor(scene), &second);
}

TEST_F(Controller, WritesTheLayoutOnlyAfterAddCloseAndRename) {
  showProject(1);
  const QString key = qv::WorkspaceLayoutStore::key(project->id);
  // Reports whether a layout was saved and clears it, so each call answers only for the steps
  // since the previous one.
  const auto written = [&] {
    const bool was = prefs.getString(key).has_value();
    prefs.remove(key);
    return was;
  };
  openAll({1, 2});
  EXPECT_TRUE(written());
  // From here to the next check, only the selection moves, or a rename has no effect because the
  // title is the same or the tab is not open. None of this may cost a write.
  controller().cycle(1);
  controller().jumpTo(0);
  controller().onItemSelection(controller().layout().findItem(idOf(K::note, 2)));
  controller().updateTabTitle(idOf(K::note, 2), QStringLiteral("T2"));  // the same title
  controller().updateTabTitle(idOf(K::note, 7), QStringLiteral("Gone"));
  EXPECT_FALSE(written());
  controller().updateTabTitle(idOf(K::note, 2), QStringLiteral("Second"));
  EXPECT_TRUE(written());
  EXPECT_EQ(titles(), QStringList({"T1", "Second"}));
  // The new title has to reach both places it is kept: the layout item read by `titles()` and the
  // controller's own tab record.
  EXPECT_EQ(controller().tab(idOf(K::note, 2))->title, "Second");
  controller().closeTab(idOf(K::note, 2));
  EXPECT_TRUE(written());
}

TEST_F(Controller, AFailedLayoutWriteLeavesTheTabsOpen) {
  // Both ways of changing the saved layout throw: setString when a tab is added, remove when the
  // last one closes.
  struct FailingPreferences : qv::MemoryPreferences {
    void setString(const QString&, const QString&) override { throw qv::Error(QStringLiteral("disk full")); }
    void remove(const QString&) override { throw qv::Error(QStringLiteral("disk full")); }
  };
  FailingPreferences failing;
  // The fixture's container has working preferences, so this test builds its own, with the project
  // load replaced as well.
  qv::state::Container failingContainer{{
      qv::preferencesProvider.overrideWithValue(static_cast<qv::Preferences*>(&failing)),
      qv::initialLoadProvider.overrideWith([](qv::state::Ref&) { return loadProject(sampleProject(1)); }),
  }};
  auto& w = failingContainer.notifier(qv::workspaceControllerProvider);
  // The project arrives asynchronously, and layouts are saved under its id, so tabs are opened
  // only once the id is known.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return w.projectId().has_value(); }));
  EXPECT_NO_THROW(w.openTab(tab(K::note, 1)));
  EXPECT_NO_THROW(w.closeTab(idOf(K::note, 1)));
  // Opening another tab after two failed writes shows that the controller did not stop halfway and
  // can still be used.
  EXPECT_NO_THROW(w.openTab(tab(K::note, 2)));
  EXPECT_TRUE(w.tab(idOf(K::note, 2)));
}

TEST_F(Controller, EachProjectGetsItsOwnTabsBack) {
  showProject(1);
  openAll({1, 2});
  controller().openTab(tab(K::scene, 101));
  // Project 2 has nothing saved yet, so it starts empty, while the layout of project 1 stays under
  // its own key.
  showProject(2);
  EXPECT_TRUE(order().isEmpty());
  EXPECT_EQ(active(), std::nullopt);
  openAll({5});
  // The tabs come back from the saved layout, which brings back their order but not which one was
  // active.
  showProject(1);
  EXPECT_EQ(order(), QStringList({idOf(K::note, 1), idOf(K::note, 2), idOf(K::scene, 101)}));
  EXPECT_EQ(active(), idOf(K::note, 1));  // the first in layout order, not the last active
  EXPECT_EQ(controller().tabs().size(), 3u);
  showProject(2);
  EXPECT_EQ(order(), QStringList({idOf(K::note, 5)}));
}

TEST_F(Controller, ASwitchFlushesTheOpenTabsFirst) {
  showProject(1);
  QStringList log;
  controller().openTab(tab(K::scene, 101));
  controller().openTab(tab(K::note, 7));
  FakeDocumentEditor manuscript;
  manuscript.log = &log;
  manuscript.name = "scene";
  FakeDirtyAware note;
  note.log = &log;
  note.name = "note";
  controller().registerEditor(idOf(K::scene, 101), &manuscript);
  controller().registerDirtyAware(idOf(K::note, 7), &note);
  // The switch has to flush while the editors of project 1 are still registered. The log follows
  // the order in which the tabs were opened, and the registrations are gone afterwards.
  showProject(2);
  EXPECT_EQ(log, QStringList({"flush scene", "save note"}));
  EXPECT_EQ(controller().editorStateFor(idOf(K::scene, 101)), nullptr);
}

TEST_F(Controller, RestoreRepairsWhatItCan) {
  const QString noteId = idOf(K::note, 3);
  const QString saved = idOf(K::mindMap, 1);
  // The tab list holds the mind map alone, so any second item in a layout below has no saved tab
  // and must be repaired or replaced.
  const QString savedTabs = QString::fromUtf8(R"([{"kind":"mindMap","targetId":"%1","title":"Plans"}])").arg(uuid(1).toString());
  // The two-argument form of arg fills both places in one pass, so text inserted for the first is
  // not searched for the second.
  const auto snapshot = [&](const QString& layout, const QString& tabs) {
    return QString::fromUtf8(R"({"layout":"%1","tabs":%2})").arg(layout, tabs);
  };
  // Writes an item's id after its length: "nothing" becomes "7;nothing;;F)".
  const auto item = [](const QString& id) { return QStringLiteral("%1;%2;;F)").arg(id.size()).arg(id); };
  struct Case {
    const char* name;
    QString value;
    QStringList titles;
    int tabs;
  };
  // The damage decides how much survives. A single bad item costs only itself: a placeholder shows
  // in the titles but gets no tab record, hence two titles and one tab. An unknown kind in the tab
  // list, an empty list, one stray character after the layout or broken JSON discards the whole
  // snapshot.
  const Case cases[] = {
      {"a layout item missing from the tabs takes its kind's name",
       snapshot("V1:3:1(T;0;;;F;2,3),2(I;" + item(saved) + ",3(I;" + item(noteId), savedTabs), {"Plans", "note"}, 2},
      {"an item id without a kind is an Unknown placeholder",
       snapshot("V1:3:1(T;0;;;F;2,3),2(I;" + item(saved) + ",3(I;" + item("nothing") , savedTabs), {"Plans", "Unknown"}, 1},
      {"a kind with a target that is no UUID is an Unknown placeholder",
       snapshot("V1:3:1(T;0;;;F;2,3),2(I;" + item(saved) + ",3(I;" + item("note:abc") , savedTabs), {"Plans", "Unknown"}, 1},
      {"a saved tab of an unknown kind loses everything",
       snapshot("V1:1:1(I;" + item(saved), QString::fromUtf8(R"([{"kind":"spaceship","targetId":"%1","title":"x"}])").arg(uuid(1).toString())), {}, 0},
      {"an empty tab list restores nothing", snapshot("V1:1:1(I;" + item(saved), "[]"), {}, 0},
      {"an unreadable layout text restores nothing", snapshot("V1:1:1(I;" + item(saved) + "x", savedTabs), {}, 0},
      {"a value that is no JSON restores nothing", QStringLiteral("{"), {}, 0},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    Instance f;
    // Stored before the project is shown, because that is when the layout is read.
    f.prefs.setString(qv::WorkspaceLayoutStore::key(uuid(1)), cs.value);
    f.showProject(1);
    EXPECT_EQ(f.titles(), cs.titles);
    EXPECT_EQ(int(f.controller().tabs().size()), cs.tabs);
    // The first item in layout order becomes active, and in each case that restores anything this
    // is the mind map.
    EXPECT_EQ(f.active(), cs.titles.isEmpty() ? std::nullopt : std::optional<QString>(saved));
    // Restoring writes nothing back.
    EXPECT_EQ(f.prefs.getString(qv::WorkspaceLayoutStore::key(uuid(1))), cs.value);
  }
}

TEST_F(Controller, UnknownPlaceholdersCloseLikeAnyTab) {
  // The x in the raw string's delimiter is needed because the layout text ends in a bracket
  // followed by a quote, which would close a plain raw string there. The saved note is not in the
  // layout, so it does not appear.
  prefs.setString(qv::WorkspaceLayoutStore::key(uuid(1)),
                  QString::fromUtf8(R"x({"layout":"V1:1:1(I;7;nothing;;F)","tabs":[{"kind":"note","targetId":"%1","title":"N"}]})x")
                      .arg(uuid(4).toString()));
  showProject(1);
  ASSERT_EQ(titles(), QStringList({"Unknown"}));
  // The placeholder has no tab record, so closing has to find it by its layout id.
  controller().closeTab(QStringLiteral("nothing"));
  EXPECT_TRUE(order().isEmpty());
}

TEST_F(Controller, PictureBookSelectionsAreSharedAndKept) {
  showProject(1);
  // The selection is created on first request and starts without a page.
  auto* selection = controller().pictureBookPageSelectionFor(uuid(70));
  EXPECT_EQ(selection->value(), std::nullopt);
  controller().selectPictureBookPage(uuid(70), uuid(71));
  // The same object comes back after the change, so whoever already holds it sees the new page.
  EXPECT_EQ(controller().pictureBookPageSelectionFor(uuid(70)), selection);
  showProject(2);
  // Unlike tabs and editor registrations, a book's selected page survives a change of project.
  EXPECT_EQ(controller().pictureBookPageSelectionFor(uuid(70))->value(), uuid(71));
}

TEST_F(Controller, TheActiveTabRecordFollowsTheState) {
  showProject(1);
  EXPECT_EQ(c.read(qv::activeWorkspaceTabProvider), nullptr);
  controller().openTab(tab(K::scene, 101, QStringLiteral("Opening")));
  // Read again after opening, since the earlier result was null. The local `active` hides the
  // fixture's method of that name.
  auto active = c.read(qv::activeWorkspaceTabProvider);
  ASSERT_TRUE(active);
  EXPECT_EQ(active->title, "Opening");
  EXPECT_EQ(active->kind, K::scene);
}

}  // namespace
