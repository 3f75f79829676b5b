/*
 * Runs pasted text through the parser and the layout engine and keeps the outcome in one shared
 * state. A first run fills that state; a re-run depends on it, since it takes title, book kind,
 * page size and reading direction from there and only the text from the caller. Both finish the
 * new proposal before setting it, so a failure in parsing or layout leaves no half-replaced
 * content.
 */
#include "studio/services/story_assist/story_assist_provider.h"

#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "studio/services/story_assist/layout_suggestion_engine.h"

namespace qv {

// The error is replaced in either case: without clearError, an absent newError also leaves the
// copy with none.
StoryAssistState StoryAssistState::copyWith(std::optional<QString> newError, bool clearError) const {
  StoryAssistState copy = *this;
  copy.error = clearError ? std::nullopt : std::move(newError);
  return copy;
}

StoryAssistState StoryAssistProvider::build(state::Ref&) { return StoryAssistState{}; }

// A kind other than "comic" is laid out as a picture book, where the reading direction plays no
// part. The engine's own revision and digest are overwritten: a previous revision of 0 gives 1,
// and 3 gives 4.
LayoutProposal StoryAssistProvider::_buildProposal(const QString& bookKind, const PageSizeMetrics& pageSize,
                                                   int previousRevision, const QString& readingDirection,
                                                   const QString& digest, const QString& text) {
  const std::vector<StoryBeatInput> beats = StoryBeatParser::parseFreeformText(text);
  LayoutProposal built = bookKind == QStringLiteral("comic")
                             ? LayoutSuggestionEngine::suggestForComic(beats, pageSize, readingDirection)
                             : LayoutSuggestionEngine::suggestForPictureBook(beats, pageSize);
  built.revision = previousRevision + 1;
  built.sourceDigest = digest;
  return built;
}

QCoro::Task<LayoutProposal> StoryAssistProvider::generate(QString bookKind, PageSizeMetrics pageSize, QString text,
                                                          QString title, QString readingDirection) {
  // An old error goes before the work starts, while the earlier source and proposal stay until the
  // new ones are ready.
  setState(state().copyWith(std::nullopt, true));
  try {
    StorySourceModel source{title, bookKind, text, StorySourceModel::computeContentDigest(text)};
    LayoutProposal proposal = _buildProposal(bookKind, pageSize, 0, readingDirection, source.contentDigest, text);
    // Starts from an empty state, so nothing of an earlier run carries over.
    StoryAssistState next;
    next.source = std::move(source);
    next.proposal = proposal;
    next.bookKind = bookKind;
    next.pageSize = pageSize;
    next.readingDirection = readingDirection;
    setState(std::move(next));
    co_return proposal;
  } catch (...) {
    setState(state().copyWith(describeException(std::current_exception())));
    throw;
  }
}

QCoro::Task<StoryAssistRerunResult> StoryAssistProvider::rerun(QString text) {
  const StoryAssistState current = state();
  // These checks, like a parsing failure further down, reach the caller as exceptions and are not
  // recorded in the state.
  if (!current.proposal || !current.source) throw Error(QStringLiteral("No proposal to re-run. Call generate() first."));
  if (!current.pageSize) throw Error(QStringLiteral("No page size recorded for the pending proposal."));
  StorySourceModel source{current.source->title, current.source->bookKind, text,
                          StorySourceModel::computeContentDigest(text)};
  StoryAssistRerunResult result;
  // Compared before anything is built, so unchanged text costs one hash and sets no state.
  if (source.contentDigest == current.proposal->sourceDigest) {
    result.status = StoryAssistRerunStatus::unchanged;
    result.message = kUnchanged;
    co_return result;
  }
  LayoutProposal proposal = _buildProposal(current.bookKind, *current.pageSize, current.proposal->revision,
                                           current.readingDirection, source.contentDigest, text);
  // Copied from the current state to keep the book kind, page size and reading direction for the
  // next re-run.
  StoryAssistState next = current;
  next.source = source;
  next.proposal = proposal;
  next.error.reset();
  setState(std::move(next));
  result.status = StoryAssistRerunStatus::replaced;
  // Moved only after the state has received its own copy.
  result.proposal = std::move(proposal);
  result.source = std::move(source);
  co_return result;
}

const state::NotifierProvider<StoryAssistProvider> storyAssistProvider([] { return std::make_unique<StoryAssistProvider>(); },
                                                                       {.name = QStringLiteral("storyAssistProvider")});

}  // namespace qv
