#pragma once

// What live reload needs from the workspace: which tabs are open, whether a tab holds unsaved
// edits, and a way to rebuild a tab from fresh data.

#include "platform/state/provider.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qv {

class WorkspaceTabs {
 public:
  virtual ~WorkspaceTabs() = default;
  // Tab ids are the entity kind, ":" and the entity id ("scene:<id>").
  virtual bool isOpen(const QString& tabId) const = 0;
  // Every open tab, in the order the tabs were opened.
  virtual QStringList openTabIds() const = 0;
  // Whether the manuscript editor registered for the tab has unsaved changes; nothing when the tab
  // has no manuscript editor.
  virtual std::optional<bool> manuscriptEditorDirty(const QString& tabId) const = 0;
  // The same for an editor registered as dirty-aware (planning and world-building editors).
  virtual std::optional<bool> dirtyAwareEditorDirty(const QString& tabId) const = 0;
  // Increments the tab's reload counter (a missing counter counts as 0): the workspace discards the
  // tab's editor and builds it afresh.
  virtual void bumpReloadNonce(const QString& tabId) = 0;
};

// Rebuilds every open tab whose editor holds no unsaved changes (the title bar's reload button).
void reloadCleanTabs(WorkspaceTabs& tabs);

// The start-up installs the workspace controller here; without it no tab is open.
extern const state::Provider<std::shared_ptr<WorkspaceTabs>> workspaceTabsProvider;

}  // namespace qv
