#pragma once

// What the palette needs from the workspace: the kind and target of the active tab, and a way to
// open or focus a tab. paletteWorkspaceProvider reaches the workspace controller.

#include "client/protocol/definitions/world_node_type.h"
#include "platform/core/uuid.h"
#include "platform/state/provider.h"
#include "studio/frame/workspace_tabs/workspace_tab_kind.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

struct ActiveWorkspaceTab {
  WorkspaceTabKind kind = WorkspaceTabKind::book;
  QString targetId;  // ids compare by their text form
};

class PaletteWorkspace {
 public:
  virtual ~PaletteWorkspace() = default;
  virtual std::optional<ActiveWorkspaceTab> activeTab() const = 0;
  // Focuses an open tab of the same kind and target instead of opening a second one.
  virtual void openTab(WorkspaceTabKind kind, QString targetId, QString title,
                       std::optional<WorldNodeType> worldNodeType) = 0;
};

extern const state::Provider<std::shared_ptr<PaletteWorkspace>> paletteWorkspaceProvider;

}  // namespace qv
