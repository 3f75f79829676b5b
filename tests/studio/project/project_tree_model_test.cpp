/*
 * Checks the functions that turn a project and its side data into the books, world and planning
 * trees, and then the rules for opening nodes and making timelines. A test builds its inputs from
 * small integer ids, calls a builder and compares the outline, a list of labels in display order
 * that leaves out the root and indents by two spaces per level. Where labels are not enough, it
 * looks a node up by key and reads its payload. The tests share helpers but no state, so they can
 * run in any order.
 */
#include "studio/project/project_tree_model.h"

#include "tests/studio/project/project_tree_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace qvtest::project_tree;
using qv::WSKind;

// Fills in the project and leaves the other inputs at their defaults, so a test that needs matter
// pages, spreads or a word count override sets them on the result. The project is taken by value,
// so the caller's copy can be reused for the next variant.
qv::ProjectTreeInputs inputsFor(qv::Project p) {
  qv::ProjectTreeInputs in;
  in.project = std::move(p);
  return in;
}

// The project id is uid(1), the id the tests expect of the fixture's project. Without an episode
// the script stays unattached and is listed at the top level of the books tree.
qv::ScreenplayDocument script(int id, QString title, std::optional<int> episode = std::nullopt) {
  qv::ScreenplayDocument d{};
  d.id = uid(id);
  d.projectId = uid(1);
  d.title = std::move(title);
  if (episode) d.episodeId = uid(*episode);
  return d;
}

TEST(ProjectTreeBooks, ScreenplayProjectsShowTheStartEntryOnlyWhileEmpty) {
  auto p = project({}, qv::ProjectType::screenplay);
  EXPECT_EQ(outline(qv::buildBooksRoot(inputsFor(p))), QStringList{"Start screenplay"});
  // The entry is copied out by value because the tree is a temporary that is gone after this
  // statement; a reference into its children would dangle in the checks below.
  const auto start = qv::buildBooksRoot(inputsFor(p)).children.at(0);
  EXPECT_EQ(start.key, "screenplay-project:" + uid(1).toString());
  ASSERT_TRUE(start.payload->tab());
  EXPECT_EQ(start.payload->tab()->kind, qv::WorkspaceTabKind::screenplayProject);

  // Each variant starts from a fresh copy of the empty project and adds one thing, so a script
  // alone and a season alone are each shown to replace the start entry.
  auto withScript = p;
  withScript.screenplayDocuments = std::vector{script(5, "Pilot")};
  EXPECT_EQ(outline(qv::buildBooksRoot(inputsFor(withScript))), QStringList{"Pilot"});

  auto withSeason = p;
  qv::ScreenplaySeason season{};
  season.id = uid(6);
  season.name = "Season One";
  withSeason.screenplaySeasons = std::vector{season};
  EXPECT_EQ(outline(qv::buildBooksRoot(inputsFor(withSeason))), QStringList{"Season One"});

  // Being empty is not enough to get the start entry: a fiction project without books yields no
  // rows.
  auto fiction = project({});
  fiction.type = qv::ProjectType::fiction;
  EXPECT_TRUE(qv::buildBooksRoot(inputsFor(fiction)).children.empty());
}

TEST(ProjectTreeBooks, EpisodesListUnderTheirSeasonWithTheLastScriptOfEach) {
  auto p = project({book(80, "Tideline")}, qv::ProjectType::screenplay);
  qv::ScreenplaySeason season{};
  season.id = uid(6);
  season.name = "Season One";
  qv::ScreenplayEpisode first{}, missing{};
  first.id = uid(61);
  first.code = "S1E1";
  missing.id = uid(62);
  missing.code = "S1E2";
  season.episodes = std::vector{first, missing};
  p.screenplaySeasons = std::vector{season};
  // Scripts 70 and 72 both belong to episode 61, and the later one in the list, "Arrival", names
  // the row. Script 71 has no episode, so it stands above the seasons. Episode 62 has no script
  // and gets no row.
  p.screenplayDocuments = std::vector{script(70, "Cold Open", 61), script(71, "Standalone"), script(72, "Arrival", 61)};

  const auto root = qv::buildBooksRoot(inputsFor(p));
  const QStringList expected{"Standalone", "Season One", "  S1E1 · Arrival", "Tideline", "  Front Matter",
                             "  Back Matter"};
  EXPECT_EQ(outline(root), expected);
  // The episode row is keyed by the id of the script it shows, 72, while the episode's own id, 61,
  // travels in the payload.
  const auto* episode = find(root, uid(72).toString());
  ASSERT_TRUE(episode);
  EXPECT_EQ(episode->payload->episode->id, uid(61));
  EXPECT_EQ(episode->payload->projectId, uid(1));
  EXPECT_TRUE(find(root, "season:" + uid(6).toString()));
}

TEST(ProjectTreeBooks, AChapterRowShowsTheNumberItsHeadingShows) {
  // The server counts the sort order from 0 and the chapter numbers from 1.
  auto first = chapter(30, "Opening", 0);
  // The chapter number is set apart from the sort order so that the two disagree. A label built
  // from the sort order would read "0. Opening" here.
  first.chapterNumber = 1;
  auto second = chapter(31, "Turn", 1);
  second.chapterNumber = 2;
  auto in = inputsFor(project({book(10, "Tideline", {draft(20, "First Pass", {first, second}, {}, true)})}));
  EXPECT_EQ(outline(qv::buildBooksRoot(in)),
            (QStringList{"Tideline", "  Front Matter", "  First Pass (Active)", "    1. Opening", "    2. Turn",
                         "  Back Matter"}));
}

TEST(ProjectTreeBooks, BooksHoldMatterGroupsDraftsPartsFirstAndNumberedChapters) {
  // Storm is filed under part 91 and appears inside it. Elsewhere names part 99, which the draft
  // does not have, so it is listed after the parts like Arrival, which names none. These two keep
  // the order given, 3 before 2, whereas the parts are sorted by their order: 90 comes before 91.
  auto d1 = draft(20, "First Pass",
                  {chapter(30, "Arrival", 3, {scene(40, "Dock")}), chapter(31, "Storm", 1, {}, 91),
                   chapter(32, "Elsewhere", 2, {}, 99)},
                  {part(91, "Part Two", 2), part(90, "Part One", 1)}, true);
  auto d2 = draft(21, "Second Pass");
  auto in = inputsFor(project({book(10, "Tideline", {d1, d2})}));
  // The pages cover the title rules: a title of spaces or no title falls back to the page type's
  // label, while " Map " keeps its outer spaces and so shows five leading spaces in the outline.
  // The two front pages leave the placement at its default and are sorted by sort order, so blank
  // (1) precedes front (2).
  qv::FrontMatterPage back{}, front{}, blank{};
  back.id = uid(50);
  back.placement = qv::BookMatterPlacement::back;
  back.pageType = qv::FrontMatterPageType::afterword;
  back.title = " Map ";
  front.id = uid(51);
  front.pageType = qv::FrontMatterPageType::dedication;
  front.title = "   ";
  front.sortOrder = 2;
  blank.id = uid(52);
  blank.pageType = qv::FrontMatterPageType::titlePage;
  blank.sortOrder = 1;
  in.matterPages[uid(10)] = {back, front, blank};

  const auto root = qv::buildBooksRoot(in);
  const QStringList expected{"Tideline",        "  Front Matter",  "    Title Page",  "    Dedication",
                             "  First Pass (Active)", "    Part One", "    Part Two",  "      1. Storm",
                             "    3. Arrival",  "      Dock",      "    2. Elsewhere", "  Second Pass",
                             "  Back Matter",   "     Map "};
  EXPECT_EQ(outline(root), expected);
  const auto* arrival = find(root, uid(30).toString());
  ASSERT_TRUE(arrival);
  // The number belongs to the row's label alone; the payload and the tab carry the bare title.
  EXPECT_EQ(arrival->payload->title, "Arrival");
  EXPECT_EQ(arrival->payload->tab()->title, "Arrival");
  EXPECT_EQ(arrival->payload->draftId, uid(20));
  EXPECT_TRUE(find(root, "fm:" + uid(10).toString()));
  EXPECT_TRUE(find(root, "bm:" + uid(10).toString()));
  EXPECT_TRUE(find(root, "part:" + uid(90).toString()));
  EXPECT_EQ(find(root, uid(51).toString())->payload->pageType, qv::FrontMatterPageType::dedication);
}

TEST(ProjectTreeBooks, AWordCountOverrideDecidesWhetherASceneIsEmpty) {
  struct Case {
    std::int64_t stored;
    std::optional<std::int64_t> override;
    bool empty;
  };
  // An override of 0 beats a stored 250 and makes the scene empty, and 12 beats a stored 0. With
  // no override the stored count decides, so zero and "no answer" must stay distinct.
  const Case cases[] = {{250, 0, true}, {0, 12, false}, {0, std::nullopt, true}, {5, std::nullopt, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    auto in = inputsFor(project({book(10, "B", {draft(20, "D", {chapter(30, "C", 1, {scene(40, "S", c.stored)})})})}));
    in.wordCountOverride = [&](const qv::Uuid& id) { return id == uid(40) ? c.override : std::nullopt; };
    // The tree is a temporary, so the flag has to be read within this same expression.
    EXPECT_EQ(find(qv::buildBooksRoot(in), uid(40).toString())->payload->isEmpty, c.empty);
  }
}

TEST(ProjectTreeBooks, PictureBookPagesAreNumberedAcrossSortedSpreads) {
  auto p = project();
  qv::PictureBookDocument pb{};
  pb.id = uid(60);
  pb.title = "Moon Kite";
  p.pictureBookDocuments = std::vector{pb};
  qv::ComicBookDocument comic{};
  comic.id = uid(65);
  comic.title = "Night Shift";
  p.comicBookDocuments = std::vector{comic};
  auto page = [](int id, std::int64_t order) {
    qv::PictureBookPage pg{};
    pg.id = uid(id);
    pg.sortOrder = order;
    return pg;
  };
  qv::PictureBookSpread second{}, first{};
  // Both the spreads and the pages of the second one are given in reverse. Sorting spreads first
  // and pages within them gives 70, 71, 72, numbered 1 to 3 without restarting at the new spread.
  second.sortOrder = 2;
  second.pages = std::vector{page(72, 1), page(71, 0)};
  first.sortOrder = 1;
  first.pages = std::vector{page(70, 0)};

  auto in = inputsFor(p);
  // With no entry in the spreads map the book is still listed, just without page rows.
  EXPECT_EQ(outline(qv::buildBooksRoot(in)), (QStringList{"Moon Kite", "Night Shift"})) << "spreads still loading";
  in.spreads[uid(60)] = {second, first};
  const auto root = qv::buildBooksRoot(in);
  EXPECT_EQ(outline(root), (QStringList{"Moon Kite", "  Page 1", "  Page 2", "  Page 3", "Night Shift"}));
  EXPECT_EQ(root.children[0].children[0].key, "picture-book-page:" + uid(70).toString());
  EXPECT_EQ(root.children[0].children[1].key, "picture-book-page:" + uid(71).toString());
  EXPECT_EQ(root.children[0].children[2].payload->pictureBookTitle, "Moon Kite");
  EXPECT_FALSE(root.children[0].children[2].payload->tab()) << "pages are opened by the tree itself";
}

// Leaving out the parent makes a top-level node; a parent id need not match an existing node,
// which the orphan case relies on.
qv::WorldNode world(int id, QString name, qv::WorldNodeType type, std::optional<int> parent = std::nullopt) {
  qv::WorldNode w{};
  w.id = uid(id);
  w.name = std::move(name);
  w.type = type;
  if (parent) w.parentId = uid(*parent);
  return w;
}

TEST(ProjectTreeWorld, FoldersComeFirstThenNamesInLowerCase) {
  using T = qv::WorldNodeType;
  // "Alpha" would lead on name alone, but it is a character and so follows both folders. "alpha2"
  // comes before "beta" although it is given after it.
  const auto root = qv::buildWorldRoot({world(1, "beta", T::folder), world(2, "Alpha", T::character),
                                        world(3, "alpha2", T::folder), world(4, "Dock", T::location, 1)});
  EXPECT_EQ(outline(root), (QStringList{"alpha2", "beta", "  Dock", "Alpha"}));
  const auto tab = find(root, uid(4).toString())->payload->tab();
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->kind, qv::WorkspaceTabKind::worldNode);
  EXPECT_EQ(tab->worldNodeType, T::location);
  EXPECT_FALSE(find(root, uid(1).toString())->payload->tab()) << "a folder opens nothing";
}

TEST(ProjectTreeWorld, OrphansAndLoopsStayOutWithEverythingBelowThem) {
  using T = qv::WorldNodeType;
  // None of these but "Kept" can be reached from a node without a parent: 2 points at a missing
  // 99, 4 and 5 point at each other, and 7 points at itself. Nodes 3 and 6 have real parents but
  // vanish along with them.
  const auto root = qv::buildWorldRoot({world(1, "Kept", T::folder), world(2, "Orphan", T::folder, 99),
                                        world(3, "Under Orphan", T::character, 2), world(4, "Loop A", T::folder, 5),
                                        world(5, "Loop B", T::folder, 4), world(6, "Under Loop", T::food, 5),
                                        world(7, "Self", T::folder, 7)});
  EXPECT_EQ(outline(root), QStringList{"Kept"});
}

qv::PlanningFolder folder(int id, QString name, qv::PlanningCategory cat, std::optional<int> parent = std::nullopt) {
  qv::PlanningFolder f{};
  f.id = uid(id);
  f.name = std::move(name);
  f.category = cat;
  if (parent) f.parentId = uid(*parent);
  return f;
}

TEST(ProjectTreePlanning, AnEmptyProjectHasTheFiveCategories) {
  const auto root = qv::buildPlanningRoot({});
  EXPECT_EQ(outline(root), (QStringList{"Mind Maps", "Research Boards", "Timelines", "Plots", "Notes"}));
  EXPECT_EQ(root.children[3].key, "cat:plots");
  // Category rows stand for no stored record, so they have a fixed text key and no id.
  EXPECT_FALSE(root.children[3].payload->id);
}

TEST(ProjectTreePlanning, FoldersThenItemsSortedAndFiledOnlyWithinTheirCategory) {
  using C = qv::PlanningCategory;
  qv::ProjectTreeInputs in;
  auto map = [](int id, QString name, std::optional<int> folderId) {
    qv::MindMap m{};
    m.id = uid(id);
    m.name = std::move(name);
    if (folderId) m.folderId = uid(*folderId);
    return m;
  };
  // Folder 4 belongs to research boards, so "Cross" and "astray", which name it as parent, move up
  // to the top of Mind Maps instead of disappearing. Folders 5 and 6 contain each other and are
  // dropped, together with the map filed in 5.
  in.planningFolders = {folder(1, "zeta", C::mindMap), folder(2, "Alpha", C::mindMap),
                        folder(3, "Inner", C::mindMap, 2), folder(4, "Boards", C::researchBoard),
                        folder(5, "Cycle A", C::mindMap, 6), folder(6, "Cycle B", C::mindMap, 5),
                        folder(7, "Cross", C::mindMap, 4)};
  in.mindMaps = {map(10, "world map", std::nullopt), map(11, "Cast", 3), map(12, "astray", 4),
                 map(13, "lost in cycle", 5)};
  const auto root = qv::buildPlanningRoot(in);
  const QStringList expected{"Mind Maps", "  Alpha", "    Inner", "      Cast", "  Cross", "  zeta", "  astray",
                             "  world map", "Research Boards", "  Boards", "Timelines", "Plots", "Notes"};
  EXPECT_EQ(outline(root), expected);
  const auto* cast = find(root, uid(11).toString());
  EXPECT_EQ(cast->payload->kind, WSKind::mindMap);
  EXPECT_EQ(cast->payload->planningCat, qv::WSPlanningCat::mindMaps);
}

TEST(ProjectTreeNodes, OpenableKindsAndTheirSections) {
  struct Case {
    WSKind kind;
    bool folder;
    bool openable;
    qv::TreeSection section;
  };
  using S = qv::TreeSection;
  // The world kind appears twice because its answer depends on the folder flag. A picture book
  // page counts as openable here even though its payload yields no tab.
  const Case cases[] = {
      {WSKind::book, false, true, S::books},          {WSKind::pictureBookPage, false, true, S::books},
      {WSKind::frontMatter, false, false, S::books},  {WSKind::customPage, false, false, S::books},
      {WSKind::draft, false, false, S::books},        {WSKind::part, false, false, S::books},
      {WSKind::screenplaySeason, false, false, S::books}, {WSKind::world, false, true, S::world},
      {WSKind::world, true, false, S::world},         {WSKind::planningCat, false, false, S::planning},
      {WSKind::planningFolder, false, false, S::planning}, {WSKind::timeline, false, true, S::planning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.kind));
    qv::WSNode n;
    n.kind = c.kind;
    n.isFolder = c.folder;
    EXPECT_EQ(n.isOpenable(), c.openable);
    EXPECT_EQ(qv::treeSectionOf(n), c.section);
  }
}

TEST(ProjectTreeNodes, NewTimelinesTakeOnlyTheirModesCoordinates) {
  // The result is filled with both kinds of start, so each mode has something to leave out. The
  // coordinate mode is left at its default for the first half.
  qv::NewTimelineResult result;
  result.name = "Voyage";
  result.startTimestamp = qv::Timestamp::fromMillis(1000);
  result.startValue = 4.0;
  result.valuePrefix = "Year ";
  // The time is passed in, which lets the creation time be compared exactly.
  const auto now = qv::Timestamp::fromMillis(5000);

  std::optional<qv::Timeline> made;
  // The callback keeps the timeline it is handed and returns 7, which shows both that it was
  // called and that its return value is passed back to the caller.
  const std::function<int(qv::Timeline)> create = [&](qv::Timeline t) {
    made = t;
    return 7;
  };
  EXPECT_EQ(qv::createWorkspaceTimeline(create, uid(3), uid(1), result, now), 7);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->folderId, uid(3));
  EXPECT_EQ(made->projectId, uid(1));
  EXPECT_EQ(made->name, "Voyage");
  EXPECT_EQ(made->startTimestamp, result.startTimestamp);
  EXPECT_FALSE(made->startValue);
  EXPECT_FALSE(made->valuePrefix);
  EXPECT_EQ(made->delineationsCount, 0);
  EXPECT_EQ(made->createdAt, now);

  // The same result in numeric mode gives the opposite: the value 4.0 and the prefix are kept and
  // the timestamp is dropped.
  result.coordinateMode = qv::TimelineCoordinateMode::numeric;
  const auto numeric = qv::newWorkspaceTimeline(std::nullopt, uid(1), result, now);
  EXPECT_FALSE(numeric.startTimestamp);
  EXPECT_EQ(numeric.startValue, 4.0);
  EXPECT_EQ(numeric.valuePrefix, "Year ");
  // The id is made anew for each timeline, so two built from one result do not collide.
  EXPECT_NE(numeric.id, made->id);
}

}  // namespace
