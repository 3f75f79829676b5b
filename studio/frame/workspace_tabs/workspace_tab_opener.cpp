/*
 * Supplies the provider's default opener, whose overrides ignore their arguments, so a feature can
 * call it without a null check before a workspace is installed; pictureBookPageSelection keeps the
 * base's nullptr, which callers have to handle.
 */
#include "studio/frame/workspace_tabs/workspace_tab_opener.h"

namespace qv {

namespace workspace_tab_opener {
namespace {

class NoTabOpener final : public WorkspaceTabOpener {
 public:
  void openTab(const WorkspaceTab&) override {}
  void closeTab(const QString&) override {}
  void selectPictureBookPage(const Uuid&, const Uuid&) override {}
  void setPictureBookPage(const Uuid&, std::optional<Uuid>) override {}
};

}  // namespace
}  // namespace workspace_tab_opener

const state::Provider<std::shared_ptr<WorkspaceTabOpener>> workspaceTabOpenerProvider(
    [](state::Ref&) -> std::shared_ptr<WorkspaceTabOpener> {
      return std::make_shared<workspace_tab_opener::NoTabOpener>();
    },
    {.name = QStringLiteral("workspaceTabOpenerProvider")});

}  // namespace qv
