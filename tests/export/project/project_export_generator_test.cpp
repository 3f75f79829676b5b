// The whole-project archive: its folder tree, names, books, world tree and planning folders, the
// content kept from records the walks cannot reach, and a real ZIP tool reading the result.

#include "export/project/project_export_generator.h"
#include "tests/export/project/project_export_records.h"
#include "tests/support/await_task.h"
#include "tests/support/required_asset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace qv::test {
namespace {

// Leaves all the lists empty, so each test adds just the records it is about.
ProjectExportInput projectNamed(const QString& name) {
  ProjectExportInput input;
  input.project.name = name;
  return input;
}

// Calls the generator without the status callback, which only the threading test further down
// needs.
QByteArray generate(const ProjectExportInput& input) { return ProjectExportGenerator::generate(input); }

TEST(ProjectExportGenerator, AnEmptyProjectGetsOnlyAReadme) {
  const struct {
    const char* name;
    const char* root;
  } cases[] = {{"My: Novel.", "My Novel"}, {"???", "Project"}, {"", "Project"}, {"  Salt \t Road  ", "Salt Road"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectExportInput input = projectNamed(QString::fromUtf8(c.name));
    // Records that write no file leave the archive empty too.
    input.project.books = std::vector<Book>{book(QStringLiteral("Unwritten"), 0, {draft(QStringLiteral("Draft"), {})})};
    // A folder without items gets no entry of its own, so this folder and the draft without
    // chapters still count as an empty project.
    input.planningFolders = {planningFolder(QStringLiteral("Empty"), PlanningCategory::note)};
    const QByteArray archive = generate(input);
    const QString readme = QString::fromUtf8(c.root) + QStringLiteral("/README.md");
    EXPECT_EQ(entryNames(archive), QStringList{readme});
    // The heading shows the project name exactly as stored, so the last case keeps its tab and
    // outer blanks here while the folder is called "Salt Road".
    EXPECT_EQ(entryText(archive, readme), QStringLiteral("# ") + QString::fromUtf8(c.name) +
                                              QStringLiteral("\n\nThis project has no content to export yet.\n"));
  }
}

TEST(ProjectExportGenerator, WritesEveryDraftOfEveryBookInOrder) {
  ProjectExportInput input = projectNamed(QStringLiteral("???"));
  // The books carry the order values 7 and 2 and are passed in reverse. The number in a folder
  // name is the place after sorting, not the stored value, hence 01 and 02. Chapters are numbered
  // the same way: 3 and 40 become 01 and 02. Drafts have no number and stay in the order given.
  input.project.books = std::vector<Book>{
      book(QStringLiteral("Second Tide"), 7,
           {draft(QStringLiteral("Draft"), {chapter(QStringLiteral("Late"), 40), chapter(QStringLiteral("Early"), 3)}),
            draft(QStringLiteral("draft"), {chapter(QStringLiteral("Only"), 0)}),
            draft(QStringLiteral(" "), {chapter(QStringLiteral("??"), 0), chapter(QStringLiteral("?"), 1)})}),
      book(QStringLiteral("???"), 2, {draft(QStringLiteral("First: pass"), {chapter(QStringLiteral("Opening."), 5)})}),
  };
  // Names are compared without regard to case, so "draft" after "Draft" becomes "draft (2)". The
  // blank title falls back to "Draft" and, as the third claim on that name, gets "(3)". The two
  // chapters with unusable titles need no such suffix, as their numbers already tell them apart.
  EXPECT_EQ(entryNames(generate(input)), (QStringList{
                                             "Project/Books/01 - Book/First pass/01 - Opening.md",
                                             "Project/Books/02 - Second Tide/Draft/01 - Early.md",
                                             "Project/Books/02 - Second Tide/Draft/02 - Late.md",
                                             "Project/Books/02 - Second Tide/draft (2)/01 - Only.md",
                                             "Project/Books/02 - Second Tide/Draft (3)/01 - Chapter.md",
                                             "Project/Books/02 - Second Tide/Draft (3)/02 - Chapter.md",
                                         }));
}

TEST(ProjectExportGenerator, ChapterFilesHoldTheirScenesInOrder) {
  ProjectExportInput input = projectNamed(QStringLiteral("Salt"));
  Scene plain = scene(QStringLiteral("Harbor"), 2);
  Scene rich = scene(QStringLiteral("Arrival"), 1);
  Scene empty = scene(QStringLiteral("Silence"), 3);
  Scene unloaded = scene(QStringLiteral("Unloaded"), 4);
  // Plain text is trimmed, and its square brackets come through without being escaped.
  input.sceneContents[plain.id] = QStringLiteral("\n  Gulls over the [old] pier.  \n");
  input.sceneContents[rich.id] = QStringLiteral(R"([{"insert":"The "},{"insert":"ship","attributes":{"bold":true}},)"
                                                R"({"insert":" came in.\n"}])");
  // This scene has an entry without a value, while "Unloaded" has no entry at all. Both must still
  // show their heading, so that no scene vanishes from the chapter.
  input.sceneContents[empty.id] = std::nullopt;
  input.project.books = std::vector<Book>{book(
      QStringLiteral("Salt"), 0,
      {draft(QStringLiteral("Draft"), {chapter(QStringLiteral("Landfall: one"), 0, {plain, empty, unloaded, rich})})})};
  const QByteArray archive = generate(input);
  // The heading keeps the colon that the file name has to drop. The scenes follow their order
  // values, not the vector, and the rule stands only between scenes, so none comes after the last.
  EXPECT_EQ(entryText(archive, QStringLiteral("Salt/Books/01 - Salt/Draft/01 - Landfall one.md")),
            QStringLiteral("# Landfall: one\n\n"
                           "## Arrival\n\nThe **ship** came in.\n\n---\n\n"
                           "## Harbor\n\nGulls over the [old] pier.\n\n---\n\n"
                           "## Silence\n\n---\n\n"
                           "## Unloaded\n"));
}

TEST(ProjectExportGenerator, ChapterFilesKeepTheirScenesFootnotesNumberedThroughTheChapter) {
  ProjectExportInput input = projectNamed(QStringLiteral("Salt"));
  Scene first = scene(QStringLiteral("Arrival"), 1);
  Scene second = scene(QStringLiteral("Harbor"), 2);
  // Footnotes hang on a run of text. A run that is just "*" serves as the marker and is replaced
  // by the reference, while a real word such as "light" is kept with the reference after it.
  input.sceneContents[first.id] =
      QStringLiteral(R"([{"insert":"The ferry"},{"insert":"*","attributes":{"footnote":"Twice a day."}},)"
                     R"({"insert":" passed the "},{"insert":"light","attributes":{"footnote":"Every nine seconds."}},)"
                     R"({"insert":".\n"}])");
  // Taken alone this scene's note would be number 1. Within the chapter it must continue after the
  // two notes of the scene before it and become 3, or two notes would share a label in one file.
  input.sceneContents[second.id] =
      QStringLiteral(R"([{"insert":"Quay"},{"insert":"*","attributes":{"footnote":"Old stone."}},{"insert":"\n"}])");
  // The scenes are passed in reverse, so the numbering has to follow the sorted order.
  input.project.books = std::vector<Book>{
      book(QStringLiteral("Salt"), 0, {draft(QStringLiteral("Draft"), {chapter(QStringLiteral("Tides"), 0, {second, first})})})};
  // The definitions of all scenes are gathered at the end of the file, after the last scene and
  // without a rule before them.
  EXPECT_EQ(entryText(generate(input), QStringLiteral("Salt/Books/01 - Salt/Draft/01 - Tides.md")),
            QStringLiteral("# Tides\n\n"
                           "## Arrival\n\nThe ferry[^1] passed the light[^2].\n\n---\n\n"
                           "## Harbor\n\nQuay[^3]\n\n"
                           "[^1]: Twice a day.\n[^2]: Every nine seconds.\n[^3]: Old stone.\n"));
}

TEST(ProjectExportGenerator, WritesTheWorldTreeAsNestedFolders) {
  ProjectExportInput input = projectNamed(QStringLiteral("Salt"));
  // The town is an ordinary node that also has a child, so it yields both a file and a folder of
  // the same name. The folder node after it differs only in case and becomes "harbor town (2)".
  WorldNode town = worldNode(QStringLiteral("Harbor Town"), WorldNodeType::location, 0);
  WorldNode townFolder = worldNode(QStringLiteral("harbor town"), WorldNodeType::folder, 1);
  WorldNode emptyFolder = worldNode(QStringLiteral("Empty"), WorldNodeType::folder, 2);
  WorldNode pier = worldNode(QStringLiteral("Old Pier"), WorldNodeType::location, 0, town.id);
  WorldNode keeper = worldNode(QStringLiteral("Keeper"), WorldNodeType::character, 5, townFolder.id);
  // With no usable character in its name, this node is called "Node", while the unnamed folder
  // below it is called "Folder". The file's heading still shows the stored "?".
  WorldNode lamp = worldNode(QStringLiteral("?"), WorldNodeType::weapon, 1, townFolder.id);
  WorldNode inner = worldNode(QStringLiteral(""), WorldNodeType::folder, 9, townFolder.id);
  WorldNode bell = worldNode(QStringLiteral("Bell"), WorldNodeType::historicalEvent, 0, inner.id);
  bell.notes =
      QStringLiteral(R"([{"insert":"Rang "},{"insert":"twice","attributes":{"italic":true}},{"insert":"\n"}])");
  // The value's line break and blanks shrink to "412 AC", because a table row must fit on one
  // line, and the bar in the field name is escaped so that it does not open another column. A
  // field without a value keeps its row with an empty cell.
  bell.extraFields =
      StringMap{{QStringLiteral("Year | Era"), QStringLiteral("  412\n  AC ")}, {QStringLiteral("Cause"), QString()}};
  bell.tags = std::vector<QString>{QStringLiteral("omen"), QStringLiteral("sea")};
  // Children come before their parents here, so the tree has to be built from the parent ids, not
  // from the order of the list.
  input.worldNodes = {bell, keeper, pier, townFolder, lamp, town, inner, emptyFolder};
  const QByteArray archive = generate(input);
  // A node's file is followed at once by what lies below it, and siblings follow their order
  // value: Node with 1 precedes Keeper with 5. Folder nodes write no file themselves, and the
  // empty one leaves no trace.
  EXPECT_EQ(entryNames(archive), (QStringList{
                                     "Salt/World/Harbor Town.md",
                                     "Salt/World/Harbor Town/Old Pier.md",
                                     "Salt/World/harbor town (2)/Node.md",
                                     "Salt/World/harbor town (2)/Keeper.md",
                                     "Salt/World/harbor town (2)/Folder/Bell.md",
                                 }));
  EXPECT_EQ(entryText(archive, QStringLiteral("Salt/World/harbor town (2)/Folder/Bell.md")),
            QStringLiteral("# Bell\n\n**Type:** historicalEvent\n\nRang *twice*\n\n"
                           "## Details\n\n| Field | Value |\n| --- | --- |\n| Year \\| Era | 412 AC |\n| Cause |  |\n\n"
                           "**Tags:** omen, sea\n"));
  EXPECT_EQ(entryText(archive, QStringLiteral("Salt/World/harbor town (2)/Node.md")),
            QStringLiteral("# ?\n\n**Type:** weapon\n"));
}

TEST(ProjectExportGenerator, WritesPlanningCategoriesInTheirFolders) {
  ProjectExportInput input = projectNamed(QStringLiteral("Salt"));
  PlanningFolder ideas = planningFolder(QStringLiteral("Ideas"), PlanningCategory::note);
  PlanningFolder later = planningFolder(QStringLiteral("later"), PlanningCategory::note, ideas.id);
  // This folder shares its name with the one for notes but belongs to mind maps. Names need to be
  // unique only within one parent folder, so neither gets a suffix on account of the other.
  PlanningFolder mapFolder = planningFolder(QStringLiteral("Ideas"), PlanningCategory::mindMap);
  input.planningFolders = {ideas, later, mapFolder};
  // Items claim their names before folders do, and the extension does not keep them apart: the
  // note "ideas" pushes the folder "Ideas" to "Ideas (2)", and "Later" does the same to "later"
  // one level down.
  input.notes = {
      note(QStringLiteral("ideas"), QStringLiteral("top")),  note(QStringLiteral("Zeal")),
      note(QStringLiteral("apple"), std::nullopt, ideas.id), note(QStringLiteral("Later"), std::nullopt, ideas.id),
      note(QStringLiteral("Deep"), std::nullopt, later.id),  note(QStringLiteral("*"))};
  MindMap map{};
  map.name = QStringLiteral("Cast");
  map.folderId = mapFolder.id;
  input.mindMaps = {map};
  Timeline timeline{};
  timeline.name = QStringLiteral("Ages");
  input.timelines = {timeline};
  ResearchBoard board{};
  board.name = QStringLiteral("Coast");
  input.researchBoards = {board};
  Plot plot{};
  plot.name = QStringLiteral("Road");
  input.plots = {plot};
  const QByteArray archive = generate(input);
  // The categories come in a fixed order, whatever the input. Notes are sorted by their stored
  // name without regard to case: "*" comes first although its file is called "Item", then "ideas",
  // then "Zeal".
  EXPECT_EQ(entryNames(archive), (QStringList{
                                     "Salt/Planning/Mind Maps/Ideas/Cast.mmd",
                                     "Salt/Planning/Timelines/Ages.mmd",
                                     "Salt/Planning/Research Boards/Coast.mmd",
                                     "Salt/Planning/Plots/Road.md",
                                     "Salt/Planning/Notes/Item.md",
                                     "Salt/Planning/Notes/ideas.md",
                                     "Salt/Planning/Notes/Zeal.md",
                                     "Salt/Planning/Notes/Ideas (2)/apple.md",
                                     "Salt/Planning/Notes/Ideas (2)/Later.md",
                                     "Salt/Planning/Notes/Ideas (2)/later (2)/Deep.md",
                                 }));
  EXPECT_EQ(entryText(archive, QStringLiteral("Salt/Planning/Notes/ideas.md")), QStringLiteral("# ideas\n\ntop\n"));
  // The archive must hold the very text that the renderer returns, so the details of the Mermaid
  // output are left to the renderer's own tests.
  EXPECT_EQ(entryText(archive, QStringLiteral("Salt/Planning/Timelines/Ages.mmd")),
            ProjectExportGenerator::timelineMermaid(timeline));
}

TEST(ProjectExportGenerator, KeepsRecordsTheTreeCannotReach) {
  ProjectExportInput input = projectNamed(QStringLiteral("Salt"));
  // A freshly made id that belongs to no record here, used as a parent or folder that cannot be
  // found.
  const Uuid gone = Uuid::mint();
  // Notes: an item in a folder that is not there, a folder whose parent is not there, a folder of
  // another category, and two folders that are each other's parent.
  PlanningFolder adrift = planningFolder(QStringLiteral("Adrift"), PlanningCategory::note, gone);
  PlanningFolder plotFolder = planningFolder(QStringLiteral("Plot things"), PlanningCategory::plot);
  PlanningFolder loopA = planningFolder(QStringLiteral("Loop A"), PlanningCategory::note);
  PlanningFolder loopB = planningFolder(QStringLiteral("Loop B"), PlanningCategory::note, loopA.id);
  // The loop can be closed only after both folders exist, as each needs the other's id. It must
  // also happen before the list below is filled, which takes copies.
  loopA.parentId = loopB.id;
  PlanningFolder self = planningFolder(QStringLiteral("Self"), PlanningCategory::note);
  self.parentId = self.id;
  input.planningFolders = {adrift, plotFolder, loopB, loopA, self};
  // The first two notes have no usable folder: one is missing, the other belongs to plots. Both
  // land directly in "Notes". The rest keep their folders, which are moved to the top when their
  // own parent cannot be reached.
  input.notes = {note(QStringLiteral("Orphan"), std::nullopt, gone),
                 note(QStringLiteral("Misfiled"), std::nullopt, plotFolder.id),
                 note(QStringLiteral("In adrift"), std::nullopt, adrift.id),
                 note(QStringLiteral("In A"), std::nullopt, loopA.id),
                 note(QStringLiteral("In B"), std::nullopt, loopB.id),
                 note(QStringLiteral("In self"), std::nullopt, self.id)};
  // World: a node whose parent is gone, with a child, and a parent cycle.
  WorldNode stray = worldNode(QStringLiteral("Stray"), WorldNodeType::character, 0, gone);
  WorldNode strayChild = worldNode(QStringLiteral("Pet"), WorldNodeType::fauna, 0, stray.id);
  // Neither of these nodes has a root above it, so a walk that starts from nodes without a parent
  // would miss both. One of them must be made a root, and each must still be written just once.
  WorldNode cycleA = worldNode(QStringLiteral("Egg"), WorldNodeType::food, 1);
  WorldNode cycleB = worldNode(QStringLiteral("Hen"), WorldNodeType::fauna, 2, cycleA.id);
  cycleA.parentId = cycleB.id;
  // The list starts with Hen, yet the expected tree opens the cycle at Egg, the one with the lower
  // order value. The result thus does not depend on the order of the input.
  input.worldNodes = {cycleB, strayChild, cycleA, stray};
  EXPECT_EQ(entryNames(generate(input)), (QStringList{
                                             "Salt/World/Stray.md",
                                             "Salt/World/Stray/Pet.md",
                                             "Salt/World/Egg.md",
                                             "Salt/World/Egg/Hen.md",
                                             "Salt/Planning/Notes/Misfiled.md",
                                             "Salt/Planning/Notes/Orphan.md",
                                             "Salt/Planning/Notes/Adrift/In adrift.md",
                                             "Salt/Planning/Notes/Loop A/In A.md",
                                             "Salt/Planning/Notes/Loop A/Loop B/In B.md",
                                             "Salt/Planning/Notes/Self/In self.md",
                                         }));
}

TEST(ProjectExportGenerator, CutsLongNamesBeforeMakingThemUnique) {
  ProjectExportInput input = projectNamed(QString(300, QChar(0x6D77)));  // 900 bytes of UTF-8
  const QString longTitle = QString(296, QLatin1Char('w'));  // 300 bytes with " one"
  input.notes = {note(longTitle + QStringLiteral(" one")), note(longTitle + QStringLiteral(" two"))};
  const QStringList names = entryNames(generate(input));
  // The limit is counted in bytes of UTF-8 but keeps whole characters. Each one here takes three
  // bytes, so 66 of them make 198, and a 67th would pass 200.
  const QString root = QString(66, QChar(0x6D77));
  const QString cut = QString(200, QLatin1Char('w'));
  // Both titles are the same once cut to 200 bytes. Had they been made unique first, they would
  // have counted as different and ended up at one path. The suffix is added after the cut, so the
  // second name is a little longer than 200.
  EXPECT_EQ(names, (QStringList{root + QStringLiteral("/Planning/Notes/") + cut + QStringLiteral(".md"),
                                root + QStringLiteral("/Planning/Notes/") + cut + QStringLiteral(" (2).md")}));
}

TEST(ProjectExportGenerator, NeverPutsAFileAndAFolderAtOnePath) {
  ProjectExportInput input = projectNamed(QStringLiteral("Salt"));
  // The folder's name equals the full file name of the note "Tides". Comparing names without their
  // extensions would miss this clash, and extraction would then need a file and a folder at the
  // same path.
  PlanningFolder folder = planningFolder(QStringLiteral("Tides.md"), PlanningCategory::note);
  input.planningFolders = {folder};
  input.notes = {note(QStringLiteral("Tides")), note(QStringLiteral("Low"), std::nullopt, folder.id)};
  EXPECT_EQ(entryNames(generate(input)),
            (QStringList{"Salt/Planning/Notes/Tides.md", "Salt/Planning/Notes/Tides.md (2)/Low.md"}));
}

TEST(ProjectExportGenerator, WritesADeepChainWithoutRecursingAndWithBoundedPaths) {
  ProjectExportInput input = projectNamed(QStringLiteral("Deep"));
  // A walk that calls itself once per level could run out of stack at this depth, and a path of
  // 10000 nested folders could not be extracted.
  constexpr int depth = 10000;
  input.worldNodes.reserve(depth);
  std::optional<Uuid> parent;
  for (int i = 0; i < depth; ++i) {
    input.worldNodes.push_back(worldNode(QStringLiteral("Level %1").arg(i), WorldNodeType::location, 0, parent));
    // Each node becomes the parent of the next, giving one single chain. The first pass has no
    // parent and makes the root.
    parent = input.worldNodes.back().id;
  }
  const QStringList names = entryNames(generate(input));
  // One entry per node shows that limiting the depth of the paths drops nothing.
  ASSERT_EQ(names.size(), depth);
  qsizetype longest = 0;
  for (const QString& name : names) longest = std::max(longest, name.count(QLatin1Char('/')));
  // The number of slashes stands for the folder depth. It has to stay under 40 however long the
  // chain of parents grows.
  EXPECT_LT(longest, 40);
  // The deepest node still comes last and keeps its own name, so only the folders above it are
  // shortened.
  EXPECT_TRUE(names.last().endsWith(QStringLiteral("/Level 9999.md")));
}

TEST(ProjectExportGenerator, ReportsEachStageOnTheThreadItRunsOn) {
  ProjectExportInput input = projectNamed(QStringLiteral("Salt"));
  input.notes = {note(QStringLiteral("Tides"))};
  // The export dialog runs the generator on a worker and forwards each line to the UI thread.
  QObject ui;
  QStringList shown;
  QList<QThread*> reportingThreads;
  QByteArray archive;
  std::unique_ptr<QThread> worker(QThread::create([&] {
    archive = ProjectExportGenerator::generate(input, [&](const QString& status) {
      QThread* thread = QThread::currentThread();
      // Status and thread are captured by value, because the queued call runs after the callback
      // has returned and its arguments may be gone. The two lists are touched only on the test's
      // thread and therefore need no lock.
      QMetaObject::invokeMethod(
          &ui,
          [&shown, &reportingThreads, status, thread] {
            shown << status;
            reportingThreads << thread;
          },
          Qt::QueuedConnection);
    });
  }));
  worker->start();
  // Waits for both conditions, since the worker can finish while its last queued calls are still
  // undelivered. The archive is written on the worker and may be read only once that thread has
  // finished.
  ASSERT_TRUE(pumpUntil([&] { return worker->isFinished() && shown.size() == 3; }));
  // All three stages report, even though this project has neither books nor world nodes.
  EXPECT_EQ(shown, (QStringList{QStringLiteral("Writing books…"), QStringLiteral("Writing world building…"),
                                QStringLiteral("Writing planning…")}));
  // The callback must run on the worker itself; handing the line over to the UI thread is the
  // caller's task.
  for (QThread* thread : reportingThreads) EXPECT_EQ(thread, worker.get());
  EXPECT_EQ(entryNames(archive), QStringList{QStringLiteral("Salt/Planning/Notes/Tides.md")});
}

// Error output is merged into the returned text, so a failed check can print what the tool
// complained about. A crash is reported as -1, which cannot be mistaken for success.
QString run(const QString& program, const QStringList& arguments, int* exitCode) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  process.waitForFinished(60000);
  *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return QString::fromUtf8(process.readAll());
}

TEST(ProjectExportGenerator, AZipToolTestsAndExtractsTheArchive) {
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  QV_REQUIRE_INSTALLED(!python.isEmpty(), "python3");
  // The names use accented Latin letters, Japanese and an emoji, which takes four bytes in UTF-8,
  // so an outside reader has to decode each entry's name correctly to produce the paths listed
  // below.
  ProjectExportInput input = projectNamed(QStringLiteral("Café: Ødegård"));
  Scene s = scene(QStringLiteral("Første"), 0);
  input.sceneContents[s.id] = QStringLiteral("Snø.");
  input.project.books = std::vector<Book>{
      book(QStringLiteral("Fjørd"), 0, {draft(QStringLiteral("Utkast"), {chapter(QStringLiteral("Ære"), 0, {s})})})};
  WorldNode town = worldNode(QStringLiteral("Åsen"), WorldNodeType::location, 0);
  input.worldNodes = {town, worldNode(QStringLiteral("海辺"), WorldNodeType::flora, 0, town.id)};
  input.notes = {note(QStringLiteral("Notat 🌊"), QStringLiteral("Bølger"))};
  const QByteArray archive = generate(input);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString zipPath = dir.filePath(QStringLiteral("export.zip"));
  QFile file(zipPath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(archive);
  // Closing writes out any buffered data; the tool opens the same path in another process and
  // needs the complete archive.
  file.close();

  // The tool runs twice: with -t it reads through the entries and checks them, with -e it unpacks
  // them into "out".
  int exitCode = 0;
  QString output =
      run(python, {QStringLiteral("-m"), QStringLiteral("zipfile"), QStringLiteral("-t"), zipPath}, &exitCode);
  EXPECT_EQ(exitCode, 0) << output.toStdString();
  const QString out = dir.filePath(QStringLiteral("out"));
  output =
      run(python, {QStringLiteral("-m"), QStringLiteral("zipfile"), QStringLiteral("-e"), zipPath, out}, &exitCode);
  // Here the test stops on failure, as the files read below exist only if the extraction worked.
  ASSERT_EQ(exitCode, 0) << output.toStdString();

  // One file from each main area: a book chapter, a world node, its child and a note. The colon is
  // gone from the root folder, but the other letters are unchanged, which shows that cleaning a
  // name does not reduce it to ASCII.
  const struct {
    const char* path;
    const char* text;
  } expected[] = {
      {"Café Ødegård/Books/01 - Fjørd/Utkast/01 - Ære.md", "# Ære\n\n## Første\n\nSnø.\n"},
      {"Café Ødegård/World/Åsen.md", "# Åsen\n\n**Type:** location\n"},
      {"Café Ødegård/World/Åsen/海辺.md", "# 海辺\n\n**Type:** flora\n"},
      {"Café Ødegård/Planning/Notes/Notat 🌊.md", "# Notat 🌊\n\nBølger\n"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.path);
    // Opening the file by its expected path checks the entry's name as well as its content,
    // without relying on the helpers that read the archive in the other tests.
    QFile extracted(QDir(out).filePath(QString::fromUtf8(e.path)));
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(extracted.readAll()), QString::fromUtf8(e.text));
  }
}

}  // namespace
}  // namespace qv::test
