#pragma once

// What a board's entity-link card points at: a chapter, scene, world node, note, plot or board of
// the project.

#include "studio/planning/research_board/research_board_models.h"

#include <QString>

#include <optional>

namespace qv {

struct EntityLinkTarget {
  QString entityKind;  // the name of the workspace tab kind that opens the item
  QString entityId;
  QString entityTitle;
  std::optional<QString> worldNodeType;  // world nodes only

  // "entityKind", "entityId", "entityTitle", and "worldNodeType" only when there is one.
  ElementProperties toProperties() const {
    ElementProperties properties;
    properties.setString(QStringLiteral("entityKind"), entityKind);
    properties.setString(QStringLiteral("entityId"), entityId);
    properties.setString(QStringLiteral("entityTitle"), entityTitle);
    if (worldNodeType) properties.setString(QStringLiteral("worldNodeType"), *worldNodeType);
    return properties;
  }

  bool operator==(const EntityLinkTarget&) const = default;
};

}  // namespace qv
