/*
 * Chains the source dialog, one generation and the review into a single coroutine. The pasted text
 * goes to the provider, and its proposal goes on to the review together with the source model the
 * provider kept in its state. The studio may close during a wait, so the anchor is checked again
 * before each following step.
 */
#include "studio/story_assist/story_assist_flow.h"

namespace qv {

PageSizeMetrics storyAssistPageSize(double trimWidthPt, double trimHeightPt, double safeMarginPt) {
  return PageSizeMetrics{trimWidthPt, trimHeightPt, safeMarginPt > 0 ? safeMarginPt : 36.0};
}

QCoro::Task<void> runStoryAssist(state::SharedRef ref, QPointer<QWidget> anchor, StoryAssistRequest request,
                                 StoryAssistAcceptAction onAccept) {
  if (!anchor) co_return;
  QCoro::Task<std::optional<QString>> asking = showStoryAssistSourceDialog(anchor, request.bookKind == QStringLiteral("comic"));
  const std::optional<QString> text = co_await std::move(asking);
  if (!anchor || !text || text->trimmed().isEmpty()) co_return;
  StoryAssistProvider& assist = ref->notifier(storyAssistProvider);
  QCoro::Task<LayoutProposal> generating =
      assist.generate(request.bookKind, request.pageSize, *text, request.title, request.readingDirection);
  LayoutProposal proposal = co_await std::move(generating);
  if (!anchor) co_return;
  // generate() hands back just the proposal, so the source comes from the provider's state, with
  // an empty model when there is none.
  const StoryAssistState& state = ref->read(storyAssistProvider);
  StorySourceModel source = state.source.value_or(StorySourceModel{});
  StoryAssistRerunAction onRerun = [ref](QString updated) { return ref->notifier(storyAssistProvider).rerun(std::move(updated)); };
  QCoro::Task<std::optional<std::vector<ProposalPage>>> reviewing =
      showStoryAssistDialog(anchor, ref, std::move(onAccept), std::move(onRerun), std::move(proposal), std::move(source));
  co_await std::move(reviewing);
}

}  // namespace qv
