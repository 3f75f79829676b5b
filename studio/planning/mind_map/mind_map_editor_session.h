#pragma once

// The saving side of one open mind map: the shared canvas session with the map's own content, count
// of nodes and messages.

#include "client/protocol/definitions/mind_map.h"
#include "studio/components/canvas_editor/canvas_editor_session.h"
#include "studio/planning/mind_map/mind_map_content.h"

#include <memory>

namespace qv {

class MindMapEditorSession : public CanvasEditorSession<MindMap, MindMapContent> {
 public:
  static std::shared_ptr<MindMapEditorSession> create(MindMap record, Deps deps);

 private:
  using CanvasEditorSession::CanvasEditorSession;
};

}  // namespace qv
