#include "studio/providers/workspace_tabs.h"

namespace qv {

namespace {
class NoWorkspaceTabs final : public WorkspaceTabs {
 public:
  bool isOpen(const QString&) const override { return false; }
  QStringList openTabIds() const override { return {}; }
  std::optional<bool> manuscriptEditorDirty(const QString&) const override { return std::nullopt; }
  std::optional<bool> dirtyAwareEditorDirty(const QString&) const override { return std::nullopt; }
  void bumpReloadNonce(const QString&) override {}
};
}  // namespace

void reloadCleanTabs(WorkspaceTabs& tabs) {
  // The ids are a list of their own, held for the whole loop. A tab with neither kind of editor
  // counts as clean and is reloaded.
  for (const QString& id : tabs.openTabIds()) {
    // A manuscript editor decides alone; otherwise a dirty-aware editor may hold the tab back.
    if (const auto manuscriptDirty = tabs.manuscriptEditorDirty(id)) {
      if (*manuscriptDirty) continue;
    } else if (tabs.dirtyAwareEditorDirty(id).value_or(false)) {
      continue;
    }
    tabs.bumpReloadNonce(id);
  }
}

const state::Provider<std::shared_ptr<WorkspaceTabs>> workspaceTabsProvider(
    [](state::Ref&) -> std::shared_ptr<WorkspaceTabs> { return std::make_shared<NoWorkspaceTabs>(); },
    {.name = QStringLiteral("workspaceTabsProvider")});

}  // namespace qv
