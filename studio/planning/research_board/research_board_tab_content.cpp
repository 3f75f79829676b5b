/*
 * Registers the builder that fills a research-board tab: a host that listens to the project's
 * boards and makes an editor for the tab's record.
 */
#include "studio/planning/research_board/research_board_tab_content.h"

#include "studio/frame/workspace_tabs/listed_record_tab_host.h"
#include "studio/providers/research_board_provider.h"

namespace qv {

void addResearchBoardTabContent(WorkspaceTabContentBuilders& builders, ResearchBoardEditorHooks hooks) {
  builders.set(WorkspaceTabKind::researchBoard, [hooks = std::move(hooks)](const WorkspaceTabContentContext& context, QWidget* parent) {
    using Host = ListedRecordTabHost<ResearchBoard, ResearchBoardEditor>;
    // `onChange` is copied into the listener because it is called again after this function has
    // returned.
    const Host::Listen listen = [](state::Ref& ref, std::optional<Uuid> projectId, std::function<void(const Host::Listing&)> onChange) {
      return ref.listen(researchBoardsProvider(projectId), [onChange](const auto*, const auto& next) { onChange(next); }, true);
    };
    // The host follows the list itself: a project reload needs no rebuild.
    const Host::MakeEditor make = [hooks, context](state::Ref& ref, const ResearchBoard& record, QWidget* parent) {
      // `hooks` and `context` were captured by value, since the host may make the editor after the
      // builder call, whose context is only a reference, has ended.
      return new ResearchBoardEditor(ref, record, context.tabId, context.editors, context.closeSelf, hooks, parent);
    };
    return WorkspaceTabContent{new Host(context, WorkspaceTabKind::researchBoard, QStringLiteral("Error loading research board: "), listen, make, parent),
                               [](const WorkspaceTabContentContext&) {}};
  });
}

}  // namespace qv
