// A feature plugs into the palette, the project tree and the server's notices from its own files
// (almanac_feature.h) and nothing else: once it registers, each offers and runs what it brought; once
// it is gone, what was offered says it is not available yet.

#include "platform/async/user_action.h"
#include "platform/core/not_available.h"
#include "studio/frame/workspace_tabs/planning_kind_looks.h"
#include "studio/frame/workspace_tabs/planning_kind_registry.h"
#include "studio/frame/workspace_tabs/project_tree_services.h"
#include "studio/frame/workspace_tabs/workspace_tab_opener.h"
#include "studio/project/project_tree_commands.h"
#include "studio/project/project_tree_item_model.h"
#include "studio/project/project_tree_style.h"
#include "studio/project/workspace_tree.h"
#include "studio/providers/project_tree_lists.h"
#include "studio/providers/project_update_rules.h"
#include "studio/theme/theme.h"
#include "tests/studio/project/almanac_feature.h"
#include "tests/studio/project/project_tree_view_fixture.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <QVBoxLayout>

#include <algorithm>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::pumpUntil;
using qvtest::almanac::AlmanacFeature;

// The pointer leads into the vector that was passed in. Keep that vector in a variable to use the
// entry, as `plus` is below; with a temporary the result is good for a comparison with null in the
// same expression and no more.
const TreeMenuEntry* entryOf(const std::vector<TreeMenuEntry>& entries, const QString& label) {
  for (const auto& e : entries)
    if (e.label == label) return &e;
  return nullptr;
}

// Points at the command held by the registry, so it must not be used after its feature
// unregisters. Null means that no registered command has this key.
const PaletteCommand* paletteCommand(const QString& key) {
  for (const PaletteCommand* command : registeredPaletteCommands())
    if (command->key == key) return command;
  return nullptr;
}

// The project tree over the server double's manuscript, in a window for its snack bars.
struct TreeWindow {
  // Declared first so that it is destroyed last: the window, and with it the tree, goes while the
  // container and the server double it reads from still exist.
  ManuscriptFixture m;
  std::shared_ptr<qvtest::project_tree::RecordingOpener> opener =
      std::make_shared<qvtest::project_tree::RecordingOpener>();
  // Declared ahead of the reporter that writes to it, so it outlives the reporter's scope.
  QStringList userErrors;
  std::optional<UserErrorReporterScope> reporter;
  QWidget window;
  // Owned by the window through Qt's parent link, so it is not deleted here.
  WorkspaceTree* tree = nullptr;

  TreeWindow() {
    using qvtest::project_tree::listTask;
    // The books' front and back matter are the local server's.
    qvtest::LocalBacking::of(m.server).route(QStringLiteral("frontMatter"), QStringLiteral("getPagesForBook"), {});
    // Each planning list is replaced by an empty one, which leaves the books section as the part
    // of the tree with content from the server. The opener is replaced by one that logs what it is
    // asked to open, so no real tab is needed.
    const OptionalId pid(kProjectId);
    m.extraOverrides = {
        workspaceTabOpenerProvider.overrideWithValue(std::shared_ptr<WorkspaceTabOpener>(opener)),
        planningFoldersProvider(pid).overrideWith([](state::Ref&) { return listTask(std::vector<PlanningFolder>{}); }),
        notesProvider(pid).overrideWith([](state::Ref&) { return listTask(std::vector<Note>{}); }),
        researchBoardsProvider(pid).overrideWith([](state::Ref&) { return listTask(std::vector<ResearchBoard>{}); }),
        plotsProvider(pid).overrideWith([](state::Ref&) { return listTask(std::vector<Plot>{}); }),
        mindMapsProvider(pid).overrideWith([](state::Ref&) { return listTask(std::vector<MindMap>{}); }),
        worldNodesProvider(pid).overrideWith([](state::Ref&) { return listTask(std::vector<WorldNode>{}); }),
        timelinesProvider(pid).overrideWith([](state::Ref&) { return listTask(std::vector<Timeline>{}); }),
    };
    // The overrides are in place before the restart, and the project is loaded before the tree is
    // built on top of it.
    m.restart();
    m.loadProject();
    // Catches messages meant for the author. Menu actions return nothing, so a failure inside one
    // can be seen only here.
    reporter.emplace([this](QObject*, const QString& message) { userErrors << message; });
    auto* layout = new QVBoxLayout(&window);
    tree = new WorkspaceTree(m.ref(), &window);
    layout->addWidget(tree);
    window.resize(900, 700);
    window.show();
  }
  // The books load asynchronously, so the row is polled for. A test calls this before it uses
  // scene() or the books' rows.
  bool shows(const Uuid& id) {
    return pumpUntil([&] { return tree->model(TreeSection::books)->indexForKey(id.toString()).isValid(); });
  }
  // Copies the node out of the model, so it stays usable when the model is rebuilt. The scene's
  // row must exist, which shows(kSceneId) establishes.
  WSNode scene() {
    auto* model = tree->model(TreeSection::books);
    return *model->payload(model->indexForKey(kSceneId.toString()));
  }
  // Asks the commands anew on each call, so the list reflects the features registered at that
  // moment. Entries from an earlier call stay as they were.
  std::vector<TreeMenuEntry> booksPlus() { return tree->commands().sectionCreateEntries(TreeSection::books); }
  std::vector<TreeMenuEntry> sceneMenu() {
    return tree->commands().menuEntriesFor(TreeSection::books, QModelIndex(), scene());
  }
};

TEST(FeatureRegistration, AFeatureRegisteredFromItsOwnFilesIsOfferedEverywhereAndMissedWhenGone) {
  AlmanacFeature almanac;  // outlives the tree's state, which reads its list
  // Harbour is on the shelf from the start. Tide has an id but joins the shelf late, so its row
  // can appear only through a refresh.
  const Uuid harbour = Uuid::mint(), tide = Uuid::mint();
  almanac.shelf = {{harbour, QStringLiteral("Harbour Almanac")}};
  // The same notice is sent twice, once while the feature is registered and once after it has
  // gone, so any difference comes from the registration.
  ProjectEntityUpdate notice;
  notice.entityType = QStringLiteral("almanac");
  notice.entityId = tide;
  notice.projectId = kProjectId;

  // Before it registers nobody knows it.
  {
    TreeWindow before;
    ASSERT_TRUE(before.shows(kSceneId));
    EXPECT_EQ(paletteCommand("newAlmanac"), nullptr);
    EXPECT_EQ(entryOf(before.booksPlus(), "New Almanac"), nullptr);
    EXPECT_EQ(entryOf(before.sceneMenu(), "Add to Almanac"), nullptr);
    EXPECT_FALSE(before.tree->model(TreeSection::books)->indexForKey("almanac:" + harbour.toString()).isValid());
    // An entity type without a rule of its own falls back to the label "Item".
    EXPECT_EQ(projectUpdateRule("almanac").label, "Item");
  }

  almanac.registerItself();
  // Registrations are shared by the whole process, and a failing ASSERT returns from the test
  // early. The destructor then unregisters the feature so that later tests do not meet it. `done`
  // prevents a second removal after the test has done it itself. Being declared before the window,
  // it acts after the tree is gone.
  struct Gone {
    AlmanacFeature& feature;
    bool done = false;
    ~Gone() {
      if (!done) feature.unregisterItself();
    }
  } gone{almanac};
  TreeWindow w;
  ASSERT_TRUE(w.shows(kSceneId));

  // The palette lists and runs its command.
  const PaletteCommand* listed = paletteCommand("newAlmanac");
  ASSERT_NE(listed, nullptr);
  // A copy, because the registry's own command goes away with the feature, and the test runs this
  // one again after that.
  const PaletteCommand command = *listed;
  std::vector<PaletteCreated> madeInPalette;
  PaletteCommandContext context;
  context.ref = w.m.ref().shared_from_this();
  context.command = &command;
  context.target = kProjectId;
  context.created = [&](const PaletteCreated& made) { madeInPalette.push_back(made); };
  qvtest::await(paletteCommandRun(command)(context));
  ASSERT_EQ(madeInPalette.size(), 1u);
  EXPECT_EQ(madeInPalette[0].title, "Tide Almanac");

  // The tree offers its kind beside the books' own and opens what it made; the scene rows carry its
  // entry after the tree's own.
  const auto plus = w.booksPlus();
  ASSERT_NE(entryOf(plus, "New Almanac"), nullptr);
  // The action returns before its work is finished; the opener's log shows when the new item has
  // been opened.
  entryOf(plus, "New Almanac")->action();
  ASSERT_TRUE(pumpUntil([&] { return w.opener->log.size() == 1; })) << w.userErrors.join("; ").toStdString();
  EXPECT_TRUE(w.opener->log[0].startsWith("open note:")) << w.opener->log[0].toStdString();
  const auto sceneMenu = w.sceneMenu();
  ASSERT_FALSE(sceneMenu.empty());
  EXPECT_EQ(sceneMenu.back().label, "Add to Almanac");
  sceneMenu.back().action();
  // One call each from the palette, the books' menu and the scene's menu. The order is checked
  // further down, where the whole list is compared.
  ASSERT_TRUE(pumpUntil([&] { return almanac.calls.size() == 3; }));

  // The tree lists its almanacs after the books, with its icon, its own entries and its tab.
  auto* books = w.tree->model(TreeSection::books);
  // Keys of a feature's rows carry its kind in front of the id, which keeps them apart from the
  // books' rows, looked up by bare id.
  const QModelIndex row = books->indexForKey("almanac:" + harbour.toString());
  ASSERT_TRUE(row.isValid());
  // The last top-level row, so the almanacs follow the books.
  EXPECT_EQ(row.row(), books->rowCount() - 1);
  const WSNode almanacRow = *books->payload(row);
  EXPECT_EQ(almanacRow.label(), "Harbour Almanac");
  EXPECT_EQ(treeRowIcon(Theme{}, almanacRow).name, "event");
  const auto rowMenu = w.tree->commands().menuEntriesFor(TreeSection::books, row, almanacRow);
  QStringList rowLabels;
  for (const auto& e : rowMenu) rowLabels << e.label;
  EXPECT_EQ(rowLabels, QStringList({"Open", "Print Almanac"}));
  // "Open" comes first in the list just checked. The log grows to two because the item made from
  // the menu was opened before.
  rowMenu[0].action();
  ASSERT_TRUE(pumpUntil([&] { return w.opener->log.size() == 2; }));
  EXPECT_EQ(w.opener->log[1], "open note:" + harbour.toString() + " Harbour Almanac");

  // A server notice of its kind refreshes its list, and the tree shows what it now holds.
  EXPECT_EQ(projectUpdateRule("almanac").label, "Almanac");
  // Changing the shelf alone tells nobody. The row for Tide appears once the notice has
  // invalidated the list and the tree has read it again.
  almanac.shelf.push_back({tide, QStringLiteral("Tide Almanac")});
  invalidateProvidersForProjectUpdate(w.m.ref(), notice);
  // The three earlier calls plus exactly one refresh, in the order in which they were made.
  EXPECT_EQ(almanac.calls, (QStringList{"palette " + kProjectId.toString(), "tree " + kProjectId.toString(),
                                        "scene " + kSceneId.toString(), "refresh all"}));
  EXPECT_TRUE(pumpUntil([&] { return books->indexForKey("almanac:" + tide.toString()).isValid(); }));

  // Gone, what was still on screen says so in the author's words, and a notice refreshes nothing.
  almanac.unregisterItself();
  // From here the guard has nothing left to undo.
  gone.done = true;
  // The copied command is still callable, but its service is gone. Awaiting it must throw the
  // error with the feature's own wording, and simply finishing counts as a failure.
  try {
    qvtest::await(paletteCommandRun(command)(context));
    ADD_FAILURE() << "the palette ran a command nobody serves";
  } catch (const NotAvailableError& e) {
    EXPECT_EQ(e.message(), "Almanacs are not available yet.");
  }
  // This entry was built while the feature was registered, like a menu left open. Its failure does
  // not come back as an exception but through the reporter, so the test waits for the message.
  entryOf(plus, "New Almanac")->action();
  ASSERT_TRUE(pumpUntil([&] { return !w.userErrors.isEmpty(); }));
  EXPECT_EQ(w.userErrors, QStringList({"Almanacs are not available yet."}));
  EXPECT_EQ(entryOf(w.booksPlus(), "New Almanac"), nullptr);
  EXPECT_EQ(entryOf(w.sceneMenu(), "Add to Almanac"), nullptr);
  // Four calls as before: the second notice reached no handler. The log stays at two as well, so
  // the stale entry opened nothing.
  invalidateProvidersForProjectUpdate(w.m.ref(), notice);
  EXPECT_EQ(almanac.calls.size(), 4);
  EXPECT_EQ(w.opener->log.size(), 2) << "nothing more opened";
}

// A planning kind's look is what its feature registered: the tree's caption, key, icon, entries and
// messages for that kind all read it, with no table of the tree edited.
TEST(FeatureRegistration, ThePlanningTablesReadTheLookAKindRegistered) {
  // The look is shared by the whole process, so the studio's own is saved here and registered
  // again by Restore, even when an ASSERT ends the test early.
  const PlanningKindLook studio = planningKindLook(TreePlanningKind::note);
  struct Restore {
    PlanningKindLook look;
    ~Restore() { registerPlanningKindLook(look); }
  } restore{studio};
  // Starts from a copy, so fields that are not set below keep the studio's values. The ones that
  // are set differ from the originals, so a table that still held its own text, icon or colour
  // would show up.
  PlanningKindLook jottings = studio;
  jottings.categoryName = QStringLiteral("jottings");
  jottings.caption = QStringLiteral("Jottings");
  jottings.noun = QStringLiteral("jotting");
  jottings.plural = QStringLiteral("jottings");
  jottings.newLabel = QStringLiteral("New Jotting");
  jottings.icon = QStringLiteral("edit_note");
  jottings.color = 0x123456;
  jottings.renamable = false;
  registerPlanningKindLook(jottings);

  Note note{};
  note.id = Uuid::mint();
  note.projectId = kProjectId;
  note.name = QStringLiteral("Gull sightings");
  ProjectTreeInputs inputs;
  inputs.notes = {note};
  // Builds the section straight from the inputs, without a tree or a server, so these checks
  // concern the tables alone.
  const ProjectTreeNode root = buildPlanningRoot(inputs);
  // The category's key is "cat:" followed by the registered category name. Its row must be found
  // under the new name.
  const auto category = std::find_if(root.children.begin(), root.children.end(),
                                     [](const ProjectTreeNode& n) { return n.key == "cat:jottings"; });
  ASSERT_NE(category, root.children.end());
  ASSERT_TRUE(category->payload);
  EXPECT_EQ(category->payload->title, "Jottings");
  ASSERT_EQ(category->children.size(), 1u);
  // The row keeps the kind note: a look changes how a kind appears and not what it is. The node is
  // copied for use in the menu checks below.
  const WSNode row = *category->children[0].payload;
  EXPECT_EQ(row.kind, WSKind::note);
  const TreeRowIcon icon = treeRowIcon(Theme{}, row);
  EXPECT_EQ(icon.name, "edit_note");
  EXPECT_EQ(icon.color, QColor::fromRgb(0x123456));

  TreeWindow w;
  ASSERT_TRUE(w.shows(kSceneId));
  // The entries are worked out from the node alone; an empty index is enough, as these rows are
  // not in the window's own tree, whose note list is empty.
  const auto categoryMenu = w.tree->commands().menuEntriesFor(TreeSection::planning, QModelIndex(), *category->payload);
  EXPECT_NE(entryOf(categoryMenu, "New Jotting"), nullptr);
  const auto rowMenu = w.tree->commands().menuEntriesFor(TreeSection::planning, QModelIndex(), row);
  EXPECT_NE(entryOf(rowMenu, "Delete"), nullptr);
  // Delete stays while Rename is missing, so the flag removes one entry and not the whole menu.
  EXPECT_EQ(entryOf(rowMenu, "Rename"), nullptr) << "the look says it renames elsewhere";

  // While this scope lives, the kinds have no steps for making an item. The request must then fail
  // with a message built from the registered caption, "Jottings", which shows that the error texts
  // read the look too.
  const PlanningKindsScope noSteps{true};
  try {
    qvtest::await(tree_services::newPlanningItem(nullptr, w.m.ref(), TreePlanningKind::note, kProjectId));
    ADD_FAILURE() << "a kind with no steps made an item";
  } catch (const NotAvailableError& e) {
    EXPECT_EQ(e.message(), "Jottings are not available yet.");
  }
}

}  // namespace
}  // namespace qv::test
