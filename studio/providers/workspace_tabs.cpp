#include "studio/providers/workspace_tabs.h"

namespace qv {

namespace {
class NoWorkspaceTabs final : public WorkspaceTabs {
 public:
  bool isOpen(const QString&) const override { return false; }
  std::optional<bool> manuscriptEditorDirty(const QString&) const override { return std::nullopt; }
  std::optional<bool> dirtyAwareEditorDirty(const QString&) const override { return std::nullopt; }
  void bumpReloadNonce(const QString&) override {}
};
}  // namespace

const state::Provider<std::shared_ptr<WorkspaceTabs>> workspaceTabsProvider(
    [](state::Ref&) -> std::shared_ptr<WorkspaceTabs> { return std::make_shared<NoWorkspaceTabs>(); },
    {.name = QStringLiteral("workspaceTabsProvider")});

}  // namespace qv
