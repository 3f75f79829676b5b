#pragma once

// Pure computations the board canvas runs while the user edits: alignment guides during a drag,
// group frames from their members, the group-cycle test and snapping to the 50-unit grid.

#include "studio/planning/research_board/research_board_models.h"

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <vector>

namespace qv {

inline constexpr double kBoardGridStep = 50;

// Notes, images and entity links are cards; groups and shapes are not.
inline bool isCard(ElementType type) {
  return type == ElementType::text || type == ElementType::image || type == ElementType::entityLink;
}

// How close (inclusive) an edge or centre must be to another's to show a guide.
inline constexpr double kGuideTolerance = 6;

struct AlignmentGuide {
  bool isVertical = false;  // a vertical line at an x value, else a horizontal one at a y value
  double position = 0;
  bool operator==(const AlignmentGuide&) const = default;
};

// Guides lie on the moving rectangle's own edges or centres (not on the other's); they are neither
// sorted nor made unique.
std::vector<AlignmentGuide> computeAlignmentGuides(const QRectF& moving, const std::vector<QRectF>& others);

struct GroupFrame {
  QPointF position;
  QSizeF size;
  bool operator==(const GroupFrame&) const = default;
};

// The frame of every group that holds at least one non-group element, directly or through nested
// groups: the members' box with a margin of 32 and a title band of 40, at least 100 × 100. A group
// chain that loops is walked once.
QHash<QString, GroupFrame> computeGroupBounds(const std::vector<CanvasElement>& elements);

// Whether putting `element` into `group` would close a loop: true when the element is the group
// itself or one of its ancestors.
bool boardWouldCreateGroupCycle(const std::vector<CanvasElement>& elements, const CanvasElement& element,
                                const CanvasElement& group);

// The nearest grid point, halves away from zero.
QPointF snapToBoardGrid(QPointF point);

}  // namespace qv
