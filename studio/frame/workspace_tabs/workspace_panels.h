#pragma once

// The pieces of the Workspace section that other areas own: the project tree, the writing-tools rail
// beside scene and chapter tabs, and the view of a book another author shares. Each area installs
// its builder at start-up; until then the section shows a placeholder in its place.

#include "client/protocol/definitions/book_collaborator.h"
#include "client/protocol/definitions/chapter.h"
#include "platform/core/uuid.h"
#include "platform/state/provider.h"
#include "studio/frame/workspace_tabs/workspace_editors.h"
#include "studio/frame/workspace_tabs/writing_tool_requests.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace qv {

// The project tree (left side of the section, or the bottom sheet on narrow windows).
using WorkspaceTreeBuilder = std::function<QWidget*(state::Ref& ref, QWidget* parent)>;
extern const state::Provider<WorkspaceTreeBuilder> workspaceTreeBuilderProvider;

// What the rail is given. The key stays the same for every scene and chapter tab, so moving between
// them keeps the rail's state and only updates these inputs.
struct WritingRailConfig {
  QString key;
  WritingTool initialTool = WritingTool::goals;
  bool panelInitiallyOpen = false;
  bool railInitiallyCollapsed = false;
  std::optional<Uuid> sceneId;
  std::optional<Chapter> chapter;
  WorkspaceEditorRef editorRef;
  WritingToolRequests* requests = nullptr;
  // A world node the editor beside the rail asked to open (a mention was followed); none until then.
  std::optional<Uuid> openWorldNodeRequest;
};

struct WritingRail {
  QWidget* widget = nullptr;
  std::function<void(const WritingRailConfig&)> update;  // new scene, chapter or editor handle
};
using WritingRailBuilder = std::function<WritingRail(state::Ref& ref, const WritingRailConfig& config, QWidget* parent)>;
// Empty until the writing-tools rail lands: the section then shows a plain rail.
extern const state::Provider<WritingRailBuilder> writingRailBuilderProvider;

// The shared book shown in place of tree and tabs while a book collaboration is open.
using SharedBookViewBuilder =
    std::function<QWidget*(state::Ref& ref, const BookCollaborator& collaboration, QWidget* parent)>;
extern const state::Provider<SharedBookViewBuilder> sharedBookViewBuilderProvider;

}  // namespace qv
