/*
 * Runs the manuscript assistant for an open picture book and turns the pages accepted there into
 * spreads. startPictureBookStoryAssist starts run as a user action; run describes the book's page
 * and title in a request and passes insertPages along as the accept action. The anchor and the
 * studio state are held by QPointer, since either can go while the assistant is open.
 */
#include "studio/picture_book/picture_book_story_assist.h"

#include "platform/async/user_action.h"
#include "platform/state/clock_provider.h"
#include "studio/components/snack_bar_host.h"
#include "studio/picture_book/picture_book_studio_state.h"
#include "studio/services/story_assist/story_assist_accept.h"
#include "studio/story_assist/story_assist_flow.h"

#include <QPointer>

namespace qv {

namespace picture_book_story_assist {
namespace {

// The document and the time are read on acceptance, not when the assistant opened, so edits made
// meanwhile count.
QCoro::Task<void> insertPages(state::SharedRef ref, QPointer<PictureBookStudioState> state, std::vector<ProposalPage> pages) {
  if (pages.empty() || !state) co_return;
  state->_acceptStoryAssist(StoryAssistAccept::pictureBookSpreads(state->document(), pages, ref->read(clockProvider)->now()));
}

QCoro::Task<void> run(state::SharedRef ref, QPointer<QWidget> anchor, QPointer<PictureBookStudioState> state) {
  if (!anchor || !state) co_return;
  const PictureBookDocument& document = state->document();
  // The picture book lays out top to bottom: no reading direction.
  StoryAssistRequest request{QStringLiteral("picture-book"),
                             storyAssistPageSize(document.trimWidthPt, document.trimHeightPt, document.safeMarginPt),
                             document.title};
  StoryAssistAcceptAction onAccept = [ref, state](std::vector<ProposalPage> pages) {
    return insertPages(ref, state, std::move(pages));
  };
  try {
    QCoro::Task<void> running = runStoryAssist(ref, anchor, std::move(request), std::move(onAccept));
    co_await std::move(running);
  } catch (...) {
    // The anchor is tested again because it may have gone during the wait; the failure then goes
    // unshown.
    if (anchor) SnackBarHost::showMessage(anchor, userFailureText(QStringLiteral("Story assist failed: "), std::current_exception()));
  }
}

}  // namespace
}  // namespace picture_book_story_assist

void startPictureBookStoryAssist(state::SharedRef ref, QWidget* anchor, PictureBookStudioState* state) {
  startUserAction(anchor, QStringLiteral("running Story Assist"),
                  picture_book_story_assist::run(std::move(ref), anchor, state));
}

}  // namespace qv
