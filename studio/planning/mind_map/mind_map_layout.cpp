/*
 * Answers questions about the graph of a mind map and computes node positions. Most functions
 * start from the child lists of mindMapChildIds and tolerate cycles, shared children and links to
 * unknown ids. The automatic layout puts the root in the centre and its descendants on rings, with
 * angles shared out by leaf counts from LeafCounter, which first needs the cycles found by
 * idsOnCycles. Separating overlaps is a step of its own that works on positions alone.
 */
#include "studio/planning/mind_map/mind_map_layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

// Every node gets an entry, even without children, so a missing key means an unknown id. Links
// from unknown nodes are dropped, but a child id is not checked, and a repeated link lists its
// child twice.
QHash<QString, QStringList> mindMapChildIds(const MindMapContent& content) {
  QHash<QString, QStringList> children;
  children.reserve(qsizetype(content.nodes.size()));
  for (const MindMapNode& node : content.nodes) children.insert(node.id, {});
  for (const MindMapLink& link : content.links) {
    const auto it = children.find(link.fromNodeId);
    if (it != children.end()) it->append(link.toNodeId);
  }
  return children;
}

// Picks the first node in map order that no link points to. With links A to B and B to C that is
// A; if every node is a target, as in a pure cycle, the first node is taken.
std::optional<QString> mindMapRootId(const MindMapContent& content) {
  if (content.nodes.empty()) return std::nullopt;
  QSet<QString> targets;
  for (const MindMapLink& link : content.links) targets.insert(link.toNodeId);
  for (const MindMapNode& node : content.nodes) {
    if (!targets.contains(node.id)) return node.id;
  }
  return content.nodes.front().id;
}

// The start id is not added up front, so it is in the result only when a cycle leads back to it;
// mindMapSubtree therefore inserts it explicitly.
QSet<QString> mindMapDescendants(const QHash<QString, QStringList>& children, const QString& id) {
  QSet<QString> result;
  std::vector<QString> stack{id};
  while (!stack.empty()) {
    const QString current = std::move(stack.back());
    stack.pop_back();
    const auto it = children.find(current);
    if (it == children.end()) continue;
    for (const QString& child : *it) {
      if (result.contains(child)) continue;
      result.insert(child);
      stack.push_back(child);
    }
  }
  return result;
}

QSet<QString> mindMapDescendants(const MindMapContent& content, const QString& id) {
  return mindMapDescendants(mindMapChildIds(content), id);
}

QSet<QString> mindMapSubtree(const MindMapContent& content, const QString& id) {
  QSet<QString> result = mindMapDescendants(content, id);
  result.insert(id);
  return result;
}

QSet<QString> mindMapHiddenNodeIds(const MindMapContent& content) {
  // Built once and shared by all collapsed nodes, instead of once for each of them.
  const auto children = mindMapChildIds(content);
  QSet<QString> hidden;
  for (const MindMapNode& node : content.nodes) {
    if (node.collapsed) hidden.unite(mindMapDescendants(children, node.id));
  }
  return hidden;
}

QSizeF measureMindMapNode(const QString& text) {
  QFont font = QGuiApplication::font();
  font.setPixelSize(16);
  font.setWeight(QFont::Bold);
  const QFontMetricsF metrics(font);
  // An empty text is measured as one space, so the node keeps some width; 32 and 16 are added to
  // the text size.
  const QString line = text.isEmpty() ? QStringLiteral(" ") : text;
  return {metrics.horizontalAdvance(line) + 32, metrics.height() + 16};
}

namespace {

// The ids that lie on a cycle of the children graph (Tarjan's components, walked without recursion so
// long chains cannot exhaust the stack).
QSet<QString> idsOnCycles(const QHash<QString, QStringList>& children) {
  struct Info {
    int index = -1, low = 0;
    bool onStack = false;
  };
  QHash<QString, Info> info;
  std::vector<QString> stack;
  QSet<QString> result;
  int counter = 0;
  struct Frame {
    QString id;
    qsizetype next = 0;
  };
  for (auto start = children.cbegin(); start != children.cend(); ++start) {
    if (info.value(start.key()).index >= 0) continue;
    std::vector<Frame> frames{{start.key()}};
    info[start.key()] = {counter, counter, true};
    ++counter;
    stack.push_back(start.key());
    while (!frames.empty()) {
      Frame& frame = frames.back();
      const QStringList* kids = nullptr;
      if (const auto it = children.find(frame.id); it != children.end()) kids = &*it;
      if (kids && frame.next < kids->size()) {
        const QString child = kids->at(frame.next++);
        // A node linked to itself forms a component of one, which the size test below would miss.
        if (child == frame.id) result.insert(child);
        if (!children.contains(child)) continue;
        // A copy, because inserting into the hash below can move its entries.
        const Info childInfo = info.value(child);
        if (childInfo.index < 0) {
          info[child] = {counter, counter, true};
          ++counter;
          stack.push_back(child);
          // May reallocate the vector, so `frame` must not be used after it; the `continue`
          // fetches the top frame again.
          frames.push_back({child});
        } else if (childInfo.onStack) {
          Info& own = info[frame.id];
          own.low = std::min(own.low, childInfo.index);
        }
        continue;
      }
      const QString id = frame.id;
      frames.pop_back();
      const Info own = info.value(id);
      // Stands in for the return of a recursive call: the finished child passes its low value to
      // its parent.
      if (!frames.empty()) {
        Info& parent = info[frames.back().id];
        parent.low = std::min(parent.low, own.low);
      }
      // No earlier id on the stack is reachable, so everything down to this id is one component.
      if (own.low == own.index) {
        std::vector<QString> component;
        for (;;) {
          QString member = stack.back();
          stack.pop_back();
          info[member].onStack = false;
          const bool last = member == id;
          component.push_back(std::move(member));
          if (last) break;
        }
        if (component.size() > 1) {
          for (QString& member : component) result.insert(std::move(member));
        }
      }
    }
  }
  return result;
}

// Leaf counts by path. A node on no cycle cannot reach any node of the path above it, so its count
// does not depend on the path and is kept; only nodes on cycles are counted again for each path
// (otherwise shared branches would be counted once per path through them, exponentially often).
class LeafCounter {
 public:
  explicit LeafCounter(const QHash<QString, QStringList>& children)
      : m_children(children), m_onCycle(idsOnCycles(children)) {}

  // Counts a node as 1 when it has no child outside the path, otherwise as the sum of its
  // children. A node with one leaf and one child that has two leaves counts 3. The result is never
  // below 1, which the layout relies on when it divides.
  double count(const QString& id, QSet<QString>& path) {
    const bool cacheable = !m_onCycle.contains(id);
    if (cacheable) {
      if (const auto it = m_memo.constFind(id); it != m_memo.cend()) return *it;
    }
    QStringList open;
    if (const auto it = m_children.find(id); it != m_children.end()) {
      for (const QString& child : *it) {
        if (!path.contains(child)) open.append(child);
      }
    }
    double total = 0;
    if (!open.isEmpty()) {
      const bool added = !path.contains(id);
      // Removed again after the loop, but only if added here, so the caller gets its path back
      // unchanged.
      if (added) path.insert(id);
      for (const QString& child : open) total += count(child, path);
      if (added) path.remove(id);
    }
    const bool any = !open.isEmpty();
    const double result = any ? total : 1;
    if (cacheable) m_memo.insert(id, result);
    return result;
  }

 private:
  // Held by reference, so the child lists must outlive the counter.
  const QHash<QString, QStringList>& m_children;
  const QSet<QString> m_onCycle;
  QHash<QString, double> m_memo;
};

}  // namespace

QHash<QString, QPointF> mindMapAutoLayout(const MindMapContent& content) {
  QHash<QString, QPointF> result;
  if (content.nodes.empty()) return result;
  const auto children = mindMapChildIds(content);
  const QString root = *mindMapRootId(content);
  LeafCounter leaves(children);
  QSet<QString> placed;

  const auto place = [&](auto& self, const QString& id, double start, double end, int depth) -> void {
    // Checked again although callers filter, because an earlier sibling's branch may have placed
    // this node since. The first branch to reach a shared node keeps it, and the slice reserved
    // for it here stays empty.
    if (placed.contains(id)) return;
    placed.insert(id);
    QPointF position = kMindMapCentre;
    if (depth > 0) {
      const double angle = (start + end) / 2, radius = kMindMapRingDistance * depth;
      position = {kMindMapCentre.x() + radius * std::cos(angle), kMindMapCentre.y() + radius * std::sin(angle)};
    }
    result.insert(id, position);
    QStringList open;
    if (const auto it = children.find(id); it != children.end()) {
      for (const QString& child : *it) {
        if (!placed.contains(child)) open.append(child);
      }
    }
    if (open.isEmpty()) return;
    if (depth == 0) {
      // The root hands out a full turn that starts at -π/2, which is straight up as y grows
      // downwards.
      start = -std::numbers::pi / 2;
      end = 3 * std::numbers::pi / 2;
    }
    std::vector<double> counts;
    counts.reserve(std::size_t(open.size()));
    double total = 0;
    for (const QString& child : open) {
      QSet<QString> path{id};
      counts.push_back(leaves.count(child, path));
      total += counts.back();
    }
    double cursor = start;
    for (qsizetype i = 0; i < open.size(); ++i) {
      // Slices follow leaf counts. Under the root, counts 1 and 3 give a quarter and three
      // quarters of the turn: the first child sits at the middle of its slice, -π/4, the second at
      // 3π/4.
      const double slice = (end - start) * counts[std::size_t(i)] / total;
      self(self, open.at(i), cursor, cursor + slice, depth + 1);
      cursor += slice;
    }
  };
  place(place, root, 0, 0, 0);

  // Nodes the root does not reach go in a row at y 3160, in map order: x is 2350, 2510, 2670 and
  // so on.
  double x = 2350;
  for (const MindMapNode& node : content.nodes) {
    if (placed.contains(node.id)) continue;
    placed.insert(node.id);
    result.insert(node.id, QPointF(x, 3160));
    x += 160;
  }
  return result;
}

// Pushes overlapping boxes apart in repeated passes. Anchored boxes push others but never move,
// and only the movable ones are returned, in their input order. The passes are capped, so some
// overlap can remain in a crowded map.
MindMapPositions mindMapSeparateOverlaps(const QSet<QString>& anchored, const MindMapPositions& positions) {
  MindMapPositions current = positions;
  std::vector<std::size_t> movable;
  for (std::size_t i = 0; i < current.size(); ++i) {
    if (!anchored.contains(current[i].first)) movable.push_back(i);
  }
  constexpr double w = kMindMapSeparationBoxWidth, h = kMindMapSeparationBoxHeight;
  // Boxes by grid cell of one box size: a box can only overlap boxes in its own or the eight
  // neighbouring cells. Candidates are visited in map order, so the sums match a full comparison.
  const auto cellOf = [](const QPointF& p) {
    // Any superset of the neighbours is correct: far-off and broken values share the edge cells.
    const auto cell = [](double v, double size) {
      // Limited before the cast, since converting a double outside the integer's range is
      // undefined.
      return std::isfinite(v) ? qint64(std::floor(std::clamp(v, -1e15, 1e15) / size)) : qint64(0);
    };
    return std::pair<qint64, qint64>(cell(p.x(), w), cell(p.y(), h));
  };
  QHash<std::pair<qint64, qint64>, std::vector<std::size_t>> cells;
  for (std::size_t i = 0; i < current.size(); ++i) cells[cellOf(current[i].second)].push_back(i);
  std::vector<std::size_t> candidates;
  for (int pass = 0; pass < kMindMapSeparationPasses; ++pass) {
    bool moved = false;
    for (const std::size_t i : movable) {
      // Read afresh for each box: moves take effect at once, so later boxes in the same pass
      // already see them.
      const QPointF a = current[i].second;
      const auto [cx, cy] = cellOf(a);
      candidates.clear();
      for (qint64 dx = -1; dx <= 1; ++dx) {
        for (qint64 dy = -1; dy <= 1; ++dy) {
          const auto it = cells.constFind({cx + dx, cy + dy});
          if (it != cells.cend()) candidates.insert(candidates.end(), it->begin(), it->end());
        }
      }
      // The lists are joined cell by cell and moved boxes are appended to them, so sorting
      // restores the map order.
      std::sort(candidates.begin(), candidates.end());
      QPointF push(0, 0);
      for (const std::size_t j : candidates) {
        if (j == i) continue;
        const QPointF b = current[j].second;
        const double overlapX = std::min(a.x() + w, b.x() + w) - std::max(a.x(), b.x());
        const double overlapY = std::min(a.y() + h, b.y() + h) - std::max(a.y(), b.y());
        // Boxes that only touch have an overlap of 0 and are left alone.
        if (overlapX <= 0 || overlapY <= 0) continue;
        if (overlapX < overlapY) {
          // Moves along the axis with the smaller overlap, away from the other box. With overlaps
          // of 30 across and 50 down, the left box goes 31 to the left, which leaves a gap of 1.
          // Equal positions count as right or below, so one of two stacked boxes moves and the
          // other then finds no overlap.
          push.rx() += a.x() >= b.x() ? overlapX + 1 : -(overlapX + 1);
        } else {
          push.ry() += a.y() >= b.y() ? overlapY + 1 : -(overlapY + 1);
        }
      }
      // Pushes from opposite sides can cancel out; the box then stays and does not count as moved.
      if (!push.isNull()) {
        const auto from = cellOf(a);
        current[i].second += push;
        const auto to = cellOf(current[i].second);
        if (from != to) {
          // The grid must follow the move, or later boxes would look for this one in its old cell
          // and miss the overlap.
          std::erase(cells[from], i);
          cells[to].push_back(i);
        }
        moved = true;
      }
    }
    if (!moved) break;
  }
  MindMapPositions result;
  result.reserve(movable.size());
  for (const std::size_t i : movable) result.push_back(current[i]);
  return result;
}

}  // namespace qv
