#pragma once

// Lets a feature make a research board of text notes without including the research-board feature:
// the board feature installs its maker here; until then making a board fails with a message.

#include "platform/core/uuid.h"
#include "platform/state/provider.h"
#include "platform/state/shared_ref.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace qv {

// A text note at a place on the board.
struct BoardTextNote {
  QString text;
  QPointF position;
  QSizeF size;
};

class ResearchBoardMaker {
 public:
  virtual ~ResearchBoardMaker() = default;
  // Stores a new board named `name` in the project holding the notes (no connections). Throws when
  // the board cannot be stored.
  virtual QCoro::Task<void> createNotesBoard(state::SharedRef ref, Uuid projectId, QString name,
                                             std::vector<BoardTextNote> notes) = 0;
};

extern const state::Provider<std::shared_ptr<ResearchBoardMaker>> researchBoardMakerProvider;

}  // namespace qv
