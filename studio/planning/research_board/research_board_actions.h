#pragma once

// Creating, saving and deleting research boards. Online each write calls the server, announces the
// change and refreshes the project's board list; offline it patches the cached list and queues the
// write for when the server can be reached. Online failures are logged and passed on.

#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/research_board.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

namespace state {
class Ref;
}

// Exactly one of the three is set.
struct BoardListPatch {
  std::optional<ResearchBoard> add{};
  std::optional<ResearchBoard> update{};  // replaces the first board with its id
  std::optional<Uuid> remove{};           // drops every board with this id
};

class ResearchBoardActions {
 public:
  ResearchBoardActions() = delete;

  // The board the server made; offline the given board under a new temporary id.
  static QCoro::Task<ResearchBoard> createResearchBoard(state::SharedRef ref, ResearchBoard board);
  // The server's copy; offline the given board.
  static QCoro::Task<ResearchBoard> updateResearchBoard(state::SharedRef ref, ResearchBoard board);
  static QCoro::Task<void> deleteResearchBoard(state::SharedRef ref, ResearchBoard board);
  // The offline change of the cached list of the project's boards.
  static QCoro::Task<void> _patchBoardList(state::SharedRef ref, Uuid projectId, BoardListPatch patch);
};

}  // namespace qv
