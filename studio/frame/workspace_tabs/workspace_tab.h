#pragma once

// One open workspace tab: what it shows and the text on it. Tabs are immutable; the controller holds
// them as shared records and looks them up by id, never by comparing records.

#include "client/protocol/definitions/world_node_type.h"
#include "platform/core/uuid.h"
#include "platform/json/json_fwd.h"
#include "studio/frame/workspace_tabs/workspace_tab_kind.h"
#include "studio/theme/material_icons.h"

#include <QString>

#include <optional>
#include <utility>

namespace qv {

struct TabIcon {
  QString name;
  IconStyle style = IconStyle::outlined;
  bool operator==(const TabIcon&) const = default;
};

struct WorkspaceTab {
  WorkspaceTabKind kind = WorkspaceTabKind::book;
  Uuid targetId;
  QString title;
  // Chooses the icon of a world-node tab when the opener knows the node's type.
  std::optional<WorldNodeType> worldNodeType;

  // "<kind member name>:<target id in lower case>", the tab's key everywhere (layout item, saved
  // layout, reload counters, live reload).
  QString id() const;
  WorkspaceTab copyWith(QString newTitle) const;
  TabIcon icon() const;

  // {"kind", "targetId", "title"} and "worldNodeType" only when set.
  Json toJson() const;
  // Strict: exact member names, a string title, a target that reads as a UUID (lower-cased). Throws.
  static WorkspaceTab fromJson(const Json& json);
  // Splits at the first ":"; the part before must be an exact kind name. The target comes back
  // lower-cased and need not be a UUID.
  static std::optional<std::pair<WorkspaceTabKind, QString>> parseId(const QString& id);
};

TabIcon worldNodeTypeIcon(WorldNodeType type);
TabIcon workspaceTabKindIcon(WorkspaceTabKind kind);

}  // namespace qv
