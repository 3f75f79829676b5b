// The planning documents of the project archive: the stored-JSON readers and the Markdown and
// Mermaid texts, compared with literal expected texts.

#include "export/project/mind_map_content.h"
#include "export/project/project_export_generator.h"
#include "export/project/research_board_content.h"
#include "platform/core/timestamp.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using project_export::ElementType;
using project_export::MindMapContent;
using project_export::ResearchBoardContent;

// Pads the number with zeros to twelve decimal digits, so id(61) is
// 00000000-0000-4000-8000-000000000061. Fixed ids let the literal expected texts spell an id out,
// as the dated timeline test does for a scene and a lane that have no name to show.
Uuid id(int n) { return Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// The content stays optional because a map without stored content and one holding an empty string
// are separate inputs, and the Mermaid cases below pass both.
MindMap mindMap(const QString& name, std::optional<QString> content) {
  MindMap m{};
  m.name = name;
  m.content = std::move(content);
  return m;
}

ResearchBoard board(const QString& name, std::optional<QString> content) {
  ResearchBoard b{};
  b.name = name;
  b.content = std::move(content);
  return b;
}

TEST(ProjectExportReaders, ReadStoredDocumentsTolerantly) {
  // The list covers an absent value, a null string, blanks, a syntax error, and two valid JSON
  // texts whose root is an array or a string. Both readers must turn each of them into an empty
  // document instead of failing.
  for (const std::optional<QString>& broken :
       {std::optional<QString>(), std::optional<QString>(QString()), std::optional<QString>(QStringLiteral("  ")),
        std::optional<QString>(QStringLiteral("{not json")), std::optional<QString>(QStringLiteral("[1, 2]")),
        std::optional<QString>(QStringLiteral("\"text\""))}) {
    SCOPED_TRACE(broken.value_or(QStringLiteral("<none>")).toStdString());
    const MindMapContent map = MindMapContent::deserialize(broken);
    EXPECT_TRUE(map.nodes.empty() && map.links.empty());
    const ResearchBoardContent content = ResearchBoardContent::deserialize(broken);
    EXPECT_TRUE(content.elements.empty() && content.connections.empty());
  }

  // Five array entries yield four nodes: the bare 7 is not an object and is dropped, while the
  // empty object still counts. The links value is an object where an array belongs, so it reads as
  // no links and does not spoil the nodes.
  const MindMapContent map = MindMapContent::deserialize(
      QStringLiteral(R"({"nodes":[{"id":5,"text":"Root","x":10},7,{"id":"b","text":null},{"id":2.5,"text":true},{}],)"
                     R"("links":{"fromNodeId":"5"}})"));
  // This has to be an assertion that stops the test, since the lines below index up to nodes[3].
  ASSERT_EQ(map.nodes.size(), 4u);
  // A numeric id becomes its plain text, which is what allows a link holding the string "5" to
  // match a node stored with the number 5.
  EXPECT_EQ(map.nodes[0].id, QStringLiteral("5"));
  EXPECT_EQ(map.nodes[0].text, QStringLiteral("Root"));
  // A JSON null reads as empty text, not as the word "null", whereas the boolean two lines on does
  // become "true".
  EXPECT_EQ(map.nodes[1].text, QString());
  EXPECT_EQ(map.nodes[2].id, QStringLiteral("2.5"));
  EXPECT_EQ(map.nodes[2].text, QStringLiteral("true"));
  EXPECT_EQ(map.nodes[3].id, QString());
  EXPECT_TRUE(map.links.empty());

  const ResearchBoardContent content = ResearchBoardContent::deserialize(QStringLiteral(
      R"({"elements":[{"id":"t","type":0},{"id":"i","type":1},{"id":"s","type":2},{"id":"g","type":3},)"
      R"({"id":"four","type":4},{"id":"neg","type":-1},{"id":"str","type":"1"},{"id":"real","type":1.0},)"
      R"({"id":"none"}],"connections":[null,{"fromId":"t","toId":"i","label":3}]})"));
  // The expected types stand in the order of the elements above. The integers 0 to 3 pick the four
  // types; 4, -1, the string "1", the real number 1.0 and a missing type fall back to text. So 1
  // gives an image but 1.0 does not.
  const ElementType types[] = {ElementType::text,  ElementType::image, ElementType::shape,
                               ElementType::group, ElementType::text,  ElementType::text,
                               ElementType::text,  ElementType::text,  ElementType::text};
  // Compares the sizes before the loop indexes both arrays with the same counter.
  ASSERT_EQ(content.elements.size(), std::size(types));
  for (std::size_t i = 0; i < std::size(types); ++i) {
    SCOPED_TRACE(content.elements[i].id.toStdString());
    EXPECT_EQ(content.elements[i].type, types[i]);
  }
  // The null entry in the array is skipped, leaving the one real connection at index 0.
  ASSERT_EQ(content.connections.size(), 1u);
  EXPECT_EQ(content.connections[0].label, QStringLiteral("3"));
}

TEST(ProjectExportMermaid, MindMapsAsFlowcharts) {
  // The header comment is the name on one line; node labels also turn double quotes into apostrophes.
  const QString header = QStringLiteral("%% Cast of \"Tides\"\nflowchart TD\n");
  // Node names come from positions in the array, not from stored ids: n0 is the first node, n1 the
  // second. In the third case the link to "gone" has no matching node and is left out, and the
  // link from "7" finds the node stored with the number 7. The blank label shrinks to one space
  // but its node is still drawn. In the last case both nodes with id "a" are written as n2, the
  // position of the later one, so the link from "b" points there too.
  const struct {
    const char* what;
    std::optional<QString> content;
    const char* nodes;
  } cases[] = {
      {"no content: the name node", std::nullopt, "  n0[\"Cast of 'Tides'\"]\n"},
      {"empty content: the name node", QString(), "  n0[\"Cast of 'Tides'\"]\n"},
      {"quote and line break in a label, blank label, links",
       QStringLiteral(R"({"nodes":[{"id":"r","text":"Say \"hi\"\nnow"},{"id":"k","text":"   "},{"id":7,"text":"Inn"}],)"
                      R"("links":[{"fromNodeId":"r","toNodeId":"k"},{"fromNodeId":"r","toNodeId":"gone"},)"
                      R"({"fromNodeId":"7","toNodeId":"r"}]})"),
       "  n0[\"Say 'hi' now\"]\n  n1[\" \"]\n  n2[\"Inn\"]\n  n0 --> n1\n  n2 --> n0\n"},
      {"a later node with the same id takes over its id",
       QStringLiteral(R"({"nodes":[{"id":"a","text":"First"},{"id":"b","text":"Other"},{"id":"a","text":"Second"}],)"
                      R"("links":[{"fromNodeId":"b","toNodeId":"a"}]})"),
       "  n2[\"First\"]\n  n1[\"Other\"]\n  n2[\"Second\"]\n  n1 --> n2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The name carries a double space, a line break and quotes. The spacing shrinks to single
    // blanks in the header and in the fallback node alike, but the quotes become apostrophes only
    // in the node, where a double quote would end the label.
    EXPECT_EQ(ProjectExportGenerator::mindMapMermaid(mindMap(QStringLiteral("Cast  of\n\"Tides\""), c.content)),
              header + QString::fromUtf8(c.nodes));
  }
}

TEST(ProjectExportMermaid, ResearchBoardsAsFlowcharts) {
  // A board without content is drawn as a single node bearing its name, as a mind map is.
  EXPECT_EQ(ProjectExportGenerator::researchBoardMermaid(board(QStringLiteral("Coast"), std::nullopt)),
            QStringLiteral("%% Coast\nflowchart TD\n  n0[\"Coast\"]\n"));
  // The first element has its label trimmed and its quotes replaced. The other three have missing,
  // blank or empty content, so the name of their type stands in: image, shape, and text for the
  // unknown type 9. A connection whose label is blank or missing becomes a plain arrow, and the
  // one to "gone" disappears together with its label.
  const QString content = QStringLiteral(
      R"({"elements":[{"id":"e1","content":"  Map of \"the coast\"  ","type":0},{"id":"e2","type":1},)"
      R"({"id":"e3","content":" ","type":2},{"id":"e4","content":"","type":9}],)"
      R"("connections":[{"fromId":"e1","toId":"e2","label":"  leads \"north\" "},{"fromId":"e2","toId":"e3","label":" "},)"
      R"({"fromId":"e3","toId":"e4"},{"fromId":"e1","toId":"gone","label":"lost"}]})");
  EXPECT_EQ(ProjectExportGenerator::researchBoardMermaid(board(QStringLiteral("Coast"), content)),
            QStringLiteral("%% Coast\nflowchart TD\n"
                           "  n0[\"Map of 'the coast'\"]\n"
                           "  n1[\"image\"]\n"
                           "  n2[\"shape\"]\n"
                           "  n3[\"text\"]\n"
                           "  n0 -->|\"leads 'north'\"| n1\n"
                           "  n1 --> n2\n"
                           "  n2 --> n3\n"));
}

// Gives an event with only an id and a title, so it has no start and no lane until a test sets
// them. Such an event lands under "Unscheduled" and in the lane "Main".
TimelineEvent event(int n, const QString& title) {
  TimelineEvent e{};
  e.id = id(n);
  e.title = title;
  return e;
}

TEST(ProjectExportMermaid, NumericTimelinesGroupEventsByValue) {
  Timeline timeline{};
  timeline.name = QStringLiteral("Ages  of Salt");
  timeline.coordinateMode = TimelineCoordinateMode::numeric;
  // The prefix goes before both period headings and end values, so the end 4.0 is written as "Year
  // 4" and the start 2.5 as "Year 2.5".
  timeline.valuePrefix = QStringLiteral("Year ");
  auto later = event(3, QStringLiteral("Flood"));
  later.startValue = 2.5;
  later.endValue = 4.0;
  auto second = event(2, QStringLiteral("Harvest"));
  second.startValue = 1.0;
  // A colon separates the events of a period in Mermaid's timeline syntax, so one inside a text
  // would split the event. It is written as a dash: "first: grain" becomes "first- grain".
  second.description = QStringLiteral("first: grain");
  auto first = event(1, QStringLiteral("Founding"));
  first.startValue = 1.0;
  auto unplaced = event(4, QStringLiteral("Rumour"));
  // The events are passed out of order on purpose. The two that start at 1 must share one line
  // with Founding ahead of Harvest, although Harvest comes first here, and the event without a
  // start must come last.
  timeline.events = std::vector<TimelineEvent>{later, unplaced, second, first};
  EXPECT_EQ(ProjectExportGenerator::timelineMermaid(timeline),
            QStringLiteral("timeline\n    title Ages of Salt\n"
                           "    Year 1 : Founding [lane=Main] : Harvest (first- grain) [lane=Main]\n"
                           "    Year 2.5 : Flood [end=Year 4; lane=Main]\n"
                           "    Unscheduled : Rumour [lane=Main]\n"));

  // A timeline without events keeps its two opening lines and gets no "Unscheduled" line.
  Timeline empty{};
  empty.name = QStringLiteral("Nothing yet");
  EXPECT_EQ(ProjectExportGenerator::timelineMermaid(empty), QStringLiteral("timeline\n    title Nothing yet\n"));
}

TEST(ProjectExportMermaid, DatedTimelinesWriteDetailsAndPutUnscheduledLast) {
  Timeline timeline{};
  timeline.name = QStringLiteral("War");
  timeline.coordinateMode = TimelineCoordinateMode::timestamp;
  // The lane is found by its id and shown by its name, with the double space reduced to one.
  TimelineLane sea{};
  sea.id = id(50);
  sea.name = QStringLiteral("Sea  front");
  timeline.lanes = std::vector<TimelineLane>{sea};

  auto battle = event(10, QStringLiteral("Battle: dawn"));
  // The battle at 05:00 and the siege at 23:00 fall on the same day, so they share the period
  // 0987-03-04. The time of day does not appear in the text.
  battle.startTimestamp = Timestamp::parseIso(u"0987-03-04T05:00:00Z");
  auto siege = event(11, QStringLiteral("Siege"));
  siege.date = Timestamp::parseIso(u"0987-03-04T23:00:00Z");  // the older start field
  siege.endTimestamp = Timestamp::parseIso(u"0987-04-01T00:00:00Z");
  siege.laneId = id(50);
  // One link carries its scene and is shown by the title "Walls"; the other has only the id and is
  // shown by that. The id comes before "Walls" in the expected text although its link is second,
  // so the output does not follow the order of the links.
  TimelineEventSceneLink loaded{};
  loaded.sceneId = id(60);
  // The scene is optional and starts out empty, so it must be created before its title can be set
  // through the arrow.
  loaded.scene.emplace();
  loaded.scene->title = QStringLiteral("Walls");
  TimelineEventSceneLink unloaded{};
  unloaded.sceneId = id(61);
  siege.sceneLinks = std::vector<TimelineEventSceneLink>{loaded, unloaded};
  TimelineEventWorldNodeLink node{};
  node.worldNodeId = id(70);
  node.worldNode.emplace();
  node.worldNode->name = QStringLiteral("Keep");
  siege.worldNodeLinks = std::vector<TimelineEventWorldNodeLink>{node};
  auto truce = event(12, QStringLiteral("Truce"));
  truce.startTimestamp = Timestamp::parseIso(u"1002-01-01T00:00:00Z");
  // An unknown lane is not replaced by "Main": the expected text shows the lane's id, so the
  // reference is not lost.
  truce.laneId = id(99);  // a lane the timeline does not have
  auto rumourB = event(21, QStringLiteral("Second rumour"));
  auto rumourA = event(20, QStringLiteral("First rumour"));
  rumourA.startValue = 3;  // a numeric start means nothing on a dated timeline
  // Both rumours lack a usable start and are passed in reverse; the expected text lists "First
  // rumour" ahead of "Second rumour" in the closing line.
  timeline.events = std::vector<TimelineEvent>{rumourB, truce, siege, rumourA, battle};

  EXPECT_EQ(ProjectExportGenerator::timelineMermaid(timeline),
            QStringLiteral("timeline\n    title War\n"
                           "    0987-03-04 : Battle- dawn [lane=Main] : Siege [end=0987-04-01; lane=Sea front; "
                           "scenes=00000000-0000-4000-8000-000000000061, Walls; worldNodes=Keep]\n"
                           "    1002-01-01 : Truce [lane=00000000-0000-4000-8000-000000000099]\n"
                           "    Unscheduled : First rumour [lane=Main] : Second rumour [lane=Main]\n"));
}

// A chapter without a part id belongs directly to its book or plot. The sort order, not the
// position in the vector, decides where it is written.
PlotChapter plotChapter(const QString& title, std::int64_t sortOrder, std::optional<Uuid> partId = std::nullopt) {
  PlotChapter c{};
  c.title = title;
  c.sortOrder = sortOrder;
  c.plotPartId = partId;
  return c;
}

// The book id ties a part to one book; left out, the part belongs to the plot as a whole, as in
// the test without books.
PlotPart plotPart(const Uuid& partId, const QString& title, std::int64_t sortOrder,
                  std::optional<Uuid> bookId = std::nullopt) {
  PlotPart p{};
  p.id = partId;
  p.title = title;
  p.sortOrder = sortOrder;
  p.plotBookId = bookId;
  return p;
}

TEST(ProjectExportMarkdown, PlotsWithBooks) {
  Plot plot{};
  plot.name = QStringLiteral("Salt Road");
  plot.structureTemplate = QStringLiteral("Three acts");
  // A description made only of blanks counts as none, so no empty paragraph follows the structure
  // line.
  plot.description = QStringLiteral("  ");
  PlotBook two{};
  two.id = id(2);
  two.title = QStringLiteral("Ash");
  two.bookNumber = 2;
  two.chapters = std::vector<PlotChapter>{plotChapter(QStringLiteral("Return"), 1)};
  PlotBook one{};
  one.id = id(1);
  one.title = QStringLiteral("Salt");
  one.bookNumber = 1;
  auto arrival = plotChapter(QStringLiteral("Arrival"), 2, id(10));
  arrival.actLabel = QStringLiteral("Act I");
  arrival.summary = QStringLiteral("They land.");
  PlotScene dock{};
  dock.title = QStringLiteral("Dock");
  dock.sortOrder = 1;
  // The value is tested for blankness but not trimmed: the two leading spaces follow the label's
  // own space, giving three before "Mara". The blank beat tag on the next line gets no list item
  // at all.
  dock.povCharacter = QStringLiteral("  Mara");
  dock.beatTag = QStringLiteral(" ");
  dock.conflict = QStringLiteral("Customs");
  dock.summary = QStringLiteral("Rain.");
  PlotScene quiet{};
  quiet.title = QStringLiteral("Quiet");
  quiet.sortOrder = 0;
  // Dock is first in the vector but has sort order 1, so Quiet with 0 is written ahead of it.
  // Quiet has no details or summary and consists of its heading alone.
  arrival.scenes = std::vector<PlotScene>{dock, quiet};
  // Prologue has the lowest sort order yet follows Arrival, because a book writes its parts before
  // its chapters without a part. "Lost" names part 99, which the plot does not have, and the
  // expected text has no heading for it.
  one.chapters = std::vector<PlotChapter>{arrival, plotChapter(QStringLiteral("Prologue"), 0),
                                          plotChapter(QStringLiteral("Lost"), 3, id(99))};
  // The books are passed in reverse, so their book number has to set the order.
  plot.books = std::vector<PlotBook>{two, one};
  // The part hangs under Book 1 through its book id, which pushes the headings down: part at level
  // three, its chapters at four, scenes at five. Prologue, outside the part, stays at level three.
  auto part = plotPart(id(10), QStringLiteral("Landfall"), 0, id(1));
  part.subtitle = QStringLiteral("Spring");
  plot.parts = std::vector<PlotPart>{part};
  // An empty list of plot-level chapters must not bring out the "Chapters" heading that the next
  // test expects when there are some.
  plot.chapters = std::vector<PlotChapter>{};

  EXPECT_EQ(ProjectExportGenerator::plotMarkdown(plot), QStringLiteral("# Salt Road\n\n"
                                                                       "**Structure:** Three acts\n\n"
                                                                       "## Book 1: Salt\n\n"
                                                                       "### Part: Landfall: Spring\n\n"
                                                                       "#### Arrival — Act I\n\n"
                                                                       "They land.\n\n"
                                                                       "##### Quiet\n\n"
                                                                       "##### Dock\n\n"
                                                                       "- **POV:**   Mara\n"
                                                                       "- **Conflict:** Customs\n\n"
                                                                       "Rain.\n\n"
                                                                       "### Prologue\n\n"
                                                                       "## Book 2: Ash\n\n"
                                                                       "### Return\n"));
}

TEST(ProjectExportMarkdown, PlotsWithoutBooks) {
  Plot plot{};
  plot.name = QStringLiteral("Salt Road");
  plot.description = QStringLiteral("A crossing.");
  plot.parts =
      std::vector<PlotPart>{plotPart(id(11), QStringLiteral("Two"), 2), plotPart(id(10), QStringLiteral("One"), 1)};
  // Each part collects its own chapters, and Coda, which has none, follows them at the level of
  // the parts. "Nowhere" points to part 99, which is not in the plot, and does not appear in the
  // expected text.
  plot.chapters = std::vector<PlotChapter>{
      plotChapter(QStringLiteral("Coda"), 9), plotChapter(QStringLiteral("Storm"), 1, id(11)),
      plotChapter(QStringLiteral("Calm"), 0, id(10)), plotChapter(QStringLiteral("Nowhere"), 0, id(99))};
  EXPECT_EQ(ProjectExportGenerator::plotMarkdown(plot), QStringLiteral("# Salt Road\n\nA crossing.\n\n"
                                                                       "## Part: One\n\n### Calm\n\n"
                                                                       "## Part: Two\n\n### Storm\n\n"
                                                                       "## Coda\n"));

  // Without parts every chapter sits at the top level; plot-level chapters of a plot with books come
  // under their own heading.
  Plot flat{};
  flat.name = QStringLiteral("Flat");
  // Chapter A names part 5, but the plot has no parts at all, so the part id is ignored and A is
  // written by its sort order ahead of B.
  flat.chapters =
      std::vector<PlotChapter>{plotChapter(QStringLiteral("B"), 1), plotChapter(QStringLiteral("A"), 0, id(5))};
  EXPECT_EQ(ProjectExportGenerator::plotMarkdown(flat), QStringLiteral("# Flat\n\n## A\n\n## B\n"));
  PlotBook book{};
  book.title = QStringLiteral("Only");
  book.bookNumber = 1;
  // Adding one book to the same plot moves its chapters below the books and one heading level
  // down, from two to three.
  flat.books = std::vector<PlotBook>{book};
  EXPECT_EQ(ProjectExportGenerator::plotMarkdown(flat),
            QStringLiteral("# Flat\n\n## Book 1: Only\n\n## Chapters\n\n### A\n\n### B\n"));
}

TEST(ProjectExportMarkdown, Notes) {
  Note note{};
  note.name = QStringLiteral("Tide tables");
  EXPECT_EQ(ProjectExportGenerator::noteMarkdown(note), QStringLiteral("# Tide tables\n"));
  // The content is a list of insert operations, which is turned into Markdown: the italic run
  // comes out between asterisks.
  note.content =
      QStringLiteral(R"([{"insert":"High at "},{"insert":"noon","attributes":{"italic":true}},{"insert":"\n"}])");
  EXPECT_EQ(ProjectExportGenerator::noteMarkdown(note), QStringLiteral("# Tide tables\n\nHigh at *noon*\n"));
  // Content that is not such a list is taken as plain text and trimmed at both ends, leaving one
  // line break at the end of the file.
  note.content = QStringLiteral("  plain words \n\n");
  EXPECT_EQ(ProjectExportGenerator::noteMarkdown(note), QStringLiteral("# Tide tables\n\nplain words\n"));
}

}  // namespace
}  // namespace qv::test
