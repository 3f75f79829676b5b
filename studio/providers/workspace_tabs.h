#pragma once

// What live reload needs from the workspace: which tabs are open, whether a tab holds unsaved
// edits, and a way to rebuild a tab from fresh data.

#include "platform/state/provider.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class WorkspaceTabs {
 public:
  virtual ~WorkspaceTabs() = default;
  // Tab ids are the entity kind, ":" and the entity id ("scene:<id>").
  virtual bool isOpen(const QString& tabId) const = 0;
  // Whether the manuscript editor registered for the tab has unsaved changes; nothing when the tab
  // has no manuscript editor.
  virtual std::optional<bool> manuscriptEditorDirty(const QString& tabId) const = 0;
  // The same for an editor registered as dirty-aware (planning and world-building editors).
  virtual std::optional<bool> dirtyAwareEditorDirty(const QString& tabId) const = 0;
  // Increments the tab's reload counter (a missing counter counts as 0): the workspace discards the
  // tab's editor and builds it afresh.
  virtual void bumpReloadNonce(const QString& tabId) = 0;
};

// TODO: the workspace installs its controller here when it lands; until then no tab is open.
extern const state::Provider<std::shared_ptr<WorkspaceTabs>> workspaceTabsProvider;

}  // namespace qv
