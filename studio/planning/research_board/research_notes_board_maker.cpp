/*
 * Turns a list of text notes into a stored research board: each note becomes a text element with a
 * new id, the content is serialized into a record, and the board actions create it.
 */
#include "studio/planning/research_board/research_notes_board_maker.h"

#include "client/protocol/definitions/research_board.h"
#include "platform/async/clock.h"
#include "platform/state/ref.h"
#include "studio/planning/research_board/research_board_actions.h"
#include "studio/planning/research_board/research_board_models.h"
#include "platform/state/clock_provider.h"

namespace qv {

// The arguments are taken by value because a coroutine may still need them after its caller has
// moved on. A failure while creating the board reaches whoever awaits this task.
QCoro::Task<void> ResearchNotesBoardMaker::createNotesBoard(state::SharedRef ref, Uuid projectId, QString name,
                                                            std::vector<BoardTextNote> notes) {
  ResearchBoardContent content;
  for (const BoardTextNote& note : notes)
    content.elements.emplace_back(newBoardId(), ElementType::text, note.position, note.size, note.text);
  ResearchBoard board{};
  board.projectId = projectId;
  board.name = name;
  board.content = content.serialize();
  board.createdAt = ref->read(clockProvider)->now();
  co_await ResearchBoardActions::createResearchBoard(ref, std::move(board));
}

state::Override researchBoardMakerOverride() {
  return researchBoardMakerProvider.overrideWithValue(
      std::shared_ptr<ResearchBoardMaker>(std::make_shared<ResearchNotesBoardMaker>()));
}

}  // namespace qv
