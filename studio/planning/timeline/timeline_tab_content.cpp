/*
 * Registers the builder that fills timeline workspace tabs. It gives the tab host two functions,
 * one that follows the project's timeline list and one that makes an editor for the record the
 * host passes in.
 */
#include "studio/planning/timeline/timeline_tab_content.h"

#include "studio/frame/workspace_tabs/listed_record_tab_host.h"
#include "studio/planning/timeline/timeline_editor.h"
#include "studio/providers/project_tree_lists.h"

namespace qv {

void addTimelineTabContent(WorkspaceTabContentBuilders& builders) {
  builders.set(WorkspaceTabKind::timeline, [](const WorkspaceTabContentContext& context, QWidget* parent) {
    using Host = ListedRecordTabHost<Timeline, TimelineEditor>;
    const Host::Listen listen = [](state::Ref& ref, std::optional<Uuid> projectId, std::function<void(const Host::Listing&)> onChange) {
      return ref.listen(timelinesProvider(projectId), [onChange](const auto*, const auto& next) { onChange(next); }, true);
    };
    // The context is captured by value, so the function stays usable after the builder has
    // returned.
    const Host::MakeEditor make = [context](state::Ref& ref, const Timeline& record, QWidget* parent) {
      // Where the context names no project, the record's own projectId takes its place.
      return new TimelineEditor(ref, context.projectId.value_or(record.projectId), record, context.closeSelf,
                                context.tabId, context.editors, TimelineEditorDialogs::studio(), parent);
    };
    // The host follows the list itself: a project reload needs no rebuild.
    return WorkspaceTabContent{new Host(context, WorkspaceTabKind::timeline, QStringLiteral("Error loading timeline: "), listen, make, parent),
                               [](const WorkspaceTabContentContext&) {}};
  });
}

}  // namespace qv
