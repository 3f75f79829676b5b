/*
 * Registers how a corkboard tab gets its content: each build makes a CorkboardView for the tab's
 * target, wired to the scene opener.
 */
#include "studio/project/corkboard_tab_content.h"

#include "platform/state/ref.h"
#include "studio/project/corkboard_view.h"

namespace qv {

void addCorkboardTabContent(WorkspaceTabContentBuilders& builders, CorkboardSceneOpener openScene) {
  builders.set(WorkspaceTabKind::corkboard,
               [openScene = std::move(openScene)](const WorkspaceTabContentContext& context, QWidget* parent) {
                 // Held weakly, so the opener callback does not itself extend the Ref's life; a
                 // click after the Ref is gone does nothing.
                 std::weak_ptr<state::Ref> weak = context.ref->shared_from_this();
                 auto open = [weak, openScene](const Scene& scene) {
                   if (auto ref = weak.lock(); ref && openScene) openScene(*ref, scene);
                 };
                 // The board follows its own provider: a project reload needs no rebuild.
                 return WorkspaceTabContent{new CorkboardView(*context.ref, context.targetId, open, parent),
                                            [](const WorkspaceTabContentContext&) {}};
               });
}

}  // namespace qv
