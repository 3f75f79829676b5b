/*
 * Routes tab requests made through workspaceTabOpenerProvider to the WorkspaceController, with
 * workspaceTabOpenerOverride as the hook that installs the forwarding object. Page choices for a
 * picture book end up in the one selection object the controller keeps for that book.
 */
#include "studio/workspace/controller_tab_opener.h"

#include "studio/frame/workspace_tabs/workspace_tab_opener.h"
#include "studio/workspace/workspace_controller.h"

namespace qv {

namespace controller_tab_opener {
namespace {

// Reads the controller at every call, so the opener never holds on to one the container replaced.
class ControllerTabOpener final : public WorkspaceTabOpener {
 public:
  explicit ControllerTabOpener(std::shared_ptr<state::Ref> ref) : m_ref(std::move(ref)) {}
  void openTab(const WorkspaceTab& tab) override { controller().openTab(tab); }
  void closeTab(const QString& tabId) override { controller().closeTab(tabId); }
  void selectPictureBookPage(const Uuid& pictureBookId, const Uuid& pageId) override {
    controller().selectPictureBookPage(pictureBookId, pageId);
  }
  // An empty `pageId` goes straight to the selection object, because selectPictureBookPage takes a
  // plain id and cannot express "no page". The object is created on the way when the book has none
  // yet.
  void setPictureBookPage(const Uuid& pictureBookId, std::optional<Uuid> pageId) override {
    controller().pictureBookPageSelectionFor(pictureBookId)->set(pageId);
  }
  PictureBookPageSelection* pictureBookPageSelection(const Uuid& pictureBookId) override {
    return controller().pictureBookPageSelectionFor(pictureBookId);
  }

 private:
  WorkspaceController& controller() { return m_ref->notifier(workspaceControllerProvider); }
  std::shared_ptr<state::Ref> m_ref;
};

}  // namespace
}  // namespace controller_tab_opener

state::Override workspaceTabOpenerOverride() {
  return workspaceTabOpenerProvider.overrideWith([](state::Ref& ref) -> std::shared_ptr<WorkspaceTabOpener> {
    return std::make_shared<controller_tab_opener::ControllerTabOpener>(ref.root());
  });
}

}  // namespace qv
