/*
 * Checks when a change to a project lets the tree keep its view and when the view must be
 * replaced, and how expanded keys are stored. A test builds a section's root from its inputs,
 * hands it to TreeSignatureTracker with the expanded keys, edits the inputs and hands in the
 * rebuilt root. The tracker compares with the tree it saw last for that section, so the order of
 * updates matters. The last test saves and loads key sets through in-memory preferences.
 */
#include "studio/project/project_tree_structure.h"
#include "studio/project/tree_expansion_service.h"

#include "platform/prefs/memory_preferences.h"
#include "tests/studio/project/project_tree_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace qvtest::project_tree;

// Book 10 / draft 20 / chapters 30 (scenes 40, 41) and 31 (no scenes).
qv::Project base() {
  return project({book(10, "Tideline",
                       {draft(20, "First", {chapter(30, "Arrival", 1, {scene(40, "Dock"), scene(41, "Quay")}),
                                            chapter(31, "Storm", 2)})})});
}

// Returns a reference into the project, so edits in the cases change it in place. Books and drafts
// must be present, as they are dereferenced unchecked; base() provides both.
qv::Draft& firstDraft(qv::Project& p) { return (*(*p.books)[0].drafts)[0]; }
qv::Chapter& chapterAt(qv::Project& p, int i) { return (*firstDraft(p).chapters)[i]; }

// Opens book 10 and draft 20, plus `last` if given; an empty `last` leaves the chapters closed.
QSet<QString> openUpTo(const QString& last) {
  QSet<QString> keys{uid(10).toString(), uid(20).toString()};
  if (!last.isEmpty()) keys.insert(last);
  return keys;
}

TEST(TreeSignature, KeepsTheViewOnlyForRemovalsPayloadChangesAndAppendsUnderOpenParents) {
  struct Case {
    const char* name;
    std::function<void(qv::Project&)> change;
    QSet<QString> expanded;
    bool kept;
  };
  const QString chapter30 = uid(30).toString(), chapter31 = uid(31).toString();
  // An append is kept when the whole path is open: scene 42 under chapter 30 needs 10, 20 and 30
  // in the set. With 30 missing, or 10 missing while 30 is present, the view is replaced.
  const Case cases[] = {
      {"rename a scene", [](qv::Project& p) { (*chapterAt(p, 0).scenes)[0].title = "Pier"; }, openUpTo(chapter30), true},
      {"delete a chapter", [](qv::Project& p) { firstDraft(p).chapters->pop_back(); }, openUpTo(chapter30), true},
      {"append a scene under an open chapter",
       [](qv::Project& p) { chapterAt(p, 0).scenes->push_back(scene(42, "Gate")); }, openUpTo(chapter30), true},
      {"append a scene under a closed chapter",
       [](qv::Project& p) { chapterAt(p, 0).scenes->push_back(scene(42, "Gate")); }, openUpTo({}), false},
      {"append under an open chapter whose book is closed",
       [](qv::Project& p) { chapterAt(p, 0).scenes->push_back(scene(42, "Gate")); },
       QSet<QString>{uid(20).toString(), chapter30}, false},
      {"first scene of an empty chapter", [](qv::Project& p) { chapterAt(p, 1).scenes = std::vector{scene(42, "Gate")}; },
       openUpTo(chapter31), false},
      {"insert a scene before the others",
       [](qv::Project& p) { chapterAt(p, 0).scenes->insert(chapterAt(p, 0).scenes->begin(), scene(42, "Gate")); },
       openUpTo(chapter30), false},
      {"new book", [](qv::Project& p) { p.books->push_back(book(11, "Undertow")); }, openUpTo(chapter30), false},
      {"delete one scene and add another",
       [](qv::Project& p) {
         // Scenes 40 and 41 become 41 and 42. The count stays at two, so comparing sizes alone
         // would miss this change.
         chapterAt(p, 0).scenes->erase(chapterAt(p, 0).scenes->begin());
         chapterAt(p, 0).scenes->push_back(scene(42, "Gate"));
       },
       openUpTo(chapter30), false},
      {"no change", [](qv::Project&) {}, openUpTo(chapter30), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new tracker for each case, because it remembers the previous tree; with nothing to
    // compare, the first update always reports a replacement.
    qv::TreeSignatureTracker tracker;
    qv::ProjectTreeInputs in;
    in.project = base();
    const auto first = tracker.update(qv::TreeSection::books, qv::buildBooksRoot(in), c.expanded);
    EXPECT_TRUE(first.replaced);
    c.change(*in.project);
    const auto second = tracker.update(qv::TreeSection::books, qv::buildBooksRoot(in), c.expanded);
    EXPECT_EQ(!second.replaced, c.kept);
    // A kept view also keeps its signature, even after an append or a removal, so a view key made
    // from it does not change.
    EXPECT_EQ(second.signature == first.signature, c.kept);
  }
}

TEST(TreeSignature, PlanningAndWorldReorderingsReplaceTheirViews) {
  qv::TreeSignatureTracker tracker;
  qv::ProjectTreeInputs in;
  auto map = [](int id, QString name) {
    qv::MindMap m{};
    m.id = uid(id);
    m.name = std::move(name);
    return m;
  };
  in.mindMaps = {map(1, "Alpha"), map(2, "Gamma")};
  const QSet<QString> open{"cat:mindMaps"};
  tracker.update(qv::TreeSection::planning, qv::buildPlanningRoot(in), open);
  in.mindMaps.push_back(map(3, "Beta"));  // sorts between the two
  // Added at the end of the input but sorted by name, giving Alpha, Beta, Gamma: an insertion in
  // the middle, not an append.
  EXPECT_TRUE(tracker.update(qv::TreeSection::planning, qv::buildPlanningRoot(in), open).replaced);
  in.mindMaps.push_back(map(4, "Zulu"));  // sorts last under an open category
  EXPECT_FALSE(tracker.update(qv::TreeSection::planning, qv::buildPlanningRoot(in), open).replaced);

  auto node = [](int id, QString name) {
    qv::WorldNode w{};
    w.id = uid(id);
    w.name = std::move(name);
    w.type = qv::WorldNodeType::character;
    return w;
  };
  std::vector<qv::WorldNode> nodes{node(5, "Ada"), node(6, "Bram")};
  tracker.update(qv::TreeSection::world, qv::buildWorldRoot(nodes), {});
  nodes[0].name = "Zed";  // a rename that moves it among its siblings
  // The order goes from Ada, Bram to Bram, Zed, so node 5 now follows node 6.
  EXPECT_TRUE(tracker.update(qv::TreeSection::world, qv::buildWorldRoot(nodes), {}).replaced);
  nodes[1].name = "Bramwell";
  // Bramwell still sorts before Zed, so this rename changes a label and no position.
  EXPECT_FALSE(tracker.update(qv::TreeSection::world, qv::buildWorldRoot(nodes), {}).replaced);
}

TEST(TreeSignature, SameStructureSameSignatureAndProjectInTheViewKey) {
  qv::ProjectTreeInputs in;
  in.project = base();
  const auto a = qv::treeStructureSignature(qv::buildBooksRoot(in));
  (*chapterAt(*in.project, 0).scenes)[1].title = "Renamed";
  EXPECT_EQ(qv::treeStructureSignature(qv::buildBooksRoot(in)), a);
  // Same two scenes in the other order: the signature depends on order as well as on which items
  // there are.
  std::swap((*chapterAt(*in.project, 0).scenes)[0], (*chapterAt(*in.project, 0).scenes)[1]);
  EXPECT_NE(qv::treeStructureSignature(qv::buildBooksRoot(in)), a);
  EXPECT_EQ(qv::treeSectionViewKey(qv::TreeSection::world, uid(1), 42), "world-" + uid(1).toString() + "-42");
}

TEST(TreeExpansionService, StoresASetPerScopeAndProjectAndReadsBadValuesAsAbsent) {
  qv::MemoryPreferences prefs;
  const QSet<QString> keys{"fm:x", uid(30).toString()};
  qv::TreeExpansionService::save(prefs, "workspace", uid(1), keys);
  EXPECT_EQ(qv::TreeExpansionService::key("workspace", uid(1)), "tree_expansion_workspace_" + uid(1).toString());
  EXPECT_EQ(qv::TreeExpansionService::load(prefs, "workspace", uid(1)), keys);
  EXPECT_TRUE(qv::TreeExpansionService::load(prefs, "workspace", uid(2)).isEmpty());
  // A scope that merely begins with the same word must not read the other's set.
  EXPECT_TRUE(qv::TreeExpansionService::load(prefs, "workspace_sections", uid(1)).isEmpty());

  // One bad element spoils the whole list: ["ok", null] loads as empty, not as a set holding "ok".
  for (const char* bad : {"not json", "{\"a\":1}", "[1,2]", "[\"ok\", null]", ""}) {
    SCOPED_TRACE(bad);
    // Written straight under the service's own key, since save() would not produce such values.
    prefs.setString(qv::TreeExpansionService::key("workspace", uid(3)), QString::fromUtf8(bad));
    EXPECT_TRUE(qv::TreeExpansionService::load(prefs, "workspace", uid(3)).isEmpty());
  }
}

}  // namespace
