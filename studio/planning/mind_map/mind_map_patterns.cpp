/*
 * Builds the starting content of a new mind map from its name. Two generators do the work: one
 * spreads labels evenly on a circle around the root, the other reads a table of hand-placed nodes
 * with parent indices. Each pattern wraps a call to one of them in a lambda, so no nodes exist
 * until a build passes in the root text. The pattern list is made once, on first use, and the
 * named accessors pick from it by position, so its order matters.
 */
#include "studio/planning/mind_map/mind_map_patterns.h"

#include "platform/core/uuid.h"

#include <cmath>
#include <numbers>

namespace qv {

namespace {

using C = MindMapNodeColor;

QString freshPatternId() { return Uuid::mint().toString(); }

MindMapNode _node(const QString& text, MindMapNodeColor color, double x, double y) {
  MindMapNode node;
  node.id = freshPatternId();
  node.text = text;
  node.colorKey = color;
  node.position = QPointF(x, y);
  return node;
}

// The link stores the ids of the two nodes and not the nodes themselves, so both need their ids
// first, and the link still holds when the node list grows later.
MindMapLink _link(const MindMapNode& parent, const MindMapNode& child) {
  return MindMapLink{freshPatternId(), parent.id, child.id};
}

// The i-th of n points on a circle around the canvas centre, point 0 straight above, then clockwise.
QPointF _radial(int i, int n, double radius) {
  // Subtracting 90 degrees turns point 0 to the top, and as y grows downwards, larger angles run
  // clockwise. With n = 6 and radius 270, point 0 is (2500, 2230) and point 1, at -30 degrees, is
  // about (2733.8, 2365). n must not be 0.
  const double angle = (360.0 * i / n - 90) * std::numbers::pi / 180;
  return {2500 + radius * std::cos(angle), 2500 + radius * std::sin(angle)};
}

// ring picks from these with i % 6, so the number of entries and that divisor have to change
// together. A seventh label would start again at sage.
constexpr MindMapNodeColor kRing[] = {C::sage, C::gold, C::red, C::teal, C::primary, C::grey};

// The root goes in first, so front() stays the root while back() is the branch just added. With no
// labels the loop does not run and the result is a lone root without links, which is how the blank
// pattern gets by with radius 0.
MindMapContent ring(const QString& rootText, const QStringList& labels, double radius) {
  MindMapContent content;
  content.nodes.push_back(_node(rootText, C::teal, 2500, 2500));
  const int n = int(labels.size());
  for (int i = 0; i < n; ++i) {
    const QPointF point = _radial(i, n, radius);
    content.nodes.push_back(_node(labels.at(i), kRing[i % 6], point.x(), point.y()));
    content.links.push_back(_link(content.nodes.front(), content.nodes.back()));
  }
  return content;
}

// One row of a hand-placed pattern. Its place in the table is the index that later rows use as
// their parent.
struct FixedNode {
  const char* text;
  MindMapNodeColor color;
  double x, y;
  int parent;  // index into the table; -1 for the root
};

// Row k becomes node k, so a parent index leads straight to its node. A parent has to stand above
// its children in the table, because the lookup reaches only nodes already pushed.
MindMapContent fixed(const QString& rootText, std::initializer_list<FixedNode> rows) {
  MindMapContent content;
  for (const FixedNode& row : rows) {
    // The text in a root row is ignored in favour of the map's name, so the tables leave it empty.
    const QString text = row.parent < 0 ? rootText : QString::fromUtf8(row.text);
    content.nodes.push_back(_node(text, row.color, row.x, row.y));
    if (row.parent >= 0) content.links.push_back(_link(content.nodes[std::size_t(row.parent)], content.nodes.back()));
  }
  return content;
}

// The accessors at the end of the file use fixed positions in this list. A pattern inserted before
// the end shifts those after it, and their indices must follow.
std::vector<MindMapPatternTemplate> makeAll() {
  std::vector<MindMapPatternTemplate> all;
  all.push_back({QStringLiteral("blank"), QStringLiteral("Blank"), QStringLiteral("Start from an empty canvas"),
                 [](const QString& root) { return ring(root, {}, 0); }});
  all.push_back({QStringLiteral("radial"), QStringLiteral("Classic Radial"),
                 QStringLiteral("Central idea with branches radiating outward"), [](const QString& root) {
                   return ring(root,
                               {QStringLiteral("Idea 1"), QStringLiteral("Idea 2"), QStringLiteral("Idea 3"),
                                QStringLiteral("Idea 4"), QStringLiteral("Idea 5"), QStringLiteral("Idea 6")},
                               270);
                 }});
  all.push_back({QStringLiteral("character_map"), QStringLiteral("Character Map"),
                 QStringLiteral("Explore personality, motivation, arc and more"), [](const QString& root) {
                   return ring(root,
                               {QStringLiteral("Personality"), QStringLiteral("Motivation"),
                                QStringLiteral("Backstory"), QStringLiteral("Relationships"),
                                QStringLiteral("Character Arc"), QStringLiteral("Flaws")},
                               280);
                 }});
  all.push_back({QStringLiteral("plot_outline"), QStringLiteral("Plot Outline"),
                 QStringLiteral("Three-act structure with setup, conflict, resolution"), [](const QString& root) {
                   // Parent indices count from the root row as 0, so 1 is Act I, 2 is Act II and 3
                   // is Act III. The acts sit 290 units left of, above and right of the root, with
                   // their own children further out.
                   return fixed(root, {{"", C::teal, 2500, 2500, -1},
                                       {"Act I", C::sage, 2210, 2500, 0},
                                       {"Act II", C::gold, 2500, 2210, 0},
                                       {"Act III", C::red, 2790, 2500, 0},
                                       {"Setup", C::grey, 1980, 2360, 1},
                                       {"Inciting Incident", C::grey, 1980, 2640, 1},
                                       {"Rising Action", C::grey, 2270, 2010, 2},
                                       {"Midpoint", C::grey, 2500, 1980, 2},
                                       {"Crisis", C::grey, 2730, 2010, 2},
                                       {"Climax", C::grey, 3020, 2360, 3},
                                       {"Resolution", C::grey, 3020, 2640, 3}});
                 }});
  all.push_back({QStringLiteral("world_building"), QStringLiteral("World Building"),
                 QStringLiteral("Geography, history, culture, politics and more"), [](const QString& root) {
                   return ring(root,
                               {QStringLiteral("Geography"), QStringLiteral("History"), QStringLiteral("Culture"),
                                QStringLiteral("Politics"), QStringLiteral("Technology"), QStringLiteral("Religion")},
                               280);
                 }});
  all.push_back({QStringLiteral("scene_breakdown"), QStringLiteral("Scene Breakdown"),
                 QStringLiteral("Setting, POV, goal, conflict, stakes and outcome"), [](const QString& root) {
                   return ring(root,
                               {QStringLiteral("Setting"), QStringLiteral("POV Character"), QStringLiteral("Goal"),
                                QStringLiteral("Conflict"), QStringLiteral("Stakes"), QStringLiteral("Outcome")},
                               280);
                 }});
  all.push_back({QStringLiteral("pros_and_cons"), QStringLiteral("Pros & Cons"),
                 QStringLiteral("Weigh the advantages and disadvantages of a decision"), [](const QString& root) {
                   // The two sides mirror each other around x = 2500: the heads are 260 units out
                   // and the middle item of each column is 10 units further out than its
                   // neighbours. Parents 1 and 2 are Pros and Cons.
                   return fixed(root, {{"", C::teal, 2500, 2500, -1},
                                       {"Pros", C::sage, 2240, 2500, 0},
                                       {"Cons", C::red, 2760, 2500, 0},
                                       {"Pro 1", C::grey, 2010, 2350, 1},
                                       {"Pro 2", C::grey, 2000, 2500, 1},
                                       {"Pro 3", C::grey, 2010, 2650, 1},
                                       {"Con 1", C::grey, 2990, 2350, 2},
                                       {"Con 2", C::grey, 3000, 2500, 2},
                                       {"Con 3", C::grey, 2990, 2650, 2}});
                 }});
  all.push_back({QStringLiteral("theme_exploration"), QStringLiteral("Theme Exploration"),
                 QStringLiteral("Symbols, motifs, character and setting connections"), [](const QString& root) {
                   // Five labels put the branches 72 degrees apart and leave the sixth ring colour
                   // unused.
                   return ring(root,
                               {QStringLiteral("Symbol"), QStringLiteral("Motif"),
                                QStringLiteral("Character Reflection"), QStringLiteral("Setting Connection"),
                                QStringLiteral("Subtheme")},
                               280);
                 }});
  return all;
}

}  // namespace

// The local static is built on the first call and lives until the program ends, so references
// handed out by this and the accessors below stay valid.
const std::vector<MindMapPatternTemplate>& MindMapPatternTemplate::all() {
  static const std::vector<MindMapPatternTemplate> patterns = makeAll();
  return patterns;
}

// These indices are not checked against the list; each one must match the order of the push_back
// calls in makeAll.
const MindMapPatternTemplate& MindMapPatternTemplate::blank() { return all()[0]; }
const MindMapPatternTemplate& MindMapPatternTemplate::radial() { return all()[1]; }
const MindMapPatternTemplate& MindMapPatternTemplate::characterMap() { return all()[2]; }
const MindMapPatternTemplate& MindMapPatternTemplate::plotOutline() { return all()[3]; }
const MindMapPatternTemplate& MindMapPatternTemplate::worldBuilding() { return all()[4]; }
const MindMapPatternTemplate& MindMapPatternTemplate::sceneBreakdown() { return all()[5]; }
const MindMapPatternTemplate& MindMapPatternTemplate::prosAndCons() { return all()[6]; }
const MindMapPatternTemplate& MindMapPatternTemplate::themeExploration() { return all()[7]; }

}  // namespace qv
