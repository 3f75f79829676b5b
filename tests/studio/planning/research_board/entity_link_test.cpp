/*
 * Tests the logic behind entity links without opening the picker. A sample project is turned into
 * a flat list of entries, the entries are filtered into labelled sections, and stored links are
 * turned into workspace tabs or have their titles refreshed. The sample data is built in memory,
 * and the expected rows and counts depend on its exact contents and order.
 */
#include "studio/planning/research_board/entity_link_picker.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The scene list is set even when it is empty, so a chapter without scenes has an empty list
// rather than none.
Chapter chapter(const char* title, std::vector<const char*> scenes) {
  Chapter c{};
  c.title = QString::fromUtf8(title);
  std::vector<Scene> list;
  for (const char* s : scenes) {
    Scene scene{};
    scene.title = QString::fromUtf8(s);
    list.push_back(scene);
  }
  c.scenes = list;
  return c;
}

Draft draft(std::vector<Chapter> chapters) {
  Draft d{};
  d.chapters = std::move(chapters);
  return d;
}

// A project with one book in two drafts, world nodes, notes, plots and boards.
EntityLinkSources sampleSources() {
  EntityLinkSources sources;
  Project project{};
  Book book{};
  book.title = QStringLiteral("The Salt Road");
  // The two drafts give five manuscript entries: a chapter with three scenes, then a chapter
  // alone. The indexes and counts in the tests below rest on this.
  book.drafts = std::vector<Draft>{draft({chapter("Landfall", {"Fog", "Harbour Bell", "Nightwatch"})}),
                                   draft({chapter("Landfall, again", {})})};
  project.books = std::vector<Book>{book};
  sources.project = project;
  WorldNode keeper{};
  keeper.name = QStringLiteral("Keeper Ilsa");
  keeper.type = WorldNodeType::character;
  sources.worldNodes = std::vector<WorldNode>{keeper};
  Note note{};
  note.name = QStringLiteral("tide tables");
  sources.notes = std::vector<Note>{note};
  Plot plot{};
  plot.name = QStringLiteral("Main arc");
  sources.plots = std::vector<Plot>{plot};
  ResearchBoard board{};
  board.name = QStringLiteral("Clues");
  sources.boards = std::vector<ResearchBoard>{board};
  return sources;
}

// The comparison is strict: a capital first letter, a trailing blank or an empty string gives no
// kind.
TEST(EntityLinks, TabKindsNeedTheExactMemberName) {
  const struct {
    const char* kind;
    std::optional<WorkspaceTabKind> expected;
  } cases[] = {
      {"researchBoard", WorkspaceTabKind::researchBoard}, {"book", WorkspaceTabKind::book},
      {"blogPost", WorkspaceTabKind::blogPost},           {"plotGrid", WorkspaceTabKind::plotGrid},
      {"ResearchBoard", std::nullopt},                    {"book ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(tabKindForEntityKind(QString::fromLatin1(c.kind)), c.expected) << c.kind;
}

TEST(EntityLinks, StoredLinksOpenOnlyWithAKnownKindAndAUuid) {
  // The id is in capitals to show that it is parsed as a UUID: the tab's target prints in lower
  // case.
  const QString id = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
  const auto tab = workspaceTabForEntityLink(QStringLiteral("worldNode"), id, std::nullopt, QStringLiteral("character"));
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->kind, WorkspaceTabKind::worldNode);
  EXPECT_EQ(tab->targetId.toString(), id.toLower());
  // A link stored without a title still opens, under a placeholder.
  EXPECT_EQ(tab->title, QStringLiteral("Untitled"));
  EXPECT_EQ(tab->worldNodeType, WorldNodeType::character);
  const auto unknownType = workspaceTabForEntityLink(QStringLiteral("worldNode"), id, QStringLiteral("Ilsa"),
                                                     QStringLiteral("dragon"));
  ASSERT_TRUE(unknownType);
  // An unknown world node type is dropped and the tab opens without one, whereas an unknown entity
  // kind prevents the tab altogether.
  EXPECT_FALSE(unknownType->worldNodeType);
  // A known kind does not help when the id is no UUID. The next three lines cover an unknown kind,
  // a missing kind and a missing id.
  EXPECT_FALSE(workspaceTabForEntityLink(QStringLiteral("note"), QStringLiteral("n1"), std::nullopt, std::nullopt));
  EXPECT_FALSE(workspaceTabForEntityLink(QStringLiteral("mystery"), id, std::nullopt, std::nullopt));
  EXPECT_FALSE(workspaceTabForEntityLink(std::nullopt, id, std::nullopt, std::nullopt));
  EXPECT_FALSE(workspaceTabForEntityLink(QStringLiteral("note"), std::nullopt, std::nullopt, std::nullopt));
}

TEST(EntityLinks, EntriesInterleaveScenesWithTheirChapterForEveryDraft) {
  QStringList rows;
  for (const EntityLinkEntry& e : buildEntityLinkEntries(sampleSources())) {
    rows << e.section + "/" + e.target.entityKind + "/" + e.target.entityTitle;
  }
  // Each chapter is followed by its own scenes before the next draft begins; then come world
  // nodes, notes, plots and boards.
  EXPECT_EQ(rows, (QStringList{"Manuscript/chapter/Landfall", "Manuscript/scene/Fog", "Manuscript/scene/Harbour Bell",
                               "Manuscript/scene/Nightwatch", "Manuscript/chapter/Landfall, again",
                               "World/worldNode/Keeper Ilsa", "Planning/note/tide tables", "Planning/plot/Main arc",
                               "Boards/researchBoard/Clues"}));
  const auto entries = buildEntityLinkEntries(sampleSources());
  // The manuscript fills entries 0 to 4, so 5 is the world node and 6 the note. The node's type is
  // written as a fourth property, which the note does not have.
  EXPECT_EQ(entries[5].target.worldNodeType, QStringLiteral("character"));
  EXPECT_EQ(entries[5].target.toProperties().keys().size(), 4);
  EXPECT_EQ(entries[6].target.toProperties().keys().size(), 3);
  EXPECT_TRUE(buildEntityLinkEntries(EntityLinkSources{}).empty());
}

TEST(EntityLinks, QueriesFilterBySectionWithoutTrimming) {
  const auto entries = buildEntityLinkEntries(sampleSources());
  // Writes the result as label and count per section. A section without matches is absent from the
  // result, so a query that finds nothing gives an empty string.
  const auto shape = [&](const char* query) {
    QStringList out;
    for (const EntityLinkSection& s : filterEntityLinkEntries(entries, QString::fromUtf8(query))) {
      out << s.label + ":" + QString::number(s.entries.size());
    }
    return out.join(' ');
  };
  // An empty query keeps all nine entries. The query landfall matches both chapters but leaves out
  // the scenes inside them, because an entry is matched by its own title and not by its chapter's.
  const struct {
    const char* query;
    const char* sections;
  } cases[] = {
      {"", "MANUSCRIPT:5 WORLD:1 PLANNING:2 BOARDS:1"},
      {"TIDE", "PLANNING:1"},
      {"ARBOU", "MANUSCRIPT:1"},  // inside a word
      {" fog", ""},               // a leading blank counts
      {"landfall", "MANUSCRIPT:2"},
      {"nothing like it", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(shape(c.query), QString::fromUtf8(c.sections)) << c.query;
  // The query is quoted with its blanks, as typed; an empty query gets a text of its own.
  EXPECT_EQ(entityLinkEmptyText(QStringLiteral(" Nothing ")), QStringLiteral("No results for \" Nothing \"."));
  EXPECT_EQ(entityLinkEmptyText(QString()), QStringLiteral("No entities found."));
}

TEST(EntityLinks, TitleRefreshFollowsRenamesAndKeepsLinksToMissingItems) {
  EntityLinkSources sources = sampleSources();
  // The reference points into sources, so the books, drafts, chapters and scenes must not be
  // changed or replaced while it is in use.
  const Scene& fog = sources.project->books->front().drafts->front().chapters->front().scenes->front();
  const auto link = [](const QString& id, const char* title) {
    ElementProperties p;
    p.setString(QStringLiteral("entityKind"), QStringLiteral("scene"));
    p.setString(QStringLiteral("entityId"), id);
    p.setString(QStringLiteral("entityTitle"), QString::fromUtf8(title));
    return CanvasElement(newBoardId(), ElementType::entityLink, QPointF(), QSizeF(250, 64), {}, std::nullopt,
                         std::nullopt, p);
  };
  ResearchBoardContent content;
  // The three elements are a link with an outdated title, a link whose target is not in the
  // sources, and a text element that merely contains the scene's id.
  content.elements.push_back(link(fog.id.toString(), "Mist"));
  content.elements.push_back(link(Uuid::mint().toString(), "Deleted scene"));
  content.elements.push_back(CanvasElement(newBoardId(), ElementType::text, QPointF(), QSizeF(250, 100),
                                           fog.id.toString()));  // not a link
  EXPECT_TRUE(refreshEntityLinkTitles(sources, content));
  EXPECT_EQ(content.elements[0].properties.string(QStringLiteral("entityTitle")), QStringLiteral("Fog"));
  EXPECT_EQ(content.elements[1].properties.string(QStringLiteral("entityTitle")), QStringLiteral("Deleted scene"));
  // The result tells whether a title changed: the first call turned Mist into Fog, so a second one
  // finds nothing to do.
  EXPECT_FALSE(refreshEntityLinkTitles(sources, content));
  ResearchBoardContent untouched = content;
  // The outdated title is put back so that a refresh would have something to change. With empty
  // sources the content must stay as it is, because nothing is known about the linked scene.
  untouched.elements[0].properties.setString(QStringLiteral("entityTitle"), QStringLiteral("Mist"));
  const ResearchBoardContent before = untouched;
  EXPECT_FALSE(refreshEntityLinkTitles(EntityLinkSources{}, untouched));
  EXPECT_EQ(untouched, before);
}

}  // namespace
}  // namespace qv
