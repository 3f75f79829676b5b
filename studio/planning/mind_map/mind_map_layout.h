#pragma once

// The structure read from a mind map's links (root, children, descendants, hidden nodes) and its
// geometry: node sizes, the radial auto-layout and the overlap separation after a branch expands.
// Plain functions: they read a content and return new values without touching it.

#include "studio/planning/mind_map/mind_map_content.h"

#include <QHash>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace qv {

inline constexpr double kMindMapCanvasSize = 5000;
inline const QPointF kMindMapCentre{2500, 2500};
inline constexpr double kMindMapRingDistance = 220;
inline constexpr double kMindMapSeparationBoxWidth = 184;
inline constexpr double kMindMapSeparationBoxHeight = 74;
inline constexpr int kMindMapSeparationPasses = 24;

// Node id -> ids of its children in link order. Every node has an entry; links from an id that no node
// has are skipped, links to one are kept.
QHash<QString, QStringList> mindMapChildIds(const MindMapContent& content);
// The first node that no link points to (links from unknown ids count), else the first node; nothing
// without nodes.
std::optional<QString> mindMapRootId(const MindMapContent& content);
// The ids below a node; the node itself only when a cycle leads back to it.
QSet<QString> mindMapDescendants(const MindMapContent& content, const QString& id);
QSet<QString> mindMapDescendants(const QHash<QString, QStringList>& children, const QString& id);
// The node together with its descendants.
QSet<QString> mindMapSubtree(const MindMapContent& content, const QString& id);
// The ids that collapsed ancestors hide.
QSet<QString> mindMapHiddenNodeIds(const MindMapContent& content);

// The box of a node's label: one line of 16 px bold interface text (an empty text as one blank),
// plus 32 across and 16 down.
QSizeF measureMindMapNode(const QString& text);

// Positions of the whole map around the canvas centre, rings 220 apart; nodes the root cannot reach go
// into a row below. May hold ids of link targets that no node has.
QHash<QString, QPointF> mindMapAutoLayout(const MindMapContent& content);

// Positions by id, in the order the caller filled them (node order).
using MindMapPositions = std::vector<std::pair<QString, QPointF>>;

// Pushes every id that is not anchored out of the other boxes (each 184 x 74) in at most 24 passes and
// returns the final positions of those ids, in input order.
MindMapPositions mindMapSeparateOverlaps(const QSet<QString>& anchored, const MindMapPositions& positions);

}  // namespace qv
