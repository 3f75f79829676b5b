/*
 * Runs a real workspace tree over a server double and checks its row menus, delete questions and
 * drag and drop. MenuFixture installs recording steps for the other areas before it builds the
 * tree, then waits for the sample book's row. Tests run a menu entry or send a drop, then pump the
 * event loop until the result shows in a log, a server call or a message. Lists changed by a test
 * reach the tree after their provider is invalidated. The filing and sorting rules are also
 * checked as plain functions, without a window.
 */
#include "studio/project/project_tree_commands.h"

#include "platform/async/user_action.h"
#include "platform/core/not_available.h"
#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/snack_bar_host.h"
#include "studio/frame/workspace_tabs/planning_kind_registry.h"
#include "studio/frame/workspace_tabs/project_tree_services.h"
#include "studio/frame/workspace_tabs/tree_kind_registry.h"
#include "studio/project/project_tree_filing.h"
#include "studio/project/project_tree_item_model.h"
#include "studio/project/workspace_tree.h"
#include "tests/studio/project/project_tree_view_fixture.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QDropEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace qvtest::project_tree;
using qv::TreeSection;
using qv::WSKind;
using qvtest::pumpUntil;

// Every call the menus make to other areas, as "name args". It stands in for the areas' registered
// steps while it is installed; the areas it does not serve say they are not available yet, and the
// planning kinds keep the studio's rename.
struct RecordingServices {
  // Kept in the order of the calls; tests compare it whole and clear it between steps.
  QStringList log;
  // The three answers below are set by the test before it runs an entry. Left unset, they stand
  // for a dialog that was cancelled.
  std::optional<qv::TreeWorldNodeChoice> worldAnswer;
  std::optional<qv::NewTimelineResult> timelineAnswer;
  // Shared by the planning kinds: whichever one is asked to create gives this answer.
  std::optional<qv::TreeCreatedItem> created;
  // The call is logged before it fails, so a refused create still adds a line.
  bool failCreate = false;
  bool createNotThere = false;  // the create answers as an area not installed yet

  // The steps capture this object, so it must be alive whenever one of them is called. Their
  // bodies do not await anything, so an entry is in the log as soon as the step has been called.
  void install() {
    qv::TreeWorldBuildingSteps world;
    // Logs the type the menu asked for. The answer may hold another type, as when the author
    // switches it in the dialog.
    world.askNode = [this](qv::TreeAnchor, qv::state::SharedRef,
                           qv::WorldNodeType type) -> QCoro::Task<std::optional<qv::TreeWorldNodeChoice>> {
      log << "askWorldNode " + QString::number(int(type));
      co_return worldAnswer;
    };
    world.createNode = [this](qv::state::SharedRef, qv::WorldNode node) -> QCoro::Task<void> {
      // The four values go into one arg() call, which replaces the markers in a single pass, so a
      // percent sign in a node's name cannot disturb the rest. A node without a parent is logged
      // as "top".
      log << QStringLiteral("createWorldNode %1 %2 %3 %4")
                 .arg(node.name, QString::number(int(node.type)), node.parentId ? node.parentId->toString() : "top",
                      QString::number(node.sortOrder));
      if (failCreate) throw qv::Error("the server is away");
      // A different type of error from the one above, because the commands word it differently:
      // this message is shown alone, without "Error creating node" before it.
      if (createNotThere) throw qv::NotAvailableError::ofSingular("World building");
      co_return;
    };
    qv::registerTreeWorldBuilding(std::move(world));

    qv::TreeTimelineSteps timelines;
    // Leaves no line in the log, so a new timeline shows up there as its one write.
    timelines.askNew = [this](qv::TreeAnchor, qv::state::SharedRef) -> QCoro::Task<std::optional<qv::NewTimelineResult>> {
      co_return timelineAnswer;
    };
    // The folder is read from the timeline itself, which shows whether it was set before the write
    // and not by a second call.
    timelines.add = [this](qv::state::SharedRef, qv::Uuid, qv::Timeline timeline) -> QCoro::Task<void> {
      log << "addTimeline " + timeline.name + " " + (timeline.folderId ? timeline.folderId->toString() : "root");
      co_return;
    };
    qv::registerTreeTimelines(std::move(timelines));

    // Replaces creating, filing and deleting for these five kinds and keeps whatever other steps
    // the studio has registered for them.
    for (const auto kind : {qv::TreePlanningKind::mindMap, qv::TreePlanningKind::researchBoard,
                            qv::TreePlanningKind::timeline, qv::TreePlanningKind::plot, qv::TreePlanningKind::note}) {
      const qv::PlanningKindSteps* studio = qv::registeredPlanningKind(kind);
      // A kind the studio has not registered gives null and starts from blank steps.
      qv::PlanningKindSteps steps = studio ? *studio : qv::PlanningKindSteps{};
      // The kind goes into the log as its number, so expectations build the same text from the
      // enum value.
      steps.create = [this, kind](QPointer<QWidget>, qv::state::SharedRef,
                                  qv::Uuid) -> QCoro::Task<std::optional<qv::TreeCreatedItem>> {
        log << "new " + QString::number(int(kind));
        co_return created;
      };
      // Logged as "file", then the kind, the item and the folder, with "root" for no folder. The
      // project id is not recorded.
      steps.moveToFolder = [this, kind](qv::state::SharedRef, qv::Uuid id, qv::Uuid,
                                        std::optional<qv::Uuid> folder) -> QCoro::Task<void> {
        log << QStringLiteral("file %1 %2 %3").arg(QString::number(int(kind)), id.toString(),
                                                    folder ? folder->toString() : "root");
        co_return;
      };
      steps.remove = [this, kind](qv::state::SharedRef, qv::Uuid id, qv::Uuid) -> QCoro::Task<void> {
        log << "delete " + QString::number(int(kind)) + " " + id.toString();
        co_return;
      };
      qv::registerPlanningKind(kind, std::move(steps));
    }

    qv::TreePlanningFolderSteps folders;
    // An update is logged as a move, with the parent the folder has after the change.
    folders.update = [this](qv::state::SharedRef, qv::PlanningFolder folder) -> QCoro::Task<void> {
      log << "moveFolder " + folder.id.toString() + " " + (folder.parentId ? folder.parentId->toString() : "root");
      co_return;
    };
    folders.remove = [this](qv::state::SharedRef, qv::PlanningFolder folder) -> QCoro::Task<void> {
      log << "deleteFolder " + folder.id.toString();
      co_return;
    };
    // Logs the name and not the id, so a test can tell whether the step got the fresh record or an
    // old one.
    folders.rename = [this](qv::TreeAnchor, qv::state::SharedRef, qv::PlanningFolder folder) -> QCoro::Task<void> {
      log << "renameFolder " + folder.name;
      co_return;
    };
    qv::registerTreePlanningFolders(std::move(folders));
  }
};

// Turns a menu into a list that can be compared whole. A divider becomes a dash, so its place is
// checked along with the labels.
QStringList labels(const std::vector<qv::TreeMenuEntry>& entries) {
  QStringList out;
  for (const auto& e : entries) out << (e.type == qv::TreeMenuEntry::Type::divider ? QStringLiteral("—") : e.label);
  return out;
}

// Finds the first entry with the label, or null. The pointer leads into the given vector, so the
// vector has to be kept while it is used. Entries of submenus are not searched.
const qv::TreeMenuEntry* entry(const std::vector<qv::TreeMenuEntry>& entries, const QString& label) {
  for (const auto& e : entries)
    if (e.label == label) return &e;
  return nullptr;
}

// Gives the first draft of the sample a second part, so that there is a neighbour to swap with.
// The sample must have a book with a draft that has a part.
qv::Project twoPartProject() {
  auto p = qv::test::sampleProject();
  auto& draft = (*(*p.books)[0].drafts)[0];
  // A full copy of the existing part; just the id, title and sort order are changed to make it a
  // part of its own.
  qv::BookPart second = (*draft.parts)[0];
  second.id = uid(91);
  second.title = "Part Two";
  second.sortOrder = 2;
  draft.parts->push_back(second);
  return p;
}

// The tree over the server double's manuscript, inside a window for its dialogs and snack bars.
struct MenuFixture {
  // The studio's registrations come back when the fixture goes.
  const qv::TreeServicesScope areas{true};
  // Declared ahead of the tree and its window, and so destroyed after them, since members go in
  // reverse order.
  const qv::PlanningKindsScope planningKinds;
  // Must come before the window: the tree in it works with references taken from here.
  qv::test::ManuscriptFixture m;
  // Stands in for the studio's tabs and logs what the tree opens and closes.
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  std::shared_ptr<RecordingServices> services = std::make_shared<RecordingServices>();
  std::vector<qv::PlanningFolder> folders;
  bool foldersLoadSlowly = false;  // each load of the folder list takes an hour of the fake clock
  std::vector<qv::Note> notes;
  std::vector<qv::ResearchBoard> researchBoards;
  std::vector<qv::Plot> plots;
  std::vector<qv::MindMap> mindMaps;
  std::vector<qv::WorldNode> worldNodes;
  std::vector<qv::Timeline> timelines;
  QStringList userErrors;
  // Declared after the list it writes to, so it stops reporting before the list is destroyed. It
  // is optional because it is set up late in the constructor.
  std::optional<qv::UserErrorReporterScope> reporter;
  QWidget window;
  // Owned by the window as its child, so it is not deleted here.
  qv::WorkspaceTree* tree = nullptr;

  // The order matters: the recording steps and overrides are in place before the project loads,
  // and the project is loaded before the tree is built. The constructor returns once the book has
  // a row, so tests can look up rows at once.
  explicit MenuFixture(const qv::Project& project = twoPartProject()) : m(project) {
    services->install();
    // The books' front and back matter and the order of their parts are the local server's.
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(m.server);
    backing.route(QStringLiteral("frontMatter"), QStringLiteral("getPagesForBook"), {});
    backing.route(QStringLiteral("bookPart"), QStringLiteral("reorderParts"), {});
    // Each list provider reads its vector when it loads, not now. A test therefore fills the
    // vector first and invalidates the provider afterwards. The providers are keyed by this
    // project's id, so the overrides hold for that project alone.
    m.extraOverrides = {
        qv::workspaceTabOpenerProvider.overrideWithValue(std::shared_ptr<qv::WorkspaceTabOpener>(opener)),
        qv::planningFoldersProvider(qv::OptionalId(project.id)).overrideWith([this](qv::state::Ref&) {
          // The slow load waits on the fake clock, so a test decides when it ends by advancing the
          // clock.
          if (foldersLoadSlowly) return slowListTask(&m.clock, folders);
          return listTask(folders);
        }),
        qv::notesProvider(qv::OptionalId(project.id)).overrideWith([this](qv::state::Ref&) { return listTask(notes); }),
        qv::researchBoardsProvider(qv::OptionalId(project.id)).overrideWith([this](qv::state::Ref&) {
          return listTask(researchBoards);
        }),
        qv::plotsProvider(qv::OptionalId(project.id)).overrideWith([this](qv::state::Ref&) { return listTask(plots); }),
        qv::mindMapsProvider(qv::OptionalId(project.id)).overrideWith([this](qv::state::Ref&) {
          return listTask(mindMaps);
        }),
        qv::worldNodesProvider(qv::OptionalId(project.id)).overrideWith([this](qv::state::Ref&) {
          return listTask(worldNodes);
        }),
        qv::timelinesProvider(qv::OptionalId(project.id)).overrideWith([this](qv::state::Ref&) {
          return listTask(timelines);
        }),
    };
    // Comes after the overrides are set, so that the project loads with them in place.
    m.restart();
    m.loadProject();
    reporter.emplace([this](QObject*, const QString& message) { userErrors << message; });
    window.resize(900, 700);
    auto* layout = new QVBoxLayout(&window);
    tree = new qv::WorkspaceTree(m.ref(), &window);
    layout->addWidget(tree);
    window.show();
    EXPECT_TRUE(pumpUntil([&] { return tree->model(TreeSection::books)->indexForKey(qv::test::kBookId.toString()).isValid(); }));
  }

  // Passes an invalid index, so the entries come from the node alone and a test can ask about rows
  // that the tree does not hold.
  std::vector<qv::TreeMenuEntry> menu(const qv::WSNode& node, TreeSection section = TreeSection::books) {
    return tree->commands().menuEntriesFor(section, QModelIndex(), node);
  }
  // Copies the payload of a row that the tree really has. A missing key records a failure and
  // gives a blank node, because a function that returns a value cannot use ASSERT.
  qv::WSNode nodeOf(TreeSection section, const QString& key) {
    const auto index = tree->model(section)->indexForKey(key);
    EXPECT_TRUE(index.isValid()) << key.toStdString();
    return index.isValid() ? *tree->model(section)->payload(index) : qv::WSNode{};
  }
  // The ASSERT leaves this helper and not the test that called it, so the test goes on after a
  // missing label.
  void run(const std::vector<qv::TreeMenuEntry>& entries, const QString& label) {
    const auto* e = entry(entries, label);
    ASSERT_TRUE(e) << label.toStdString();
    e->action();
  }
  // The question on screen (closed ones may linger hidden until they are deleted).
  qv::ConfirmDeleteDialog* openQuestion() {
    for (auto* dialog : window.findChildren<qv::ConfirmDeleteDialog*>())
      if (dialog->isVisible()) return dialog;
    return nullptr;
  }
  // Waits for the question and then looks it up again; null when none appeared in time.
  qv::ConfirmDeleteDialog* question() {
    pumpUntil([&] { return openQuestion() != nullptr; });
    return openQuestion();
  }
  // Closing may take a turn of the event loop, so tests wait here before they ask the next
  // question; otherwise question() could find the old dialog.
  bool noQuestion() {
    return pumpUntil([&] { return openQuestion() == nullptr; });
  }
  // Compares the method name and not the service it belongs to.
  int callsOf(const QString& method) {
    int n = 0;
    for (const auto& call : m.server.calls()) n += call.method == method;
    return n;
  }
  QString snack() { return qv::SnackBarHost::of(&window)->currentText(); }
};

// A row with just a kind, an id and a title. Tests add the fields that the kind's menu depends on.
// The id defaults to 1, so give another one where rows must differ.
qv::WSNode node(WSKind kind, int id = 1) {
  qv::WSNode n;
  n.kind = kind;
  n.id = uid(id);
  n.title = "Item";
  return n;
}

TEST(ProjectTreeMenus, EachKindOffersItsEntriesInOrder) {
  MenuFixture f;
  auto inactive = node(WSKind::draft);
  auto active = inactive;
  // The active flag is the one difference from the draft above, and it takes "Set Active" out of
  // the menu.
  active.isActive = true;
  auto pictureBook = node(WSKind::pictureBook);
  auto page = node(WSKind::pictureBookPage);
  page.pictureBookId = uid(2);
  auto standalone = node(WSKind::screenplayDocument);
  standalone.projectId = uid(3);
  auto episode = standalone;
  qv::ScreenplayEpisode ep{};
  ep.seasonId = uid(99);  // a season the project does not hold
  ep.sortOrder = 0;
  episode.episode = ep;
  // The project holds no other season, so this one is first and last at once and gets no entries
  // for moving.
  auto season = node(WSKind::screenplaySeason);
  season.projectId = uid(3);
  qv::ScreenplaySeason s{};
  s.sortOrder = 0;
  season.season = s;
  auto world = node(WSKind::world);
  auto worldFolder = world;
  worldFolder.isFolder = true;
  auto category = node(WSKind::planningCat);
  // A category row stands for a kind of item and not for a stored record, so it has no id; its
  // category says what "New" creates.
  category.id.reset();
  category.planningCat = qv::WSPlanningCat::notes;
  auto folder = node(WSKind::planningFolder);
  folder.planningCat = qv::WSPlanningCat::mindMaps;
  auto chapter = node(WSKind::chapter);
  chapter.draftId = uid(4);
  auto fm = node(WSKind::frontMatter);
  // The front matter row is a heading over pages and has no id of its own either.
  fm.id.reset();

  struct Case {
    const char* name;
    qv::WSNode node;
    TreeSection section;
    QStringList expected;
  };
  // The lists are compared in full, so an entry that is added, dropped or moved fails the case.
  // Near pairs show what decides: a world node can be opened but not renamed here, while a world
  // folder can be renamed but not opened.
  const Case cases[] = {
      {"book", node(WSKind::book), TreeSection::books,
       {"Open", "Preview…", "Formatting Theme…", "New Draft", "Rename Book", "—", "Delete Book"}},
      {"draft", inactive, TreeSection::books,
       {"Set Active", "New Chapter", "New Part", "Open Corkboard", "Open Plot Grid", "Rename Draft", "—", "Delete Draft"}},
      {"active draft", active, TreeSection::books,
       {"New Chapter", "New Part", "Open Corkboard", "Open Plot Grid", "Rename Draft", "—", "Delete Draft"}},
      {"part", node(WSKind::part), TreeSection::books, {"New Chapter", "Move Up", "Move Down", "Rename Part", "—", "Delete Part"}},
      {"chapter", chapter, TreeSection::books, {"Open", "New Scene", "Rename", "Move to Part…", "—", "Delete"}},
      {"scene", node(WSKind::scene), TreeSection::books, {"Open", "Rename", "—", "Delete"}},
      {"front matter", fm, TreeSection::books, {"Add Page"}},
      {"matter page", node(WSKind::customPage), TreeSection::books, {"Edit", "—", "Delete"}},
      {"picture book", pictureBook, TreeSection::books, {"Open", "New Page"}},
      {"picture book page", page, TreeSection::books, {"Open", "—", "Delete Page"}},
      {"comic book", node(WSKind::comicBook), TreeSection::books, {"Open"}},
      {"start screenplay", node(WSKind::screenplayProject), TreeSection::books, {"Open"}},
      {"standalone screenplay", standalone, TreeSection::books, {"Open"}},
      {"episode of an unknown season", episode, TreeSection::books, {"Open", "Edit Episode Details", "—", "Delete Episode"}},
      {"first and last season", season, TreeSection::books, {"New Episode", "Edit Season", "—", "Delete Season"}},
      {"world node", world, TreeSection::world, {"Open", "Add Folder", "Add Node", "—", "Delete"}},
      {"world folder", worldFolder, TreeSection::world, {"Add Folder", "Add Node", "Rename", "—", "Delete"}},
      {"planning category", category, TreeSection::planning, {"Add Folder", "New Note"}},
      {"planning folder", folder, TreeSection::planning, {"Add Folder", "New Mind Map", "Rename", "—", "Delete"}},
      {"mind map", node(WSKind::mindMap), TreeSection::planning, {"Open", "Rename", "—", "Delete"}},
      {"timeline", node(WSKind::timeline), TreeSection::planning, {"Open", "—", "Delete"}},
  };
  for (const auto& c : cases) {
    // Puts the name of the case into the message when its comparison fails.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(labels(f.menu(c.node, c.section)), c.expected);
  }
}

TEST(ProjectTreeMenus, SectionMenusOfferTheSectionsCreations) {
  MenuFixture f;
  auto& commands = f.tree->commands();
  EXPECT_EQ(labels(commands.sectionCreateEntries(TreeSection::books)),
            (QStringList{"New Book", "New Picture Book", "New Comic Book", "New Screenplay"}));
  // Creating in the planning section is done from its category and folder rows, so the section
  // itself has nothing to offer.
  EXPECT_TRUE(commands.sectionCreateEntries(TreeSection::planning).empty());
  const auto world = commands.sectionCreateEntries(TreeSection::world);
  EXPECT_EQ(labels(world), (QStringList{"Add Folder", "Add Node", "—", "Manage Templates"}));
  // A reference into the entries held above, which must stay alive for the checks that follow.
  const auto& groups = entry(world, "Add Node")->children;
  EXPECT_EQ(labels(groups),
            (QStringList{"Characters & Society", "Places", "Nature", "History & Events", "Items & Magic"}));
  EXPECT_EQ(labels(groups[1].children), (QStringList{"Add Location", "Add Business", "Add Transportation"}));
  EXPECT_EQ(groups[0].children.size(), 7u);
  QMenu* menu = qv::ProjectTreeCommands::buildMenu("World Building", world, &f.window);
  // The title becomes the first action of the menu, in capitals.
  EXPECT_EQ(menu->actions().first()->text(), "WORLD BUILDING");
  // The ampersand shows as itself, not as the mark of a shortcut letter ("Characters _Society").
  QMenu* addNode = nullptr;
  // Finds the submenu by the start of its title; actions without a menu are passed over.
  for (QAction* action : menu->actions())
    if (action->menu() && action->menu()->title().startsWith("Add Node")) addNode = action->menu();
  ASSERT_TRUE(addNode);
  const QAction* group = addNode->actions().first();
  EXPECT_EQ(QKeySequence::mnemonic(group->text()), QKeySequence());
  // Qt draws a doubled ampersand as a single one, while one alone would underline the letter after
  // it.
  EXPECT_EQ(group->text(), "Characters && Society");
}

TEST(ProjectTreeMenus, ScreenplayProjectsOfferOnlyScreenplaysAndSeasons) {
  // The same sample with another type: the type decides both what can be created and what the
  // section is called.
  auto p = qv::test::sampleProject();
  p.type = qv::ProjectType::screenplay;
  MenuFixture f(p);
  EXPECT_EQ(labels(f.tree->commands().sectionCreateEntries(TreeSection::books)),
            (QStringList{"New Screenplay", "New Season"}));
  EXPECT_EQ(f.tree->commands().sectionTitle(TreeSection::books), "Scripts");
}

TEST(ProjectTreeMenus, PartsMoveBySwappingWithTheirNeighbourAndNotPastTheEnds) {
  MenuFixture f;
  // Part rows carry the prefix "part:" before the id in their key, unlike book, chapter and scene
  // rows.
  const auto first = f.nodeOf(TreeSection::books, "part:" + qv::test::kPartId.toString());
  const auto second = f.nodeOf(TreeSection::books, "part:" + uid(91).toString());
  // The ends start nothing at all, so the one move sent afterwards is the only one.
  f.run(f.menu(first), "Move Up");
  // The second part is the last one, so there is no neighbour below it to swap with.
  f.run(f.menu(second), "Move Down");
  f.run(f.menu(first), "Move Down");
  // The count must be exactly one. Had a move at either end sent something, it would have come
  // earlier and been counted too.
  ASSERT_TRUE(pumpUntil([&] { return f.callsOf("reorderParts") == 1; }));
  QByteArray body;
  for (const auto& call : f.m.server.calls())
    if (call.method == "reorderParts") body = call.raw;
  // Looks for the two ids next to each other, the second part's first. The new order is therefore
  // 91 and then the sample's part, which is the swap that was asked for.
  EXPECT_TRUE(body.contains(("\"" + uid(91).toString() + "\",\"" + qv::test::kPartId.toString() + "\"").toUtf8()))
      << body.toStdString();
  EXPECT_TRUE(f.userErrors.isEmpty());
}

TEST(ProjectTreeMenus, DeletionsAskFirstAndShowFailures) {
  MenuFixture f;
  const auto scene = f.nodeOf(TreeSection::books, qv::test::kSceneId.toString());
  f.run(f.menu(scene), "Delete");
  auto* question = f.question();
  ASSERT_TRUE(question);
  question->cancelButton()->click();
  ASSERT_TRUE(f.noQuestion());
  EXPECT_EQ(f.callsOf("deleteScene"), 0) << "cancel sends nothing";

  // From here on the server refuses to delete scenes; chapters are not affected, as the last step
  // shows.
  f.m.tree.failMethod("deleteScene");
  f.run(f.menu(scene), "Delete");
  // A new question opens for the second attempt, so the pointer is fetched again.
  ASSERT_TRUE(question = f.question());
  question->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.snack().startsWith("Error: "); }));

  // The Delete key on the selected chapter asks about the chapter.
  f.tree->select(TreeSection::books, f.tree->model(TreeSection::books)->indexForKey(qv::test::kBookId.toString()));
  // Opens the book and then the draft, from the outside in, so that the chapter's row can be
  // reached before it is selected.
  f.tree->toggle(TreeSection::books, f.tree->model(TreeSection::books)->indexForKey(qv::test::kBookId.toString()));
  f.tree->toggle(TreeSection::books, f.tree->model(TreeSection::books)->indexForKey(qv::test::kDraftId.toString()));
  const auto partIndex = f.tree->model(TreeSection::books)->indexForKey("part:" + qv::test::kPartId.toString());
  f.tree->toggle(TreeSection::books, partIndex);
  f.tree->select(TreeSection::books, f.tree->model(TreeSection::books)->indexForKey(qv::test::kChapterId.toString()));
  // The question about the scene has to be gone, or it could be taken for the one that the key
  // opens.
  ASSERT_TRUE(f.noQuestion());
  // Takes no row: it works on the selection made just above.
  f.tree->commands().deleteSelected();
  ASSERT_TRUE(question = f.question());
  question->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.callsOf("deleteChapter") == 1; }));
}

TEST(ProjectTreeMenus, OfflineDeletionsAreQueued) {
  MenuFixture f;
  // Must come before the delete, so that the call meets a lost connection.
  f.m.goOffline();
  const auto scene = f.nodeOf(TreeSection::books, qv::test::kSceneId.toString());
  f.run(f.menu(scene), "Delete");
  auto* question = f.question();
  ASSERT_TRUE(question);
  question->confirmButton()->click();
  // One waiting write in the queue takes the place of the server call, which the next check finds
  // was not sent.
  ASSERT_TRUE(pumpUntil([&] { return f.m.queueState().pending.size() == 1; }));
  EXPECT_EQ(f.callsOf("deleteScene"), 0);
  // The row goes while still offline, so the tree cannot be waiting for the server's answer.
  EXPECT_TRUE(pumpUntil([&] {
    return !f.tree->model(TreeSection::books)->indexForKey(qv::test::kSceneId.toString()).isValid();
  })) << "the tree follows the patched cache";
}

TEST(ProjectTreeMenus, WorldNodesAreCreatedAtTheTopOrUnderTheRowWithItsChildCount) {
  MenuFixture f;
  // The answer names a location although the entry run below asks for a character, which shows
  // that the dialog's answer decides the type.
  f.services->worldAnswer = qv::TreeWorldNodeChoice{"Harbour", qv::WorldNodeType::location};
  const auto world = f.tree->commands().sectionCreateEntries(TreeSection::world);
  entry(world, "Add Node")->children[0].children[0].action();  // Add Character, switched to a location
  // Two lines: the question to the dialog and the write that follows it.
  ASSERT_TRUE(pumpUntil([&] { return f.services->log.size() == 2; }));
  // The project has no world nodes yet, so the new one has no parent ("top") and gets the sort
  // order 0.
  EXPECT_EQ(f.services->log[1], QStringLiteral("createWorldNode Harbour %1 top 0").arg(int(qv::WorldNodeType::location)));

  f.services->failCreate = true;
  entry(world, "Add Node")->children[0].children[0].action();
  // An ordinary error is introduced by what was being done when it happened.
  ASSERT_TRUE(pumpUntil([&] { return f.snack() == "Error creating node: the server is away"; }));

  // Nothing failed when the area is not there: its message stands alone.
  f.services->failCreate = false;
  f.services->createNotThere = true;
  entry(world, "Add Node")->children[0].children[0].action();
  ASSERT_TRUE(pumpUntil([&] { return f.snack() == "World building is not available yet."; })) << f.snack().toStdString();
}

TEST(ProjectTreeMenus, PlanningItemsAreCreatedFiledAndDeletedAsTheirKindDemands) {
  MenuFixture f;
  const auto folderId = uid(50);
  // One hand-made row serves two kinds in turn; its category decides which "New" entry the menu
  // has.
  auto folder = node(WSKind::planningFolder, 50);
  folder.planningCat = qv::WSPlanningCat::timelines;
  f.services->timelineAnswer = qv::NewTimelineResult{"Voyage"};
  f.run(f.menu(folder, TreeSection::planning), "New Timeline");
  // The tab is awaited and not the write, because opening the tab is the last step of creating.
  ASSERT_TRUE(pumpUntil([&] { return f.opener->log.size() == 1; }));
  // A timeline carries its folder in the record that is added, so no separate filing call may
  // follow.
  EXPECT_EQ(f.services->log, QStringList{"addTimeline Voyage " + folderId.toString()}) << "one write, folder set";

  f.services->log.clear();
  folder.planningCat = qv::WSPlanningCat::notes;
  // What the note's dialog hands back: an item that has already been made, though not yet put into
  // the folder.
  f.services->created = qv::TreeCreatedItem{uid(51), "Tide tables"};
  f.run(f.menu(folder, TreeSection::planning), "New Note");
  ASSERT_TRUE(pumpUntil([&] { return f.opener->log.size() == 2; }));
  // Two writes in this order, unlike the timeline's one: first the note is made, then it is filed
  // under the folder that the menu was opened on.
  EXPECT_EQ(f.services->log, (QStringList{QStringLiteral("new %1").arg(int(qv::TreePlanningKind::note)),
                                         QStringLiteral("file %1 %2 %3")
                                             .arg(int(qv::TreePlanningKind::note))
                                             .arg(uid(51).toString(), folderId.toString())}));
  EXPECT_EQ(f.opener->log.last(), "open note:" + uid(51).toString() + " Tide tables");

  // A mind map goes at once, its tab closed first; a note asks.
  f.services->log.clear();
  f.run(f.menu(node(WSKind::mindMap, 52), TreeSection::planning), "Delete");
  ASSERT_TRUE(pumpUntil([&] { return f.services->log.size() == 1; }));
  EXPECT_EQ(f.opener->log.last(), "close mindMap:" + uid(52).toString());
  f.run(f.menu(node(WSKind::note, 53), TreeSection::planning), "Delete");
  auto* question = f.question();
  ASSERT_TRUE(question);
  // The log still holds just the mind map's line while the question about the note is open.
  EXPECT_EQ(f.services->log.size(), 1);
  EXPECT_NE(f.opener->log.last(), "close note:" + uid(53).toString()) << "the note's tab stays until confirmed";
  question->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.services->log.size() == 2; }));
  // Confirming both deletes the note and closes its tab.
  EXPECT_EQ(f.opener->log.last(), "close note:" + uid(53).toString());
}

TEST(ProjectTreeMenus, AFolderWithContentsWarnsThatEverythingInsideGoes) {
  MenuFixture f;
  qv::PlanningFolder full{}, empty{};
  full.id = uid(60);
  full.name = "Harbour";
  full.category = qv::PlanningCategory::note;
  // Starts as a copy, so the two folders agree in category and differ in id, name and contents.
  empty = full;
  empty.id = uid(61);
  empty.name = "Empty";
  f.folders = {full, empty};
  qv::Note note{};
  note.id = uid(62);
  note.name = "Tides";
  // This link is what makes the first folder full; the folder record itself does not list what is
  // in it.
  note.folderId = full.id;
  f.notes = {note};
  // Changing the vectors does not reach the tree by itself. Both lists load again and the note's
  // row is awaited before the menus are used.
  f.m.c().invalidate(qv::planningFoldersProvider);
  f.m.c().invalidate(qv::notesProvider);
  ASSERT_TRUE(pumpUntil([&] { return f.tree->model(TreeSection::planning)->indexForKey(uid(62).toString()).isValid(); }));

  struct Case {
    int id;
    QString message;
  };
  const Case cases[] = {{60, "Delete \"Harbour\" and everything inside it? This cannot be undone."},
                        {61, "Delete \"Empty\"? This cannot be undone."}};
  // The texts are compared in full, so the empty folder also shows that the warning about contents
  // is left out.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    f.run(f.menu(f.nodeOf(TreeSection::planning, uid(c.id).toString()), TreeSection::planning), "Delete");
    auto* question = f.question();
    ASSERT_TRUE(question);
    bool found = false;
    for (auto* label : question->findChildren<QLabel*>()) found = found || label->text() == c.message;
    EXPECT_TRUE(found);
    question->cancelButton()->click();
    // Otherwise the second round could find the first round's dialog and read the wrong text.
    ASSERT_TRUE(f.noQuestion());
  }
}

TEST(ProjectTreeMenus, AFolderCommandGivenWhileTheFolderListReloadsWaitsForTheList) {
  MenuFixture f;
  qv::PlanningFolder harbour{};
  harbour.id = uid(64);
  harbour.name = "Harbour";
  harbour.category = qv::PlanningCategory::note;
  // Built by hand because the tree cannot supply the row: the list that holds the folder has not
  // arrived.
  auto row = node(WSKind::planningFolder, 64);
  row.title = "Harbour";
  row.planningCat = qv::WSPlanningCat::notes;

  // The folder was just made: the list that knows it is still on its way.
  f.folders = {harbour};
  f.foldersLoadSlowly = true;
  // Starts a load that ends when the fake clock has moved by an hour, so the delete below falls in
  // the middle of it.
  f.m.c().invalidate(qv::planningFoldersProvider);
  f.run(f.menu(row, TreeSection::planning), "Delete");
  EXPECT_EQ(f.openQuestion(), nullptr) << "nothing to ask about before the list has come";
  // Lets the list arrive, which should release the waiting delete.
  f.m.clock.advance(std::chrono::hours(1));
  auto* question = f.question();
  ASSERT_TRUE(question) << "the delete waited for the list instead of doing nothing";
  bool asked = false;
  for (auto* label : question->findChildren<QLabel*>())
    asked = asked || label->text() == "Delete \"Harbour\"? This cannot be undone.";
  EXPECT_TRUE(asked);
  question->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.services->log.contains("deleteFolder " + uid(64).toString()); }));

  // The list now has a new name while the row in hand still says "Harbour", so the name in the log
  // tells which of the two the rename used.
  harbour.name = "Harbour Charts";
  f.folders = {harbour};
  f.m.c().invalidate(qv::planningFoldersProvider);
  f.run(f.menu(row, TreeSection::planning), "Rename");
  // The loads are still slow, so the rename needs the hour to pass as well.
  f.m.clock.advance(std::chrono::hours(1));
  ASSERT_TRUE(pumpUntil([&] { return f.services->log.contains("renameFolder Harbour Charts"); }))
      << "the rename works on the folder as the fresh list has it";
  EXPECT_TRUE(f.userErrors.isEmpty()) << f.userErrors.join("; ").toStdString();
}

TEST(ProjectTreeMenus, PreviewWithoutDraftsSaysSo) {
  // The book keeps its row but has an empty list of drafts, which is checked before the preview
  // area is asked for.
  auto p = qv::test::sampleProject();
  (*p.books)[0].drafts = std::vector<qv::Draft>{};
  MenuFixture f(p);
  f.run(f.menu(f.nodeOf(TreeSection::books, qv::test::kBookId.toString())), "Preview…");
  // Read without pumping, so the message has to appear within the action itself.
  EXPECT_EQ(f.snack(), "This book has no drafts to preview.");
}

// Entries whose areas have not landed say so instead of doing nothing (the recording services keep the
// tree's defaults for them).
TEST(ProjectTreeMenus, EntriesOfAreasNotYetThereSaySo) {
  MenuFixture f;
  // The entries are collected first and then run one after another without waiting in between.
  const auto book = f.menu(f.nodeOf(TreeSection::books, qv::test::kBookId.toString()));
  const auto books = f.tree->commands().sectionCreateEntries(TreeSection::books);
  f.run(books, "New Picture Book");
  f.run(books, "New Comic Book");
  f.run(book, "Preview…");
  f.run(book, "Formatting Theme…");
  ASSERT_TRUE(pumpUntil([&] { return f.userErrors.size() == 4; })) << f.userErrors.join("; ").toStdString();
  // The order is compared too: the messages must come in the order in which the entries were run.
  EXPECT_EQ(f.userErrors, QStringList({"Picture books are not available yet.", "Comic books are not available yet.",
                                       "Book previews are not available yet.",
                                       "Formatting themes are not available yet."}));
}

// A kind the studio does not have, registered the way a feature registers itself from its own folder:
// the tree offers it beside New Book and opens what its dialog made; a feature that answers New Comic
// Book replaces the not-available default, which comes back when it is gone.
TEST(ProjectTreeMenus, KindsAFeatureRegistersAreOfferedAndOpenedWithoutEditingTheTree) {
  MenuFixture f;
  // Gets a line for each dialog that was opened, including one that is then cancelled.
  QStringList made;
  // Makes the dialog step for a feature. An empty title plays the author cancelling; any other
  // title comes back as the new item with the id 77.
  const auto maker = [&made](QString title) {
    return [&made, title](QPointer<QWidget>, std::shared_ptr<qv::state::Ref>,
                          qv::Uuid projectId) -> QCoro::Task<std::optional<qv::TreeCreatedItem>> {
      made << title + " " + projectId.toString();
      if (title.isEmpty()) co_return std::nullopt;  // cancelled
      co_return qv::TreeCreatedItem{uid(77), title};
    };
  };
  qv::registerTreeKind({"almanac", "New Almanac", "event", "creating almanac", qv::WorkspaceTabKind::note,
                        maker("Tide Almanac")});
  // Registered under the id of an entry that the tree already has, so it replaces what the entry
  // does. The menu keeps "New Comic Book" and this label does not appear.
  qv::registerTreeKind({"comicBook", "Ignored Label", "view_quilt", "creating comic book",
                        qv::WorkspaceTabKind::comicBook, maker("")});
  // Takes the registrations back when the test ends, also when an ASSERT leaves it early. They are
  // kept outside the fixture and would otherwise show up in later tests.
  struct Unregister {
    ~Unregister() {
      qv::unregisterTreeKind("almanac");
      qv::unregisterTreeKind("comicBook");
    }
  } unregister;

  const auto books = f.tree->commands().sectionCreateEntries(TreeSection::books);
  // The new kind comes after the tree's own entries, and the comic book keeps its place.
  EXPECT_EQ(labels(books), QStringList({"New Book", "New Picture Book", "New Comic Book", "New Screenplay",
                                        "New Almanac"}));
  f.run(books, "New Almanac");
  ASSERT_TRUE(pumpUntil([&] { return f.opener->log.size() == 1; })) << f.userErrors.join("; ").toStdString();
  // The dialog was given the id of the project that the tree shows.
  EXPECT_EQ(made, QStringList({"Tide Almanac " + qv::test::kProjectId.toString()}));
  EXPECT_TRUE(f.opener->log[0].endsWith(" Tide Almanac")) << f.opener->log[0].toStdString();

  f.run(books, "New Comic Book");
  // Waits for the dialog and not for a tab, because a cancelled one opens none.
  ASSERT_TRUE(pumpUntil([&] { return made.size() == 2; }));
  EXPECT_EQ(f.opener->log.size(), 1) << "a cancelled dialog opens nothing";

  // The entries in hand were built while the feature was still registered. Running one now gives
  // the default message, so the registration is looked up when the entry runs and not when the
  // menu is built. The guard above unregisters this kind once more, which must do no harm.
  qv::unregisterTreeKind("comicBook");
  f.run(books, "New Comic Book");
  ASSERT_TRUE(pumpUntil([&] { return !f.userErrors.isEmpty(); }));
  EXPECT_EQ(f.userErrors, QStringList({"Comic books are not available yet."}));
}

// A feature adds entries to the menu of one row kind from its own folder: they follow the tree's own
// entries on those rows only, run for the row's item, and a failure is told in the author's words.
TEST(ProjectTreeMenus, EntriesAFeatureAddsToARowKindFollowTheTreesOwn) {
  MenuFixture f;
  const auto scene = f.nodeOf(TreeSection::books, qv::test::kSceneId.toString());
  const auto chapter = f.nodeOf(TreeSection::books, qv::test::kChapterId.toString());
  // Taken before anything is registered, as the measure of what the tree offers by itself.
  const QStringList ownScene = labels(f.menu(scene));
  const QStringList ownChapter = labels(f.menu(chapter));
  QStringList ran;
  const auto done = []() -> QCoro::Task<void> { co_return; };
  const auto refused = []() -> QCoro::Task<void> {
    throw qv::Error("the almanac is closed");
    // Not reached, but it makes the lambda a coroutine. Without it the error would be thrown
    // straight from the call instead of being carried by the task.
    co_return;
  };
  // Records which item the step was given and whether it got a widget to place a dialog over.
  qv::registerTreeMenuEntry("scene", {"Send to Almanac", "event", "sending the scene to the almanac",
                                      [&ran, done](QPointer<QWidget> anchor, std::shared_ptr<qv::state::Ref>, qv::Uuid id) {
                                        ran << id.toString() + (anchor ? " over the tree" : " with no window");
                                        return done();
                                      }});
  qv::registerTreeMenuEntry("scene", {"Check Almanac", "fact_check", "checking the almanac",
                                      [refused](QPointer<QWidget>, std::shared_ptr<qv::state::Ref>, qv::Uuid) {
                                        return refused();
                                      }});
  // Undoes the registrations however the test ends, so that other tests see the plain scene menu.
  struct Unregister {
    ~Unregister() {
      qv::unregisterTreeMenuEntry("scene", "Send to Almanac");
      qv::unregisterTreeMenuEntry("scene", "Check Almanac");
    }
  } unregister;

  const auto menu = f.menu(scene);
  // "Check Almanac" stands first although it was registered second, so the order of registration
  // does not set the order in the menu.
  EXPECT_EQ(labels(menu), ownScene + QStringList({"Check Almanac", "Send to Almanac"}));
  EXPECT_EQ(labels(f.menu(chapter)), ownChapter) << "only the rows of the kind it named";
  f.run(menu, "Send to Almanac");
  // Compared without pumping, so the step has to start within the action.
  EXPECT_EQ(ran, QStringList({qv::test::kSceneId.toString() + " over the tree"}));
  f.run(menu, "Check Almanac");
  ASSERT_TRUE(pumpUntil([&] { return !f.userErrors.isEmpty(); }));
  // Put together from the words given at registration and the message of the error: "Error",
  // "checking the almanac", then the reason.
  EXPECT_EQ(f.userErrors, QStringList({"Error checking the almanac: the almanac is closed"}));
}

TEST(ProjectTreeFiling, DropsAreAcceptedOnlyWithinTheCategoryAndNeverIntoTheDraggedFolder) {
  using C = qv::PlanningCategory;
  auto folder = [](int id, std::optional<int> parent) {
    qv::PlanningFolder f{};
    f.id = uid(id);
    f.category = C::note;
    if (parent) f.parentId = uid(*parent);
    return f;
  };
  // 1 > 2 > 3, and 4 <-> 5 loop on each other.
  const std::vector<qv::PlanningFolder> folders{folder(1, {}), folder(2, 1), folder(3, 2), folder(4, 5), folder(5, 4)};
  // A row with just the fields that the drop rules look at. Category rows pass no id.
  auto row = [](WSKind kind, std::optional<int> id, qv::WSPlanningCat cat) {
    qv::WSNode n;
    n.kind = kind;
    if (id) n.id = uid(*id);
    n.planningCat = cat;
    return n;
  };
  using P = qv::WSPlanningCat;
  const auto notesRow = row(WSKind::planningCat, {}, P::notes);
  const auto plotsRow = row(WSKind::planningCat, {}, P::plots);
  struct Case {
    const char* name;
    qv::WSNode dragged, target;
    bool accepted;
  };
  // To refuse a folder dropped below itself, the target's parents are followed upwards. From
  // folder 3 they are 2 and then 1, the dragged one, so that drop is refused. From folder 4 they
  // are 5 and 4 again without meeting 1, so that drop is accepted, provided the walk notices the
  // loop.
  const Case cases[] = {
      {"note onto Notes", row(WSKind::note, 9, P::notes), notesRow, true},
      {"note onto Plots", row(WSKind::note, 9, P::notes), plotsRow, false},
      {"note onto a notes folder", row(WSKind::note, 9, P::notes), row(WSKind::planningFolder, 3, P::notes), true},
      {"category row dragged", notesRow, notesRow, false},
      {"item without an id", row(WSKind::note, {}, P::notes), notesRow, false},
      {"folder onto itself", row(WSKind::planningFolder, 1, P::notes), row(WSKind::planningFolder, 1, P::notes), false},
      {"folder onto its grandchild", row(WSKind::planningFolder, 1, P::notes), row(WSKind::planningFolder, 3, P::notes), false},
      {"folder onto its category", row(WSKind::planningFolder, 3, P::notes), notesRow, true},
      {"folder onto a folder in a loop", row(WSKind::planningFolder, 1, P::notes), row(WSKind::planningFolder, 4, P::notes), true},
      {"a scene", row(WSKind::scene, 9, P::notes), notesRow, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(qv::treeCanDropOn(c.dragged, c.target, folders), c.accepted);
  }
  // Folder 2 already has 1 as its parent, so a move there would change nothing and is not written.
  EXPECT_FALSE(qv::treeFolderMoveWrites(folders[1], uid(1), folders)) << "already there";
  // Having no target means the top level, where folder 2 is not, so this move is written.
  EXPECT_TRUE(qv::treeFolderMoveWrites(folders[1], std::nullopt, folders));
  EXPECT_FALSE(qv::treeFolderMoveWrites(folders[0], uid(3), folders)) << "below itself";
  EXPECT_FALSE(qv::isDescendantFolder(folders, uid(4), uid(1))) << "a loop of parents ends the walk";
}

TEST(ProjectTreeFiling, DroppedItemsAreWrittenEvenWhereTheyAlreadySit) {
  MenuFixture f;
  auto note = node(WSKind::note, 70);
  note.planningCat = qv::WSPlanningCat::notes;
  auto folderRow = node(WSKind::planningFolder, 71);
  folderRow.planningCat = qv::WSPlanningCat::notes;
  // Neither id is in the fixture's lists, so the command has to go by the two rows alone. It
  // therefore cannot know where the note sits, and writes the move without comparing.
  f.tree->commands().handleDrop(note, folderRow);
  ASSERT_TRUE(pumpUntil([&] { return f.services->log.size() == 1; }));
  EXPECT_EQ(f.services->log[0], QStringLiteral("file %1 %2 %3")
                                    .arg(int(qv::TreePlanningKind::note))
                                    .arg(uid(70).toString(), uid(71).toString()));
}

TEST(ProjectTreeFiling, RowsTakeOnlyAcceptableDropsAndHighlightWhileOneHovers) {
  MenuFixture f;
  qv::Note note{};
  note.id = uid(62);
  note.name = "Tides";
  f.notes = {note};
  f.m.c().invalidate(qv::notesProvider);
  auto* model = f.tree->model(TreeSection::planning);
  ASSERT_TRUE(pumpUntil([&] { return model->indexForKey(uid(62).toString()).isValid(); }));
  // Toggling the other two sections makes room for the planning rows. The events below are placed
  // by the rows' positions, so the wait for the height must be over first.
  f.tree->toggleSection(TreeSection::books);
  f.tree->toggleSection(TreeSection::world);
  auto* view = f.tree->view(TreeSection::planning);
  ASSERT_TRUE(pumpUntil([&] { return view->viewport()->height() > 200; }));

  QMimeData mime;
  // The dragged data names the section and the key of the row, with a line break between them.
  mime.setData(qv::WorkspaceTree::dragMimeType(), ("planning\n" + uid(62).toString()).toUtf8());
  // Sends a move over the middle of the row and reports whether the view took it. The event is
  // handled before sendEvent() returns, so the hover key can be read directly afterwards.
  auto hover = [&](const QString& key) {
    const QPoint at = view->visualRect(model->indexForKey(key)).center();
    QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &move);
    return move.isAccepted();
  };
  // The drag enters the view (Qt then sends the moves to it), over a row that refuses it.
  QDragEnterEvent enter(view->visualRect(model->indexForKey("cat:plots")).center(), Qt::MoveAction, &mime,
                        Qt::LeftButton, {});
  // Entering over a row that refuses the drop must not light it up, so the hover key is still
  // empty afterwards.
  QCoreApplication::sendEvent(view->viewport(), &enter);
  EXPECT_TRUE(model->dropHoverKey().isEmpty());
  EXPECT_FALSE(hover("cat:plots"));
  EXPECT_TRUE(model->dropHoverKey().isEmpty()) << "a refused target is not highlighted";
  EXPECT_TRUE(hover("cat:notes"));
  EXPECT_EQ(model->dropHoverKey(), "cat:notes");
  // The key alone would not be seen; the model also has to give the row a background.
  EXPECT_TRUE(model->data(model->indexForKey("cat:notes"), Qt::BackgroundRole).isValid());

  QDropEvent drop(QPointF(view->visualRect(model->indexForKey("cat:notes")).center()), Qt::MoveAction, &mime,
                  Qt::LeftButton, {});
  QCoreApplication::sendEvent(view->viewport(), &drop);
  ASSERT_TRUE(pumpUntil([&] { return f.services->log.size() == 1; }));
  EXPECT_EQ(f.services->log[0], QStringLiteral("file %1 %2 root").arg(int(qv::TreePlanningKind::note)).arg(uid(62).toString()))
      << "dropped on its category, the note leaves its folder";
  // The highlight must go with the drop, since no further move will come to clear it.
  EXPECT_TRUE(model->dropHoverKey().isEmpty());
}

TEST(ProjectTreeFiling, ChaptersMoveBetweenThePartsOfTheirDraftAndPartsTakeEachOthersPlace) {
  // Rows carry the draft and part they belong to, which is what the rule compares. An unset part
  // means that the chapter sits directly in its draft.
  auto row = [](WSKind kind, int id, std::optional<int> draft, std::optional<int> part = std::nullopt) {
    qv::WSNode n;
    n.kind = kind;
    n.id = uid(id);
    if (draft) n.draftId = uid(*draft);
    if (part) n.partId = uid(*part);
    return n;
  };
  // A draft row is known by its own id and has no draft id, so the rule has to compare a chapter's
  // draft with the id of the row here.
  const auto draftRow = row(WSKind::draft, 3, std::nullopt);
  const auto otherDraft = row(WSKind::draft, 4, std::nullopt);
  const auto partOne = row(WSKind::part, 10, 3), partTwo = row(WSKind::part, 11, 3);
  const auto loose = row(WSKind::chapter, 20, 3), inOne = row(WSKind::chapter, 21, 3, 10);
  using K = qv::ManuscriptDrop::Kind;
  struct Case {
    const char* name;
    qv::WSNode dragged, target;
    // Unset means that the drop is refused.
    std::optional<K> kind;
    std::optional<int> partId;
  };
  // A chapter dropped on another chapter takes that one's part: from part 10 onto a chapter in 11
  // gives 11, and onto a loose chapter gives no part. So an unset part beside a set kind means
  // "out of its part". Drops that would change nothing, or that cross into another draft, are
  // refused.
  const Case cases[] = {
      {"a loose chapter onto a part", loose, partOne, K::chapterToPart, 10},
      {"a chapter onto a chapter of another part", inOne, row(WSKind::chapter, 22, 3, 11), K::chapterToPart, 11},
      {"a chapter in a part onto its draft", inOne, draftRow, K::chapterToPart, std::nullopt},
      {"a chapter in a part onto a loose chapter", inOne, loose, K::chapterToPart, std::nullopt},
      {"a chapter onto the part it is in", inOne, partOne, std::nullopt, std::nullopt},
      {"a loose chapter onto its draft", loose, draftRow, std::nullopt, std::nullopt},
      {"a chapter onto itself", inOne, inOne, std::nullopt, std::nullopt},
      {"a chapter onto another draft", loose, otherDraft, std::nullopt, std::nullopt},
      {"a chapter onto a part of another draft", loose, row(WSKind::part, 12, 4), std::nullopt, std::nullopt},
      {"a chapter onto a scene", loose, row(WSKind::scene, 30, 3), std::nullopt, std::nullopt},
      {"a part onto another part", partTwo, partOne, K::partToPlaceOf, 10},
      {"a part onto itself", partOne, partOne, std::nullopt, std::nullopt},
      {"a part onto a chapter", partOne, loose, std::nullopt, std::nullopt},
      {"a scene", row(WSKind::scene, 30, 3), partOne, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto drop = qv::treeManuscriptDrop(c.dragged, c.target);
    ASSERT_EQ(drop.has_value(), c.kind.has_value());
    // A refused drop has no details to compare.
    if (!drop) continue;
    EXPECT_EQ(drop->kind, *c.kind);
    EXPECT_EQ(drop->draggedId, *c.dragged.id);
    EXPECT_EQ(drop->partId, c.partId ? std::optional<qv::Uuid>(uid(*c.partId)) : std::nullopt);
  }
  const std::vector<qv::Uuid> abc{uid(1), uid(2), uid(3)};
  // The dragged part takes the position its target had. Moving 1 onto 3 puts it last, after the
  // target: 2, 3, 1.
  EXPECT_EQ(qv::partOrderAfterDrop(abc, uid(1), uid(3)), (std::vector<qv::Uuid>{uid(2), uid(3), uid(1)}));
  // Upwards the same rule puts it before the target: 3 dropped on 1 gives 3, 1, 2.
  EXPECT_EQ(qv::partOrderAfterDrop(abc, uid(3), uid(1)), (std::vector<qv::Uuid>{uid(3), uid(1), uid(2)}));
  EXPECT_EQ(qv::partOrderAfterDrop(abc, uid(2), uid(9)), abc) << "a target that is gone changes nothing";
}

TEST(ProjectTreeFiling, ADraggedChapterDroppedOnAPartMovesIntoItAndAPartDroppedOnAPartReordersThem) {
  MenuFixture f;
  auto* model = f.tree->model(TreeSection::books);
  auto* view = f.tree->view(TreeSection::books);
  const QString partOne = "part:" + qv::test::kPartId.toString(), partTwo = "part:" + uid(91).toString();
  // The part the test added has to be in the tree before the rows are opened.
  ASSERT_TRUE(pumpUntil([&] { return model->indexForKey(partTwo).isValid(); }));
  // Rows inside closed ones have no place on screen, and the drags below are aimed at the middle
  // of a row.
  view->expandAll();
  ASSERT_TRUE(pumpUntil([&] { return view->visualRect(model->indexForKey(qv::test::kChapterId.toString())).isValid(); }));

  // Drags the row of `key` onto the row of `onto` as the view receives it.
  auto dragOnto = [&](const QString& key, const QString& onto) {
    QMimeData mime;
    // The section here is "books", so the same kind of data leads to the manuscript's rules and
    // not to the planning ones.
    mime.setData(qv::WorkspaceTree::dragMimeType(), ("books\n" + key).toUtf8());
    const QPoint at = view->visualRect(model->indexForKey(onto)).center();
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &move);
    // No drop is sent after a refused move, so false means that nothing was changed.
    if (!move.isAccepted()) return false;
    EXPECT_EQ(model->dropHoverKey(), onto);
    QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &drop);
    return true;
  };
  EXPECT_FALSE(dragOnto(qv::test::kChapterId.toString(), qv::test::kDraftId.toString()))
      << "a chapter outside any part is already in its draft";
  // The sample's chapter starts outside any part, so this drop assigns it to one for the first
  // time.
  ASSERT_TRUE(dragOnto(qv::test::kChapterId.toString(), partTwo));
  ASSERT_TRUE(pumpUntil([&] { return f.callsOf("assignChapterToPart") == 1; }));
  // The tree reloads with the chapter under the part it was dropped on.
  ASSERT_TRUE(pumpUntil([&] {
    // Looked up again in each pass, because the reload may change the rows and an index kept from
    // before would no longer fit.
    const QModelIndex chapter = model->indexForKey(qv::test::kChapterId.toString());
    return chapter.isValid() && chapter.parent() == model->indexForKey(partTwo);
  }));

  // Dropping the second part on the first gives it the first place, so the expected order is 91
  // and then the sample's part.
  ASSERT_TRUE(dragOnto(partTwo, partOne));
  ASSERT_TRUE(pumpUntil([&] { return f.callsOf("reorderParts") == 1; }));
  QByteArray body;
  for (const auto& call : f.m.server.calls())
    if (call.method == "reorderParts") body = call.raw;
  // The two ids have to stand side by side in this order in the body that was sent.
  EXPECT_TRUE(body.contains(("\"" + uid(91).toString() + "\",\"" + qv::test::kPartId.toString() + "\"").toUtf8()))
      << body.toStdString();
  EXPECT_TRUE(f.userErrors.isEmpty()) << f.userErrors.join("; ").toStdString();
}

TEST(ProjectTreeMatter, NewPagesStartPastTheHighestOfTheirPlacement) {
  auto page = [](qv::BookMatterPlacement placement, std::int64_t order) {
    qv::FrontMatterPage p{};
    p.placement = placement;
    p.sortOrder = order;
    return p;
  };
  // The back pages reach 3 and the front pages 9, so mixing up the two placements would give a
  // wrong number in both checks.
  const std::vector<qv::FrontMatterPage> pages{page(qv::BookMatterPlacement::back, 0),
                                               page(qv::BookMatterPlacement::back, 3),
                                               page(qv::BookMatterPlacement::front, 9)};
  // The flag picks the back matter: its highest order is 3, so the next is 4. The front matter's 9
  // gives 10 below.
  EXPECT_EQ(qv::initialMatterSortOrder(pages, true), 4);
  EXPECT_EQ(qv::initialMatterSortOrder(pages, false), 10);
  // There is no page in the back yet, so counting starts at 0 and the front page's 2 is ignored.
  EXPECT_EQ(qv::initialMatterSortOrder({page(qv::BookMatterPlacement::front, 2)}, true), 0);
}

}  // namespace
