#pragma once

#include "studio/providers/research_notes/research_board_maker.h"

namespace qv {

// Makes a board of text notes through the board's own model and actions, so it is written exactly
// as the board editor writes one.
class ResearchNotesBoardMaker final : public ResearchBoardMaker {
 public:
  QCoro::Task<void> createNotesBoard(state::SharedRef ref, Uuid projectId, QString name,
                                     std::vector<BoardTextNote> notes) override;
};

// Installs the maker; the app adds it to its overrides.
state::Override researchBoardMakerOverride();

}  // namespace qv
