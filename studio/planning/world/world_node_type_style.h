#pragma once

// How every world-building view shows a kind of world node: one label, one Material icon and one
// colour per type.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/world_node_type.h"
#endif

#include <QColor>
#include <QIcon>
#include <QString>

#include <span>

namespace qv {

struct WorldNodeTypeStyle {
  WorldNodeType type;
  const char* label;
  const char* icon;  // a name of the Material icon set
  QRgb color;        // opaque
};

// One row per type, in the order of WorldNodeType.
std::span<const WorldNodeTypeStyle> worldNodeTypeStyles();
const WorldNodeTypeStyle& worldNodeTypeStyle(WorldNodeType type);

QString worldNodeTypeLabel(WorldNodeType type);
QString worldNodeTypeIconName(WorldNodeType type);
QColor worldNodeTypeColor(WorldNodeType type);
// The type's icon painted in `color`.
QIcon worldNodeTypeIcon(WorldNodeType type, const QColor& color, int logicalSize = 20);

}  // namespace qv
