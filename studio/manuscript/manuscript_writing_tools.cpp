/*
 * Connects the manuscript stores to the writing-tools rail. The read functions watch providers
 * through the caller's watcher, so the rail hears of changes, and the tag writes point straight at
 * the store's static actions. The revisions panel is added separately.
 */
#include "studio/manuscript/manuscript_writing_tools.h"

#include "platform/state/provider_watcher.h"
#include "studio/manuscript/revisions_panel.h"
#include "studio/providers/manuscript_stores.h"

#include <qcoro/qcorotask.h>

namespace qv {

void contributeManuscriptSources(WritingToolSources& sources) {
  sources.sceneCommentCount = [](state::ProviderWatcher& watcher, const Uuid& sceneId) {
    const state::AsyncValue<std::vector<SceneComment>> comments = watcher.watch(sceneCommentsProvider(sceneId));
    // Data is tested first, so a value holding both data and an error still gives a count; three
    // comments become 3, and an error without data is passed on as a failure.
    if (comments.hasData()) return state::AsyncValue<int>::data(int(comments.value->size()));
    if (comments.hasError()) return state::AsyncValue<int>::failure(comments.error);
    return state::AsyncValue<int>::loading();
  };
  sources.sceneTags = [](state::ProviderWatcher& watcher, const std::optional<Uuid>& sceneId) {
    return watcher.watch(sceneTagsProvider(sceneId));
  };
  sources.projectTags = [](state::ProviderWatcher& watcher, const Uuid& projectId) {
    return watcher.watch(projectTagsProvider(projectId));
  };
  sources.addTagToScene = &SceneTagActions::addTagToScene;
  sources.createAndLinkTag = &SceneTagActions::createAndLinkTag;
  sources.removeTagFromScene = &SceneTagActions::removeTagFromScene;
}

void contributeManuscriptPanels(WritingPanelBuilders& builders) {
  builders[WritingTool::revisions] = [](state::Ref& ref, const WritingPanelInputs& inputs, QWidget* parent) {
    // No update function: the panel keeps the scene and editor it starts with.
    return WritingPanel{new RevisionsPanel(ref, inputs.sceneId, inputs.editorRef, parent), {}};
  };
}

}  // namespace qv
