/*
 * Turns rectangles and canvas elements into guide lines, group frames, a yes-or-no cycle answer
 * and snapped points, with no state kept between calls. The two group functions follow the same
 * link, groupId, in opposite directions: the frames walk down from a group to its members, the
 * cycle test walks up from a group to its ancestors. Both remember the ids they have visited, so
 * stored links that already loop cannot hang them.
 */
#include "studio/planning/research_board/board_geometry.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// The three values in order, each taken once.
std::array<double, 3> distinctThree(double a, double b, double c, int& count) {
  std::array<double, 3> out{a, 0, 0};
  count = 1;
  for (double v : {b, c}) {
    // The search covers just the `count` slots filled so far, so the zeros that pad the array are
    // not mistaken for values: 5, 0, 5 gives {5, 0, 0} with a count of 2.
    if (std::find(out.begin(), out.begin() + count, v) == out.begin() + count) out[std::size_t(count++)] = v;
  }
  return out;
}

void appendGuides(std::vector<AlignmentGuide>& guides, const std::array<double, 3>& mine, int count,
                  const std::array<double, 3>& theirs, bool vertical) {
  for (double o : theirs) {
    for (int i = 0; i < count; ++i) {
      const double m = mine[std::size_t(i)];
      // The guide takes the moving value, not the other one: 100 against 106 gives a guide at 100,
      // while 106.5 gives none.
      if (std::abs(m - o) <= kGuideTolerance) guides.push_back({vertical, m});
    }
  }
}

}  // namespace

std::vector<AlignmentGuide> computeAlignmentGuides(const QRectF& moving, const std::vector<QRectF>& others) {
  int xCount = 0, yCount = 0;
  const auto xs = distinctThree(moving.left(), moving.center().x(), moving.left() + moving.width(), xCount);
  const auto ys = distinctThree(moving.top(), moving.center().y(), moving.top() + moving.height(), yCount);
  std::vector<AlignmentGuide> guides;
  for (const QRectF& other : others) {
    appendGuides(guides, xs, xCount, {other.left(), other.center().x(), other.left() + other.width()}, true);
    appendGuides(guides, ys, yCount, {other.top(), other.center().y(), other.top() + other.height()}, false);
  }
  return guides;
}

QHash<QString, GroupFrame> computeGroupBounds(const std::vector<CanvasElement>& elements) {
  QHash<QString, std::vector<const CanvasElement*>> byGroup;
  for (const CanvasElement& element : elements) {
    // These are pointers into `elements`, which stays untouched for the whole call.
    if (element.groupId) byGroup[*element.groupId].push_back(&element);
  }
  QHash<QString, GroupFrame> bounds;
  if (byGroup.isEmpty()) return bounds;
  std::vector<QString> stack;
  QSet<QString> visited;
  for (const CanvasElement& group : elements) {
    if (group.type != ElementType::group) continue;
    stack.assign(1, group.id);
    visited.clear();
    visited.insert(group.id);
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -std::numeric_limits<double>::infinity(), maxY = maxX;
    bool any = false;
    while (!stack.empty()) {
      const QString id = std::move(stack.back());
      stack.pop_back();
      const auto members = byGroup.constFind(id);
      if (members == byGroup.cend()) continue;
      for (const CanvasElement* member : *members) {
        if (member->type == ElementType::group) {
          if (!visited.contains(member->id)) {
            visited.insert(member->id);
            stack.push_back(member->id);
          }
          // A nested group adds its contents but not its own stored box, so its margin and title
          // band do not widen the outer frame.
          continue;
        }
        any = true;
        minX = std::min(minX, member->position.x());
        minY = std::min(minY, member->position.y());
        maxX = std::max(maxX, member->position.x() + member->size.width());
        maxY = std::max(maxY, member->position.y() + member->size.height());
      }
    }
    if (!any) continue;
    // One member at (100, 100) sized 200 × 50 gives a width of 264, a height of 154 and a frame at
    // (68, 28).
    const double width = std::clamp(std::max(maxX - minX + 64, 100.0), 1.0, kBoardSceneExtent);
    const double height = std::clamp(std::max(maxY - minY + 64 + 40, 100.0), 1.0, kBoardSceneExtent);
    bounds.insert(group.id, {QPointF(minX - 32, minY - 32 - 40), QSizeF(width, height)});
  }
  return bounds;
}

bool boardWouldCreateGroupCycle(const std::vector<CanvasElement>& elements, const CanvasElement& element,
                                const CanvasElement& group) {
  if (element.id == group.id) return true;
  QHash<QString, const CanvasElement*> byId;
  byId.reserve(qsizetype(elements.size()));
  for (const CanvasElement& e : elements) {
    if (!byId.contains(e.id)) byId.insert(e.id, &e);
  }
  QSet<QString> visited{group.id};
  const CanvasElement* parent = group.groupId ? byId.value(*group.groupId) : nullptr;
  while (parent) {
    // The ancestors loop among themselves without passing through `element`, so this move is not
    // what closes the loop.
    if (visited.contains(parent->id)) return false;
    visited.insert(parent->id);
    if (parent->id == element.id) return true;
    parent = parent->groupId ? byId.value(*parent->groupId) : nullptr;
  }
  return false;
}

// 74 is 1.48 steps and lands on 50; 75 is 1.5 steps and lands on 100, and -75 on -100.
QPointF snapToBoardGrid(QPointF point) {
  // std::round takes halves away from zero too, and stays defined far beyond any integer type.
  return QPointF(kBoardGridStep * std::round(point.x() / kBoardGridStep),
                 kBoardGridStep * std::round(point.y() / kBoardGridStep));
}

}  // namespace qv
