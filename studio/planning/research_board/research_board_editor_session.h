#pragma once

// The saving side of one open research board: the shared canvas session with the board's own content,
// titles of entity links and messages.

#include "client/protocol/definitions/research_board.h"
#include "studio/components/canvas_editor/canvas_editor_session.h"
#include "studio/planning/research_board/research_board_models.h"

#include <functional>
#include <memory>

namespace qv {

class ResearchBoardEditorSession : public CanvasEditorSession<ResearchBoard, ResearchBoardContent> {
 public:
  struct Deps : CanvasEditorSession::Deps {
    // Brings the titles of entity links up to date each time content is loaded.
    std::function<bool(ResearchBoardContent&)> refreshTitles;
  };

  static std::shared_ptr<ResearchBoardEditorSession> create(ResearchBoard record, Deps deps);

 private:
  using CanvasEditorSession::CanvasEditorSession;
};

}  // namespace qv
