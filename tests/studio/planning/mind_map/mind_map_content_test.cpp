/*
 * Checks the JSON text in which a mind map is stored: what is written, what is read back and what
 * is refused. Reading is tolerant about optional node fields and unknown keys but strict about the
 * required ones, and a failure is a FormatError instead of half a map. Colours have two sources, a
 * named key and an older ARGB number, and the key decides when both are present. Links are not
 * matched against the nodes when read, so whoever walks them has to expect ends that name no node.
 */
#include "studio/planning/mind_map/mind_map_content.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Reads a single node directly, without the surrounding lists that deserialize insists on.
MindMapNode readNode(const char* json) { return MindMapNode::fromJson(parseJson(QByteArray(json))); }

TEST(MindMapContent, EmptyTextAndEmptyListsReadAsEmptyContent) {
  for (const char* text : {"", R"({"nodes":[],"links":[]})"}) {
    SCOPED_TRACE(text);
    // An empty text means a map with nothing in it yet and is not an error, unlike a text that is
    // not JSON. An absent text is treated the same way below.
    const MindMapContent content = MindMapContent::deserialize(QString::fromUtf8(text));
    EXPECT_TRUE(content.nodes.empty());
    EXPECT_TRUE(content.links.empty());
  }
  EXPECT_TRUE(decodeMindMapContent(std::nullopt).nodes.empty());
}

TEST(MindMapContent, WritesKeysInOrderWithDoublesAndOptionalEntityKeys) {
  MindMapContent content;
  MindMapNode plain{.id = "a", .text = "Root", .position = QPointF(2500, 2500)};
  plain.colorKey = MindMapNodeColor::sage;
  MindMapNode linked{.id = "b", .text = "Line\nTwo", .position = QPointF(10.5, -3)};
  linked.entityKind = "scene";
  linked.entityId = "e1";
  content.nodes = {plain, linked};
  content.links = {{"l1", "a", "b"}};
  // Compares the exact text, so key order and number format are part of the check: 2500 is written
  // as 2500.0 and -3 as -3.0. Entity keys appear only when set: the first node has none, and the
  // second lacks entityTitle.
  EXPECT_EQ(content.serialize(),
            QStringLiteral(R"({"nodes":[{"id":"a","text":"Root","x":2500.0,"y":2500.0,"colorKey":"sage",)"
                           R"("collapsed":false},{"id":"b","text":"Line\nTwo","x":10.5,"y":-3.0,)"
                           R"("colorKey":"primary","collapsed":false,"entityKind":"scene","entityId":"e1"}],)"
                           R"("links":[{"id":"l1","fromNodeId":"a","toNodeId":"b"}]})"));
  EXPECT_EQ(MindMapContent::deserialize(content.serialize()), content);
}

TEST(MindMapContent, ReadsNodesLeniently) {
  const MindMapNode node =
      readNode(R"({"id":"a","text":"","x":2500,"y":1,"collapsed":null,"entityTitle":null,"extra":[1]})");
  EXPECT_EQ(node.position, QPointF(2500.0, 1.0));
  EXPECT_FALSE(node.collapsed);
  EXPECT_FALSE(node.entityTitle.has_value());
  EXPECT_EQ(dumpJson(node.toJson()), QByteArray(R"({"id":"a","text":"","x":2500.0,"y":1.0,"colorKey":"primary","collapsed":false})"));
}

// A key that is present but unknown gives primary. The number is consulted when the key is missing
// or null, and is matched to the nearest member's colour; a fraction in it does no harm.
TEST(MindMapContent, ColourKeyWinsOverLegacyColour) {
  struct Case {
    const char* json;
    MindMapNodeColor expected;
  };
  const Case cases[] = {
      {R"({"colorKey":"purple"})", MindMapNodeColor::primary},
      {R"({"color":4287253066})", MindMapNodeColor::red},
      {R"({})", MindMapNodeColor::primary},
      {R"({"colorKey":"gold","color":4287253066})", MindMapNodeColor::gold},
      {R"({"colorKey":null,"color":4287253066.9})", MindMapNodeColor::red},
      {R"({"color":4282090230})", MindMapNodeColor::teal},     // 0xFF3B82F6
      {R"({"color":4283215696})", MindMapNodeColor::sage},     // 0xFF4CAF50
      {R"({"color":4288585374})", MindMapNodeColor::grey},     // 0xFF9E9E9E
      {R"({"color":4278190080})", MindMapNodeColor::primary},  // 0xFF000000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Json json = parseJson(QByteArray(c.json));
    // Adds the fields a node cannot do without, so that the cases differ in their colour alone.
    json["id"] = "n";
    json["text"] = "t";
    json["x"] = 0;
    json["y"] = 0;
    EXPECT_EQ(MindMapNode::fromJson(json).colorKey, c.expected);
  }
}

TEST(MindMapContent, LegacyColourTiesGoToTheEarlierMember) {
  // (1, 153, 150) lies exactly as far from sage as from teal (13109 each) and nearer to nothing else.
  EXPECT_EQ(mindMapNodeColorFromLegacyArgb(0xFF019996), MindMapNodeColor::sage);
  // The colour (111, 138, 122) is sage's own. Its squared distance to the tied colour above is 110
  // * 110 + 15 * 15 + 28 * 28 = 13109.
  EXPECT_EQ(mindMapNodeColorFromLegacyArgb(0x006F8A7A), MindMapNodeColor::sage);  // alpha ignored
}

TEST(MindMapContent, RefusesBrokenTextWithoutPartialResult) {
  // Nearly every entry has one thing wrong: the syntax, the outer type, a list that is missing or
  // not a list, an item that is not an object, or a field that is missing or of the wrong type.
  // Optional fields may be null, as shown above, but a wrong type such as "yes" for collapsed is
  // refused.
  const char* broken[] = {
      "not json",
      "[]",
      R"({"nodes":[]})",
      R"({"links":[]})",
      R"({"nodes":{},"links":[]})",
      R"({"nodes":[1],"links":[]})",
      R"({"nodes":[{"text":"t","x":0,"y":0}],"links":[]})",
      R"({"nodes":[{"id":"a","x":0,"y":0}],"links":[]})",
      R"({"nodes":[{"id":"a","text":"t","y":0}],"links":[]})",
      R"({"nodes":[{"id":"a","text":"t","x":"0","y":0}],"links":[]})",
      R"({"nodes":[{"id":"a","text":"t","x":0,"y":0,"collapsed":"yes"}],"links":[]})",
      R"({"nodes":[{"id":"a","text":"t","x":0,"y":0,"entityId":7}],"links":[]})",
      R"({"nodes":[{"id":7,"text":"t","x":0,"y":0}],"links":[]})",
      R"({"nodes":[],"links":[{"id":"l","fromNodeId":"a"}]})",
  };
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    EXPECT_THROW(MindMapContent::deserialize(QString::fromUtf8(text)), FormatError);
  }
}

// Reading checks neither that ids are unique nor that links end at existing nodes; both are kept
// as they were stored.
TEST(MindMapContent, KeepsDanglingLinksAndDuplicateIds) {
  const MindMapContent content = MindMapContent::deserialize(QStringLiteral(
      R"({"nodes":[{"id":"a","text":"","x":0,"y":0},{"id":"a","text":"","x":1,"y":1}],)"
      R"("links":[{"id":"l","fromNodeId":"ghost","toNodeId":"a"}]})"));
  EXPECT_EQ(content.nodes.size(), 2u);
  EXPECT_EQ(content.links.front().fromNodeId, QStringLiteral("ghost"));
}

TEST(MindMapContent, CloneSharesNothing) {
  MindMapContent original;
  original.nodes = {MindMapNode{.id = "a", .text = "A"}, MindMapNode{.id = "b", .text = "B"}};
  original.links = {{"l", "a", "b"}};
  // Changes to the copy's position, text and links must all leave the original as it was, with its
  // node still at the default (0, 0).
  MindMapContent copy = original.clone();
  copy.nodes.front().position = QPointF(40, 40);
  copy.nodes.front().text = "Moved";
  copy.links.clear();
  EXPECT_EQ(original.nodes.front().position, QPointF());
  EXPECT_EQ(original.nodes.front().text, QStringLiteral("A"));
  EXPECT_EQ(original.links.size(), 1u);
}

}  // namespace
}  // namespace qv
