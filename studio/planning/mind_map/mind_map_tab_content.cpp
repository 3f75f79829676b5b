/*
 * Registers the builder for mind-map tabs. It gives a generic record host one function that
 * listens to the project's mind-map list and one that makes an editor for a record.
 */
#include "studio/planning/mind_map/mind_map_tab_content.h"

#include "studio/frame/workspace_tabs/listed_record_tab_host.h"
#include "studio/providers/project_tree_lists.h"

namespace qv {

void addMindMapTabContent(WorkspaceTabContentBuilders& builders, MindMapEditorHooks hooks) {
  // The builder can run for more than one tab, so it keeps the hooks and each tab's make function
  // takes a copy.
  builders.set(WorkspaceTabKind::mindMap, [hooks = std::move(hooks)](const WorkspaceTabContentContext& context, QWidget* parent) {
    using Host = ListedRecordTabHost<MindMap, MindMapEditor>;
    const Host::Listen listen = [](state::Ref& ref, std::optional<Uuid> projectId, std::function<void(const Host::Listing&)> onChange) {
      return ref.listen(mindMapsProvider(projectId), [onChange](const auto*, const auto& next) { onChange(next); }, true);
    };
    // The host follows the list itself: a project reload needs no rebuild.
    const Host::MakeEditor make = [hooks, context](state::Ref& ref, const MindMap& record, QWidget* parent) {
      // The parent here is the one the host passes in, which hides the builder's parameter of the
      // same name.
      return new MindMapEditor(ref, record, context.tabId, context.editors, context.closeSelf, hooks, parent);
    };
    return WorkspaceTabContent{new Host(context, WorkspaceTabKind::mindMap, QStringLiteral("Error loading mind map: "), listen, make, parent),
                               [](const WorkspaceTabContentContext&) {}};
  });
}

}  // namespace qv
