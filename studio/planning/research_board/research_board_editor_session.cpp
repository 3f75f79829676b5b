#include "studio/planning/research_board/research_board_editor_session.h"

namespace qv {

std::shared_ptr<ResearchBoardEditorSession> ResearchBoardEditorSession::create(ResearchBoard record, Deps deps) {
  Format format;
  // Titles are refreshed on every load, also of a handed-over record before it is compared with the
  // open content, so a refresh alone never counts as a change.
  format.decode = [refreshTitles = std::move(deps.refreshTitles)](const ResearchBoard& board) {
    auto content = ResearchBoardContent::deserialize(board.content.value_or(QString()));
    if (refreshTitles) refreshTitles(content);
    return content;
  };
  format.encode = [](ResearchBoard& board, const ResearchBoardContent& content) { board.content = content.serialize(); };
  format.openErrorPrefix = QStringLiteral("Could not open research board: ");
  format.saveErrorPrefix = QStringLiteral("Error saving board: ");
  format.savedMessage = QStringLiteral("Board saved");
  format.taskName = QStringLiteral("saving research board");
  return std::shared_ptr<ResearchBoardEditorSession>(
      new ResearchBoardEditorSession(std::move(record), std::move(deps), std::move(format)));
}

}  // namespace qv
