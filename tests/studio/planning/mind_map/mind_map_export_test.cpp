/*
 * Pins the exact text that mind map exports produce: the cleaned file name, the Mermaid diagram
 * and the bulleted outline of one branch. textMap turns id and label pairs plus links into
 * content, and the builders walk it from the root or from a given node.
 */
#include "studio/planning/mind_map/mind_map_export.h"

#include "platform/json/json.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

MindMapContent textMap(std::initializer_list<std::pair<const char*, const char*>> nodes,
                       std::initializer_list<std::pair<const char*, const char*>> links) {
  MindMapContent content;
  for (const auto& [id, text] : nodes) content.nodes.push_back(MindMapNode{.id = id, .text = QString::fromUtf8(text)});
  int n = 0;
  for (const auto& [from, to] : links) content.links.push_back({QString::number(++n), from, to});
  return content;
}

TEST(MindMapExport, FileNamesDropCharactersFilesCannotHold) {
  struct Case {
    QString name, expected;
  };
  // Control characters such as the tab are dropped rather than turned into spaces, and outer
  // spaces are trimmed. A name made up of forbidden characters ends up empty.
  const Case cases[] = {
      {"Notes/Ideas: Part 2?", "NotesIdeas Part 2"},
      {"<>:\"/\\|?*", ""},
      {"  Spaced\tout\x01  ", "Spacedout"},
      {"Plain", "Plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(mindMapExportBaseName(c.name), c.expected);
  }
}

TEST(MindMapExport, MermaidOfAnEmptyMapNamesTheRootAfterTheMap) {
  EXPECT_EQ(buildMindMapMermaid(MindMapContent{}, "Saga (draft)"), QStringLiteral("mindmap\n  root((Saga (draft)))\n"));
}

// The root stands at three spaces and each level adds two, so C under B under Story stands at
// seven.
TEST(MindMapExport, MermaidIndentsByDepth) {
  const MindMapContent content =
      textMap({{"s", "Story"}, {"a", "A"}, {"b", "B"}, {"c", "C"}}, {{"s", "a"}, {"s", "b"}, {"b", "c"}});
  EXPECT_EQ(buildMindMapMermaid(content, "ignored"),
            QStringLiteral("mindmap\n   root((Story))\n     A\n     B\n       C\n"));
}

// Shared hangs under both A and B but is written under A, which is walked first. Loose cannot be
// reached from the root, so it follows at the depth of the root's children with Kid below it. The
// link to ghost, which is no node, writes nothing.
TEST(MindMapExport, MermaidEscapesLabelsAndWritesEveryNodeOnce) {
  const MindMapContent content = textMap(
      {{"r", "Say \"hi\" \\ now\nthen"}, {"a", "A"}, {"b", "B"}, {"shared", "Shared (x)"}, {"loose", "Loose"},
       {"kid", "Kid"}},
      {{"r", "a"}, {"r", "b"}, {"a", "shared"}, {"b", "shared"}, {"loose", "kid"}, {"r", "ghost"}});
  EXPECT_EQ(buildMindMapMermaid(content, "m"),
            QStringLiteral("mindmap\n"
                           "   root((Say 'hi' \\\\ now then))\n"
                           "     A\n"
                           "       Shared (x)\n"
                           "     B\n"
                           "     Loose\n"
                           "       Kid\n"));
}

// The link from b back to r closes a cycle, and writing a node once ends the walk. The title is
// trimmed but item text is not, and an empty label becomes one space. The root item has no indent;
// the levels below it have 1 and 2.
TEST(MindMapExport, BranchOutlineListsEachNodeOnceIndentedByDepth) {
  const MindMapContent content = textMap({{"r", "  Plot  "}, {"a", ""}, {"b", "Twist"}},
                                       {{"r", "a"}, {"a", "b"}, {"b", "r"}, {"r", "ghost"}});
  const MindMapOutline outline = mindMapBranchOutline(content, "r");
  EXPECT_EQ(outline.title, QStringLiteral("Plot Outline"));
  EXPECT_EQ(parseJson(outline.contentJson.toUtf8()),
            parseJson(QByteArray(R"([{"insert":"  Plot  "},{"insert":"\n","attributes":{"list":"bullet"}},)"
                                 R"({"insert":" "},{"insert":"\n","attributes":{"list":"bullet","indent":1}},)"
                                 R"({"insert":"Twist"},{"insert":"\n","attributes":{"list":"bullet","indent":2}}])")));
  EXPECT_EQ(mindMapBranchOutline(textMap({{"r", " "}}, {}), "r").title, QStringLiteral("Mind Map Outline"));
}

}  // namespace
}  // namespace qv
