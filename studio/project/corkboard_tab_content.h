#pragma once

// The corkboard inside corkboard tabs, whose target is the draft.

#include "client/protocol/definitions/scene.h"
#include "studio/frame/workspace_tabs/workspace_tab_content.h"

#include <functional>

namespace qv {

namespace state {
class Ref;
}

// Opens (or brings forward) the scene's tab; the start-up binds it to the workspace controller.
using CorkboardSceneOpener = std::function<void(state::Ref& ref, const Scene& scene)>;

// Adds the builder of corkboard tabs to `builders`.
void addCorkboardTabContent(WorkspaceTabContentBuilders& builders, CorkboardSceneOpener openScene);

}  // namespace qv
