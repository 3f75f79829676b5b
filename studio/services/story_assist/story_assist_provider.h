#pragma once

// The one Story Assist state both visual studios share: the source and proposal of the latest run,
// with the page size and reading direction it was laid out for, generated from pasted text and
// re-run when the text changes. Nothing of it is stored.

#include "platform/state/notifier.h"
#include "studio/services/story_assist/layout_proposal.h"
#include "studio/services/story_assist/story_beat_parser.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

struct StoryAssistState {
  std::optional<StorySourceModel> source;
  std::optional<LayoutProposal> proposal;
  QString bookKind;
  std::optional<PageSizeMetrics> pageSize;
  QString readingDirection = QStringLiteral("leftToRight");
  std::optional<QString> error;

  bool operator==(const StoryAssistState&) const = default;
  // This state with `error` in place of its own, or without one when `clearError`.
  StoryAssistState copyWith(std::optional<QString> error, bool clearError = false) const;
};

enum class StoryAssistRerunStatus { unchanged, replaced };

struct StoryAssistRerunResult {
  StoryAssistRerunStatus status = StoryAssistRerunStatus::unchanged;
  std::optional<LayoutProposal> proposal;  // replaced only
  std::optional<StorySourceModel> source;  // replaced only
  std::optional<QString> message;  // unchanged only
};

class StoryAssistProvider : public state::Notifier<StoryAssistState> {
 public:
  static inline const QString kUnchanged = QStringLiteral("Source unchanged \u2014 the layout is still up to date.");

  StoryAssistState build(state::Ref& ref) override;

  // A new proposal, revision 1, replacing whatever was there; a failure keeps the previous content,
  // records its text as `error` and is rethrown.
  QCoro::Task<LayoutProposal> generate(QString bookKind, PageSizeMetrics pageSize, QString text, QString title,
                                       QString readingDirection = QStringLiteral("leftToRight"));
  // The same text (by digest) leaves everything as it is; a changed one builds the next revision.
  QCoro::Task<StoryAssistRerunResult> rerun(QString text);

  // The building step both share: parse, lay out for the book kind, number the revision.
  static LayoutProposal _buildProposal(const QString& bookKind, const PageSizeMetrics& pageSize, int previousRevision,
                                       const QString& readingDirection, const QString& digest, const QString& text);
};

extern const state::NotifierProvider<StoryAssistProvider> storyAssistProvider;

}  // namespace qv
