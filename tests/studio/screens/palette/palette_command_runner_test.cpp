/*
 * Runs palette commands by title against a real state container and checks what each run leaves
 * behind. The container gets a ready project and a fake workspace through overrides. A run then
 * shows its effect in four places: the dialogs recorded by the fake features, the tabs recorded by
 * the fake workspace, the navigation providers, and the snack bar texts. Each test has to load a
 * project, or the lack of one, before its first run, since the run context is built from the
 * container. Commands registered by a test are not tied to that container, so those tests remove
 * them again.
 */
#include "studio/screens/palette/palette_command_runner.h"

#include "platform/state/container.h"
#include "studio/frame/palette_commands/palette_command_registry.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/project_loaders.h"
#include "tests/studio/screens/palette/palette_fakes.h"
#include "tests/studio/screens/palette/project_tree_fixture.h"
#include "platform/core/errors.h"
#include "tests/support/await_task.h"
#include "tests/support/held_gate.h"

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

using testing::id;

// Takes the project by value so that the coroutine frame owns it, whatever becomes of the caller's
// copy.
QCoro::Task<std::optional<Project>> loaded(std::optional<Project> p) { co_return p; }

// Fails only after the gate opens, which lets a test change things while the run is pending. The
// frame's own shared pointer keeps the gate alive across the suspension.
QCoro::Task<void> refusedOnceOpened(std::shared_ptr<qvtest::HeldGate> gate) {
  co_await gate->passage();
  throw Error(QStringLiteral("the bindery is closed"));
}

class PaletteCommandRunnerTest : public ::testing::Test {
 protected:
  // Tests set its answers before a run and read opened afterwards. The list keeps growing over all
  // runs of one test.
  std::shared_ptr<testing::FakePaletteFeatures> dialogs = std::make_shared<testing::FakePaletteFeatures>();
  std::shared_ptr<testing::FakeWorkspace> workspace = std::make_shared<testing::FakeWorkspace>();
  QStringList snacks;
  // Null until load is called. Declared last, so it is destroyed before the records and fakes
  // above it.
  std::unique_ptr<state::Container> container;

  // Replaces the container, so provider state starts afresh, while snacks, dialogs and workspace
  // keep what earlier runs recorded. Passing nullopt stands for no project.
  void load(std::optional<Project> project) {
    container = std::make_unique<state::Container>(std::vector<state::Override>{
        initialLoadProvider.overrideWith([project](state::Ref&) { return loaded(project); }),
        paletteWorkspaceProvider.overrideWithValue(std::shared_ptr<PaletteWorkspace>(workspace))});
    // Waits for the project to resolve, so that a command run next does not meet a load still in
    // progress.
    qvtest::await(container->future(initialLoadProvider));
  }
  // Looks the title up by exact match and finishes the run before returning, so checks can follow
  // directly.
  void run(const char* title) {
    const PaletteCommand* command = nullptr;
    for (const auto& c : _kCommands())
      if (c.title == title) command = &c;
    // A fatal assertion leaves only this function: after an unknown title the calling test carries
    // on with its next line.
    ASSERT_TRUE(command) << title;
    PaletteRunContext context{nullptr, container->ref().shared_from_this(),
                              [this](const QString& text) { snacks << text; }};
    qvtest::await(runPaletteCommand(command, context));
  }
};

TEST_F(PaletteCommandRunnerTest, ManuscriptCommandsOpenTheirDialogForTheResolvedTarget) {
  load(testing::sampleProject());
  workspace->active = ActiveWorkspaceTab{WorkspaceTabKind::scene, id("scene1").toString()};
  run("New Scene");
  run("New Chapter");
  run("New Part");
  run("New Draft");
  // With scene1 active, a new scene goes under chapter1, a new chapter or part under draftOld, and
  // a new draft under bookMain.
  EXPECT_EQ(dialogs->opened, QStringList({"newScene " + id("chapter1").toString(),
                                          "newChapter " + id("draftOld").toString(),
                                          "newPart " + id("draftOld").toString(),
                                          "newDraft " + id("bookMain").toString()}));
  EXPECT_TRUE(snacks.isEmpty());
}

TEST_F(PaletteCommandRunnerTest, MissingTargetsAndProjectsAreToldOnlyWhereTheCommandSaysSo) {
  load(testing::project(std::vector<Book>{}));
  for (const char* c : {"New Draft", "New Chapter", "New Part", "New Scene"}) run(c);
  EXPECT_EQ(snacks, QStringList({"Create a book first.", "Create a book with a draft first.",
                                 "Create a book with a draft first.", "Create a chapter first, then add scenes."}));
  EXPECT_TRUE(dialogs->opened.isEmpty());

  // Loading again does not empty this list, and the four messages above would spoil the next
  // check.
  snacks.clear();
  load(std::nullopt);
  for (const char* c : {"New Book", "New Note", "New Mind Map", "New Research Board", "New Plot", "New Timeline",
                        "New World Builder Node", "New Culture"})
    run(c);
  EXPECT_TRUE(snacks.isEmpty());
  for (const char* c : {"New Task", "New Screenplay", "New Comic Book", "New Picture Book"}) run(c);
  // Four equal messages, one for each command in the loop.
  EXPECT_EQ(snacks, QStringList(4, "Create a project first."));
  run("New Project");
  run("Export Project");
  // The list was never cleared, so this also proves that none of the commands before these two
  // opened a dialog. Exporting without a project still opens its dialog, with none as the target.
  EXPECT_EQ(dialogs->opened, QStringList({"newProject", "exportProject none"}));
}

TEST_F(PaletteCommandRunnerTest, ACommandNotAvailableYetSaysSoBySnackBar) {
  load(testing::sampleProject());
  dialogs->unavailable = QStringList({"newPictureBook", "importMarkdown"});
  run("New Picture Book");
  run("Import Markdown");
  run("New Comic Book");
  EXPECT_EQ(snacks, QStringList({"newPictureBook are not available yet.", "importMarkdown are not available yet."}));
  // Three, not one: the fake records the two refused commands as well.
  EXPECT_EQ(dialogs->opened.size(), 3);
}

// With no feature registered, every fixed command names what is missing, creations included.
TEST_F(PaletteCommandRunnerTest, AFixedCommandNoFeatureAnswersSaysWhatIsNotAvailableYet) {
  load(testing::sampleProject());
  // Kept as a named local so that it lasts through the whole loop.
  const PaletteCommandsScope none{true};
  const std::pair<const char*, const char*> cases[] = {
      {"New Picture Book", "Picture books are not available yet."},
      {"New Scene", "New scenes are not available yet."},
      {"Import Markdown", "Markdown imports are not available yet."},
      {"New Plot", "Plots are not available yet."},
      {"New Character", "World nodes are not available yet."},
      {"Open Help", "Help pages are not available yet."},
  };
  for (const auto& [title, message] : cases) {
    snacks.clear();
    run(title);
    EXPECT_EQ(snacks, QStringList{message}) << title;
  }
  EXPECT_TRUE(workspace->opened.isEmpty());
}

TEST_F(PaletteCommandRunnerTest, GoToCommandsWriteTheSubPageThenTheSection) {
  load(std::nullopt);
  std::vector<QString> order;
  // Both listeners append to one log, because reading the providers after the run would show the
  // final values but not which was written first.
  auto a = container->listen(socialSubSectionProvider, [&](const auto*, const auto&) { order.push_back("sub"); });
  auto b = container->listen(requestedSectionProvider, [&](const auto*, const auto&) { order.push_back("section"); });
  run("Go to Discussions");
  EXPECT_EQ(order, std::vector<QString>({"sub", "section"}));
  EXPECT_EQ(container->read(socialSubSectionProvider), SocialSubSection::discussions);
  EXPECT_EQ(container->read(requestedSectionProvider), QuorvantaSection::social);
  run("Go to Import / Export");
  EXPECT_EQ(container->read(requestedSectionProvider), QuorvantaSection::importExport);
  // A command without a sub-page leaves the earlier one in place, so discussions survives the move
  // to another section.
  EXPECT_EQ(container->read(socialSubSectionProvider), SocialSubSection::discussions);
}

TEST_F(PaletteCommandRunnerTest, WorldNodesOpenInATabUnlessTheyAreFolders) {
  load(testing::sampleProject());
  run("New World Builder Node");  // cancelled
  // Even a cancelled dialog shows which type was offered first, here character for the general
  // command.
  EXPECT_EQ(dialogs->preselected, WorldNodeType::character);
  EXPECT_EQ(dialogs->opened, QStringList({"chooseWorldNode"}));

  // The dialog may return another type than the one preselected: religion is offered, a location
  // comes back, and its tab opens.
  dialogs->worldNodeChoice = testing::WorldNodeChoice{"Rivermark", WorldNodeType::location};
  run("New Religion");
  EXPECT_EQ(dialogs->preselected, WorldNodeType::religion);
  EXPECT_EQ(container->read(requestedSectionProvider), QuorvantaSection::workspace);
  ASSERT_EQ(workspace->opened.size(), 1);
  EXPECT_TRUE(workspace->opened[0].endsWith(" Rivermark"));

  dialogs->worldNodeChoice = testing::WorldNodeChoice{"Places", WorldNodeType::folder};
  run("New Location");
  // Still the one tab from Rivermark. The returned type decides, so a folder opens nothing
  // although the command was for a location.
  EXPECT_EQ(workspace->opened.size(), 1);

  dialogs->failCreating = true;
  run("New Character");
  // Comparing the whole list also shows that the cancelled, opened and folder runs told nothing.
  EXPECT_EQ(snacks, QStringList({"Error creating node: name taken"}));
}

TEST_F(PaletteCommandRunnerTest, PlotsOpenAfterCreationAndFailuresAreToldBySnackBar) {
  load(testing::sampleProject());
  const Uuid plotId = Uuid::mint();
  dialogs->plot = PaletteCreated{plotId, "Heist"};
  run("New Plot");
  // An entry is the tab kind as a number, the id and the name, parted by spaces.
  EXPECT_EQ(workspace->opened, QStringList({QString::number(int(WorkspaceTabKind::plot)) + " " +
                                            plotId.toString() + " Heist"}));
  dialogs->failCreating = true;
  run("New Plot");
  run("New Timeline");
  EXPECT_EQ(snacks, QStringList({"Error creating plot: server down", "Error creating timeline: server down"}));
}

// A feature the studio does not have registers a command of its own and answers a fixed one, the way
// a feature does from its own folder: the palette lists and runs them without an edit of its own.
TEST_F(PaletteCommandRunnerTest, CommandsAFeatureRegistersAreListedAndRunWithoutEditingThePalette) {
  load(testing::sampleProject());
  QStringList ran;
  PaletteCommand almanac;
  almanac.key = "newAlmanac";
  almanac.title = "New Almanac";
  almanac.description = "Create a yearly almanac";
  almanac.needsAi = true;
  // The lambda holds ran by reference, so the registration must be gone before that local is.
  registerPaletteCommand(almanac, [&](PaletteCommandContext context) -> QCoro::Task<void> {
    ran << "almanac";
    context.showSnackBar("Almanac made");
    co_return;
  });
  PaletteCommand comic;
  // The same key as a fixed command makes this an answer to it. The differing title lets the
  // checks below tell which row is listed.
  comic.key = "newComicBook";
  comic.title = "Comic Studio";
  registerPaletteCommand(comic, [&](PaletteCommandContext) -> QCoro::Task<void> {
    ran << "comic";
    co_return;
  });
  // Declared after ran, so it is destroyed first, and it also cleans up when an assertion ends the
  // test early. After the explicit removals below it removes both keys a second time.
  struct Unregister {
    ~Unregister() {
      unregisterPaletteCommand("newAlmanac");
      unregisterPaletteCommand("newComicBook");
    }
  } unregister;

  const auto titlesFor = [](CommandAvailability availability) {
    QStringList titles;
    for (const auto& r : _availableCommands(availability)) titles << r.title;
    return titles;
  };
  const QStringList withAi = titlesFor({true, true, false});
  EXPECT_EQ(withAi.count("New Almanac"), 1);
  EXPECT_EQ(withAi.last(), "New Almanac") << "after the fixed list";
  EXPECT_EQ(withAi.count("New Comic Book"), 1) << "an answer to a fixed command keeps its row";
  EXPECT_FALSE(withAi.contains("Comic Studio"));
  // Only the first flag differs from the call above, and needsAi is what ties the almanac to it.
  EXPECT_FALSE(titlesFor({false, true, false}).contains("New Almanac")) << "its flags hold like the fixed ones'";

  // A copy, not a pointer into the rows, because it is run again after the command has been
  // unregistered.
  std::optional<PaletteCommand> listed;
  for (const auto& r : _availableCommands({true, true, false}))
    if (r.title == "New Almanac") listed = *r.command;
  ASSERT_TRUE(listed);
  qvtest::await(runPaletteCommand(&*listed, PaletteRunContext{nullptr, container->ref().shared_from_this(),
                                                                [this](const QString& t) { snacks << t; }}));
  run("New Comic Book");
  EXPECT_EQ(ran, QStringList({"almanac", "comic"}));
  EXPECT_EQ(snacks, QStringList({"Almanac made"}));
  EXPECT_TRUE(dialogs->opened.isEmpty()) << "the registered run replaces the palette's own";

  unregisterPaletteCommand("newComicBook");
  dialogs->unavailable = QStringList({"newComicBook"});
  run("New Comic Book");
  // The text says comic books rather than the key, unlike the fake's own refusals in the earlier
  // test.
  EXPECT_EQ(snacks.last(), "Comic books are not available yet.") << "back to the palette's own answer";
  unregisterPaletteCommand("newAlmanac");
  snacks.clear();
  // The copy now has no registered run behind it, so the message falls back on its title.
  qvtest::await(runPaletteCommand(&*listed, PaletteRunContext{nullptr, container->ref().shared_from_this(),
                                                                [this](const QString& t) { snacks << t; }}));
  EXPECT_EQ(snacks, QStringList({"New Almanac is not available yet."}));
}

TEST_F(PaletteCommandRunnerTest, ARunOutlivesTheRowItWasStartedFrom) {
  // The palette's rows are rebuilt as the author types, and go with the palette: a run tells its
  // failure by the command it started as.
  load(testing::sampleProject());
  auto gate = std::make_shared<qvtest::HeldGate>();
  // Held on the heap so that it can be freed while the run is pending.
  auto row = std::make_unique<PaletteCommand>();
  row->key = "bindAlmanac";
  row->title = "Bind Almanac";
  row->action = PaletteAction::run;
  row->failing = "binding the almanac";
  registerPaletteCommand(*row, [gate](PaletteCommandContext) { return refusedOnceOpened(gate); });
  struct Unregister {
    ~Unregister() { unregisterPaletteCommand("bindAlmanac"); }
  } unregister;
  // Not awaited yet: the run cannot finish while the gate is shut, which leaves room to change and
  // free the row.
  auto running = runPaletteCommand(row.get(), PaletteRunContext{nullptr, container->ref().shared_from_this(),
                                                                [this](const QString& t) { snacks << t; }});
  row->failing = "reshelving";  // the row is rebuilt for other text, then goes
  row.reset();
  // Opened only after the row is gone, so the failure is told with nothing left to read from it.
  // Had the run read the row late, reshelving could turn up in the message.
  gate->open();
  qvtest::await(std::move(running));
  ASSERT_EQ(snacks.size(), 1);
  EXPECT_TRUE(snacks[0].startsWith("Error binding the almanac: ")) << snacks[0].toStdString();
}

TEST_F(PaletteCommandRunnerTest, ContentHitsOpenTabsOrTheProjectsSection) {
  load(testing::sampleProject());
  const Uuid hitId = Uuid::mint();
  openContentHit(SearchResult{hitId, "chapter", "Dawn", std::nullopt, "workspace"}, container->ref());
  EXPECT_EQ(container->read(requestedSectionProvider), QuorvantaSection::workspace);
  EXPECT_EQ(workspace->opened.size(), 1);
  openContentHit(SearchResult{hitId, "project", "Saga", std::nullopt, "projects"}, container->ref());
  EXPECT_EQ(container->read(requestedSectionProvider), QuorvantaSection::projects);
  // Without this the section would still read projects, and the next check could not show that a
  // blog post hit writes none.
  container->notifier(requestedSectionProvider).clear();
  openContentHit(SearchResult{hitId, "blogPost", "News", std::nullopt, "social"}, container->ref());
  EXPECT_EQ(container->read(requestedSectionProvider), std::nullopt);
  // Only the chapter hit opened a tab; the project and blog post hits added nothing.
  EXPECT_EQ(workspace->opened.size(), 1);
}

}  // namespace
}  // namespace qv
