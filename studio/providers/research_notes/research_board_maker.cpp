/*
 * Supplies the default maker of research boards, which refuses each request with an error until
 * another maker takes its place.
 */
#include "studio/providers/research_notes/research_board_maker.h"

#include "platform/core/errors.h"

namespace qv {

namespace research_board_maker {
namespace {

class Unavailable final : public ResearchBoardMaker {
 public:
  QCoro::Task<void> createNotesBoard(state::SharedRef, Uuid, QString, std::vector<BoardTextNote>) override {
    throw Error(QStringLiteral("Research boards are not available in this version"));
    // Never reached, but it makes the function a coroutine, so the error travels in the task and
    // surfaces when awaited.
    co_return;
  }
};

}  // namespace
}  // namespace research_board_maker

const state::Provider<std::shared_ptr<ResearchBoardMaker>> researchBoardMakerProvider(
    [](state::Ref&) -> std::shared_ptr<ResearchBoardMaker> {
      return std::make_shared<research_board_maker::Unavailable>();
    },
    {.name = QStringLiteral("researchBoardMakerProvider")});

}  // namespace qv
